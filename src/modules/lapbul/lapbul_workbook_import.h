#pragma once
// Loading a workbook of form tables back into a report: every sheet named after a table the raw
// routes admit gives its rows to that table (the report's copy when a prefix is given). The
// header row names the columns as the review workbook writes them or as the tables spell them
// (trimmed, lower-cased, spaces as "_"); blank cells are left to the table's defaults.
//
// Thread-safe: each call reads its own workbook and uses its own connections.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modules/lapbul/lapbul_target.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

struct SheetImport {
  std::string sheet;
  int64_t inserted = 0;
  int64_t skipped = 0;  // rows not stored: a bad column name or a refused insert
};

struct WorkbookImport {
  std::vector<SheetImport> sheets;  // the admitted sheets that could be read, in workbook order
  int64_t rows = 0;                 // data rows with at least one filled cell in those sheets
  int64_t inserted() const;
  // [{sheet, inserted, skipped}, …]
  json::OrderedJson ToJson() const;
};

class LapbulWorkbookImport {
 public:
  static constexpr uint64_t kMaxBytes = uint64_t{256} << 20;
  static constexpr const char* kNoKnownSheet = "Tidak ada sheet yang dikenali";

  explicit LapbulWorkbookImport(std::shared_ptr<TargetHolder> target) : target_(std::move(target)) {}

  // Inserts the rows of every admitted sheet in one transaction; a row the table refuses is
  // skipped, the others stay; a sheet that cannot be read, or whose rows the server refuses as a
  // whole, is left out alone. Throws rovalt::InvalidInput "prefix tabel tidak valid: <p>",
  // rovalt::Error "database utama belum terhubung" before reading, and the reader's cause when
  // `bytes` is no workbook (or larger than kMaxBytes: "berkas unggahan melebihi batas 256 MiB"),
  // all before anything is written; InvalidInput kNoKnownSheet when no sheet names an admitted
  // table; and utils::WorkbookTooLarge when the workbook goes past a bound of the reader, with
  // nothing written.
  WorkbookImport Import(const Context& ctx, std::string_view bytes, const std::string& prefix,
                        const std::string& selector);

 private:
  std::shared_ptr<TargetHolder> target_;
};

}  // namespace rovalt::lapbul
