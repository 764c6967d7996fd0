#include "modules/slik/slik_handler.h"
#include "modules/slik/pipeline/slik_hitung_handler.h"

namespace rovalt::slik {

const std::vector<SlikRoute> kSlikRoutes = {
    {"POST", "/create-laporan",        &SlikHandler::CreateLaporan},
    {"POST", "/delete-laporan",        &SlikHandler::DeleteLaporan},
    {"POST", "/update-status-laporan", &SlikHandler::UpdateStatusLaporan},
    {"POST", "/update-status-kirim-all",     &SlikHandler::UpdateStatusKirimAll},
    {"POST", "/update-status-kirim-table",   &SlikHandler::UpdateStatusKirimTable},
    {"POST", "/update-status-kirim-cascade", &SlikHandler::UpdateStatusKirimCascade},
    {"POST", "/upload-etlerr",               &SlikHandler::UploadEtlerr},
    {"GET",  "/resume",                      &SlikHandler::GetResume},
    {"GET",  "/resume-core",                 &SlikHandler::GetResumeCore},
    {"GET",  "/resume-lapbul",               &SlikHandler::GetResumeLapbul},
    {"GET",  "/history",                     &SlikHandler::GetHistory},
    {"GET",  "/raw-select",                  &SlikHandler::RawSelect},
    {"POST", "/raw-bulk-insert",             &SlikHandler::RawBulkInsert},
    {"POST", "/raw-insert",                  &SlikHandler::RawInsert},
    {"POST", "/raw-update",                  &SlikHandler::RawUpdate},
    {"POST", "/raw-delete",                  &SlikHandler::RawDelete},
    {"POST", "/raw-delete-all",              &SlikHandler::RawDeleteAll},
    {"POST", "/generate-excel-folder", &SlikHandler::GenerateExcelFolder},
    {"POST", "/import-excel-folder",   &SlikHandler::ImportExcelFolder},
    {"POST", "/generate-txt-folder",   &SlikHandler::GenerateTxtFolder},
    {"GET",  "/debius-registered",           &SlikHandler::GetDebiusRegistered},
    {"POST", "/debius-registered",           &SlikHandler::SaveDebiusRegistered},
    {"GET",  "/hapus-tagih-registered",      &SlikHandler::GetHapusTagihRegistered},
    {"POST", "/hapus-tagih-registered",      &SlikHandler::SaveHapusTagihRegistered},
};

// The step endpoints, served by the step runner's handler.
const std::vector<pipeline::SlikHitungRoute> pipeline::kSlikHitungRoutes = {
    {"POST", "/hitung/{kode}/hitung",   &pipeline::SlikHitungHandler::Start},
    {"GET",  "/hitung/{kode}/progress", &pipeline::SlikHitungHandler::Progress},
    {"POST", "/hitung/{kode}/stop",     &pipeline::SlikHitungHandler::Stop},
};

void pipeline::MountSlikHitungRoutes(http::Router& slik, SlikHitungHandler& handler) {
  SlikHitungHandler* h = &handler;
  for (const SlikHitungRoute& route : kSlikHitungRoutes) {
    auto fn = route.handle;
    slik.Handle(route.method, route.path, [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
  }
}

}  // namespace rovalt::slik
