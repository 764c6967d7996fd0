#pragma once
// Reads the sheets of an .xlsx workbook row by row, without a spreadsheet library: the archive
// through ZipReader, the workbook's sheet list and relations with pugixml, the shared strings
// and each sheet's XML streamed through expat, so a sheet's rows are never all in memory.
//
// A cell's text is its stored value, not what Excel displays: strings as they are, numbers as
// their decimal text as stored, a number under a date format as YYYY-MM-DD, booleans "1"/"0",
// formulas their cached value. Not thread-safe: one reader belongs to one task.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/utils/file_util.h"

namespace rovalt::utils {

class XlsxReader {
 public:
  // Excel's own limits of a sheet.
  static constexpr uint32_t kMaxRows = 1048576;
  static constexpr uint32_t kMaxColumns = 16384;

  // `bytes` must outlive the reader. Throws rovalt::Error with the cause when the bytes are no
  // readable workbook (the ZipReader refusals included).
  explicit XlsxReader(std::string_view bytes);
  ~XlsxReader();

  // The sheet names in workbook order.
  const std::vector<std::string>& SheetNames() const { return names_; }

  // One row: its 1-based number and its cells from column A up to its last cell; a cell the row
  // does not hold before that is "" (an empty cell inside the row).
  using RowFn = std::function<bool(uint32_t row_number, const std::vector<std::string>& cells)>;
  // Hands the rows of sheet `index` to `on_row` in order; false from it stops the reading.
  // Throws rovalt::Error when the sheet cannot be read.
  void ReadRows(size_t index, const RowFn& on_row);

 private:
  std::string EntryText(const std::string& name);  // "" when the entry is absent
  std::optional<size_t> EntryIndex(const std::string& name) const;

  ZipReader zip_;
  std::vector<std::string> names_;
  std::vector<std::string> paths_;       // archive path of each sheet
  std::vector<std::string> shared_;      // shared strings
  std::vector<bool> date_styles_;        // per cell style: a date format
  bool date1904_ = false;
};

}  // namespace rovalt::utils
