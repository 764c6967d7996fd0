#pragma once
// The SCV review workbook: the four working tables of a report out as one workbook, and such a
// workbook back into them. What the export writes the import reads back unchanged. Stateless
// apart from the target record, read on every request; thread-safe (each export builds in a
// work folder of its own, removed once the reply was sent).

#include <cstdint>
#include <memory>

#include "http/http_types.h"
#include "modules/common/review_workbook.h"

namespace rovalt::scv {

class ScvExcelHandler : public service::ReviewWorkbookHandler {
 public:
  explicit ScvExcelHandler(std::shared_ptr<service::ReportTargetHolder> target)
      : ReviewWorkbookHandler(std::move(target)) {}

  // POST generate-excel-folder: `periode` and `prefixTable` from the JSON body, else the query
  // (or url-encoded form) of that name. 200 with "scv_<yyyymmdd>_<ms>.xlsx", the four sheets
  // scv_nasabah, scv_kewajiban, scv_simpanan, scv_simpanan_joint in that order (NULL an empty
  // cell); a table that cannot be read holds "ERROR: <cause>" in A1. 400 "99" "Periode wajib
  // disertakan" and "prefixTable tidak valid: <p>"; 500 "99" "Gagal generate Excel: <cause>".
  void GenerateExcelFolder(http::Request& req, http::Response& res);

  // POST import-excel-folder: the upload's `file`, prefix from the upload's `prefixTable`, else
  // the query. Every sheet named after one of the four templates replaces its table's rows, all
  // in one transaction; an empty cell is NULL. 200 {"success": true, "message": "Import Excel
  // berhasil.", "sheets": [{"sheet", "table", "rows"}]}; 400 "99" for an unreadable upload or
  // workbook, a bad prefix, a refused row ("Gagal import excel: sheet <s> baris <n>: <cause>",
  // nothing kept) and "Tidak ada sheet SCV yang dapat diimpor".
  void ImportExcelFolder(http::Request& req, http::Response& res);
  // The answer to a workbook beyond kMaxWorkbookBytes (asked from the request head).
  static void RefuseTooLarge(http::Request& req, http::Response& res);
};

}  // namespace rovalt::scv
