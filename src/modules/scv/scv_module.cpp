/*
 * Builds the SCV services and handlers over one shared target, and moves them to a new pool after
 * a reconnect. The helpers come first because the query generator and the worker are built from
 * them. Handlers given `target_` share that one holder, so Retarget is the step that concerns
 * them, while the column, mapping and deposit helpers are given the new pool one by one.
 */
#include "modules/scv/scv_module.h"

#include "modules/common/parameter_repository.h"
#include "modules/common/parameter_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_deposito_helper.h"
#include "modules/scv/scv_excel.h"
#include "modules/scv/scv_form_data.h"
#include "modules/scv/scv_hitung_handler.h"
#include "modules/scv/scv_raw_handler.h"
#include "modules/scv/scv_setting_handler.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_txt_export.h"
#include "modules/scv/scv_worker_service.h"
#include "pkg/utils/db_column_helper.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {

// Members are initialised in the order the header declares them, not in the order written here, so
// a member must be declared after those it dereferences: `queries_` after `columns_`, `handler_`
// after `service_`, `hitung_` after `worker_`.
ScvModule::ScvModule(Manager& cfg, db::DBPool& pool, service::SysParamService& sysparam,
                     WriterNameFn writer_name)
    : service::ReportModule(cfg, pool),
      columns_(std::make_unique<utils::DbColumnHelper>(pool.GetMain())),
      refmap_(std::make_unique<utils::RefMappingManager>(pool.GetMain())),
      queries_(std::make_unique<QueryGenerator>(*columns_, &sysparam)),
      deposits_(std::make_unique<DepositoHelper>(pool.GetMain(), &sysparam, target_->Get()->main_name)),
      service_(std::make_unique<ScvService>(target_)),
      handler_(std::make_unique<ScvHandler>(*service_, std::move(writer_name))),
      worker_(std::make_unique<ScvWorkerService>(
          target_, ScvHandles{&sysparam, refmap_.get(), columns_.get(), queries_.get(), deposits_.get()},
          ProductionSteps())),
      hitung_(std::make_unique<ScvHitungHandler>(*worker_)),
      txt_(std::make_unique<ScvTxtExport>(
          target_, [&sysparam](const std::string& key) { return sysparam.Get(key); })),
      excel_(std::make_unique<ScvExcelHandler>(target_)),
      data_(std::make_unique<ScvFormDataHandler>(target_)),
      raw_(std::make_unique<ScvRawHandler>(target_)),
      param_repo_(std::make_unique<repository::ParameterRepository>(pool)),
      params_(std::make_unique<service::ParameterService>(cfg, pool, *param_repo_)),
      setting_(std::make_unique<ScvSettingHandler>(*params_, sysparam)) {
  // Before any job can start: the runs an earlier process left unfinished read cut off.
  worker_->RecoverCutOffRuns();
}

// The worker first: its destructor waits for the jobs that use the helpers below.
ScvModule::~ScvModule() {
  // The handler goes before the worker it refers to. The destructor is defined in this file
  // because the unique_ptr members need their complete types to be destroyed.
  hitung_.reset();
  worker_.reset();
}

void ScvModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  Retarget(main, main_name);
  // Without a pool the helpers keep the one they have; only Retarget has seen the call.
  if (!main) return;
  columns_->SetDB(main);
  refmap_->SetDB(main);
  deposits_->SetDB(main);
  // A blank name leaves the deposit helper on its current one.
  if (const std::string name(utils::TrimSpace(main_name)); !name.empty()) deposits_->SetDBName(name);
}

void ScvModule::SetAuditService(service::AuditService* audit) { worker_->SetAuditService(audit); }

}  // namespace rovalt::scv
