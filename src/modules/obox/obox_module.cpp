#include "modules/obox/obox_module.h"

#include "modules/common/sysparam_service.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_hitung_handler.h"
#include "modules/obox/obox_txt_export.h"
#include "modules/obox/obox_txt_handler.h"
#include "modules/obox/obox_worker_service.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

OboxModule::OboxModule(Manager& cfg, db::DBPool& pool, service::SysParamService& sysparam,
                       service::AccService& acc, WriterNameFn writer_name)
    : service::ReportModule(cfg, pool),
      sysparam_(sysparam),
      acc_(acc),
      writer_name_(std::move(writer_name)),
      txt_(std::make_unique<OboxTxtExport>(
          target_, [&sysparam](const std::string& key) { return sysparam.Get(key); })),
      txt_handler_(std::make_unique<OboxTxtHandler>(*txt_)),
      service_(std::make_unique<OboxService>(target_)),
      handler_(std::make_unique<OboxHandler>(*service_, writer_name_)),
      worker_(std::make_unique<ObxWorkerService>(target_, &sysparam, &acc)),
      hitung_(std::make_unique<OboxHitungHandler>(*worker_)) {
  // Before any job can start: the runs an earlier process left unfinished read cut off.
  worker_->RecoverCutOffRuns();
}

OboxModule::~OboxModule() = default;

void OboxModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  Retarget(main, main_name);
  // Another database may hold other offices and debtor groups.
  ClearLookupCaches();
}

void OboxModule::SetAuditService(service::AuditService* audit) { audit_ = audit; }

}  // namespace rovalt::obox
