// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include <vector>

#include "modules/obox/obox_module.h"

namespace rovalt::obox {
namespace {

struct RegisterRoute {
  const char* method;
  const char* path;
  void (OboxHandler::*handle)(http::Request&, http::Response&);
};

const std::vector<RegisterRoute> kRegisterRoutes = {
    {"POST", "/create-laporan",        &OboxHandler::CreateLaporan},
    {"POST", "/delete-laporan",        &OboxHandler::DeleteLaporan},
    {"POST", "/update-status-laporan", &OboxHandler::UpdateStatusLaporan},
};

}  // namespace

void OboxModule::RegisterRoutes(http::Router& api) {
  api.Group("/obox", [this](http::Router& r) {
    for (const auto& route : kRegisterRoutes) {
      r.Handle(route.method, route.path,
               [h = handler_.get(), fn = route.handle](http::Request& q, http::Response& s) {
                 (h->*fn)(q, s);
               });
    }
  });
}

}  // namespace rovalt::obox
