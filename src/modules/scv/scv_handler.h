#pragma once
// The register endpoints of /api/scv: parse the body, call ScvService, answer in the envelope of
// the SCV reply functions. Stateless apart from the service; thread-safe.

#include <functional>
#include <string>

#include "http/http_types.h"
#include "modules/common/register_request.h"
#include "modules/scv/scv_service.h"

namespace rovalt::scv {

using WriterNameFn = service::WriterNameFn;

class ScvHandler {
 public:
  // `service` outlives the handler.
  ScvHandler(ScvService& service, WriterNameFn writer_name)
      : service_(service), writer_name_(std::move(writer_name)) {}

  // Every endpoint: a body that is not a JSON object is 400 "99" "Invalid JSON payload"; refused
  // input 400 "99"; a database failure 500 "99".
  // POST create-laporan: 200 "00" "Laporan baru berhasil dibuat" with the new report.
  void CreateLaporan(http::Request& req, http::Response& res);
  // POST delete-laporan: 200 "00" "Laporan dan tabel terkait berhasil dihapus", 200 "01"
  // "Laporan tidak ditemukan" when no SCV report has the id.
  void DeleteLaporan(http::Request& req, http::Response& res);
  // POST update-laporan: 200 "00" "Laporan berhasil diperbarui untuk koreksi", or "01".
  void UpdateLaporan(http::Request& req, http::Response& res);
  // POST update-status-laporan: 200 "00" "Status Laporan berhasil diperbarui", also when no
  // row matched.
  void UpdateStatusLaporan(http::Request& req, http::Response& res);

 private:
  ScvService& service_;
  WriterNameFn writer_name_;
};

}  // namespace rovalt::scv
