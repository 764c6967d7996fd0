#pragma once
// The life-cycle endpoints of /api/ltbpr: parse the body, call LtbprService, answer in the
// module's envelope. Stateless apart from the service; thread-safe.

#include <functional>
#include <string>

#include "http/http_types.h"
#include "modules/common/register_request.h"
#include "modules/ltbpr/ltbpr_service.h"

namespace rovalt::ltbpr {

using WriterNameFn = service::WriterNameFn;

class LtbprHandler {
 public:
  // `service` outlives the handler.
  LtbprHandler(LtbprService& service, WriterNameFn writer_name)
      : service_(service), writer_name_(std::move(writer_name)) {}

  // Every endpoint: a body that is not a JSON object of the request's shape is 400 "99"
  // "Payload JSON tidak valid"; refused input 400 "99".
  // POST create-laporan: 200 "00" "Laporan baru berhasil dibuat" with the new report; a
  // failure 400 "99".
  void CreateLaporan(http::Request& req, http::Response& res);
  // POST delete-laporan: an id reading as 0 is 400 "ID laporan wajib disertakan"; 200 "00"
  // "Laporan dan tabel terkait berhasil dihapus"; 200 "01" "Laporan tidak ditemukan" or the
  // failure's text.
  void DeleteLaporan(http::Request& req, http::Response& res);
  // POST update-laporan: 200 "00" "Laporan berhasil diperbarui untuk koreksi", "01" when no
  // LTBPR report has the id; a database failure 500 "99".
  void UpdateLaporan(http::Request& req, http::Response& res);
  // POST update-status-laporan: 200 "00" "Status Laporan berhasil diperbarui", "01" "Laporan
  // tidak ditemukan" when nothing matched; a database failure 500 "99".
  void UpdateStatusLaporan(http::Request& req, http::Response& res);
  // POST sync-lapbul {prefixTable, periode, jenisPelaporan}: 200 "00" "Data berhasil
  // disinkronisasi dari Lapbul & TKS" with the counts, or "Sinkronisasi sebagian: <codes>" with
  // `skipped` when a form kept its rows; an unreadable body, an empty or malformed prefix 400
  // "400".
  void SyncLapbulTks(http::Request& req, http::Response& res);

 private:
  LtbprService& service_;
  WriterNameFn writer_name_;
};

}  // namespace rovalt::ltbpr
