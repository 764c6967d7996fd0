#pragma once
// Row-level access to the OBOX tables for the form screens, the attachment list and the
// book-entry screen, addressed by a form code in the URL: the whole table, the distinct values of
// one column, the save of one row and the delete of one row. Stateless apart from the shared
// target; thread-safe. Every reply is JSON through writeJSON; refusals through errorResponse.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "modules/common/report_target.h"
#include "pkg/response/json.h"

namespace rovalt::obox {

// The template a form code names: the eleven job codes ("cr006" → "obx_cr_006"), "entry-buku"
// (the shared book-entry table) and "uns" (the attachments), letter case ignored; nullopt else.
std::optional<std::string> mapFormCodeToTable(std::string_view code);

// A saved value shaped for its column (`type` the lower-cased SHOW COLUMNS type, "" unknown):
// a dated column (name with "tanggal"/"tgl", or a date/time type) gets the shared date
// normalisation (NULL for no date); null or "" becomes 0 for a numeric type; a text longer than a
// character column's declared length is cut to that many characters, never inside a UTF-8
// sequence (the server counts a varchar in characters); anything else is kept.
json::Json normalizeValue(const std::string& column, const json::Json& value,
                          const std::string& type);

class OboxFormDataHandler {
 public:
  explicit OboxFormDataHandler(std::shared_ptr<service::ReportTargetHolder> target);

  // GET /{formCode}?prefixTable&periode&withMeta. `periode` wins and reads "<periode>_0"; the
  // report's attachment flags are brought up to date first. Rows by id, dates as yyyymmdd,
  // `status_uns` "1"/"0" and `has_uns` on every row.
  //   withMeta "true": {success, table, rows, count, columns}
  //   with periode:    {success, periode, table, rows, count, message, columns}
  //   otherwise:       the bare array of rows
  // A table that cannot be read: with periode {success, periode, table, rows: [], count: 0,
  // message "Tidak ada data ditemukan di <table>"}, without it [].
  void GetFormData(http::Request& req, http::Response& res);

  // GET /{formCode}/distinct?column&prefixTable&periode: {success, column, values}.
  //   400 {success: false, error}: "Parameter column wajib disertakan", "nama kolom tidak
  //       valid", "Kolom tidak dikenal: <name>"
  //   500 {success: false, error}: the lookup failed (the server's text stays in the log).
  void GetFormDistinctValues(http::Request& req, http::Response& res);

  // POST /{formCode} {id?, prefixTable?, <column>: value...}: by id when that row exists, a book
  // entry by office, kind and date, else a new row. Unknown keys are dropped; values go through
  // normalizeValue and then the column fit.
  //   200 {success, mode: "update", affectedRows[, id]} | {success, mode: "insert", insertedId}
  //   400 "99": "Tidak ada data untuk disimpan", "Tidak ada kolom valid untuk disimpan",
  //       "prefixTable tidak valid", "<field>: <reason>" (a value that does not fit its column)
  //   500 "99" "Gagal simpan <code>: <cause>" for any failed write, the update by id included
  //       (only "no row with that id" goes on to the insert).
  void PostFormData(http::Request& req, http::Response& res);

  // DELETE /{formCode} {id, prefixTable?}.
  //   200 {success, deletedId}; 404 "01" "Data tidak ditemukan"
  //   400 "99" "ID harus disertakan untuk menghapus data", "prefixTable tidak valid"
  //   500 "99" "Gagal hapus <code>: <cause>"
  void DeleteFormData(http::Request& req, http::Response& res);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
};

}  // namespace rovalt::obox
