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
      exchange_(target_, txt_export_) {}

void LapbulModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  // One swap, so that no request pairs the new pool with the old names.
  target_->Set(main, std::string(utils::TrimSpace(main_name)));
}

void LapbulModule::RegisterRoutes(Router& api, const std::function<void(Router&)>& extra) {
  handler_.RegisterRoutes(api, [this, &extra](Router& r) {
    if (extra) extra(r);
    hitung_.RegisterRoutes(r);
    exchange_.RegisterRoutes(r);
  });
}

}  // namespace rovalt::http
