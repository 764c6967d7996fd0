// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include "modules/obox/obox_module.h"
#include "modules/obox/obox_mapping.h"

namespace rovalt::obox {

void OboxModule::RegisterRoutes(http::Router& api) {
  api.Group("/obox", [this](http::Router& r) { RegisterMappingRoutes(r, target_); });
}

}  // namespace rovalt::obox
