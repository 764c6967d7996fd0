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

  explicit LapbulWorkbookImport(std::shared_ptr<TargetHolder> target) : target_(std::move(target)) {}

  // Inserts the rows of every admitted sheet, one transaction per sheet; a row the table
  // refuses is skipped, the others stay. Throws rovalt::InvalidInput "prefix tabel tidak valid:
  // <p>" and "database utama belum terhubung" before reading, and the reader's cause when `bytes`
  // is no workbook (or larger than kMaxBytes: "berkas unggahan melebihi batas 256 MiB").
  WorkbookImport Import(const Context& ctx, std::string_view bytes, const std::string& prefix,
                        const std::string& selector);

 private:
  std::shared_ptr<TargetHolder> target_;
};

}  // namespace rovalt::lapbul
