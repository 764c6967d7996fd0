#pragma once
// Reads the sheets of an .xlsx workbook row by row, without a spreadsheet library: the archive
// through ZipReader, every XML part (sheet list, relations, styles, shared strings, sheets)
// streamed through expat, so a sheet's rows are never all in memory.
//
// A cell's text is its stored value, not what Excel displays: strings as they are (their
// escapes decoded, DecodeCellEscapes), numbers as
// their decimal text as stored, a number under a date format as YYYY-MM-DD, booleans "1"/"0",
// formulas their cached value. Not thread-safe: one reader belongs to one task.
//
// An upload is whatever its sender made it, so everything the reader inflates or holds has a
// bound (below). Past one, the reader throws WorkbookTooLarge; a workbook that breaks the
// format's rules (a row number outside 1..kMaxRows, a date serial no calendar holds) throws
// rovalt::Error naming the sheet and the row.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pkg/utils/error.h"
#include "pkg/utils/file_util.h"

namespace rovalt::utils {

// what() is "Berkas Excel melebihi batas ukuran: <which bound, where>".
struct WorkbookTooLarge : InvalidInput {
  using InvalidInput::InvalidInput;
};

// A stored cell text as a spreadsheet shows it: each "_xHHHH_" escape of the format (how a
// workbook carries a control character such as a carriage return; "_x005F_" is an underscore)
// becomes the character it names, a high and a low surrogate escaped one after the other become
// their one character, and a lone surrogate or a NUL becomes U+FFFD. A "_x" that starts no
// escape stays as it is. The reader applies it to every string cell.
std::string DecodeCellEscapes(std::string_view text);

class XlsxReader {
 public:
  // Excel's own limits of a sheet and a cell.
  static constexpr uint32_t kMaxRows = 1048576;
  static constexpr uint32_t kMaxColumns = 16384;
  static constexpr size_t kMaxCellChars = 32767;  // characters (code points) of one text

  // What one archive entry may inflate to: kEntryAllowance whatever it is packed to, else up to
  // kMaxEntryRatio times its packed size, never more than kMaxEntryBytes. Real sheets pack 5 to
  // 30 times; a bomb packs a thousand times.
  static constexpr uint64_t kEntryAllowance = uint64_t{8} << 20;
  static constexpr uint64_t kMaxEntryRatio = 100;
  static constexpr uint64_t kMaxEntryBytes = uint64_t{1} << 30;
  // What the reader holds for the whole workbook and for one row.
  static constexpr size_t kMaxSheets = 1000;
  static constexpr size_t kMaxRelations = 2 * kMaxSheets;
  static constexpr size_t kMaxStyles = 65536;  // cell formats, and number formats
  static constexpr size_t kMaxSharedStrings = size_t{1} << 24;
  static constexpr uint64_t kMaxSharedBytes = uint64_t{256} << 20;
  static constexpr size_t kMaxRowBytes = size_t{16} << 20;
  static constexpr size_t kMaxNameBytes = 1024;       // a sheet name, relation id or target
  static constexpr size_t kMaxTokenBytes = 1 << 20;   // one tag with its attributes
  static constexpr std::string_view kTooLarge = "Berkas Excel melebihi batas ukuran";

  // `bytes` must outlive the reader. Throws WorkbookTooLarge past a bound, and rovalt::Error
  // with the cause when the bytes are no readable workbook (the ZipReader refusals included).
  explicit XlsxReader(std::string_view bytes);
  ~XlsxReader();

  // The sheet names in workbook order.
  const std::vector<std::string>& SheetNames() const { return names_; }

  // One row: its 1-based number and its cells from column A up to its last cell; a cell the row
  // does not hold before that is "" (an empty cell inside the row).
  using RowFn = std::function<bool(uint32_t row_number, const std::vector<std::string>& cells)>;
  // Hands the rows of sheet `index` to `on_row` in order; false from it stops the reading.
  // Throws WorkbookTooLarge past a bound and rovalt::Error when the sheet cannot be read; rows
  // handed over before the failure stay handed over. What `on_row` throws passes through.
  void ReadRows(size_t index, const RowFn& on_row);

 private:
  std::optional<size_t> EntryIndex(const std::string& name) const;
  uint64_t Allowance(size_t entry) const;
  std::string_view SharedString(size_t i) const;

  ZipReader zip_;
  uint64_t archive_bytes_;
  std::unordered_map<std::string, size_t> entry_index_;  // name → first entry of that name
  std::vector<std::string> names_;
  std::vector<std::string> paths_;   // archive path of each sheet
  std::string shared_text_;          // the shared strings one after another
  std::vector<uint32_t> shared_end_;  // where each shared string ends in shared_text_
  std::vector<bool> date_styles_;    // per cell style: a date format
  bool date1904_ = false;
};

}  // namespace rovalt::utils
