#pragma once
// The review workbook a report module exports: one sheet per working table, NULLs left blank so
// that the workbook read back tells a missing value from a zero. A table that cannot be read
// gives its sheet "ERROR: <cause>" in A1 and the other sheets are written as usual; only a sheet
// the library cannot write fails the whole workbook.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/report_target.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

struct ReviewSheet {
  std::string sheet;  // sheet name, also the column layout's template
  // The quoted table to read; may throw (a table that cannot be found reads as an error sheet).
  std::function<std::string()> source;
};

// Writes the workbook to `path`. `tag` names the module in the log ("SCV", "OBOX"); `ctx` is
// checked before each sheet. Throws utils::SheetBuildError, the context's error, or
// rovalt::Error when the workbook cannot be made or saved.
void WriteReviewWorkbook(const std::string& path, db::Pool& pool,
                         const std::vector<ReviewSheet>& sheets, std::string_view tag,
                         const Context& ctx);

// What a module's review-workbook endpoints (export and import) share: the target record, read
// on every request, and the bound on an uploaded workbook. Thread-safe.
class ReviewWorkbookHandler {
 public:
  // The largest workbook the import takes; a body beyond it is refused from the request head
  // with 413 "99" kTooLargeMessage, nothing read or written.
  static constexpr uint64_t kMaxWorkbookBytes = uint64_t{256} << 20;
  static constexpr const char* kTooLargeMessage = "Berkas Excel melebihi batas 256 MiB";

 protected:
  explicit ReviewWorkbookHandler(std::shared_ptr<ReportTargetHolder> target)
      : target_(std::move(target)) {}

  // "<stem>_<date>_<milliseconds since the epoch>.xlsx": two exports of one period never share
  // a name in the Downloads folder.
  static std::string WorkbookName(std::string_view stem, const std::string& date);

  std::shared_ptr<ReportTargetHolder> target_;
};

}  // namespace rovalt::service
