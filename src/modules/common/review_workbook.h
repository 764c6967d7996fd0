#pragma once
// The review workbook a report module exports: one sheet per working table, NULLs left blank so
// that the workbook read back tells a missing value from a zero. A table that cannot be read
// gives its sheet "ERROR: <cause>" in A1 and the other sheets are written as usual; only a sheet
// the library cannot write fails the whole workbook.

#include <functional>
#include <string>
#include <vector>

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

}  // namespace rovalt::service
