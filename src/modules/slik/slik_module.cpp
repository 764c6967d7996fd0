#include "modules/slik/slik_module.h"

namespace rovalt::slik {

void SlikModule::RegisterRoutes(http::Router& api) {
  api.Group("/slik", [this](http::Router& r) {
    for (const SlikRoute& route : kSlikRoutes) {
      auto fn = route.handle;
      SlikHandler* h = &handler;
      r.Handle(route.method, route.path,
               [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
    }
  });
}

}  // namespace rovalt::slik
