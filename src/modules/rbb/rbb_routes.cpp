// The business-plan route table under /api/rbb, behind the /api group's session guard. The
// router tries fixed segments before "/{formCode}", so the fixed paths may stand in any order.

#include <memory>
#include <string>
#include <vector>

#include "http/upload_reader.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_module.h"
#include "modules/rbb/rbb_vozav.h"

namespace rovalt::rbb {
namespace {

using Serve = void (RbbHandler::*)(http::Request&, http::Response&);

struct RbbRoute {
  const char* method;
  const char* path;  // under /api/rbb
  Serve serve;
};

const std::vector<RbbRoute> kRoutes = {
    {"POST",   "/create-laporan",        &RbbHandler::CreateLaporan},
    {"GET",    "/list-laporan",          &RbbHandler::GetLaporanList},
    {"POST",   "/update-laporan",        &RbbHandler::UpdateLaporan},
    {"POST",   "/delete-laporan",        &RbbHandler::DeleteLaporan},
    {"GET",    "/forms",                 &RbbHandler::GetFormsList},
    {"GET",    "/references",            &RbbHandler::GetReferences},
    {"GET",    "/footer",                &RbbHandler::GetFooter},
    {"POST",   "/footer",                &RbbHandler::SaveFooter},
    {"POST",   "/tarik-lapbul",          &RbbHandler::TarikLapbul},
    {"POST",   "/sync-tks-rasio",        &RbbHandler::SyncTksRasio},
    {"POST",   "/import-lapbul-txt",     &RbbHandler::ImportLapbulTxt},
    {"POST",   "/batch-save",            &RbbHandler::BatchSave},
    {"POST",   "/recalculate",           &RbbHandler::Recalculate},
    {"POST",   "/auto-project",          &RbbHandler::AutoProject},
    {"GET",    "/projection-summary",    &RbbHandler::GetProjectionSummary},
    {"POST",   "/auto-balance",          &RbbHandler::AutoBalance},
    {"GET",    "/export-excel",          &RbbHandler::ExportExcel},
    {"POST",   "/import-excel",          &RbbHandler::ImportExcel},
    {"POST",   "/generate-txt-folder",   &RbbHandler::GenerateTxtFolder},
    {"GET",    "/download-zip",          &RbbHandler::DownloadZip},
    {"POST",   "/upload-pdf",            &RbbHandler::UploadPdf},
    {"POST",   "/generate-narrative",    &RbbHandler::GenerateNarrative},
    {"POST",   "/apply-smart-narrative", &RbbHandler::ApplySmartNarrative},
    {"GET",    "/{formCode}",            &RbbHandler::GetFormData},
    {"POST",   "/{formCode}",            &RbbHandler::SaveFormData},
    {"DELETE", "/{formCode}",            &RbbHandler::DeleteFormData},
};

// An attachment beyond the portal's limit is refused from the request head, before its body is
// read; the handler's own check still answers a body sent without a length.
http::BodyBound BoundOf(Serve serve) {
  if (serve != &RbbHandler::UploadPdf) return RbbUploadBound(serve);
  return http::UploadBound(static_cast<uint64_t>(kMaxPdfBytes), [](http::Request&, http::Response& s) {
    writeFail(s, 400, "Ukuran file PDF maksimal 20 MB sesuai ketentuan VOZAV OJK");
  });
}

}  // namespace

void RbbModule::RegisterRoutes(http::Router& api) {
  RbbHandler* h = &handler_;
  api.Group("/rbb", [h](http::Router& r) {
    for (const RbbRoute& route : kRoutes) {
      r.Handle(route.method, route.path,
               [h, serve = route.serve](http::Request& q, http::Response& s) { (h->*serve)(q, s); },
               BoundOf(route.serve));
    }
  });
}

}  // namespace rovalt::rbb
