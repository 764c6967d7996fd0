// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include "modules/obox/obox_hitung_handler.h"
#include "modules/obox/obox_module.h"

namespace rovalt::obox {

void OboxModule::RegisterRoutes(http::Router& api) {
  api.Group("/obox", [this](http::Router& r) {
    OboxHitungHandler* h = hitung_.get();
    r.Post("/hitung/{kode}/hitung", [h](http::Request& q, http::Response& s) { h->Start(q, s); });
    r.Get("/hitung/{kode}/progress", [h](http::Request& q, http::Response& s) { h->Progress(q, s); });
    r.Post("/hitung/{kode}/stop", [h](http::Request& q, http::Response& s) { h->Stop(q, s); });
  });
}

}  // namespace rovalt::obox
