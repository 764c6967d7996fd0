// The CRS route table under /api/crs, behind the /api group's session guard.

#include <vector>

#include "modules/crs/crs_module.h"

namespace rovalt::crs {
namespace {

// One row ties an HTTP method and a path to a CrsHandler member function. A new endpoint needs a
// member with exactly this signature, since the pointer type admits no other.
struct CrsRoute {
  const char* method;
  const char* path;  // under /api/crs
  void (CrsHandler::*handle)(http::Request&, http::Response&);
};

// Rows are registered as written, so an edit here changes the public address: GET /config is
// served as GET /api/crs/config. Only the three DELETE rows carry a path parameter, and the one
// for nasabah-ext is keyed by cif, not id.
const std::vector<CrsRoute> kCrsRoutes = {
    {"GET",    "/laporan",                   &CrsHandler::ListLaporan},
    {"POST",   "/laporan",                   &CrsHandler::CreateLaporan},
    {"DELETE", "/laporan/{id}",              &CrsHandler::DeleteLaporan},
    {"GET",    "/config",                    &CrsHandler::GetConfig},
    {"POST",   "/config",                    &CrsHandler::SaveConfig},
    {"GET",    "/summary",                   &CrsHandler::GetSummary},
    {"POST",   "/domestik/hitung",           &CrsHandler::HitungDomestik},
    {"GET",    "/domestik",                  &CrsHandler::ListDomestik},
    {"PUT",    "/domestik",                  &CrsHandler::UpdateDomestik},
    {"GET",    "/domestik/export-xml",       &CrsHandler::ExportDomestikXML},
    {"GET",    "/domestik/export-excel",     &CrsHandler::ExportDomestikExcel},
    {"POST",   "/internasional/hitung",      &CrsHandler::HitungInternasional},
    {"GET",    "/internasional",             &CrsHandler::ListInternasional},
    {"PUT",    "/internasional",             &CrsHandler::UpdateInternasional},
    {"GET",    "/internasional/export-xml",  &CrsHandler::ExportInternasionalXML},
    {"POST",   "/controlling-person",        &CrsHandler::SaveControllingPerson},
    {"DELETE", "/controlling-person/{id}",   &CrsHandler::DeleteControllingPerson},
    {"GET",    "/nasabah-ext",               &CrsHandler::ListNasabahExt},
    {"POST",   "/nasabah-ext",               &CrsHandler::SaveNasabahExt},
    {"DELETE", "/nasabah-ext/{cif}",         &CrsHandler::DeleteNasabahExt},
    {"GET",    "/nasabah-lookup",            &CrsHandler::LookupNasabah},
};

}  // namespace

// The closures handed to the router keep the address of handler_, not a copy, so the module must
// stay alive and in place as long as requests can be dispatched.
void CrsModule::RegisterRoutes(http::Router& api) {
  CrsHandler* h = &handler_;
  api.Group("/crs", [h](http::Router& r) {
    for (const CrsRoute& route : kCrsRoutes) {
      // Copying the member pointer lets the closure hold h and fn by value, with no reference to
      // the loop's route.
      auto fn = route.handle;
      r.Handle(route.method, route.path,
               [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
    }
  });
}

}  // namespace rovalt::crs
