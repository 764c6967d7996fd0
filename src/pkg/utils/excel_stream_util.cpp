/*
 * Streams one query into a workbook in a folder below the temporary folder and returns the file's
 * path. Both names are checked before the disk is touched, then the folder is made, the rows are
 * written and the workbook is saved. Each stage wraps its failure in a message of its own.
 */
#include "pkg/utils/excel_stream_util.h"

#include <chrono>
#include <filesystem>

#include "pkg/utils/error.h"
#include "pkg/utils/excel_builder.h"
#include "platform/platform.h"

namespace rovalt::utils {
namespace fs = std::filesystem;
namespace {

// Folder and prefix become one path segment each inside the temporary folder.
void RequirePlainName(std::string_view name) {
  // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before it.
  if (name == "." || name == ".." || name.find_first_of(std::string_view("/\\\0", 3)) !=
                                         std::string_view::npos) {
    throw Error("nama folder atau file export tidak valid: " + std::string(name));
  }
}

}  // namespace

std::string StreamQueryToXlsx(const db::PoolPtr& pool, std::string_view sql,
                              const std::vector<db::Value>& args, std::string_view sheet,
                              std::string_view folder, std::string_view file_prefix) {
  RequirePlainName(folder);
  RequirePlainName(file_prefix);
  const fs::path dir = fs::path(platform::TempDir()) / std::string(folder);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw Error("mkdir " + dir.string() + ": " + ec.message());

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const std::string path =
      (dir / (std::string(file_prefix) + "_" + std::to_string(ms) + ".xlsx")).string();

  XlsxWorkbook wb(path);
  try {
    // `conn` lives only in this block, so it is gone before Save finishes the file.
    db::Conn conn = pool->Acquire();
    BuildStyledSheetFromSqlRows(wb, sheet, file_prefix, conn, sql, args);
  } catch (const SheetBuildError& e) {
    throw Wrap("failed to build styled sheet", e);
  } catch (const Error& e) {
    throw Wrap("query error", e);
  }
  try {
    wb.Save();
  } catch (const Error& e) {
    throw Wrap("failed to save excel", e);
  }
  return path;
}

}  // namespace rovalt::utils
