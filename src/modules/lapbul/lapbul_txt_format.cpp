/*
 * Turns stored cell text into the fields, file names and header line of the upload text files. A
 * cell enters through formatColumnValue, where a type formatter first gives the plain text and
 * then the rule of its form may blank it, replace it or fill it in. Rules receive the formatted
 * text of their own column but read neighbouring columns raw from the row, so a date taken from a
 * neighbour has to be formatted again. The parsers at the top refuse what they can't read in full,
 * and the formatters turn a refusal into the empty or zero text of their type.
 */
#include "modules/lapbul/lapbul_txt_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "pkg/utils/strings.h"

namespace rovalt::lapbul::txt {
namespace {

using utils::EqualFold;
using utils::Lower;

using utils::TrimSpace;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The row's column, normalised and trimmed; nullopt for NULL or a column the row lacks, so that
// a NULL matches none of the values the rules name.
std::optional<std::string_view> RowValue(const TxtRow& row, std::string_view column) {
  // The lookup is exact and the row's keys are lower case, so callers must pass the column name in
  // lower case. The returned view points into the row and lives no longer than that cell.
  auto it = row.find(column);
  if (it == row.end() || !it->second) return std::nullopt;
  return TrimSpace(*it->second);
}

// Exact, case-sensitive match against any of the listed codes; a NULL or absent column gives
// false, so a caller that negates the result treats NULL like an unlisted code.
bool RowIs(const TxtRow& row, std::string_view column, std::initializer_list<std::string_view> any) {
  auto v = RowValue(row, column);
  if (!v) return false;
  for (std::string_view a : any)
    if (*v == a) return true;
  return false;
}

bool RowIsYes(const TxtRow& row, std::string_view column) {
  auto v = RowValue(row, column);
  return v && (*v == "1" || EqualFold(*v, "YA"));
}

// A whole text as a finite floating-point number, as a strict parser reads it: an optional sign,
// digits with an optional fraction and exponent; "inf", "nan" and hex are no numbers.
std::optional<double> ParseFloat(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string_view body = s;
  // from_chars takes no leading plus, so it is cut off here. A minus right after it has to be
  // refused by hand, or "+-5" would pass as -5.
  if (body.front() == '+') {
    body.remove_prefix(1);
    if (!body.empty() && body.front() == '-') return std::nullopt;
  }
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v,
                                 std::chars_format::general);
  // from_chars stops at the first character that doesn't fit and still reports success, so the end
  // pointer must be compared: "12abc" would otherwise read as 12. The isfinite test drops the
  // "inf" and "nan" spellings that from_chars accepts.
  if (ec != std::errc() || p != body.data() + body.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int64_t> ParseInt(std::string_view s) {
  // Same sign handling as ParseFloat. A value outside int64 comes back as nullopt through ec, not
  // as a wrapped number, which lets formatNumber go on to the floating-point path.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Correctly rounded like printf's "%.2f" (sign of a negative zero kept), without its cost.
std::string TwoDecimals(double v) {
  // The longest finite double has 309 digits before the point; with sign, point and two decimals
  // that is 313 characters, so to_chars can't run out of room and its error code needs no test.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// ^-?\d+\.00$
bool IsWholeWithZeroCents(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  // Four characters are the least that can match, one digit and ".00"; this keeps a bare ".00" or
  // "-.00" from being cut to nothing by formatString.
  if (s.size() < 4 || !EndsWith(s, ".00")) return false;
  for (char c : s.substr(0, s.size() - 3))
    if (!IsDigit(c)) return false;
  return true;
}

bool DaysOk(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  int max = kDays[m - 1];
  // Leap years by the Gregorian rule: 2000 and 2024 have a 29 February, 1900 has none.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) max = 29;
  return d <= max;
}

// A valid D/M/YYYY or D-M-YYYY (one separator kind, a time of day may follow after white space)
// as YYYYMMDD: day first, the way the bank's dates are read everywhere else.
std::optional<std::string> DayFirstDate(std::string_view s) {
  // The cursor i is shared by the steps below: number() reads at most max digits from it and
  // leaves it on the first character not taken. "5/3/2024 10:00" gives 5, 3 and 2024, hence
  // "20240305". "2024-03-05" fails at once, because after "20" comes a digit and not a separator,
  // and formatDate then reads it its other way.
  size_t i = 0;
  auto number = [&](size_t min, size_t max) -> std::optional<int> {
    size_t b = i;
    while (i < s.size() && IsDigit(s[i]) && i - b < max) ++i;
    if (i - b < min) return std::nullopt;
    int v = 0;
    for (size_t k = b; k < i; ++k) v = v * 10 + (s[k] - '0');
    return v;
  };
  auto d = number(1, 2);
  if (!d || i >= s.size() || (s[i] != '/' && s[i] != '-')) return std::nullopt;
  const char sep = s[i++];
  auto m = number(1, 2);
  if (!m || i >= s.size() || s[i] != sep) return std::nullopt;
  ++i;
  const size_t year_at = i;
  auto y = number(4, 4);
  if (!y || i - year_at != 4) return std::nullopt;
  // Something other than white space or "T" after the year, such as a fifth digit, means the text
  // is no date of this form.
  if (i < s.size() && s[i] != ' ' && s[i] != 'T' && s[i] != '\t') return std::nullopt;
  if (!DaysOk(*y, *m, *d)) return std::nullopt;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", *y, *m, *d);
  return std::string(buf);
}


// Decodes one UTF-8 sequence at s[i]; an invalid byte (bad lead, overlong, surrogate, beyond
// U+10FFFF, short sequence) is one U+FFFD of length 1.
uint32_t DecodeAt(std::string_view s, size_t i, size_t* len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  *len = 1;
  if (b0 < 0x80) return b0;
  int n = 0;
  // min is the smallest code point that needs a sequence of this length; a smaller result is an
  // overlong form, as C0 80 would be for zero.
  uint32_t cp = 0, min = 0;
  if ((b0 & 0xE0) == 0xC0) { n = 1; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { n = 2; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { n = 3; cp = b0 & 0x07; min = 0x10000; }
  else return 0xFFFD;
  for (int k = 1; k <= n; ++k) {
    // On each refusal len is still 1, since it is raised only after all checks pass. The caller
    // thus steps over one byte and tries again at the next, and no valid character after a broken
    // one is lost.
    if (i + k >= s.size()) return 0xFFFD;
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  *len = static_cast<size_t>(n) + 1;
  return cp;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Runs of white space as one space, trimmed.
std::string CollapseSpaces(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool pending = false;
  for (char c : s) {
    if (IsSpace(c)) {
      // A space is owed only once something has been written, which drops leading white space; a
      // space still owed at the end is never written, which drops the trailing kind.
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back(' ');
    pending = false;
    out.push_back(c);
  }
  return out;
}

enum class Rule { kNone, k00, k05, k06, k06_1, k11, k00_16 };

// Asked once a cell: compared in place, no lower-cased copy.
Rule RuleOf(std::string_view t) {
  // Whole names are compared, not beginnings, so "lbi_2018_06_1" can't be taken for "lbi_2018_06".
  // A form not listed here gets no rule.
  if (EqualFold(t, "lbi_2018_00")) return Rule::k00;
  if (EqualFold(t, "lbi_2018_05")) return Rule::k05;
  if (EqualFold(t, "lbi_2018_06")) return Rule::k06;
  if (EqualFold(t, "lbi_2018_06_1")) return Rule::k06_1;
  if (EqualFold(t, "lbi_2018_11")) return Rule::k11;
  if (EqualFold(t, "lbi_2018_00_16")) return Rule::k00_16;
  return Rule::kNone;
}

// Turns the two words into their codes in any letter case; other text, "1" and "2" included,
// passes unchanged.
std::string YesNo(std::string text) {
  if (EqualFold(text, "TIDAK")) return "2";
  if (EqualFold(text, "YA")) return "1";
  return text;
}

bool IsCkpn(std::string_view c) {
  return c == "ckpn_aset_baik" || c == "ckpn_aset_kurang_baik" || c == "ckpn_aset_tidak_baik";
}

}  // namespace

std::string formatDate(const Cell& value) {
  if (!value) return "";
  std::string_view s = TrimSpace(*value);
  if (s.empty() || s.starts_with("0000-00-00") || s.starts_with("00000000")) return "";
  // Day-first must be tried before digits are gathered, because the digits of "05/03/2024" in
  // their written order would give "05032024" and not "20240305".
  if (auto d = DayFirstDate(s)) return *d;
  // The year-first forms end here: the first eight digits are taken in order and the rest ignored,
  // so "2024-03-05 10:00" gives "20240305". Fewer than eight digits give an empty field.
  std::string digits;
  for (char c : s) {
    if (IsDigit(c)) {
      digits.push_back(c);
      if (digits.size() == 8) return digits;
    }
  }
  return "";
}

std::string formatNumber(const Cell& value) {
  if (!value) return "0";
  std::string_view s = TrimSpace(*value);
  // Cutting zero cents first keeps whole amounts on the exact integer path. "9007199254740993.00"
  // stays 9007199254740993, while a double would turn it into 9007199254740992.
  if (EndsWith(s, ".00")) s.remove_suffix(3);
  if (auto i = ParseInt(s)) return std::to_string(*i);
  if (auto f = ParseFloat(s)) {
    // The fraction is cut off, not rounded: "12.75" gives "12" and "-3.9" gives "-3". The range
    // test must come before the cast, since casting a double outside int64 is undefined; the upper
    // bound is 2^63 itself and so is excluded.
    const double t = std::trunc(*f);
    // Beyond int64 the integer part has no exact decimal form worth writing.
    if (t >= -9.2233720368547758e18 && t < 9.2233720368547758e18)
      return std::to_string(static_cast<int64_t>(t));
  }
  return "0";
}

std::string formatDecimal(const Cell& value) {
  if (!value) return "0";
  auto f = ParseFloat(TrimSpace(*value));
  if (!f) return "0";
  std::string out = TwoDecimals(*f);
  // Zero cents are dropped but other cents keep both digits: "5.00" gives "5" and "5.5" gives
  // "5.50". formatDecimal2 is the variant that keeps ".00".
  if (EndsWith(out, ".00")) out.resize(out.size() - 3);
  return out;
}

std::string formatDecimal2(const Cell& value) {
  if (!value) return "0.00";
  auto f = ParseFloat(TrimSpace(*value));
  return f ? TwoDecimals(*f) : "0.00";
}

std::string formatString(const Cell& value) {
  if (!value) return "";
  const std::string_view s = *value;
  std::string clean;
  clean.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const uint32_t cp = DecodeAt(s, i, &len);
    // The bar separates fields in the file, so one inside a value would shift all fields after it.
    // It becomes a space, not nothing, to keep words apart: "PT|ABC" gives "PT ABC".
    if (cp < 0x20 || cp == 0x7F || cp == 0xA0 || cp == '|' || cp == '/') {
      clean.push_back(' ');
    } else if (cp == 0xFFFD && len == 1) {
      // Length 1 marks an invalid byte, which is replaced by the encoded U+FFFD so that the output
      // stays valid UTF-8. A real U+FFFD in the input is three bytes long and is copied by the
      // branch below.
      utils::AppendUtf8(clean, cp);
    } else {
      clean.append(s.substr(i, len));
    }
    i += len;
  }
  std::string out = CollapseSpaces(clean);
  // Text columns can hold amounts too: "1500.00" is written as "1500", while "12.50" is left as it
  // is.
  if (IsWholeWithZeroCents(out)) out.resize(out.size() - 3);
  return out;
}

bool isZeroDecimal(std::string_view text) {
  std::string_view s = TrimSpace(text);
  size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  if (i == 0) return false;
  if (i == s.size()) return true;
  if (s[i] != '.') return false;
  size_t j = i + 1;
  while (j < s.size() && s[j] == '0') ++j;
  // At least one zero must follow the point.
  return j > i + 1 && j == s.size();
}

std::string_view inferType(std::string_view column) {
  const std::string c = Lower(column);
  auto has = [&](std::string_view w) { return c.find(w) != std::string::npos; };
  // A rate word outranks an amount word, so "jumlah_persen" is a decimal and keeps its cents,
  // where "jumlah" alone would be cut to a whole number. A date word outranks both.
  const bool rate = has("rate") || has("persen");
  if (has("tgl") || has("date")) return "date";
  if (has("jumlah") || has("nilai") || has("saldo") || has("total")) return rate ? "decimal" : "number";
  return rate ? "decimal" : "string";
}

// NULL goes to the formatter here, so a NULL amount is written as "0"; in formatColumnValue it
// would be an empty field.
std::string formatFallbackValue(std::string_view column, const Cell& value) {
  const std::string_view type = inferType(column);
  if (type == "date") return formatDate(value);
  if (type == "number") return formatNumber(value);
  if (type == "decimal") return formatDecimal(value);
  return formatString(value);
}

std::string applyRuleLbi201800(std::string_view column, std::string text, const TxtRow& row) {
  const std::string c = Lower(column);
  if (c == "e_banking") {
    auto v = RowValue(row, "e_banking");
    if (v && EqualFold(*v, "TIDAK")) return "2";
    if (v && EqualFold(*v, "YA")) return "1";
    return text;
  }
  if (c == "pva_memiliki_izin" || c == "audit_kap" || c == "lakupandai") return YesNo(std::move(text));
  // Detail fields are written only while their yes/no column says yes. That column is read from
  // the row as stored, hence the test for both "1" and "YA": with audit_kap "TIDAK", audit_ke is
  // empty whatever it holds.
  if (c == "pva_jumlah" || c == "pva_tanggal_izin")
    return RowIsYes(row, "pva_memiliki_izin") ? text : "";
  if (c == "audit_nama_kantor" || c == "audit_nama_ap" || c == "audit_ke" ||
      c == "audit_no_sttd_kap" || c == "audit_no_sttd_ap")
    return RowIsYes(row, "audit_kap") ? text : "";
  if (c == "lakupandai_jml_agen") return RowIsYes(row, "lakupandai") ? text : "";
  return text;
}

std::string applyRuleLbi201805(std::string_view column, std::string text, const TxtRow& row) {
  const std::string c = Lower(column);
  // This column and pbyad mirror each other on kualitas. With kualitas "1" it is empty and pbyad
  // is kept; with "3" pbyad is empty and a NULL here is written as "0".
  if (c == "pend_bunga_dlm_penyelesaian") {
    if (RowIs(row, "kualitas", {"1"})) return "";
    return text.empty() ? "0" : text;
  }
  if (c == "pbyad") return RowIs(row, "kualitas", {"1"}) ? text : "";
  if (IsCkpn(c) && isZeroDecimal(text)) return "";
  return text;
}

std::string applyRuleLbi201806(std::string_view column, std::string text, const TxtRow& row) {
  const std::string c = Lower(column);
  if (c == "sandi_bank") {
    auto g = RowValue(row, "gol_debitur");
    if (g && g->starts_with("8")) return "";
  }
  if (c == "ckpn_dalam_rangka_restruk") {
    // Either condition forces "0", even over a stored amount; if neither holds, the formatted text
    // goes on to the end unchanged.
    if (RowIs(row, "gol_debitur", {"87", "5"})) return "0";
    if (RowIs(row, "status_restrukturisasi", {"20", "21", "22", "23"})) return "0";
  }
  if (c == "pend_bunga_dlm_p" && RowIs(row, "kualitas", {"1", "2"})) return "";
  if (c == "bagian_dijamin" && RowIs(row, "gol_penjamin", {"000"})) return "";
  // A missing end date is replaced by the contract's start date, or by tanggal_mulai when that is
  // empty too. If none of the three gives a date, the field stays empty.
  if (c == "tanggal_akad_akhir" && TrimSpace(text).empty()) {
    auto from = [&](std::string_view col) -> std::string {
      auto it = row.find(col);
      return it == row.end() ? std::string() : formatDate(it->second);
    };
    std::string d = from("tanggal_akad_awal");
    if (d.empty()) d = from("tanggal_mulai");
    if (!d.empty()) return d;
  }
  if (IsCkpn(c) && isZeroDecimal(text)) return "";
  return text;
}

std::string applyRuleLbi201806_1(std::string_view column, std::string text, const TxtRow& row) {
  const std::string c = Lower(column);
  // A NULL jenis_agunan counts as not liquid, so such a row loses its liquid amount and keeps the
  // other one. Exactly one of the two columns is blanked in each row.
  const bool liquid = RowIs(row, "jenis_agunan", {"101", "102", "103"});
  if (liquid && c == "nilai_yg_dperhtngkan_non_liq") return "";
  if (!liquid && c == "nilai_yg_diperhtngkan_liq") return "";
  return text;
}

std::string applyRuleLbi201811(std::string_view column, std::string text, const TxtRow& row) {
  if (EqualFold(column, "tgl_jatuh_tempo") && RowIs(row, "jenis", {"10"})) return "";
  return text;
}

std::string applyRuleLbi201800_16(std::string_view column, std::string text) {
  if (!EqualFold(column, "alamat")) return text;
  static constexpr std::string_view kAllowed = " .,/-:()&'";
  // Every byte of a multi-byte character becomes a space; the runs collapse to one anyway.
  for (char& ch : text) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || IsDigit(ch) ||
                    kAllowed.find(ch) != std::string_view::npos;
    if (!ok) ch = ' ';
  }
  std::string out = CollapseSpaces(text);
  // The address is never left empty: a NULL, or a text made only of characters that aren't
  // allowed, is written as "-".
  return out.empty() ? "-" : out;
}

std::string formatColumnValue(std::string_view table, std::string_view column, const Cell& value,
                              std::string_view type, const TxtRow& row) {
  std::string text;
  // NULL skips the formatters, which would write "0" for numbers, but still reaches the rule. A
  // rule may fill it, as form 05 does with "0" for pend_bunga_dlm_penyelesaian.
  if (value) {
    if (type == "date") text = formatDate(value);
    else if (type == "number") text = formatNumber(value);
    else if (type == "decimal") text = formatDecimal(value);
    else if (type == "decimal2") text = formatDecimal2(value);
    else text = formatString(value);
  }
  switch (RuleOf(table)) {
    case Rule::k00: return applyRuleLbi201800(column, std::move(text), row);
    case Rule::k05: return applyRuleLbi201805(column, std::move(text), row);
    case Rule::k06: return applyRuleLbi201806(column, std::move(text), row);
    case Rule::k06_1: return applyRuleLbi201806_1(column, std::move(text), row);
    case Rule::k11: return applyRuleLbi201811(column, std::move(text), row);
    case Rule::k00_16: return applyRuleLbi201800_16(column, std::move(text));
    case Rule::kNone: break;
  }
  return text;
}

RowSelection SelectRows(std::string_view table, int month) {
  // Clauses are string literals, so the returned view stays valid. Each one starts with a space
  // because it is appended directly to the table name.
  const std::string t = Lower(table);
  if (t == "lbi_2018_01" || t == "lbi_2018_01_1" || t == "lbi_2018_02" || t == "lbi_2018_09" ||
      t == "lbi_2018_14")
    return {true,
            " WHERE sandi_kantor IS NOT NULL AND sandi_kantor <> '' AND sandi_pos IS NOT NULL "
            "AND sandi_pos <> ''"};
  if (t == "lbi_2018_00_18")
    return {month == 12, " WHERE sandi_pos IS NOT NULL AND sandi_pos <> ''"};
  if (t == "lbi_2018_00_17") return {month == 12, ""};
  // Rows are written in months 3, 6, 9 and 12 only; for the two forms above, in December only.
  if (t == "lbi_2018_00_8") return {month % 3 == 0, ""};
  return {true, ""};
}

std::string_view KindLetter(std::string_view jenis) {
  return (jenis.empty() || jenis == "0") ? "R" : "K";
}

// FileNamePattern of the import reads this name back and expects eight digits for the date and six
// for the bank, so a change of shape here has to be made there too.
std::string UploadFileName(std::string_view code, std::string_view jenis, std::string_view date8,
                           std::string_view bank, std::string_view ext) {
  std::string out = "LBBPRK-";
  out.append(code).append("-").append(KindLetter(jenis)).append("-M-");
  out.append(date8).append("-").append(bank).append("-01").append(ext);
  return out;
}

std::string CleanLetterNumber(std::string_view letter) {
  std::string out;
  for (char c : letter)
    if (c != '\r' && c != '\n' && c != '|') out.push_back(c);
  return std::string(TrimSpace(out));
}

std::string HeaderLine(std::string_view bank, std::string_view date_iso, std::string_view code,
                       std::string_view jenis, std::string_view letter) {
  // The field order is shared with TxtFileReader::Finish, which takes bank, date, code, kind and
  // letter from positions 2, 3, 5, 6 and 7, counted from 0.
  std::string out = "H01|010201|";
  out.append(bank).append("|").append(date_iso).append("|LBBPRK|").append(code).append("|");
  out.append(jenis).append("|").append(CleanLetterNumber(letter));
  return out;
}

}  // namespace rovalt::lapbul::txt
