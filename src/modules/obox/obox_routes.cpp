// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include <memory>
#include <vector>

#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_module.h"
#include "modules/obox/obox_txt_handler.h"
#include "modules/obox/obox_unstructured_handler.h"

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
  // Shared by its routes, so it lives as long as the router; it reads the module's target on
  // every request and so follows the reconnect listener.
  auto uns = std::make_shared<OboxUnstructuredHandler>(target_);
  api.Group("/obox", [this, &uns](http::Router& r) {
    RegisterMappingRoutes(r, target_);
    r.Post("/uns/upload", [uns](http::Request& q, http::Response& s) { uns->Upload(q, s); });
    r.Post("/uns/delete", [uns](http::Request& q, http::Response& s) { uns->Delete(q, s); });
    r.Get("/uns/list",    [uns](http::Request& q, http::Response& s) { uns->List(q, s); });
    for (const TxtRoute& route : kTxtRoutes) {
      OboxTxtHandler* h = txt_handler_.get();
      auto fn = route.handle;
      r.Handle(route.method, route.path, [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
    }
  });
}

}  // namespace rovalt::obox
