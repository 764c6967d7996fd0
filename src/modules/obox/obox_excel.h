#pragma once
// The OBOX review workbook: the eleven form tables of a report out as one workbook, and a
// workbook back into the report's working tables. Stateless apart from the target record, read
// on every request; thread-safe (each export builds in its own temporary folder).

#include <cstdint>
#include <memory>

#include "http/http_types.h"
#include "modules/common/review_workbook.h"

namespace rovalt::obox {

class OboxExcelHandler : public service::ReviewWorkbookHandler {
 public:
  explicit OboxExcelHandler(std::shared_ptr<service::ReportTargetHolder> target)
      : ReviewWorkbookHandler(std::move(target)) {}

  // POST generate-excel-folder: `periode` and `prefixTable` from the JSON body, else the query
  // (or form field) of that name. 200 with the workbook "obox_<yyyymmdd>_<ms>.xlsx" and its
  // Content-Length; 400 "99" "Periode wajib disertakan"; 500 "99" "Gagal generate Excel: <cause>"
  // when the workbook cannot be made. A table that cannot be read gives its sheet
  // "ERROR: <reason>" in A1, the other sheets as usual.
  void GenerateExcelFolder(http::Request& req, http::Response& res);

  // POST import-excel-folder: the upload's `file`, prefix from the upload's `prefixTable`, else
  // the query. Every sheet naming one of the report's twelve working tables replaces that
  // table's rows, all in one transaction. 200 {"success", "message", "sheets"}; 400 "99" for an
  // unreadable upload or workbook, a refused row (nothing of the workbook is kept) or no sheet
  // imported.
  void ImportExcelFolder(http::Request& req, http::Response& res);
  // The answer to a workbook beyond kMaxWorkbookBytes (asked from the request head).
  static void RefuseTooLarge(http::Request& req, http::Response& res);
};

}  // namespace rovalt::obox
