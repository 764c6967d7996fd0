#include "modules/lapbul/lapbul_module.h"

#include "pkg/utils/strings.h"

namespace rovalt::http {

LapbulModule::LapbulModule(Manager& cfg, db::DBPool& pool, lapbul::WriterNameFn writer_name)
    : target_(std::make_shared<lapbul::TargetHolder>(
          pool.GetMain(), std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name)))),
      service_(target_),
      handler_(target_, service_, std::move(writer_name)),
      worker_(target_),
      hitung_(worker_),
      txt_export_(target_),
      exchange_(target_, txt_export_),
      import_(target_, service_),
      checks_(target_),
      resume_(target_, [this] { return std::make_pair(worker_.acc(), worker_.sysparam()); }),
      check_handler_(checks_, resume_),
      sync_(&pool, &cfg, nullptr, std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name))),
      sync_handler_(&sync_) {}

void LapbulModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  // One swap, so that no request pairs the new pool with the old names.
  target_->Set(main, std::string(utils::TrimSpace(main_name)));
  sync_.SetDB(main);
  sync_.SetDBName(main_name);
  sync_handler_.SetDB(main);
  sync_handler_.SetDBName(main_name);
}

void LapbulModule::RegisterRoutes(Router& api, const std::function<void(Router&)>& extra) {
  handler_.RegisterRoutes(api, [this, &extra](Router& r) {
    if (extra) extra(r);
    hitung_.RegisterRoutes(r);
    exchange_.RegisterRoutes(r);
    import_.RegisterRoutes(r);
    check_handler_.RegisterRoutes(r);
  });
  api.Group("/v1/lapbul-sync", [this](Router& r) { sync_handler_.RegisterRoutes(r); });
  api.Group("/lapbul-sync", [this](Router& r) { sync_handler_.RegisterRoutes(r); });
}

}  // namespace rovalt::http
