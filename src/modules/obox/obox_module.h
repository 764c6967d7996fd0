#pragma once
// The OBOX module as the composition root builds it: the shared pool-and-names record, the
// module's services and handlers on it, the reconnect step that re-points them all, and the
// /api/obox route table (obox_routes.cpp).

#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/common/report_module.h"
#include "modules/obox/obox_handler.h"
#include "modules/obox/obox_service.h"
#include "pkg/database/database.h"

namespace rovalt::service {
class AccService;
class AuditService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::obox {

class OboxTxtExport;
class OboxTxtHandler;
class ObxWorkerService;
class OboxHitungHandler;

class OboxModule : public service::ReportModule {
 public:
  // Starts on the pool set's main pool and the configured core name (trimmed; "bpr_db" when
  // empty). The services outlive the module.
  OboxModule(Manager& cfg, db::DBPool& pool, service::SysParamService& sysparam,
             service::AccService& acc, WriterNameFn writer_name);
  ~OboxModule();

  // The reconnect listener's step: the new pool, and the name when it is not empty.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);
  void SetAuditService(service::AuditService* audit);

  // Mounts the route table under /obox of the /api group (obox_routes.cpp).
  void RegisterRoutes(http::Router& api);

  OboxService& service() { return *service_; }
  OboxHandler& handler() { return *handler_; }
  ObxWorkerService& worker() { return *worker_; }

 private:
  service::SysParamService& sysparam_;
  service::AccService& acc_;
  WriterNameFn writer_name_;
  service::AuditService* audit_ = nullptr;
  std::unique_ptr<OboxTxtExport> txt_;
  std::unique_ptr<OboxTxtHandler> txt_handler_;
  std::unique_ptr<OboxService> service_;
  std::unique_ptr<OboxHandler> handler_;
  std::unique_ptr<ObxWorkerService> worker_;
  std::unique_ptr<OboxHitungHandler> hitung_;
};

}  // namespace rovalt::obox
