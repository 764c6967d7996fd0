// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include <vector>

#include "modules/obox/obox_module.h"
#include "modules/obox/obox_txt_handler.h"

namespace rovalt::obox {
namespace {

struct TxtRoute {
  const char* method;
  const char* path;
  void (OboxTxtHandler::*handle)(http::Request&, http::Response&);
};

const std::vector<TxtRoute> kTxtRoutes = {
    {"POST", "/generate-txt-folder", &OboxTxtHandler::GenerateTxtFolder},
};

}  // namespace

void OboxModule::RegisterRoutes(http::Router& api) {
  api.Group("/obox", [this](http::Router& r) {
    for (const TxtRoute& route : kTxtRoutes) {
      OboxTxtHandler* h = txt_handler_.get();
      auto fn = route.handle;
      r.Handle(route.method, route.path, [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
    }
  });
}

}  // namespace rovalt::obox
