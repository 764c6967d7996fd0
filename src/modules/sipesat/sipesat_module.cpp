/*
 * Binds each entry of the route table to the module's own handler; the lambdas keep its address,
 * so the module must outlive them and never move.
 */
#include "modules/sipesat/sipesat_module.h"

namespace rovalt::sipesat {

void SipesatModule::RegisterRoutes(http::Router& api) {
  api.Group("/sipesat", [this](http::Router& r) {
    SipesatHandler* h = &handler;
    for (const SipesatRoute& route : kSipesatRoutes) {
      auto fn = route.handle;
      r.Handle(route.method, route.path,
               [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
    }
  });
}

}  // namespace rovalt::sipesat
