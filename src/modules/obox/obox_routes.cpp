// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include <memory>

#include "modules/obox/obox_module.h"
#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_unstructured_handler.h"

namespace rovalt::obox {

void OboxModule::RegisterRoutes(http::Router& api) {
  // Shared by its routes, so it lives as long as the router; it reads the module's target on
  // every request and so follows the reconnect listener.
  auto uns = std::make_shared<OboxUnstructuredHandler>(target_);
  api.Group("/obox", [this, &uns](http::Router& r) {
    RegisterMappingRoutes(r, target_);
    r.Post("/uns/upload", [uns](http::Request& q, http::Response& s) { uns->Upload(q, s); });
    r.Post("/uns/delete", [uns](http::Request& q, http::Response& s) { uns->Delete(q, s); });
    r.Get("/uns/list",    [uns](http::Request& q, http::Response& s) { uns->List(q, s); });
  });
}

}  // namespace rovalt::obox
