#include "http/new_router.h"

#include <memory>
#include <thread>
#include <vector>

#include "http/about_handler.h"
#include "http/config_handler.h"
#include "http/file_server.h"
#include "http/middleware/chain.h"
#include "http/router.h"
#include "http/spa_handler.h"
#include "modules/admin/access_rights.h"
#include "modules/admin/auth_handler.h"
#include "modules/admin/auth_repository.h"
#include "modules/admin/auth_service.h"
#include "modules/admin/login_throttle.h"
#include "modules/admin/menu_handler.h"
#include "modules/admin/menu_repository.h"
#include "modules/admin/menu_service.h"
#include "modules/admin/role_handler.h"
#include "modules/admin/role_repository.h"
#include "modules/admin/role_service.h"
#include "modules/admin/session_registry.h"
#include "modules/admin/user_handler.h"
#include "modules/admin/user_repository.h"
#include "modules/admin/user_service.h"
#include "modules/common/common_module.h"
#include "modules/common/console/console_module.h"
#include "modules/common/dashboard/dashboard_handler.h"
#include "modules/common/dashboard/dashboard_repository.h"
#include "modules/common/dashboard/dashboard_service.h"
#include "modules/common/pdf_upload_handler.h"
#include "modules/common/printer_handler.h"
#include "modules/common/reference_handler.h"
#include "modules/common/reference_repository.h"
#include "modules/common/reference_service.h"
#include "modules/crs/crs_module.h"
#include "modules/lapbul/lapbul_module.h"
#include "modules/lapbul/lapbul_schedule.h"
#include "modules/events/events_module.h"
#include "modules/ltbpr/ltbpr_module.h"
#include "modules/maintenance/backup_handler.h"
#include "modules/maintenance/backup_service.h"
#include "modules/maintenance/patch_handler.h"
#include "modules/maintenance/patch_service.h"
#include "modules/maintenance/scheduler.h"
#include "modules/maintenance/scheduler_handler.h"
#include "modules/maintenance/scheduler_repository.h"
#include "modules/maintenance/scheduler_service.h"
#include "modules/maintenance/system_log_handler.h"
#include "modules/maintenance/updater_handler.h"
#include "modules/maintenance/updater_service.h"
#include "modules/sipesat/sipesat_module.h"
#include "modules/slik/pipeline/slik_schedule.h"
#include "modules/slik/slik_module.h"
#include "modules/obox/obox_module.h"
#include "modules/rbb/rbb_module.h"
#include "modules/scv/scv_module.h"
#include "modules/scv/scv_schedule.h"
#include "modules/tks/tks_module.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/db_column_helper.h"
#include "pkg/utils/readiness_gate.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::http {
namespace {

// Components that keep the main pool and database names handed to them at start-up register a
// re-pointing step here; the reconnect listener runs them in registration order.
using RepointFn = std::function<void(const db::PoolPtr& main, const std::string& main_name,
                                     const std::string& reporting_name)>;

// Sign-in, sessions, rights and the administration of users, roles and menus.
struct Access {
  Access(Manager& cfg, db::DBPool& pool, const utils::ReadinessGate& ready,
         std::chrono::milliseconds ready_wait)
      : auth_repo(pool, cfg),
        role_repo(pool),
        menu_repo(pool),
        user_repo(pool),
        auth(auth_repo, sessions, throttle, ready, ready_wait),
        roles(cfg, role_repo),
        menus(cfg, menu_repo),
        users(cfg, user_repo),
        auth_handler(auth, sessions),
        role_handler(roles),
        menu_handler(menus),
        user_handler(users, sessions) {}

  service::SessionRegistry sessions;
  service::LoginThrottle throttle;
  repository::AuthRepository auth_repo;
  repository::RoleRepository role_repo;
  repository::MenuRepository menu_repo;
  repository::UserRepository user_repo;
  service::AuthService auth;
  service::RoleService roles;
  service::MenuService menus;
  service::UserService users;
  AuthHandler auth_handler;
  RoleHandler role_handler;
  MenuHandler menu_handler;
  UserHandler user_handler;
};

// The start screen's statuses and custom reports, the pickers' reference lists, PDF attachments
// and printing, and the log viewer's endpoints.
struct Desk {
  explicit Desk(db::DBPool& pool)
      : dashboard_repo(pool),
        dashboard(dashboard_repo),
        dashboard_handler(dashboard),
        reference_repo(pool),
        references(reference_repo),
        reference_handler(references) {}

  repository::DashboardRepository dashboard_repo;
  service::DashboardService dashboard;
  DashboardHandler dashboard_handler;
  repository::ReferenceRepository reference_repo;
  service::ReferenceService references;
  ReferenceHandler reference_handler;
  PdfUploadHandler pdf_upload;
  PrinterHandler printer;
  SystemLogHandler system_logs;
};

struct Components {
  // The start-up task works on these components: they wait for it before they go.
  ~Components() {
    if (startup_patch.joinable()) startup_patch.join();
  }

  // The shared report services: declared first, so every module holding them goes before them.
  std::unique_ptr<CommonModule> common;
  AboutHandler about;
  std::unique_ptr<ConfigHandler> config;
  // Opened by the start-up patch task when it ends; sign-ins wait for it (roles come from what
  // the patch adds).
  utils::ReadinessGate startup_ready;
  std::unique_ptr<Access> access;
  std::unique_ptr<service::PatchService> patch;
  std::unique_ptr<PatchHandler> patch_handler;
  std::unique_ptr<LapbulModule> lapbul;
  std::unique_ptr<service::BackupService> backup;
  std::unique_ptr<BackupHandler> backup_handler;
  // Its destructor stops a running download before the process's objects go.
  std::unique_ptr<service::UpdaterService> updater;
  std::unique_ptr<UpdaterHandler> updater_handler;
  std::thread startup_patch;
  std::unique_ptr<slik::SlikModule> slik;
  std::unique_ptr<tks::TksModule> tks;
  std::unique_ptr<obox::OboxModule> obox;
  std::unique_ptr<scv::ScvModule> scv;
  std::unique_ptr<rbb::RbbModule> rbb;
  std::unique_ptr<ltbpr::LtbprModule> ltbpr;
  std::unique_ptr<events::EventsModule> events;
  // The one column-name helper of the process (its cache is per main pool).
  std::unique_ptr<utils::DbColumnHelper> columns;
  std::unique_ptr<crs::CrsModule> crs;
  std::unique_ptr<sipesat::SipesatModule> sipesat;
  std::unique_ptr<Desk> desk;
  std::unique_ptr<ConsoleModule> console;
  std::vector<RepointFn> copy_holders;
  // Last, so they go first: the service waits for its task runs as it goes, and the runners
  // use the modules above.
  std::unique_ptr<repository::SchedulerRepository> scheduler_repo;
  std::unique_ptr<service::SchedulerService> scheduler;
  std::unique_ptr<SchedulerHandler> scheduler_handler;
};

// The pool set keeps only a weak reference: the components go with the root handler.
void RegisterReconnectListener(Manager& cfg, db::DBPool& pool,
                               const std::shared_ptr<Components>& components) {
  std::weak_ptr<Components> weak = components;
  pool.OnReconnect([&cfg, weak](db::PoolPtr main, db::PoolPtr, db::PoolPtr) {
    auto comps = weak.lock();
    if (!comps || !main) return;
    const std::string name(utils::TrimSpace(cfg.GetConfig()->database_main.name));
    ROVALT_LOG("🔄 Memperbarui pointer database aktif (`{}`) ke seluruh service pelaporan & worker...",
               name);
    for (const auto& repoint : comps->copy_holders) repoint(main, name, name + "_pelaporan");
    ROVALT_LOG("✅ Pointer database `{}` berhasil diperbarui ke seluruh modul.", name);
  });
}

}  // namespace

Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts) {
  BodyBoundFn unused;
  return NewRouter(cfg, pool, opts, unused);
}

Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts,
                  BodyBoundFn& body_bound) {
  ShareKeyFn unused;
  return NewRouter(cfg, pool, opts, body_bound, unused);
}

Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts,
                  BodyBoundFn& body_bound, ShareKeyFn& share_key) {
  auto comps = std::make_shared<Components>();
  auto root = std::make_shared<Router>();
  // The upload folder is decided once, before any module takes it: every upload from now on is
  // written into the folder /api/uploads/… serves.
  utils::ServeUploadBaseDir();

  // --- Shared report services (settings, ledger balances, audit log): before any module -------
  comps->common = std::make_unique<CommonModule>(cfg, pool);
  comps->copy_holders.push_back(
      [common = comps->common.get()](const db::PoolPtr& main, const std::string& name,
                                     const std::string&) { common->OnReconnect(main, name); });

  // --- Configuration, about, health, application information -------------------------------
  comps->config = std::make_unique<ConfigHandler>(cfg, pool);

  // --- Sign-in, sessions, rights, users, roles, menus --------------------------------------
  comps->access =
      std::make_unique<Access>(cfg, pool, comps->startup_ready, opts.login_ready_wait);

  // --- Task scheduler: its table (creation B) before the start-up patch seeds the rows ------
  comps->scheduler_repo = std::make_unique<repository::SchedulerRepository>(pool);
  comps->scheduler = std::make_unique<service::SchedulerService>(cfg, *comps->scheduler_repo);
  try {
    comps->scheduler->EnsureTable();
    // Runs cut short by the end of an earlier process would keep their task's run button
    // disabled for good.
    comps->scheduler->RepairAbandonedRuns();
  } catch (const std::exception&) {
    // Without a system pool the scheduler's calls fail on use; start-up goes on.
  }
  comps->scheduler_handler = std::make_unique<SchedulerHandler>(*comps->scheduler);

  // --- Schema patcher: the core tables at start-up (in the background), patch runs ----------
  comps->patch = std::make_unique<service::PatchService>(pool, cfg);
  comps->patch_handler = std::make_unique<PatchHandler>(*comps->patch);
  // The audit log's table lives in the reporting database, which a bank's first start-up patch
  // makes: checked again once it is there.
  comps->startup_patch = service::StartStartupPatchTask(
      *comps->patch, comps->startup_ready, [common = comps->common.get()] { common->Start(); });

  // --- Backup and restore: keeps the main pool and names, re-pointed on reconnect -----------
  comps->backup = std::make_unique<service::BackupService>(
      pool.GetMain(), std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name)));
  comps->backup_handler = std::make_unique<BackupHandler>(*comps->backup);
  // A restore the end of an earlier process cut off left its scratch copies.
  comps->backup->RemoveScratchTables();
  comps->copy_holders.push_back(
      [backup = comps->backup.get()](const db::PoolPtr& main, const std::string& name,
                                     const std::string&) { backup->Repoint(main, name); });

  // --- LAPBUL report register, form tables, raw tables, ledger mapping ----------------------
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    comps->lapbul = std::make_unique<LapbulModule>(
        cfg, pool, [sessions](const Request& q) { return WriterName(q, *sessions); });
    comps->lapbul->SetSettings(
        [sp = &comps->common->sysparam](const std::string& key) { return sp->Get(key); });
    comps->lapbul->worker().SetServices(&comps->common->acc, &comps->common->sysparam);
    comps->lapbul->worker().SetAuditService(&comps->common->audit);
    // Before any job can start: the scheduler ticks and the server serves only after this.
    comps->lapbul->worker().RecoverCutOffRuns();
    comps->copy_holders.push_back(
        [m = comps->lapbul.get()](const db::PoolPtr& main, const std::string& name,
                                  const std::string&) { m->OnReconnect(main, name); });
    // A scheduled run computes its month on the same engine, so the endpoints' locks hold.
    scheduler::RegisterTaskRunner("LAPBUL", [w = &comps->lapbul->worker()](
                                                const scheduler::TaskRun& run) {
      lapbul::RunLapbulPeriod(*w, scheduler::ReportPeriod(run));
    });
  }

  // --- Self-updater: the service's address and the executable's path are read here, once ------
  {
    auto uopts = service::UpdaterOptions::FromEnvironment();
    uopts.restart = opts.restart;
    comps->updater = std::make_unique<service::UpdaterService>(std::move(uopts));
    comps->updater_handler = std::make_unique<UpdaterHandler>(*comps->updater);
  }

  // --- Dashboard, reference lookups, PDF upload and printing, log endpoints -----------------
  comps->desk = std::make_unique<Desk>(pool);
  try {
    comps->desk->dashboard.EnsureTables(Context());
  } catch (const std::exception& e) {
    // The list and the add answer the database's own error until the table can be made.
    ROVALT_LOG("⚠️ [DASHBOARD] Tabel pelaporan_custom belum dapat dibuat: {}", e.what());
  }

  // --- SQL console and table comparison: rights from the sessions and the role grants --------
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    service::AuthService* auth = &comps->access->auth;
    comps->console = std::make_unique<ConsoleModule>(
        cfg, pool,
        [sessions](const Request& q) -> std::optional<service::GlobalService::Caller> {
          auto s = CurrentSession(q, *sessions);
          if (!s) return std::nullopt;
          return service::GlobalService::Caller{s->role_id, s->token, s->user_id};
        },
        [auth](int64_t role, const std::vector<std::string>& menus) {
          return auth->CanViewAny(role, menus);
        });
  }

  // --- (each report and administration module adds its block here) ---------------------------

  // --- TKS soundness rating: the report table before the window opens ------------------------
  comps->tks = std::make_unique<tks::TksModule>(
      pool.GetMain(), cfg.GetConfig()->database_main.name,
      [sp = &comps->common->sysparam](const std::string& key) { return sp->Get(key); });
  comps->tks->service().SetLapbul(&comps->lapbul->data_service());
  comps->tks->workpaper().SetSources(&comps->lapbul->data_service(), &comps->lapbul->service(),
                                     &comps->common->acc);
  comps->tks->Start();
  comps->copy_holders.push_back(
      [m = comps->tks.get()](const db::PoolPtr& main, const std::string& name,
                             const std::string&) { m->OnReconnect(main, name); });

  // --- OBOX fortnightly risk report: register, calculations, attachments, upload files -----
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    comps->obox = std::make_unique<obox::OboxModule>(
        cfg, pool, comps->common->sysparam, comps->common->acc,
        [sessions](const Request& q) { return WriterName(q, *sessions); });
    comps->obox->SetAuditService(&comps->common->audit);
    comps->copy_holders.push_back(
        [m = comps->obox.get()](const db::PoolPtr& main, const std::string& name,
                                const std::string&) { m->OnReconnect(main, name); });
  }

  // --- SCV single customer view: register, calculations, form data, exports, settings ------
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    comps->scv = std::make_unique<scv::ScvModule>(
        cfg, pool, comps->common->sysparam,
        [sessions](const Request& q) { return WriterName(q, *sessions); });
    comps->scv->SetAuditService(&comps->common->audit);
    comps->copy_holders.push_back(
        [m = comps->scv.get()](const db::PoolPtr& main, const std::string& name,
                               const std::string&) { m->OnReconnect(main, name); });
    // Through the dialog's jobs, so a form started by hand is waited for, never run twice.
    scheduler::RegisterTaskRunner("SCV", [m = comps->scv.get()](const scheduler::TaskRun& run) {
      scv::RunScvPeriod(m->worker(), *m->target(), scheduler::ReportPeriod(run));
    });
  }

  // --- RBB business plan: the master tables before the window opens ------------------------
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    comps->rbb = std::make_unique<rbb::RbbModule>(
        pool.GetMain(), cfg.GetConfig()->database_main.name,
        [sp = &comps->common->sysparam](const std::string& key) { return sp->Get(key); },
        [sessions](const Request& q) { return WriterName(q, *sessions); });
    comps->rbb->SetPullSources({&comps->lapbul->data_service(), &comps->lapbul->service(),
                                &comps->tks->workpaper()});
    comps->rbb->Start();
    comps->copy_holders.push_back(
        [m = comps->rbb.get()](const db::PoolPtr& main, const std::string& name,
                               const std::string&) { m->OnReconnect(main, name); });
  }

  // --- LTBPR annual report: register and forms, built on LAPBUL's and TKS's reports --------
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    comps->ltbpr = std::make_unique<ltbpr::LtbprModule>(
        cfg, pool, [sp = &comps->common->sysparam](const std::string& key) { return sp->Get(key); },
        &comps->lapbul->data_service(), &comps->tks->service(),
        [sessions](const Request& q) { return WriterName(q, *sessions); });
    comps->copy_holders.push_back(
        [m = comps->ltbpr.get()](const db::PoolPtr& main, const std::string& name,
                                 const std::string&) { m->OnReconnect(main, name); });
  }

  // --- Event reports and narrative suggestions: tables before the window opens ------------
  {
    events::EventEnv env;
    env.pool = &pool;
    env.settings = [sp = &comps->common->sysparam](const std::string& key) { return sp->Get(key); };
    env.main_name = [&cfg] { return cfg.GetConfig()->database_main.name; };
    comps->events = std::make_unique<events::EventsModule>(std::move(env));
    comps->events->Start();
    comps->copy_holders.push_back([m = comps->events.get()](const db::PoolPtr&, const std::string&,
                                                            const std::string&) { m->OnReconnect(); });
  }

  // --- CRS: tax data, register, reportable deposits and their review ------------------------
  {
    comps->columns = std::make_unique<utils::DbColumnHelper>(pool.GetMain());
    comps->copy_holders.push_back([h = comps->columns.get()](const db::PoolPtr& main,
                                                            const std::string&,
                                                            const std::string&) { h->SetDB(main); });
    comps->crs = std::make_unique<crs::CrsModule>(
        pool, comps->common->sysparam, comps->common->parameters(), *comps->columns,
        std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name)));
    comps->crs->Start();
    comps->copy_holders.push_back(
        [m = comps->crs.get()](const db::PoolPtr&, const std::string& name,
                               const std::string&) { m->OnReconnect(name); });
  }

  // --- SLIK report register, upload files and workbooks --------------------------------------
  {
    const service::SessionRegistry* sessions = &comps->access->sessions;
    comps->slik = std::make_unique<slik::SlikModule>(
        pool.GetMain(), comps->common->sysparam, cfg.GetConfig()->database_main.name,
        [sessions](const Request& q) { return WriterName(q, *sessions); });
    comps->slik->worker.SetAuditService(&comps->common->audit);
    comps->slik->worker.RecoverCutOffRuns();
    comps->copy_holders.push_back(
        [m = comps->slik.get()](const db::PoolPtr& main, const std::string& name,
                                const std::string&) { m->OnReconnect(main, name); });
    // Scheduled runs go through the dialog's runner, so a step started by hand is waited for.
    scheduler::RegisterTaskRunner("SLIK", [m = comps->slik.get()](const scheduler::TaskRun& run) {
      slik::pipeline::RunSlikPeriod(m->worker, m->service.Pool(), scheduler::ReportPeriod(run));
    });
    scheduler::RegisterTaskRunner(
        "SLIK_LUNAS", [m = comps->slik.get()](const scheduler::TaskRun& run) {
          slik::pipeline::RunSlikLunasPeriod(m->worker, m->service.Pool(),
                                             scheduler::ReportPeriod(run));
        });
  }

  // --- SIPESAT customer list: reads the core customers live on the current main pool --------
  comps->sipesat = std::make_unique<sipesat::SipesatModule>(pool, comps->common->sysparam,
                                                            comps->common->parameters());

  RegisterReconnectListener(cfg, pool, comps);

  // --- Routes --------------------------------------------------------------------------------
  ConfigHandler* ch = comps->config.get();
  const AboutHandler* about = &comps->about;
  root->Get("/config", [ch](Request& q, Response& r) { ch->GetConfig(q, r); });
  root->Post("/config", [ch](Request& q, Response& r) { ch->UpdateConfig(q, r); });

  root->Group("/api", [&](Router& api) {
    api.Get("/health", [about](Request& q, Response& r) { about->Health(q, r); });
    api.Get("/about", [about](Request& q, Response& r) { about->GetAbout(q, r); });
    api.Get("/config", [ch](Request& q, Response& r) { ch->GetConfig(q, r); });
    api.Post("/config", [ch](Request& q, Response& r) { ch->UpdateConfig(q, r); });
    api.Post("/config/test", [ch](Request& q, Response& r) { ch->TestDBConnection(q, r); });

    Access* ac = comps->access.get();
    api.Group("/auth", [ac](Router& r) {
      AuthHandler* h = &ac->auth_handler;
      r.Post("/login", [h](Request& q, Response& s) { h->Login(q, s); });
      r.Post("/logout", [h](Request& q, Response& s) { h->Logout(q, s); });
      r.Get("/my-menus", [h](Request& q, Response& s) { h->MyMenus(q, s); });
    });
    api.Group("/users", [ac](Router& r) {
      UserHandler* h = &ac->user_handler;
      r.Get("/", [h](Request& q, Response& s) { h->GetUsers(q, s); });
      r.Put("/{userId}", [h](Request& q, Response& s) { h->UpdateUserRole(q, s); });
    });
    api.Group("/roles", [ac](Router& r) {
      RoleHandler* h = &ac->role_handler;
      r.Get("/", [h](Request& q, Response& s) { h->GetRoles(q, s); });
      r.Post("/", [h](Request& q, Response& s) { h->CreateRole(q, s); });
      r.Put("/{roleId}", [h](Request& q, Response& s) { h->UpdateRole(q, s); });
      r.Delete("/{roleId}", [h](Request& q, Response& s) { h->DeleteRole(q, s); });
      r.Get("/{roleId}/permissions", [h](Request& q, Response& s) { h->GetRolePermissions(q, s); });
      r.Post("/{roleId}/permissions",
             [h](Request& q, Response& s) { h->SaveRolePermissions(q, s); });
    });
    api.Group("/menus", [ac](Router& r) {
      MenuHandler* h = &ac->menu_handler;
      r.Get("/", [h](Request& q, Response& s) { h->GetMenus(q, s); });
      r.Post("/", [h](Request& q, Response& s) { h->CreateMenu(q, s); });
      r.Put("/{menuId}", [h](Request& q, Response& s) { h->UpdateMenu(q, s); });
      r.Delete("/{menuId}", [h](Request& q, Response& s) { h->DeleteMenu(q, s); });
    });
    comps->common->RegisterRoutes(api);
    comps->console->RegisterRoutes(api);
    comps->lapbul->RegisterRoutes(api);
    comps->slik->RegisterRoutes(api);
    comps->tks->RegisterRoutes(api);
    comps->obox->RegisterRoutes(api);
    comps->scv->RegisterRoutes(api);
    comps->rbb->RegisterRoutes(api);
    comps->ltbpr->RegisterRoutes(api);
    comps->events->RegisterRoutes(api);
    comps->crs->RegisterRoutes(api);
    comps->sipesat->RegisterRoutes(api);
    RegisterPatchRoutes(api, *comps->patch_handler);
    RegisterDashboardRoutes(api, comps->desk->dashboard_handler);
    RegisterReferenceRoutes(api, comps->desk->reference_handler);
    RegisterPdfUploadRoutes(api, comps->desk->pdf_upload);
    RegisterPrinterRoutes(api, comps->desk->printer);
    RegisterSystemLogRoutes(api, comps->desk->system_logs);
    RegisterUpdaterRoutes(api, *comps->updater_handler);
    RegisterSchedulerRoutes(api, *comps->scheduler_handler);
    for (const auto& mount : opts.mounters) mount(api, cfg, pool);

    api.Get("/rovalt/info", AppInfoHandler(cfg));
  });

  // Mounted on the root router under its full paths, beside the /api group.
  RegisterBackupRoutes(*root, *comps->backup_handler);

  root->Mount("/api/uploads/unstructured",
              ServeUploadFolder("/api/uploads/unstructured", utils::GetUnstructuredUploadDir()));
  // Attachments are shown in the page's own origin: always as PDF, never sniffed as a page.
  root->Mount("/api/uploads/pdf", [pdf = ServeUploadFolder("/api/uploads/pdf", utils::GetPdfUploadDir())](
                                      Request& q, Response& s) {
    s.SetHeader("X-Content-Type-Options", "nosniff");
    s.SetHeader("Content-Type", "application/pdf");
    pdf(q, s);
  });

  if (opts.on_routes) opts.on_routes(*root);

  // Asked from the head, before the chain runs: the path as the router will see it (the chain's
  // path repair takes one "/api" off "/api/api/…"). A request its live session's role may not
  // make takes no body at all, so a refused upload is never read; the rights check answers it.
  // Without a session the body is read as before and the session guard answers.
  {
    const int64_t mib = cfg.GetConfig()->http.body_limit_mib;
    const uint64_t fallback = static_cast<uint64_t>(mib > 0 ? mib : kDefaultBodyLimitMib) << 20;
    body_bound = [root, comps, fallback](const Request& head) -> uint64_t {
      std::string_view path = head.path;
      if (path.starts_with("/api/api/")) path.remove_prefix(4);
      Request probe;
      probe.method = head.method;
      probe.path = std::string(path);
      probe.headers.Set("Authorization", head.Header("Authorization"));
      try {
        if (CurrentSession(probe, comps->access->sessions) &&
            !MayRequest(probe, comps->access->sessions, comps->access->auth))
          return 0;
      } catch (const std::exception&) {
        // The rights check asks again behind the chain and answers the failure.
      }
      return root->BodyBoundOf(head.method, path, head.Header("Content-Type")).value_or(fallback);
    };
  }

  // Every sign-in of one account shares one user's part of the server.
  share_key = [comps](const std::string& token) {
    auto s = comps->access->sessions.Lookup(token);
    return s ? s->user_id : std::string();
  };

  // The chain wraps the router; the page-file handler sits in front and passes /api… and /config
  // on; the host check guards everything (DNS rebinding).
  middleware::ChainOptions chain;
  chain.allowed_origins = middleware::DefaultAllowedOrigins(opts.listen_port);
  // The session slot refuses requests without a live sign-in; the rights check behind it keeps
  // the administration and maintenance routes to the roles that may open their screens.
  chain.session_validator = RequireSession(comps->access->sessions);
  chain.timeout = opts.timeout;
  Handler routed = middleware::BuildChain(
      RequireRights(comps->access->sessions, comps->access->auth,
                    [root, comps](Request& q, Response& r) { root->Serve(q, r); }),
      chain);
  return middleware::HostCheck()(RegisterSpaRoutes(routed, {}));
}

}  // namespace rovalt::http
