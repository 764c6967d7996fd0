/*
 * Builds the shared services and their handlers, registers their routes and follows the main
 * database: a reconnect repoints the audit log, but empties the caches only when the target
 * differs.
 */
#include "modules/common/common_module.h"

#include "modules/common/column_kind_handler.h"

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::http {
namespace {

std::string CoreName(Manager& cfg) {
  return std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name));
}

}  // namespace

// A blank main name stays empty instead of becoming "_pelaporan", so the audit log addresses T0
// alone.
CommonModule::CommonModule(Manager& cfg, db::DBPool& pool)
    : sysparam(cfg, pool),
      acc(cfg, pool, sysparam),
      audit(pool.GetMain(), CoreName(cfg).empty() ? std::string() : CoreName(cfg) + "_pelaporan"),
      cfg_(cfg),
      parameter_repo_(pool),
      parameters_(cfg, pool, parameter_repo_),
      parameter_handler_(parameters_, sysparam),
      audit_handler_(audit),
      main_target_(TargetOf(cfg.GetConfig()->database_main)) {}

// Identifies a database by place, not credentials: " db1 ", 3306 and "core" give "db1:3306/core".
std::string CommonModule::TargetOf(const DatabaseConfig& c) {
  return std::string(utils::TrimSpace(c.host)) + ":" + std::to_string(c.port) + "/" +
         std::string(utils::TrimSpace(c.name));
}

void CommonModule::Start() {
  try {
    // A failure is only logged, so start-up goes on; a later audit write creates the missing
    // table.
    audit.EnsureTable(Context());
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [AUDIT] Tabel sys_audit_adjustment belum dapat dibuat: {}", e.what());
  }
}

void CommonModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  audit.Repoint(main, main_name);
  const std::string target =
      main ? TargetOf(main->config()) : TargetOf(cfg_.GetConfig()->database_main);
  {
    // Comparing and storing under one lock lets just one of several simultaneous calls for the
    // same new target clear the caches.
    std::lock_guard lock(mu_);
    if (target == main_target_) return;
    main_target_ = target;
  }
  sysparam.ClearCache();
  acc.Clear();
  ROVALT_LOG("🧹 [SYSPARAM] Cache parameter & saldo dikosongkan: database utama berganti ke {}",
             target);
}

void CommonModule::RegisterRoutes(Router& api) {
  RegisterSettingsRoutes(api, parameter_handler_);
  RegisterAuditRoutes(api, audit_handler_);
  RegisterColumnKindRoutes(api);
}

}  // namespace rovalt::http
