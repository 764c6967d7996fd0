/*
 * Builds styled review sheets on top of libxlsxwriter, from database values to finished cells. A
 * StyledSheetWriter classifies its columns once, writes the header row, then converts each value
 * by its column's kind, cleans any text, measures it and writes it in an even or odd style. Two
 * builder functions drive that writer, one from records and one from a streaming query. Rows go
 * top to bottom because the workbook runs in constant memory. Column widths come last, when the
 * sample is known, and Finish has to run before Save, which frees the workbook and its sheets.
 */
#include "pkg/utils/excel_builder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "pkg/tablemap/table_map.h"
#include "pkg/utils/strings.h"
#include "platform/platform.h"

namespace rovalt::utils {
namespace {

constexpr double kHeaderHeight = 26;
constexpr double kRowHeight = 20;
constexpr double kMinWidth = 12;
constexpr double kMaxWidth = 48;
constexpr size_t kMeasuredRows = 100;

lxw_format* DataFormat(lxw_workbook* wb, uint32_t fill, uint8_t align, const char* num_format) {
  lxw_format* f = workbook_add_format(wb);
  if (!f) return nullptr;
  format_set_font_name(f, "Calibri");
  format_set_font_size(f, 9.5);
  format_set_font_color(f, 0x1E293B);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  format_set_bg_color(f, fill);
  format_set_align(f, align);
  format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
  format_set_num_format(f, num_format);
  format_set_border(f, LXW_BORDER_THIN);
  format_set_border_color(f, 0xE2E8F0);
  return f;
}

// Length of one UTF-8 sequence starting at s[i], or 0 when the bytes there are not one.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F;
  else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F;
  else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07;
  else return 0;
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b & 0x3F);
  }
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // Well-formed bit patterns can still be illegal: C0 80 decodes to 0, below the two-byte minimum
  // of 0x80, and ED A0 80 decodes to the surrogate 0xD800. Both count as invalid bytes.
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool IsDroppedControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Characters, for widths: a multi-byte name is as wide as its letters, not its bytes.
size_t DisplayLength(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

std::string NumberText(double v) {
  std::array<char, 32> buf;
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

size_t ValueLength(const CellValue& v) {
  if (auto* d = std::get_if<double>(&v)) return NumberText(*d).size();
  if (auto* s = std::get_if<std::string>(&v)) return DisplayLength(*s);
  return std::get<bool>(v) ? 4 : 5;
}

std::string DateText(const CellDateTime& dt) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", dt.year % 10000, dt.month % 100, dt.day % 100);
  return buf;
}

// `s` trimmed without a second buffer.
std::string Trimmed(std::string s) {
  const std::string_view t = TrimSpace(s);
  // t points into s, so the temporary string has to be complete before the assignment replaces the
  // buffer; an already trimmed text is returned as it came.
  if (t.size() != s.size()) s = std::string(t);
  return s;
}

// Succeeds only when the number uses up the whole text: "12abc" stops after 12 and fails, and a
// value outside T's range fails through the error code. from_chars takes no leading plus sign, so
// one is removed first. On failure the caller must not use out.
template <typename T>
bool ParseWhole(std::string_view s, T& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// from_chars also reads words such as "nan" and "inf"; the finite check turns them away, so
// ParseNumeric keeps them as text.
bool ParseDecimal(std::string_view s, double& out) { return ParseWhole(s, out) && std::isfinite(out); }

// Shared by both numeric conversions; `truncate` picks the integer flavour.
CellValue ParseNumeric(const DbValue& v, bool truncate) {
  switch (v.kind) {
    case DbValue::Kind::kNull: return 0.0;
    case DbValue::Kind::kInt: return static_cast<double>(v.i);
    case DbValue::Kind::kFloat: return truncate ? std::trunc(v.f) : v.f;
    case DbValue::Kind::kBool: return v.i != 0;
    case DbValue::Kind::kDateTime: return ToString(v);
    default: break;
  }
  // Thousands separators are rare in stored values: only then is a cleaned copy made.
  std::string cleaned;
  std::string_view s = TrimSpace(v.str);
  // s may end up viewing cleaned, which therefore has to live outside the block that fills it.
  if (s.find(',') != std::string_view::npos) {
    std::remove_copy(s.begin(), s.end(), std::back_inserter(cleaned), ',');
    s = TrimSpace(cleaned);
  }
  if (s.empty()) return 0.0;
  int64_t whole;
  // Whole numbers go first, and one too large for int64_t, such as 10000000000000000000, falls
  // through to the decimal parse. "1,234.75" loses its comma, fails here at the point, and becomes
  // 1234.75, or 1234 when truncating.
  if (ParseWhole(s, whole)) return static_cast<double>(whole);
  double d;
  if (ParseDecimal(s, d)) return truncate ? std::trunc(d) : d;
  return v.str;
}

// Swaps characters one for one, so "kode_pos" becomes "KODE POS" with the same length, and a width
// measured on the raw name still fits. The cast is needed because toupper is undefined for
// negative char values.
std::string UpperHeader(std::string name) {
  for (char& c : name) {
    c = c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}


}  // namespace

std::string_view CutUtf8(std::string_view name, size_t max_bytes) {
  if (name.size() <= max_bytes) return name;
  // name[end] is the first byte left out; while it is a continuation byte, the cut lies inside a
  // character and moves back. With a two-byte character at bytes 30 and 31 and a limit of 31, the
  // result is 30 bytes long.
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

XlsxWorkbook::XlsxWorkbook(const std::string& path) : path_(path) {
  // Rows go to temporary files as they are written (constant memory); ZIP64 lets a very large
  // export still be packed.
  std::string tmpdir = platform::TempDir();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = tmpdir.data();
  options.use_zip64 = LXW_TRUE;
  wb_ = workbook_new_opt(path_.c_str(), &options);
  if (!wb_) throw SheetBuildError("gagal membuat workbook excel");
}

// Frees an unsaved workbook without writing it; after Save wb_ is null, which prevents a second
// free.
XlsxWorkbook::~XlsxWorkbook() {
  if (wb_) lxw_workbook_free(wb_);
}

lxw_worksheet* XlsxWorkbook::FindSheet(std::string_view name) {
  const std::string cut(CutUtf8(name.empty() ? "Sheet1" : name, kMaxSheetNameBytes));
  return workbook_get_worksheet_by_name(wb_, cut.c_str());
}

lxw_worksheet* XlsxWorkbook::Sheet(std::string_view name) {
  const std::string cut(CutUtf8(name.empty() ? "Sheet1" : name, kMaxSheetNameBytes));
  // The lookup comes before validation because the library refuses a name already in use.
  if (lxw_worksheet* ws = workbook_get_worksheet_by_name(wb_, cut.c_str())) return ws;
  const lxw_error err = workbook_validate_sheet_name(wb_, cut.c_str());
  lxw_worksheet* ws = err == LXW_NO_ERROR ? workbook_add_worksheet(wb_, cut.c_str()) : nullptr;
  if (!ws) {
    throw SheetBuildError("nama sheet tidak valid: " + cut + " (" +
                          lxw_strerror(err == LXW_NO_ERROR ? LXW_ERROR_MEMORY_MALLOC_FAILED : err) +
                          ")");
  }
  return ws;
}

void XlsxWorkbook::Save() {
  const lxw_error err = workbook_close(wb_);
  wb_ = nullptr;  // closed (and freed) whatever the outcome
  if (err != LXW_NO_ERROR) throw Error(lxw_strerror(err));
}

// The formats belong to the workbook and are freed with it, so the pointers must not be used after
// that. Each StyledSheetWriter registers a set of its own.
ExcelStyles InitExcelStyles(XlsxWorkbook& wb) {
  lxw_workbook* raw = wb.raw();
  ExcelStyles s;
  s.HeaderStyle = workbook_add_format(raw);
  if (!s.HeaderStyle) throw SheetBuildError("gagal membuat style header excel");
  lxw_format* h = s.HeaderStyle;
  format_set_font_name(h, "Calibri");
  format_set_bold(h);
  format_set_font_size(h, 10);
  format_set_font_color(h, 0xFFFFFF);
  format_set_pattern(h, LXW_PATTERN_SOLID);
  format_set_bg_color(h, 0x1E3A8A);
  format_set_align(h, LXW_ALIGN_CENTER);
  format_set_align(h, LXW_ALIGN_VERTICAL_CENTER);
  format_set_left(h, LXW_BORDER_THIN);
  format_set_left_color(h, 0x3B82F6);
  format_set_right(h, LXW_BORDER_THIN);
  format_set_right_color(h, 0x3B82F6);
  format_set_top(h, LXW_BORDER_THIN);
  format_set_top_color(h, 0x3B82F6);
  format_set_bottom(h, LXW_BORDER_MEDIUM);
  format_set_bottom_color(h, 0x1D4ED8);

  constexpr uint32_t kEven = 0xF8FAFC, kOdd = 0xFFFFFF;
  // The three sections are positive, negative and zero: 1500 shows as 1,500, -1500 as (1,500) and
  // 0 as a dash.
  const char* kCurrency = "#,##0;(#,##0);\"-\"";
  s.CurrencyEven = DataFormat(raw, kEven, LXW_ALIGN_RIGHT, kCurrency);
  s.CurrencyOdd = DataFormat(raw, kOdd, LXW_ALIGN_RIGHT, kCurrency);
  s.DecimalEven = DataFormat(raw, kEven, LXW_ALIGN_RIGHT, "#,##0.00");
  s.DecimalOdd = DataFormat(raw, kOdd, LXW_ALIGN_RIGHT, "#,##0.00");
  s.IntegerEven = DataFormat(raw, kEven, LXW_ALIGN_RIGHT, "#,##0");
  s.IntegerOdd = DataFormat(raw, kOdd, LXW_ALIGN_RIGHT, "#,##0");
  s.CodeCenterEven = DataFormat(raw, kEven, LXW_ALIGN_CENTER, "@");
  s.CodeCenterOdd = DataFormat(raw, kOdd, LXW_ALIGN_CENTER, "@");
  s.TextLeftEven = DataFormat(raw, kEven, LXW_ALIGN_LEFT, "@");
  s.TextLeftOdd = DataFormat(raw, kOdd, LXW_ALIGN_LEFT, "@");
  // Dates look exactly like centred codes. The library caches the style index only on the first
  // of two identical formats and hashes the other on every cell, so the pair is shared.
  s.DateEven = s.CodeCenterEven;
  s.DateOdd = s.CodeCenterOdd;
  return s;
}

CellValue parseNumericInt(const DbValue& v) { return ParseNumeric(v, true); }
CellValue parseNumericFloat(const DbValue& v) { return ParseNumeric(v, false); }

std::string formatDateString(const DbValue& v) {
  if (v.kind == DbValue::Kind::kNull) return "";
  if (v.kind == DbValue::Kind::kDateTime) return DateText(v.dt);
  std::string s = Trimmed(ToString(v));
  // "20240131" becomes "2024-01-31", while "2024/1/5", also eight characters, is left alone
  // because of its slashes.
  if (s.size() == 8 && s.find_first_of("-/") == std::string::npos) {
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
  }
  return s;
}

std::string safeString(const DbValue& v) {
  if (v.kind == DbValue::Kind::kNull) return "";
  if (v.kind == DbValue::Kind::kDateTime) return DateText(v.dt);
  return Trimmed(ToString(v));
}

bool isShortCode(std::string_view column) {
  static constexpr std::array<std::string_view, 21> kShortCodes = {
      "flag_detail",          "operasi_data",          "status_kirim",      "sandi_kantor",
      "kode_kantor_cabang",   "sandi_bank",            "kualitas",          "kode_kolektibilitas",
      "kode_kondisi",         "kode_status_agunan",    "kode_jenis_agunan", "kode_jenis_fasilitas",
      "kode_jenis_pengikatan", "kode_valuta",          "kode_kab",          "kode_pos",
      "kode_golongan_debitur", "kode_pekerjaan",       "sandi_pos",         "sandi_fintech_p2pl",
      "id"};
  const std::string lower = Lower(column);
  return std::find(kShortCodes.begin(), kShortCodes.end(), lower) != kShortCodes.end();
}

std::string CleanCellText(std::string text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && !IsDroppedControl(u);
  });
  if (!plain) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      const size_t n = Utf8SequenceAt(text, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD: the XML of a workbook must be valid UTF-8
        // Only the bad byte is passed, so a valid character right after it is kept.
        ++i;
        continue;
      }
      if (!(n == 1 && IsDroppedControl(static_cast<unsigned char>(text[i])))) {
        out.append(text, i, n);
      }
      i += n;
    }
    text = std::move(out);
  }
  // The cut comes last because each replacement turns one byte into three and can push the text
  // over the limit.
  text.resize(CutUtf8(text, kMaxCellTextBytes).size());
  return text;
}

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// True when s[i] starts "_xHHHH_", which a reader of the format takes for one character.
bool EscapeAt(std::string_view s, size_t i) {
  return i + 7 <= s.size() && s[i] == '_' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
         IsHex(s[i + 2]) && IsHex(s[i + 3]) && IsHex(s[i + 4]) && IsHex(s[i + 5]) && s[i + 6] == '_';
}

}  // namespace

lxw_error WriteCellText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, std::string_view text,
                        lxw_format* format) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = Utf8SequenceAt(text, i);
    if (n == 0 || text[i] == '\0') {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // "_x0041_" goes out as "_x005F_x0041_": the text's own underscore, appended next, closes the
    // added escape, and a reader turns the whole back into the original.
    if (EscapeAt(text, i)) out += "_x005F";
    out.append(text, i, n);
    i += n;
  }
  return worksheet_write_string(ws, row, col, out.c_str(), format);
}

// Kinds and starting widths are settled per column before the first data row. sheet_ keeps the cut
// base name from which AddRow derives the names of continuation sheets.
StyledSheetWriter::StyledSheetWriter(XlsxWorkbook& wb, std::string_view sheet,
                                     std::string_view table, std::vector<std::string> columns)
    : wb_(wb), sheet_(CutUtf8(sheet.empty() ? "Sheet1" : sheet, kMaxSheetNameBytes)),
      styles_(InitExcelStyles(wb)), columns_(std::move(columns)) {
  for (const std::string& column : columns_) {
    const tablemap::ColumnCategory c = tablemap::ClassifyColumn(table, column);
    Kind kind = Kind::kText;
    if (c == tablemap::kCategoryCurrency) kind = Kind::kCurrency;
    else if (c == tablemap::kCategoryInteger) kind = Kind::kInteger;
    else if (c == tablemap::kCategoryDecimal) kind = Kind::kDecimal;
    else if (c == tablemap::kCategoryDate) kind = Kind::kDate;
    else if (c == tablemap::kCategoryCode) kind = isShortCode(column) ? Kind::kShortCode : Kind::kCode;
    kinds_.push_back(kind);
    // "kode_kab" gives 8 + 4 = 12, the minimum; "sandi_kantor" gives 12 + 4 = 16.
    widths_.push_back(std::max<double>(kMinWidth, DisplayLength(column) + 4.0));
  }
  ws_ = StartSheet(sheet_);
}

// Writes the heading of a first or continuation sheet and resets the row count, so numbering and
// stripes start over. The caller stores the result in ws_, which Write uses.
lxw_worksheet* StyledSheetWriter::StartSheet(std::string_view name) {
  lxw_worksheet* ws = wb_.Sheet(name);
  worksheet_set_default_row(ws, kRowHeight, LXW_FALSE);
  // The height has to be set before data rows follow, since in constant memory a row left behind
  // can no longer be changed.
  worksheet_set_row(ws, 0, kHeaderHeight, nullptr);
  for (size_t c = 0; c < columns_.size() && c < kMaxColumns; ++c) {
    const std::string header = CleanCellText(UpperHeader(columns_[c]));
    WriteCellText(ws, 0, static_cast<lxw_col_t>(c), header, styles_.HeaderStyle);
  }
  worksheet_freeze_panes(ws, 1, 0);
  worksheet_gridlines(ws, LXW_SHOW_SCREEN_GRIDLINES);
  sheets_.push_back(ws);
  rows_in_sheet_ = 0;
  return ws;
}

void StyledSheetWriter::Write(lxw_row_t row, lxw_col_t col, const CellValue& value,
                              lxw_format* format) {
  // A cell the library refuses is passed over: the rest of the review workbook still counts.
  if (auto* d = std::get_if<double>(&value)) {
    worksheet_write_number(ws_, row, col, *d, format);
  } else if (auto* s = std::get_if<std::string>(&value)) {
    WriteCellText(ws_, row, col, *s, format);
  } else {
    worksheet_write_boolean(ws_, row, col, std::get<bool>(value), format);
  }
}

void StyledSheetWriter::AddRow(const std::vector<DbValue>& values) {
  // Tested before writing, so a result of exactly 1,048,575 rows gets no empty continuation sheet.
  if (rows_in_sheet_ == kMaxSheetDataRows) {
    // Excel ends at row 1,048,576: the rest continues on a sheet of its own.
    for (int n = 2;; ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      // The suffix " (2)" takes 4 of the 31 bytes and leaves 27 for the base name, so the number
      // is not cut off.
      const std::string name =
          std::string(CutUtf8(sheet_, kMaxSheetNameBytes - suffix.size())) + suffix;
      // A taken name has to be skipped, as Sheet would return the existing sheet and the rows
      // would go into it. The third sheet thus finds " (2)" in use and tries " (3)".
      if (!wb_.FindSheet(name)) {
        ws_ = StartSheet(name);
        break;
      }
    }
  }
  // Row 0 of the sheet holds the header, so the first data row lands on row 1 and takes the even
  // style.
  const bool even = rows_in_sheet_ % 2 == 0;
  const auto row = static_cast<lxw_row_t>(rows_in_sheet_ + 1);
  static const DbValue kNull;
  for (size_t c = 0; c < columns_.size() && c < kMaxColumns; ++c) {
    const DbValue& v = c < values.size() ? values[c] : kNull;
    if (blank_nulls_ && v.kind == DbValue::Kind::kNull) {
      // The format is passed because the library ignores a blank cell without one; it keeps the
      // stripe unbroken.
      worksheet_write_blank(ws_, row, static_cast<lxw_col_t>(c),
                            even ? styles_.TextLeftEven : styles_.TextLeftOdd);
      continue;
    }
    CellValue cell;
    lxw_format* format;
    switch (kinds_[c]) {
      case Kind::kCurrency:
        // The fraction is kept: the number format hides it, but sums over the sheet stay exact.
        cell = parseNumericFloat(v);
        format = even ? styles_.CurrencyEven : styles_.CurrencyOdd;
        break;
      case Kind::kInteger:
        // A workbook meant to be read back keeps a fraction a whole-number column still stores
        // (a DECIMAL(6,2) counted as whole): the format shows the whole number, the cell keeps
        // the value.
        cell = blank_nulls_ ? parseNumericFloat(v) : parseNumericInt(v);
        format = even ? styles_.IntegerEven : styles_.IntegerOdd;
        break;
      case Kind::kDecimal:
        cell = parseNumericFloat(v);
        format = even ? styles_.DecimalEven : styles_.DecimalOdd;
        break;
      case Kind::kDate:
        cell = formatDateString(v);
        format = even ? styles_.DateEven : styles_.DateOdd;
        break;
      case Kind::kShortCode:
        cell = safeString(v);
        format = even ? styles_.CodeCenterEven : styles_.CodeCenterOdd;
        break;
      default:
        cell = safeString(v);
        format = even ? styles_.TextLeftEven : styles_.TextLeftOdd;
        break;
    }
    // Numeric kinds can yield text too, since ParseNumeric hands back what it cannot read.
    if (auto* s = std::get_if<std::string>(&cell)) *s = CleanCellText(std::move(*s));
    // rows_ counts over all sheets, so the sample is the first 100 rows of the result, and
    // continuation sheets reuse its widths. Cells written as blanks are not measured.
    if (rows_ < kMeasuredRows) widths_[c] = std::max(widths_[c], ValueLength(cell) + 4.0);
    Write(row, static_cast<lxw_col_t>(c), cell, format);
  }
  ++rows_in_sheet_;
  ++rows_;
}

void StyledSheetWriter::Finish() {
  for (lxw_worksheet* ws : sheets_) {
    for (size_t c = 0; c < widths_.size() && c < kMaxColumns; ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      // The upper limit is applied only here: a 200-character text leaves 204 in widths_ and the
      // column is set to 48.
      worksheet_set_column(ws, col, col, std::min(widths_[c], kMaxWidth), nullptr);
    }
  }
}

void BuildStyledSheet(XlsxWorkbook& wb, std::string_view sheet, std::string_view table,
                      const std::vector<std::string>& columns, const std::vector<RowMap>& rows) {
  StyledSheetWriter writer(wb, sheet, table, columns);
  std::vector<DbValue> values(columns.size());
  for (const RowMap& record : rows) {
    for (size_t c = 0; c < columns.size(); ++c) {
      auto it = record.find(columns[c]);
      // values is reused between records, so a missing key must be set to NULL explicitly, or the
      // previous record's value would show.
      values[c] = it == record.end() ? DbValue::Null() : it->second;
    }
    writer.AddRow(values);
  }
  writer.Finish();
}

size_t BuildStyledSheetFromSqlRows(XlsxWorkbook& wb, std::string_view sheet,
                                   std::string_view table, db::Conn& conn, std::string_view sql,
                                   const std::vector<db::Value>& args, bool blank_nulls) {
  // Optional because the columns, and with them the sheet, are known only once the query answers.
  std::optional<StyledSheetWriter> writer;
  std::vector<db::Column> columns;
  std::vector<DbValue> values;
  std::optional<SheetBuildError> failure;
  // The callbacks never throw through the driver: a sheet failure stops the reading cleanly and
  // is raised once the connection is settled.
  conn.Stream(
      sql, args,
      [&](const std::vector<db::Column>& cols) {
        columns = cols;
        std::vector<std::string> names;
        for (const db::Column& c : cols) names.push_back(c.name);
        try {
          writer.emplace(wb, sheet, table, std::move(names));
          writer->BlankNulls(blank_nulls);
        } catch (const SheetBuildError& e) {
          failure = e;
        }
      },
      [&](const db::Row& row) {
        // Stops at the first row when the writer could not be created, before it would be
        // dereferenced.
        if (failure) return false;
        values.resize(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
          values[c] = NormalizeRawBytes(DbValue::FromCell(columns[c], row[c]));
        }
        try {
          writer->AddRow(values);
        } catch (const SheetBuildError& e) {
          failure = e;
          return false;
        }
        return true;
      });
  // Has to precede Finish: after a failed creation, writer is empty.
  if (failure) throw *failure;
  writer->Finish();
  return writer->rows();
}

}  // namespace rovalt::utils
