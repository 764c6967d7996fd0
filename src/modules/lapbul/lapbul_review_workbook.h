#pragma once
// The review workbook of one LAPBUL report: every form table of the export list as one sheet
// named after the table, stored rows as they are, in the shared workbook look.
//
// Rows stream from the server into the workbook's temporary files, so memory stays flat. Each
// call has its own work folder; thread-safe.

#include <memory>
#include <string>

#include "modules/lapbul/lapbul_target.h"
#include "modules/lapbul/lapbul_txt_export.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

class LapbulReviewWorkbook {
 public:
  explicit LapbulReviewWorkbook(std::shared_ptr<TargetHolder> target) : target_(std::move(target)) {}

  // The workbook in a fresh work folder (its path as ExportWork::zip()). A prefix that is
  // neither empty nor a report prefix is refused ("prefix tabel tidak valid: <p>"), one the
  // register has no report of is NotFound (RequireReport); a table that cannot be read gives
  // no sheet (none at all: the empty "Sheet1"). Throws the cause when
  // the folder or the file cannot be written.
  ExportWork GenerateExcelFolder(const Context& ctx, const std::string& prefix);

 private:
  std::shared_ptr<TargetHolder> target_;
};

}  // namespace rovalt::lapbul
