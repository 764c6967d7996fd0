// The LTBPR route table under /api/ltbpr, behind the /api group's session guard. The fixed
// paths come before /{formName}, which would otherwise take them. A route whose handler is
// still to come answers 501 "… belum tersedia", so the page tells a missing feature from a
// wrong path (the router's 404).

#include <memory>
#include <string>
#include <vector>

#include "modules/ltbpr/ltbpr_module.h"
#include "modules/ltbpr/ltbpr_reply.h"

namespace rovalt::ltbpr {
namespace {

using Serve = void (*)(LtbprHandler&, http::Request&, http::Response&);

struct LtbprRoute {
  const char* method;
  const char* path;  // under /api/ltbpr
  Serve serve;       // nullptr: not built yet
};

const std::vector<LtbprRoute> kRoutes = {
    {"POST",   "/create-laporan",        [](LtbprHandler& h, http::Request& q, http::Response& s) { h.CreateLaporan(q, s); }},
    {"POST",   "/delete-laporan",        [](LtbprHandler& h, http::Request& q, http::Response& s) { h.DeleteLaporan(q, s); }},
    {"POST",   "/update-laporan",        [](LtbprHandler& h, http::Request& q, http::Response& s) { h.UpdateLaporan(q, s); }},
    {"POST",   "/update-status-laporan", [](LtbprHandler& h, http::Request& q, http::Response& s) { h.UpdateStatusLaporan(q, s); }},
    {"POST",   "/sync-lapbul",           [](LtbprHandler& h, http::Request& q, http::Response& s) { h.SyncLapbulTks(q, s); }},
    {"GET",    "/raw-select",            nullptr},
    {"POST",   "/raw-bulk-insert",       nullptr},
    {"POST",   "/raw-insert",            nullptr},
    {"POST",   "/raw-update",            nullptr},
    {"POST",   "/raw-delete",            nullptr},
    {"POST",   "/raw-delete-all",        nullptr},
    {"POST",   "/raw-replace",           nullptr},
    {"POST",   "/generate-excel-folder", nullptr},
    {"POST",   "/import-excel-folder",   nullptr},
    {"POST",   "/generate-txt-folder",   nullptr},
    {"POST",   "/generate-npl-narrative", nullptr},
    {"GET",    "/{formName}",            nullptr},
    {"POST",   "/{formName}",            nullptr},
    {"DELETE", "/{formName}",            nullptr},
};

}  // namespace

void LtbprModule::RegisterRoutes(http::Router& api) {
  LtbprHandler* h = &handler_;
  api.Group("/ltbpr", [h](http::Router& r) {
    for (const LtbprRoute& route : kRoutes) {
      if (!route.serve) {
        const std::string what = std::string("Endpoint ") + route.method + " /api/ltbpr" +
                                 route.path + " belum tersedia";
        r.Handle(route.method, route.path,
                 [what](http::Request&, http::Response& s) { WriteFailure(s, 501, "99", what); });
        continue;
      }
      r.Handle(route.method, route.path,
               [h, serve = route.serve](http::Request& q, http::Response& s) { serve(*h, q, s); });
    }
  });
}

}  // namespace rovalt::ltbpr
