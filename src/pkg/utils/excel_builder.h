#pragma once
// The review workbooks of every report module share one look: a dark blue header row,
// zebra-striped data rows, numbers as numbers with thousands separators, codes and dates as text
// (leading zeros and formats survive), column widths from the content and a frozen header row.
//
// Workbooks are written in constant memory: each row goes to a temporary file as soon as the
// next one starts, so a sheet of a million rows costs no more memory than a sheet of ten. The
// price is that a sheet's rows are written once, in order: a sheet is filled by one builder call.
// Nothing here is thread-safe per workbook; separate workbooks may be filled in parallel.

#include <xlsxwriter.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::utils {

// Excel's limits, and how this system stays inside them.
inline constexpr size_t kMaxSheetNameBytes = 31;
inline constexpr size_t kMaxCellTextBytes = 32767;
inline constexpr lxw_col_t kMaxColumns = 16384;
// Data rows per sheet below the header; a longer result continues on "<sheet> (2)", ... .
inline constexpr size_t kMaxSheetDataRows = 1048575;

// The sheet itself could not be written (as opposed to the rows not being read).
class SheetBuildError : public Error {
 public:
  using Error::Error;
};

// An .xlsx workbook that Save() writes to the path given at creation. A workbook that is never
// saved writes nothing. Sheets are named when added; saving a workbook without sheets gives one
// empty "Sheet1".
class XlsxWorkbook {
 public:
  // Throws rovalt::Error "gagal membuat workbook excel" when the library cannot start one.
  explicit XlsxWorkbook(const std::string& path);
  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  lxw_workbook* raw() { return wb_; }
  const std::string& path() const { return path_; }

  // The sheet of that name (after the cut below), or nullptr.
  lxw_worksheet* FindSheet(std::string_view name);
  // The sheet of that name, added when missing. The name is "Sheet1" when empty and is cut to
  // 31 bytes on a character boundary. Throws SheetBuildError "nama sheet tidak valid: <name>
  // (<cause>)" for a name Excel refuses (characters such as "/" or "?").
  lxw_worksheet* Sheet(std::string_view name);

  // Writes the file. REQUIRES: not saved before. Throws rovalt::Error with the library's cause.
  void Save();

 private:
  lxw_workbook* wb_;
  std::string path_;
};

// `name` cut to at most `max_bytes` without splitting a UTF-8 character.
std::string_view CutUtf8(std::string_view name, size_t max_bytes);

// The thirteen styles of one sheet build, in this order.
struct ExcelStyles {
  lxw_format* HeaderStyle = nullptr;
  lxw_format* CurrencyEven = nullptr;
  lxw_format* CurrencyOdd = nullptr;
  lxw_format* DecimalEven = nullptr;
  lxw_format* DecimalOdd = nullptr;
  lxw_format* IntegerEven = nullptr;
  lxw_format* IntegerOdd = nullptr;
  lxw_format* CodeCenterEven = nullptr;
  lxw_format* CodeCenterOdd = nullptr;
  lxw_format* TextLeftEven = nullptr;
  lxw_format* TextLeftOdd = nullptr;
  lxw_format* DateEven = nullptr;
  lxw_format* DateOdd = nullptr;
};

// Registers the styles in `wb`. Throws SheetBuildError when the header style cannot be had; any
// other style that fails stays nullptr (the library's default look).
ExcelStyles InitExcelStyles(XlsxWorkbook& wb);

// What a cell receives.
using CellValue = std::variant<double, std::string, bool>;

// NULL → 0; integers stay; floats lose their fraction (toward zero); a text with its ","
// removed and trimmed: empty → 0, a whole number → itself, a decimal → truncated, anything else
// → the original text; date-times → their text; bools stay.
CellValue parseNumericInt(const DbValue& v);
// As parseNumericInt, without truncating.
CellValue parseNumericFloat(const DbValue& v);
// NULL → ""; a date-time → "YYYY-MM-DD"; else the trimmed text, with an 8-character text
// holding neither "-" nor "/" split as "YYYY-MM-DD".
std::string formatDateString(const DbValue& v);
// NULL → ""; a date-time → "YYYY-MM-DD"; else the trimmed text form.
std::string safeString(const DbValue& v);
// One of the 21 short code columns that are centred (letter case ignored).
bool isShortCode(std::string_view column);

// A cell text as a workbook can hold it: the control characters other than tab, LF and CR
// removed, bytes that are not UTF-8 replaced by U+FFFD, cut to 32,767 bytes on a character
// boundary.
std::string CleanCellText(std::string text);

// Writes `text` into one cell so that the workbook reader (and a spreadsheet) gives back every
// character: the library writes control characters as the format's "_xHHHH_" escapes, so the
// "_" of a literal "_xHHHH_" in the text is written as "_x005F_"; a NUL, which the workbook's XML
// cannot carry and the library would take for the end of the text, is written as U+FFFD, and so
// are bytes that are not UTF-8. Every workbook writer passes its texts through here (after its
// own rule, such as CleanCellText). Returns the library's answer (a text over 32,767
// characters is refused).
lxw_error WriteCellText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, std::string_view text,
                        lxw_format* format);

// Fills one sheet (and its continuations) row by row. The header row is written at once; column
// widths (header + 4, at least 12, from the first 100 data rows, at most 48) are set by Finish.
// Columns are classified with tablemap::ClassifyColumn(table, column). Errors of single cells
// are passed over, as a review workbook with one odd cell is better than none.
class StyledSheetWriter {
 public:
  // Throws SheetBuildError when the styles or the sheet cannot be had.
  StyledSheetWriter(XlsxWorkbook& wb, std::string_view sheet, std::string_view table,
                    std::vector<std::string> columns);
  // `values` in column order; missing trailing values are NULL.
  void AddRow(const std::vector<DbValue>& values);
  // Sets the widths on every sheet written. Call once, after the last row.
  void Finish();
  // From now on a NULL is an empty cell (in place of 0 or ""), so that a workbook read back
  // tells a missing value from a zero, and a whole-number column's cell keeps a stored fraction
  // (its format still shows the whole number).
  void BlankNulls(bool on) { blank_nulls_ = on; }
  size_t rows() const { return rows_; }

 private:
  enum class Kind { kCurrency, kInteger, kDecimal, kDate, kCode, kShortCode, kText };
  lxw_worksheet* StartSheet(std::string_view name);
  void Write(lxw_row_t row, lxw_col_t col, const CellValue& value, lxw_format* format);

  XlsxWorkbook& wb_;
  std::string sheet_;
  ExcelStyles styles_;
  std::vector<std::string> columns_;
  std::vector<Kind> kinds_;
  std::vector<double> widths_;
  std::vector<lxw_worksheet*> sheets_;
  lxw_worksheet* ws_ = nullptr;
  size_t rows_ = 0;           // data rows written in all
  size_t rows_in_sheet_ = 0;  // of them, on the current sheet
  bool blank_nulls_ = false;
};

// Fills `sheet` from records keyed by column name, in the order of `columns` (a missing key is
// NULL). Throws SheetBuildError when the styles or the sheet cannot be had.
void BuildStyledSheet(XlsxWorkbook& wb, std::string_view sheet, std::string_view table,
                      const std::vector<std::string>& columns, const std::vector<RowMap>& rows);

// Runs `sql` on `conn` and streams its rows into `sheet` (with the result's columns in result
// order), each value through NormalizeRawBytes first; `blank_nulls` as StyledSheetWriter::BlankNulls. The sheet is added only once the query
// answered, so a failing query leaves the workbook as it was. Memory stays flat: rows go from
// the server to the workbook's temporary file one at a time. Throws SheetBuildError when the
// sheet could not be written, and the query's own rovalt::Error (the statement failed or the
// connection broke while reading) otherwise. Returns the data rows written.
size_t BuildStyledSheetFromSqlRows(XlsxWorkbook& wb, std::string_view sheet,
                                   std::string_view table, db::Conn& conn, std::string_view sql,
                                   const std::vector<db::Value>& args = {},
                                   bool blank_nulls = false);

}  // namespace rovalt::utils
