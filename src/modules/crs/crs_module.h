#pragma once
// The CRS module as the composition root builds it: the service over the pool set, the settings
// lookup and writer and the shared column helper; its handler; the start-up table creation; the
// reconnect step; the route table (crs_routes.cpp) under /api/crs.

#include <string>

#include "http/router.h"
#include "modules/crs/crs_handler.h"
#include "modules/crs/crs_service.h"

namespace rovalt::crs {

class CrsModule {
 public:
  // Everything given outlives the module. `main_name` is the configured core database.
  CrsModule(db::DBPool& pool, service::SysParamService& sysparam,
            service::ParameterService& parameters, utils::DbColumnHelper& columns,
            const std::string& main_name)
      : service_(&pool, &sysparam, &parameters, &columns, main_name), handler_(service_) {}

  // Creates the tables before the window opens; failures are only printed.
  void Start();
  // The reconnect listener's step: the new name first, then the tables in that database.
  void OnReconnect(const std::string& main_name);
  // Mounts /crs on the /api group.
  void RegisterRoutes(http::Router& api);

  CrsService& service() { return service_; }
  CrsHandler& handler() { return handler_; }

 private:
  CrsService service_;
  CrsHandler handler_;
};

}  // namespace rovalt::crs
