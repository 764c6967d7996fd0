#pragma once
// The register endpoints of /api/obox: parse the body, call OboxService, answer with the OBOX
// reply functions. Stateless apart from the service; thread-safe.

#include <functional>
#include <string>

#include "http/http_types.h"
#include "modules/common/register_request.h"
#include "modules/obox/obox_service.h"

namespace rovalt::obox {

using WriterNameFn = service::WriterNameFn;

class OboxHandler {
 public:
  // `service` outlives the handler.
  OboxHandler(OboxService& service, WriterNameFn writer_name)
      : service_(service), writer_name_(std::move(writer_name)) {}

  // POST create-laporan: 200 "00" "Laporan baru berhasil dibuat" with the new report; 400 "99"
  // for refused input; 500 "99" when the database fails.
  void CreateLaporan(http::Request& req, http::Response& res);
  // POST delete-laporan: 200 "00" "Laporan dan tabel terkait berhasil dihapus", 200 "01"
  // "Laporan tidak ditemukan" when the register has no OBOX report of the id.
  void DeleteLaporan(http::Request& req, http::Response& res);
  // POST update-status-laporan: 200 "00" "Status Laporan berhasil diperbarui", also when no
  // row matched.
  void UpdateStatusLaporan(http::Request& req, http::Response& res);

 private:
  OboxService& service_;
  WriterNameFn writer_name_;
};

}  // namespace rovalt::obox
