#pragma once
// The shared report services as the composition root builds them: one settings cache, one
// ledger-balance cache and one audit log for the whole process, with the settings and audit
// endpoints. Created before any other module, which receives the services by reference; lives
// until every module that holds them is gone.

#include <mutex>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/common/acc_service.h"
#include "modules/common/audit_handler.h"
#include "modules/common/audit_service.h"
#include "modules/common/parameter_handler.h"
#include "modules/common/parameter_repository.h"
#include "modules/common/parameter_service.h"
#include "modules/common/sysparam_service.h"
#include "pkg/database/database.h"

namespace rovalt::http {

class CommonModule {
 public:
  // The audit log starts on the pool set's main pool and `<configured core name>_pelaporan`.
  CommonModule(Manager& cfg, db::DBPool& pool);

  // Creates the audit table before the server starts. Its failure is only logged: on a fresh
  // installation the reporting database comes later with the start-up patch, and the first
  // write creates the table then.
  void Start();

  // The reconnect listener's step: re-points the audit log to the new main pool and name, and
  // empties both caches when the main database's host, port or name changed (they would
  // otherwise answer with another bank's settings and balances).
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);

  // The settings routes and the refresh route, then the audit routes, on the /api group.
  void RegisterRoutes(Router& api);

  // The settings writer, for modules that save their own keys of `sys_mysysid`.
  service::ParameterService& parameters() { return parameters_; }

  service::SysParamService sysparam;
  service::AccService acc;
  service::AuditService audit;

 private:
  static std::string TargetOf(const DatabaseConfig& c);

  Manager& cfg_;
  repository::ParameterRepository parameter_repo_;
  service::ParameterService parameters_;
  ParameterHandler parameter_handler_;
  AuditHandler audit_handler_;
  std::mutex mu_;
  std::string main_target_;  // host:port/name the caches were filled from
};

}  // namespace rovalt::http
