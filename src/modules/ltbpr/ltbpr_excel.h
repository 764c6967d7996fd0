#pragma once
// The whole annual report as one plain workbook for review: one sheet per form table in
// catalogue order, the table's columns in row 1, its rows below by id. Nothing is written to the
// database. Thread-safe: each request builds its workbook in its own work folder.

#include <cstdint>
#include <memory>

#include "http/http_types.h"
#include "modules/common/report_target.h"

namespace rovalt::ltbpr {

// The largest workbook the import takes.
inline constexpr uint64_t kMaxImportBytes = uint64_t{32} << 20;

class LtbprExcelHandler {
 public:
  explicit LtbprExcelHandler(std::shared_ptr<service::ReportTargetHolder> target)
      : target_(std::move(target)) {}

  // POST generate-excel-folder {periode, prefixTable} (a key missing from the body is read from
  // the query): 200 with the workbook, attachment "ltbpr_<YYYYMMDD>_<ms>.xlsx", Content-Length.
  // 400 "99" for an empty period ("Periode wajib disertakan"), one of neither six nor eight
  // digits ("Periode tidak valid: <as sent>"), a malformed prefix; without a prefix the
  // templates are exported. A table that cannot be read gives a sheet saying so.
  void GenerateExcelFolder(http::Request& req, http::Response& res);
  // POST import-excel-folder (upload field `file`, parameter prefixTable): every sheet named
  // after a form table (trimmed, any letter case) replaces that table's rows, all sheets in one
  // transaction; a sheet with a header cell the table lacks, or without data rows, is skipped.
  // 200 {success, message "Import Excel berhasil.", sheets [{sheet, table, rows, skipped}]};
  // 400 {success false, responseCode "99", message} for an unreadable upload, one past 32 MiB,
  // an empty or malformed prefix, bytes that are no workbook, a sheet past 100,000 rows, or a
  // row the database refuses ("Import Excel gagal: sheet <s> baris <n>: <cause>"), nothing
  // stored then.
  void ImportExcelFolder(http::Request& req, http::Response& res);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
};

}  // namespace rovalt::ltbpr
