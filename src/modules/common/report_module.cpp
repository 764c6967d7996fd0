/*
 * Fills the shared target record from the pool set and the configuration and later swaps its
 * contents in place, so holders of the pointer see the change at their next Get().
 */
#include "modules/common/report_module.h"

#include "pkg/utils/strings.h"

namespace rovalt::service {

ReportModule::ReportModule(Manager& cfg, db::DBPool& pool)
    : target_(std::make_shared<ReportTargetHolder>(
          pool.GetMain(), std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name)))) {}

void ReportModule::Retarget(const db::PoolPtr& main, const std::string& main_name) {
  target_->Set(main, std::string(utils::TrimSpace(main_name)));
}

}  // namespace rovalt::service
