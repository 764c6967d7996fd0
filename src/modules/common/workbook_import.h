#pragma once
// A review workbook back into a report's working tables, as the report modules' import
// endpoints share it: each admitted sheet replaces its table's rows inside the caller's one
// transaction, so that a refused row leaves every table as it was.
//
// A header cell names a column as the table spells it or as the workbook export writes it
// (upper case, blanks for "_"); a sheet with an unknown, empty or doubled header, or without a
// data row, is skipped and its table keeps its rows. Stateless; each call uses the caller's
// connection only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::service {

// A refusal in the user's words ("Gagal import excel: sheet <sheet> baris <n>: <cause>"): the
// caller answers 400 and rolls the transaction back.
struct WorkbookRefused : InvalidInput {
  using InvalidInput::InvalidInput;
};

// Where a sheet goes: its working table in `schema`, or the reason it is passed over.
struct SheetTarget {
  std::string table;
  std::optional<std::string> skipped;
};

struct WorkbookImportRules {
  std::string schema;  // the reporting database
  // The trimmed sheet name → its target.
  std::function<SheetTarget(const std::string& sheet)> target;
  // true: every empty cell is NULL; false: only in a number or date column (a text column gets "").
  bool empty_is_null = false;
  std::string log_tag;  // "[OBOX Import Excel]"
};

struct SheetResult {
  std::string sheet;
  std::string table;
  size_t rows = 0;
  std::optional<std::string> skipped;
};

// Every sheet of `reader` in workbook order, inside the transaction open on `conn`. Throws
// WorkbookRefused for a refused row, utils::WorkbookTooLarge past a reader bound, and the
// database's retryable errors (deadlock, lock wait) as they came.
std::vector<SheetResult> ImportWorkbookSheets(db::Conn& conn, utils::XlsxReader& reader,
                                              const WorkbookImportRules& rules);

}  // namespace rovalt::service
