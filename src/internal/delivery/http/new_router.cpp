#include "internal/delivery/http/new_router.h"

#include <memory>
#include <vector>

#include "internal/delivery/http/about_handler.h"
#include "internal/delivery/http/config_handler.h"
#include "internal/delivery/http/file_server.h"
#include "internal/delivery/http/middleware/chain.h"
#include "internal/delivery/http/router.h"
#include "internal/delivery/http/spa_handler.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::http {
namespace {

// Components that keep the main pool and database names handed to them at start-up register a
// re-pointing step here; the reconnect listener runs them in registration order.
using RepointFn = std::function<void(const db::PoolPtr& main, const std::string& main_name,
                                     const std::string& reporting_name)>;

struct Components {
  AboutHandler about;
  std::unique_ptr<ConfigHandler> config;
  std::vector<RepointFn> copy_holders;
};

void RegisterReconnectListener(Manager& cfg, db::DBPool& pool,
                               std::shared_ptr<Components> comps) {
  pool.OnReconnect([&cfg, comps](db::PoolPtr main, db::PoolPtr, db::PoolPtr) {
    if (!main) return;
    const std::string name(utils::TrimSpace(cfg.GetConfig()->database_main.name));
    ROVALT_LOG("🔄 Memperbarui pointer database aktif (`{}`) ke seluruh service pelaporan & worker...",
               name);
    for (const auto& repoint : comps->copy_holders) repoint(main, name, name + "_pelaporan");
    ROVALT_LOG("✅ Pointer database `{}` berhasil diperbarui ke seluruh modul.", name);
  });
}

}  // namespace

Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts) {
  auto comps = std::make_shared<Components>();
  auto root = std::make_shared<Router>();

  // --- Configuration, about, health, application information -------------------------------
  comps->config = std::make_unique<ConfigHandler>(cfg, pool);

  // --- (each report and administration module adds its block here) ---------------------------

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
    api.Get("/rovalt/info", AppInfoHandler(cfg));
  });

  root->Mount("/api/uploads/unstructured",
              ServeUploadFolder("/api/uploads/unstructured", utils::GetUnstructuredUploadDir()));
  root->Mount("/api/uploads/pdf", ServeUploadFolder("/api/uploads/pdf", utils::GetPdfUploadDir()));

  // The chain wraps the router; the page-file handler sits in front and passes /api… and /config
  // on; the host check guards everything (DNS rebinding).
  middleware::ChainOptions chain;
  chain.allowed_origins = middleware::DefaultAllowedOrigins(opts.listen_port);
  chain.session_validator = opts.session_validator;
  chain.timeout = opts.timeout;
  Handler routed = middleware::BuildChain(
      [root, comps](Request& q, Response& r) { root->Serve(q, r); }, chain);
  return middleware::HostCheck()(RegisterSpaRoutes(routed, {}));
}

}  // namespace rovalt::http
