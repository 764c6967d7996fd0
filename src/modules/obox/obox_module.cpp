#include "modules/obox/obox_module.h"

#include "modules/common/sysparam_service.h"
#include "modules/obox/obox_txt_export.h"
#include "modules/obox/obox_txt_handler.h"
#include "modules/obox/obox_common.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

OboxModule::OboxModule(Manager& cfg, db::DBPool& pool, service::SysParamService& sysparam,
                       service::AccService& acc, WriterNameFn writer_name)
    : target_(std::make_shared<service::ReportTargetHolder>(
          pool.GetMain(), std::string(utils::TrimSpace(cfg.GetConfig()->database_main.name)))),
      sysparam_(sysparam),
      acc_(acc),
      writer_name_(std::move(writer_name)),
      txt_(std::make_unique<OboxTxtExport>(
          target_, [&sysparam](const std::string& key) { return sysparam.Get(key); })),
      txt_handler_(std::make_unique<OboxTxtHandler>(*txt_)) {}

OboxModule::~OboxModule() = default;

void OboxModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  // One swap, so that no request pairs the new pool with the old names.
  target_->Set(main, std::string(utils::TrimSpace(main_name)));
  // Another database may hold other offices and debtor groups.
  ClearLookupCaches();
}

void OboxModule::SetAuditService(service::AuditService* audit) { audit_ = audit; }

}  // namespace rovalt::obox
