#include "modules/ltbpr/ltbpr_module.h"

#include "modules/ltbpr/ltbpr_raw.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {

LtbprModule::LtbprModule(Manager& cfg, db::DBPool& pool, SettingFn settings,
                         lapbulsync::Service* lapbul, tks::TksService* tks,
                         WriterNameFn writer_name)
    : target_(std::make_shared<service::ReportTargetHolder>(
          pool.GetMain(), std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name)))),
      settings_(std::move(settings)),
      service_(target_, lapbul, tks),
      handler_(service_, std::move(writer_name)),
      narrative_(target_, settings_),
      archive_(target_, settings_),
      excel_(target_),
      raw_(target_, RawRules()) {}

void LtbprModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  // One swap, so that no request pairs the new pool with the old names.
  target_->Set(main, std::string(utils::TrimSpace(main_name)));
}

}  // namespace rovalt::ltbpr
