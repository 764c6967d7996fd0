#pragma once
// The SCV module as the composition root builds it: the pool-and-names record, the process's one
// column helper, reference-code mapping and deposit helper, the source-query generator over them, the register
// service and handler, the calculation jobs and their handler; the reconnect step that re-points
// them all, and the route table (scv_routes.cpp) of /api/scv and /api/setting-parameter-scv.

#include <memory>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/common/report_module.h"
#include "modules/scv/scv_handler.h"
#include "pkg/database/database.h"

namespace rovalt::repository {
class ParameterRepository;
}  // namespace rovalt::repository

namespace rovalt::service {
class AuditService;
class ParameterService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::utils {
class DbColumnHelper;
class RefMappingManager;
}  // namespace rovalt::utils

namespace rovalt::scv {

class DepositoHelper;
class QueryGenerator;
class ScvService;
class ScvWorkerService;
class ScvHitungHandler;
class ScvTxtExport;
class ScvExcelHandler;
class ScvFormDataHandler;
class ScvRawHandler;
class ScvSettingHandler;

class ScvModule : public service::ReportModule {
 public:
  // Starts on the pool set's main pool and the configured core name (trimmed; "bpr_db" when
  // empty). `sysparam` outlives the module.
  ScvModule(Manager& cfg, db::DBPool& pool, service::SysParamService& sysparam,
            WriterNameFn writer_name);
  ~ScvModule();

  // The reconnect listener's step: the new pool everywhere, the name when it is not empty.
  // Runs already started keep what they started with.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);
  void SetAuditService(service::AuditService* audit);

  // Mounts the route table on the /api group.
  void RegisterRoutes(http::Router& api);

  ScvService& service() { return *service_; }
  ScvWorkerService& worker() { return *worker_; }

 private:
  std::unique_ptr<utils::DbColumnHelper> columns_;
  std::unique_ptr<utils::RefMappingManager> refmap_;
  std::unique_ptr<QueryGenerator> queries_;
  // The process's one deposit helper: its caches serve every DS run.
  std::unique_ptr<DepositoHelper> deposits_;
  std::unique_ptr<ScvService> service_;
  std::unique_ptr<ScvHandler> handler_;
  std::unique_ptr<ScvWorkerService> worker_;
  std::unique_ptr<ScvHitungHandler> hitung_;
  std::unique_ptr<ScvTxtExport> txt_;
  std::unique_ptr<ScvExcelHandler> excel_;
  std::unique_ptr<ScvFormDataHandler> data_;
  std::unique_ptr<ScvRawHandler> raw_;
  std::unique_ptr<repository::ParameterRepository> param_repo_;
  std::unique_ptr<service::ParameterService> params_;
  std::unique_ptr<ScvSettingHandler> setting_;
};

}  // namespace rovalt::scv
