#pragma once
// One query saved as a styled workbook file, for exports too large to build in memory.

#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::utils {

// Runs `sql` with `args` on a connection of `pool` and saves its rows as one styled sheet
// (BuildStyledSheetFromSqlRows, with `file_prefix` as the table name that classifies the
// columns) in <TempDir>/<folder>/<file_prefix>_<Unix milliseconds>.xlsx, which it returns. The
// sheet is named `sheet` ("Sheet1" when empty, cut to 31 bytes); past 1,048,575 rows the stream
// continues on "<sheet> (2)", ... . Rows travel from the server to the file one at a time, so
// memory stays flat whatever the row count. No time limit applies. The folder is created (with
// its parents) and kept; the file is the caller's to send and delete. Two calls with the same
// prefix in the same millisecond write the same file. `folder` and `file_prefix` must be plain
// names (no "/", "\" or ".."). Throws rovalt::Error:
//   "nama folder atau file export tidak valid: <name>"
//   the folder's creation error as it is
//   "query error: <cause>", "failed to build styled sheet: <cause>", "failed to save excel: <cause>"
std::string StreamQueryToXlsx(const db::PoolPtr& pool, std::string_view sql,
                              const std::vector<db::Value>& args, std::string_view sheet,
                              std::string_view folder, std::string_view file_prefix);

}  // namespace rovalt::utils
