#pragma once
// The customer-list module as the composition root builds it: one service and one handler for
// the process, its routes mounted under /api/sipesat. It reads the pool set's main pool on every
// call, so the reconnect listener has nothing to re-point.

#include "http/router.h"
#include "modules/sipesat/sipesat_handler.h"
#include "modules/sipesat/sipesat_service.h"

namespace rovalt::sipesat {

class SipesatModule {
 public:
  // Every argument outlives the module.
  SipesatModule(db::DBPool& pool, service::SysParamService& sysparam,
                service::ParameterService& parameters)
      : service(pool, sysparam, parameters), handler(service) {}

  // Mounts the route table on the /api group.
  void RegisterRoutes(http::Router& api);

  SipesatService service;
  SipesatHandler handler;
};

}  // namespace rovalt::sipesat
