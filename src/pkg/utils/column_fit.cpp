/*
 * Checks row values against a table's column types before the database sees them, and words the
 * reason when a value does not fit. ColumnTypes reads the types from information_schema and shares
 * them through a mutex-guarded cache that holds for one schema generation. FitRow takes those
 * types, reloads them when they look out of date and passes each value to Misfit, which may
 * rewrite the value in place; the first misfit is thrown as FieldMisfit. RefusalText repeats that
 * check after the server has refused a row and falls back to the error code when the check finds
 * nothing.
 */
#include "pkg/utils/column_fit.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "pkg/utils/date_util.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::utils {
namespace {

struct Cached {
  // The schema generation the types were read under; the entry counts as a hit only while the
  // current one is equal.
  uint64_t generation = 0;
  // Shared and const, so a caller can go on using its types while another thread replaces the
  // entry.
  std::shared_ptr<const TableTypes> types;
};

// Guards g_cache. It is not held during the information_schema query, so a slow read does not
// block other tables' lookups.
std::mutex g_mu;
std::map<std::string, Cached, std::less<>> g_cache;

// NULL, unreadable and overflowing text all give 0, because from_chars leaves `v` untouched on
// failure. For the length columns Misfit takes 0 as no known limit.
int64_t ToInt(const std::optional<std::string>& cell) {
  if (!cell) return 0;
  int64_t v = 0;
  std::from_chars(cell->data(), cell->data() + cell->size(), v);
  return v;
}

// `db` and `table` of a reference as QuoteIdent writes it ("`a`.`b`", "`b`"), or bare "a.b".
std::pair<std::string, std::string> SplitRef(std::string_view ref) {
  std::string bare;
  for (char c : ref)
    if (c != '`') bare += c;
  // A database name never holds a "." (QuoteDatabase refuses it), so the first one splits.
  const size_t dot = bare.find('.');
  // An empty schema tells ColumnTypes to ask the connection for its current database.
  if (dot == std::string::npos) return {"", bare};
  return {bare.substr(0, dot), bare.substr(dot + 1)};
}

// Counts the bytes that do not continue a character (10xxxxxx), so "é" is two bytes but counts
// once.
size_t Utf8Chars(std::string_view s) {
  size_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// The longest beginning of `s` of at most `chars` characters and `bytes` bytes (0: no bound),
// ending on a whole UTF-8 character.
std::string CutText(const std::string& s, size_t chars, size_t bytes) {
  size_t count = 0, i = 0;
  for (; i < s.size(); ++i) {
    // Continuation bytes are passed over, so the loop can stop only at the first byte of a
    // character or at the end of the text.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if ((chars && count == chars) || (bytes && i >= bytes)) break;
    size_t len = 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c >> 5) == 6) len = 2;
    else if ((c >> 4) == 14) len = 3;
    else if ((c >> 3) == 30) len = 4;
    // The whole character must fit: "aé" with a bound of 2 bytes stops at "é", since 1 + 2 > 2,
    // and gives "a".
    if (bytes && i + len > bytes) break;
    ++count;
  }
  return s.substr(0, i);
}

bool AllDigits(std::string_view s) {
  // Empty is not a number. RealTimeOfDay relies on this to refuse "12:30:15." and LooksNumeric to
  // refuse "1e".
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Returns 0 for text that does not start with a number, so callers test with AllDigits first.
int Num(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

bool RealDay(int y, int m, int d) {
  // The month is checked before it indexes kDays. Year 0 is out, so an all-zero date is refused.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2000 and 2024 are leap years, 1900 is not.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.ffffff" within a day.
bool RealTimeOfDay(std::string_view t) {
  // The length test comes first because the indexing and substr calls after it need five
  // characters.
  if (t.size() < 5 || t[2] != ':' || !AllDigits(t.substr(0, 2)) || !AllDigits(t.substr(3, 2)))
    return false;
  if (Num(t.substr(0, 2)) > 23 || Num(t.substr(3, 2)) > 59) return false;
  if (t.size() == 5) return true;
  if (t.size() < 8 || t[5] != ':' || !AllDigits(t.substr(6, 2)) || Num(t.substr(6, 2)) > 59)
    return false;
  if (t.size() == 8) return true;
  // Fifteen characters leave room for at most six digits after the point.
  return t[8] == '.' && t.size() <= 15 && AllDigits(t.substr(9));
}

// "YYYY-MM-DD" or "YYYYMMDD" naming a day of the calendar, with a time of day after it when
// `time` allows one.
bool RealDate(std::string_view s, bool time) {
  s = TrimSpace(s);
  // Eight characters that are not all digits, such as "2024-1-5", fall through and fail the length
  // test below.
  if (s.size() == 8 && AllDigits(s)) return RealDay(Num(s.substr(0, 4)), Num(s.substr(4, 2)), Num(s.substr(6, 2)));
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !AllDigits(s.substr(0, 4)) ||
      !AllDigits(s.substr(5, 2)) || !AllDigits(s.substr(8, 2)))
    return false;
  if (!RealDay(Num(s.substr(0, 4)), Num(s.substr(5, 2)), Num(s.substr(8, 2)))) return false;
  if (s.size() == 10) return true;
  return time && (s[10] == ' ' || s[10] == 'T') && RealTimeOfDay(s.substr(11));
}

// A text column read as a date by its name holds the normaliser's shapes: YYYY-MM-DD, or
// YYYYMMDD cut to a short column (YYYYMMDD, YYYYMM, YYYY).
bool RealDateText(std::string_view s) {
  s = TrimSpace(s);
  if (s.size() == 10) return RealDate(s, false);
  if (!AllDigits(s)) return false;
  if (s.size() == 8) return RealDate(s, false);
  // A year and month are checked as the first day of that month: "202402" passes, "202413" does
  // not.
  if (s.size() == 6) return RealDay(Num(s.substr(0, 4)), Num(s.substr(4, 2)), 1);
  if (s.size() == 4) return RealDay(Num(s), 1, 1);
  return false;
}

// A number kept as digits, so that long values are compared and rounded without floating-point
// loss. CompareWhole depends on `whole` having no leading zeros.
struct Decimal {
  bool negative = false;
  std::string whole;     // digits without leading zeros ("" for 0)
  std::string fraction;  // digits as written
};

// A plain number text ("-12.50", "+3", ".5", "7."), or nullopt; exponents are read by strtold.
std::optional<Decimal> ReadDecimal(std::string_view s) {
  Decimal d;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) d.negative = s[i++] == '-';
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Zeros are dropped only until the first other digit: "007.50" becomes whole "7" and fraction
    // "50", and "0" leaves whole empty.
    if (!(d.whole.empty() && s[i] == '0')) d.whole += s[i];
    ++i, ++digits;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') d.fraction += s[i++], ++digits;
  }
  // Digits on either side of the point are enough, so ".5" and "7." pass, while "." and "12a" do
  // not.
  if (digits == 0 || i != s.size()) return std::nullopt;
  return d;
}

// The test made before strtold is used, which would also take "inf", "nan" and hexadecimal text.
// The part before the exponent must be a plain number and the exponent whole, so "1.5e3" passes
// and "1e2.5" does not.
bool LooksNumeric(std::string_view s) {
  size_t e = s.find_first_of("eE");
  if (e == std::string_view::npos) return ReadDecimal(s).has_value();
  if (!ReadDecimal(s.substr(0, e))) return false;
  std::string_view x = s.substr(e + 1);
  if (!x.empty() && (x[0] == '+' || x[0] == '-')) x.remove_prefix(1);
  return AllDigits(x);
}

// Without a format to_chars writes the shortest text that reads back as the same double. That may
// be an exponent form such as "1e+22", which is why the checks below handle one.
std::string NumberText(double v) {
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, ec == std::errc() ? p : buf);
}

// The value as a number's text, or nullopt when it holds none (a text that is no number).
std::optional<std::string> NumberOf(const db::Value& v) {
  if (const auto* b = std::get_if<bool>(&v)) return std::string(*b ? "1" : "0");
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    if (!std::isfinite(*d)) return std::nullopt;
    return NumberText(*d);
  }
  // std::get would throw on a NULL; Misfit returns for NULL before it comes here.
  const std::string_view s = TrimSpace(std::get<std::string>(v));
  if (!LooksNumeric(s)) return std::nullopt;
  return std::string(s);
}

// The value as the messages quote it: a text is neither trimmed nor altered.
std::string Shown(const db::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return NumberText(*d);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "1" : "0";
  return "NULL";
}

// A limit of an integer type written out, for the range check and the message.
struct IntRange {
  const char* min;
  const char* max;
};

// Also serves as the test for an integer type: nullopt means it is none of these. The names are
// lower-case, as ColumnTypes stores them.
std::optional<IntRange> RangeOf(std::string_view type, bool is_unsigned) {
  struct Row {
    const char* type;
    IntRange signed_range, unsigned_range;
  };
  static constexpr Row kRows[] = {
      {"tinyint", {"-128", "127"}, {"0", "255"}},
      {"smallint", {"-32768", "32767"}, {"0", "65535"}},
      {"mediumint", {"-8388608", "8388607"}, {"0", "16777215"}},
      {"int", {"-2147483648", "2147483647"}, {"0", "4294967295"}},
      {"integer", {"-2147483648", "2147483647"}, {"0", "4294967295"}},
      {"bigint", {"-9223372036854775808", "9223372036854775807"}, {"0", "18446744073709551615"}},
  };
  for (const Row& r : kRows)
    if (type == r.type) return is_unsigned ? r.unsigned_range : r.signed_range;
  return std::nullopt;
}

// Compares two whole numbers written as digits with an optional "-" (no leading zeros but "0").
int CompareWhole(bool an, const std::string& a, bool bn, const std::string& b) {
  const std::string& ad = a.empty() ? std::string("0") : a;
  const std::string& bd = b.empty() ? std::string("0") : b;
  // A minus before zero does not count, so "-0" equals "0".
  const bool a_neg = an && ad != "0", b_neg = bn && bd != "0";
  if (a_neg != b_neg) return a_neg ? -1 : 1;
  // Without leading zeros the longer number is the larger one, so "999" < "1000"; at equal length
  // the order of the text is the order of the numbers.
  int mag = ad.size() != bd.size() ? (ad.size() < bd.size() ? -1 : 1) : ad.compare(bd);
  mag = mag < 0 ? -1 : mag > 0 ? 1 : 0;
  return a_neg ? -mag : mag;
}

std::optional<std::string> IntegerMisfit(const ColumnType& col, const std::string& text,
                                         std::string* whole) {
  const auto range = RangeOf(col.data_type, col.is_unsigned);
  std::optional<Decimal> d = ReadDecimal(text);
  if (!d) {
    // An exponent form: whole when its value is.
    const long double v = std::strtold(text.c_str(), nullptr);
    // "1.5e3" is 1500 and goes on; "15e-1" is 1.5 and is refused.
    if (!std::isfinite(v) || v != std::floor(v)) return "harus bilangan bulat (" + text + ")";
    // Forty nines stand for any magnitude from 1e20 up. They exceed every limit in RangeOf, so the
    // range check refuses the value, and the message still quotes the original text.
    if (std::fabs(v) >= 1e20L) d = Decimal{v < 0, std::string(40, '9'), ""};
    else {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.0Lf", v);
      d = ReadDecimal(buf);
    }
  }
  // A fraction of zeros is still whole: "12.00" passes, "12.5" does not.
  for (char c : d->fraction)
    if (c != '0') return "harus bilangan bulat (" + text + ")";
  // Filled before the range check, so it is meaningful to the caller only when no reason is
  // returned. A negative zero is written "0".
  if (whole) *whole = Cat({d->negative && !d->whole.empty() ? "-" : "", d->whole.empty() ? std::string_view("0") : std::string_view(d->whole)});
  if (!range) return std::nullopt;
  // CompareWhole takes the sign apart from the digits, so "-128" is passed as negative and "128".
  const std::string min = range->min[0] == '-' ? range->min + 1 : range->min;
  if (CompareWhole(d->negative, d->whole, range->min[0] == '-', min) < 0 ||
      CompareWhole(d->negative, d->whole, false, range->max) > 0)
    return std::string("di luar rentang ") + range->min + " s.d. " + range->max + " (" + text + ")";
  return std::nullopt;
}

std::optional<std::string> DecimalMisfit(const ColumnType& col, const std::string& text) {
  // DECIMAL(5,2) leaves three digits before the point.
  const int whole_digits = col.precision - col.scale;
  std::optional<Decimal> d = ReadDecimal(text);
  if (!d) {
    const long double v = std::strtold(text.c_str(), nullptr);
    if (!std::isfinite(v)) return "bukan angka (" + text + ")";
    char buf[512];
    // Writes the exponent form out as plain digits, rounded to the column's scale, so the digit
    // count below works on it too.
    std::snprintf(buf, sizeof buf, "%.*Lf", std::max(0, col.scale), v);
    d = ReadDecimal(buf);
    if (!d) return "bukan angka (" + text + ")";
  }
  // "-0.00" passes as zero, but "-0.4" is refused even where the scale would round it to zero.
  if (col.is_unsigned && d->negative && (!d->whole.empty() || d->fraction.find_first_not_of('0') != std::string::npos))
    return "tidak boleh negatif (" + text + ")";
  // The server rounds to the scale; a carry may add a whole digit (9.995 in DECIMAL(3,2)).
  std::string digits = d->whole;
  const size_t scale = static_cast<size_t>(std::max(0, col.scale));
  std::string frac = d->fraction;
  // The first digit beyond the scale decides. For 9.995 at scale 2 the digits are "999" and the
  // dropped "5" rounds up.
  bool up = frac.size() > scale && frac[scale] >= '5';
  frac.resize(scale, '0');
  digits += frac;
  if (up) {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    // The carry ran through every digit: "999" became "000" and is now "1000", which has two
    // digits before the point where DECIMAL(3,2) allows one.
    if (i == 0) digits.insert(digits.begin(), '1');
    else ++digits[i - 1];
  }
  const size_t whole = digits.size() > scale ? digits.size() - scale : 0;
  size_t lead = 0;
  while (lead < whole && digits[lead] == '0') ++lead;
  if (static_cast<int>(whole - lead) > whole_digits)
    return "paling banyak " + std::to_string(whole_digits) + " angka sebelum koma (" + text + ")";
  return std::nullopt;
}

// `value` becomes the number as the server reads it without a warning (a text trimmed, a
// whole number of an integer column in its digits) when it fits.
std::optional<std::string> NumberMisfit(const ColumnType& col, db::Value& value) {
  // Taken before the value can be rewritten, so the messages quote what was sent.
  const std::string shown = Shown(value);
  const auto number = NumberOf(value);
  if (!number) return "bukan angka (" + shown + ")";
  const std::string& t = col.data_type;
  if (RangeOf(t, false)) {
    std::string whole;
    auto why = IntegerMisfit(col, *number, &whole);
    // Only a text is replaced, and only once it fits: " 007.0 " becomes "7". Values that are
    // already numbers keep their type.
    if (!why && std::holds_alternative<std::string>(value)) value = whole;
    return why;
  }
  if (std::holds_alternative<std::string>(value)) value = *number;
  if (t == "decimal" || t == "numeric") return DecimalMisfit(col, *number);
  if (t == "float" || t == "double" || t == "real") {
    const long double v = std::strtold(number->c_str(), nullptr);
    const long double limit = t == "float" ? 3.402823466e38L : 1.7976931348623157e308L;
    if (!std::isfinite(v) || std::fabs(v) > limit) return "di luar rentang (" + shown + ")";
    if (col.is_unsigned && v < 0) return "tidak boleh negatif (" + shown + ")";
  }
  return std::nullopt;
}

bool IsNumericType(std::string_view t) {
  return RangeOf(t, false) || t == "decimal" || t == "numeric" || t == "float" || t == "double" ||
         t == "real";
}

bool IsTextType(std::string_view t) {
  return t == "char" || t == "varchar" || t == "tinytext" || t == "text" || t == "mediumtext" ||
         t == "longtext";
}

}  // namespace

// An exact spelling wins over one that differs in case. The pointer leads into `columns` and lasts
// only as long as this object.
const ColumnType* TableTypes::Find(std::string_view name) const {
  for (const auto& c : columns)
    if (c.name == name) return &c;
  for (const auto& c : columns)
    if (EqualFold(c.name, name)) return &c;
  return nullptr;
}

std::shared_ptr<const TableTypes> ColumnTypes(db::Conn& conn, std::string_view table_ref,
                                             bool refresh) {
  auto [schema, table] = SplitRef(table_ref);
  if (schema.empty()) {
    auto rs = conn.Query("SELECT DATABASE()");
    if (!rs.rows.empty() && rs.rows[0][0]) schema = *rs.rows[0][0];
  }
  const std::string key = schema + "." + table;
  // Read before the query, so a schema change during it shows as a different number when the
  // answer is about to be stored.
  const uint64_t generation = SchemaProbeGeneration();
  // A refresh skips the lookup but still stores its answer, so later callers benefit from it.
  if (!refresh) {
    std::lock_guard lk(g_mu);
    auto it = g_cache.find(key);
    if (it != g_cache.end() && it->second.generation == generation) return it->second.types;
  }
  auto rs = conn.Query(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, CHARACTER_MAXIMUM_LENGTH, "
      "CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
      {schema, table});
  auto types = std::make_shared<TableTypes>();
  for (const auto& r : rs.rows) {
    if (r.size() < 7 || !r[0]) continue;
    ColumnType c;
    c.name = *r[0];
    c.data_type = Lower(r[1].value_or(""));
    c.column_type = Lower(r[2].value_or(""));
    c.max_chars = ToInt(r[3]);
    c.max_bytes = ToInt(r[4]);
    c.precision = static_cast<int>(ToInt(r[5]));
    c.scale = static_cast<int>(ToInt(r[6]));
    // DATA_TYPE is just the type's name; the sign is found in COLUMN_TYPE, as in "int(10)
    // unsigned".
    c.is_unsigned = c.column_type.find("unsigned") != std::string::npos;
    types->columns.push_back(std::move(c));
  }
  // A table with no columns found is not remembered, so one created later is seen on the next
  // call.
  if (!types->columns.empty()) {
    std::lock_guard lk(g_mu);
    // An answer read while the schema changed is not kept.
    if (SchemaProbeGeneration() == generation) g_cache[key] = Cached{generation, types};
  }
  return types;
}

// Returns the reason the value does not fit, or nullopt when it does. `value` may be changed to
// its number text or cut, and `cut`, which may be null, reports only the latter.
std::optional<std::string> Misfit(const ColumnType& col, db::Value& value, bool dated,
                                  LongText mode, bool* cut) {
  if (cut) *cut = false;
  // NULL passes even where the column forbids it; the server decides that, and RefusalText words
  // its answer.
  if (std::holds_alternative<db::Null>(value)) return std::nullopt;
  const std::string& t = col.data_type;
  if (t == "date") {
    if (!RealDate(Shown(value), false)) return "tanggal tidak valid (" + Shown(value) + ")";
    return std::nullopt;
  }
  if (t == "datetime" || t == "timestamp") {
    // A date without a time of day is accepted here as well.
    if (!RealDate(Shown(value), true)) return "tanggal/waktu tidak valid (" + Shown(value) + ")";
    return std::nullopt;
  }
  if (t == "time") {
    std::string_view s = TrimSpace(Shown(value));
    if (!s.empty() && s[0] == '-') s.remove_prefix(1);
    const size_t colon = s.find(':');
    const bool ok = colon != std::string_view::npos && colon >= 1 && colon <= 3 &&
                    AllDigits(s.substr(0, colon)) && Num(s.substr(0, colon)) <= 838 &&
                    RealTimeOfDay("00" + std::string(s.substr(colon)));
    if (!ok) return "waktu tidak valid (" + Shown(value) + ")";
    return std::nullopt;
  }
  if (t == "year") {
    const std::string s(TrimSpace(Shown(value)));
    const bool ok = AllDigits(s) && (s.size() == 2 || (s.size() == 4 && (s == "0000" ||
                                                           (Num(s) >= 1901 && Num(s) <= 2155))));
    if (!ok) return "tahun tidak valid (" + Shown(value) + ")";
    return std::nullopt;
  }
  if (IsNumericType(t)) return NumberMisfit(col, value);
  // Types not handled by now, such as enum or json, pass unchecked and are left to the server.
  if (!IsTextType(t)) return std::nullopt;
  const std::string text = Shown(value);
  // `dated` matters only for text columns, since the real date types have returned above. The date
  // is judged before any cutting.
  if (dated && !RealDateText(text)) return "tanggal tidak valid (" + text + ")";
  // VARCHAR and CHAR count characters; the TEXT types count bytes.
  const bool by_chars = t == "char" || t == "varchar";
  // "aéb" fits VARCHAR(3) with its three characters, though it takes four of a TINYTEXT's 255
  // bytes.
  const size_t limit = static_cast<size_t>(by_chars ? col.max_chars : col.max_bytes);
  const size_t length = by_chars ? Utf8Chars(text) : text.size();
  if (limit == 0 || length <= limit) return std::nullopt;
  if (mode == LongText::kCut) {
    value = by_chars ? CutText(text, limit, 0) : CutText(text, 0, limit);
    if (cut) *cut = true;
    return std::nullopt;
  }
  return "paling banyak " + std::to_string(limit) + (by_chars ? " karakter" : " byte") +
         " (diisi " + std::to_string(length) + ")";
}

// Fits the values in place and returns the names of the columns whose text was cut. `columns` and
// `values` run in parallel; on a throw the values before the misfit may already have been
// rewritten.
std::vector<std::string> FitRow(db::Conn& conn, std::string_view table_ref,
                                const std::vector<std::string>& columns,
                                std::vector<db::Value>& values, const FitOptions& options,
                                const std::vector<std::string>* seen_types) {
  std::shared_ptr<const TableTypes> types = ColumnTypes(conn, table_ref);
  // The caller's own reading of the table is fresher than the cache: a column added or retyped
  // since reloads it.
  auto stale = [&] {
    for (size_t i = 0; i < columns.size(); ++i) {
      const ColumnType* c = types->Find(columns[i]);
      // A name the table does not have therefore costs a fresh query on every call.
      if (!c) return true;
      // An empty entry means the caller has no type for that column, and nothing is compared.
      if (seen_types && i < seen_types->size() && !(*seen_types)[i].empty() &&
          Lower((*seen_types)[i]) != c->column_type)
        return true;
    }
    return false;
  };
  if (stale()) types = ColumnTypes(conn, table_ref, true);
  std::vector<std::string> cut_columns;
  for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
    const ColumnType* c = types->Find(columns[i]);
    // A column still unknown after the reload is left for the server to refuse.
    if (!c) continue;
    bool cut = false;
    const bool dated = options.dates_by_name && DatedByName(c->name);
    if (auto why = Misfit(*c, values[i], dated, options.long_text, &cut)) {
      // The label function is optional, and an empty answer from it falls back to the column name.
      std::string label = options.label ? options.label(c->name) : "";
      if (label.empty()) label = c->name;
      throw FieldMisfit(c->name, label + ": " + *why);
    }
    if (cut) cut_columns.push_back(c->name);
  }
  return cut_columns;
}

// `values` is taken by copy because FitRow rewrites what it checks.
std::string RefusalText(db::Conn& conn, std::string_view table_ref,
                        const std::vector<std::string>& columns, std::vector<db::Value> values,
                        const FitOptions& options, const db::DbError& refused) {
  FitOptions refuse = options;
  // Cutting would hide an over-long text, so here it has to be reported as the reason.
  refuse.long_text = LongText::kRefuse;
  // Any failure other than a misfit, such as the type query itself failing, is dropped so that the
  // server's error code can still be worded.
  try {
    FitRow(conn, table_ref, columns, values, refuse);
  } catch (const FieldMisfit& e) {
    return e.what();
  } catch (const std::exception&) {
  }
  // The server's words name the column in quotes ("... for column 'x' ...", "Column 'x' ...").
  std::string column;
  const std::string what = refused.what();
  if (const size_t a = what.find('\''); a != std::string::npos)
    if (const size_t b = what.find('\'', a + 1); b != std::string::npos) column = what.substr(a + 1, b - a - 1);
  switch (refused.code()) {
    case 1062:  // ER_DUP_ENTRY
      return "data dengan kunci yang sama sudah ada";
    case 1048:  // ER_BAD_NULL_ERROR
    case 1364:  // ER_NO_DEFAULT_FOR_FIELD
      return "kolom " + column + " wajib diisi";
    case 1054:  // ER_BAD_FIELD_ERROR
      return "kolom " + column + " tidak ada di tabel";
    case 1366:  // ER_TRUNCATED_WRONG_VALUE_FOR_FIELD
    case 1292:  // ER_TRUNCATED_WRONG_VALUE
    case 1264:  // ER_WARN_DATA_OUT_OF_RANGE
    case 1406:  // ER_DATA_TOO_LONG
      return "nilai kolom " + column + " tidak sesuai dengan tipe kolomnya";
    default:
      return "baris ditolak database (kode " + std::to_string(refused.code()) + ")";
  }
}

std::optional<std::string> DateForColumn(const json::Json& value, std::string_view column_type) {
  const DateInput input = DateInputFromJson(value);
  if (auto d = NormalizeDateForColumn(input, column_type)) return d;
  // No date at all (NormalizeDateValue's empty spellings) is NULL; anything else it could not
  // read goes on as sent, for the fit check to refuse.
  std::string sent;
  // A value that is no string goes on as its JSON text, so the number 20240105 becomes "20240105".
  if (value.is_string()) sent = value.get<std::string>();
  else if (!value.is_null()) sent = value.dump();
  const std::string_view s = TrimSpace(sent);
  // Comparing the first ten characters also catches zero dates with a time, such as "0000-00-00
  // 00:00:00". substr accepts shorter text.
  if (s.empty() || s == "null" || s == "<nil>" || s == "00000000" || s.substr(0, 10) == "0000-00-00" ||
      (s.size() > 9 && s.substr(0, 10) == "0001-01-01"))
    return std::nullopt;
  return sent;
}

// Finds the words anywhere in the name and in any case, so "tgl_lahir" and "TanggalMulai" both
// count.
bool DatedByName(std::string_view column) {
  const std::string l = Lower(column);
  return l.find("tanggal") != std::string::npos || l.find("tgl") != std::string::npos;
}

// Makes a heading from a column name: "no_rekening" becomes "No Rekening" and "CIF" becomes "Cif".
// Runs of "_" and spaces collapse into one space, with none left at either end.
std::string TitleLabel(std::string_view name) {
  std::string out;
  bool start = true;
  for (char c : name) {
    if (c == '_' || c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      start = true;
      continue;
    }
    out += start ? (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) : LowerAscii(c);
    start = false;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

db::Value JsonToDbValue(const json::Json& v) {
  if (v.is_null()) return db::Null{};
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    // Numbers above the int64_t maximum are kept as digits, since the cast below would turn them
    // negative.
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::to_string(u);
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  // Arrays and objects are passed on as their JSON text.
  return v.dump();
}

}  // namespace rovalt::utils
