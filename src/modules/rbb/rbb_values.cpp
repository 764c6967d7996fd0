/*
 * Reads loosely written report values into strict ones and formats dates and amounts for output.
 * The column tests tell a caller how to treat a cell: BuildVozavDetailLine asks first whether a
 * column is numeric, then whether that row's cell is a percentage, and only then formats what
 * parseImportNumber returned. The functions share constant tables but no changing state, so they
 * can be called in any order. Unusable input gives an empty optional, a zero or the text as
 * passed, not an exception.
 */
#include "modules/rbb/rbb_values.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "modules/rbb/rbb_catalog.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using utils::TrimSpace;

// Names must be in lower case, because the lookups lower-case their argument first. The size has
// to match the list: a spare slot would hold an empty name and make a blank column count as
// numeric.
constexpr std::array<std::string_view, 19> kNumericColumns = {
    "biaya",          "biaya_opex",         "biaya_capex",          "biaya_investasi",
    "saldo_nov",      "proyeksi_des_prev",  "proyeksi_jun",         "proyeksi_des",
    "proyeksi_des_next1", "proyeksi_des_next2", "baki_debet_nov",   "baki_debet_des_prev",
    "baki_debet_nov_persen", "proyeksi_des_persen", "jumlah_sdm",   "jumlah_pegawai",
    "jumlah_tenaga_kerja", "kinerja_posisi_terakhir", "kinerja_proyeksi_des_prev",
};
constexpr std::array<std::string_view, 3> kIntegerColumns = {"jumlah_sdm", "jumlah_pegawai",
                                                             "jumlah_tenaga_kerja"};
constexpr std::array<std::string_view, 6> kSixPeriodColumns = {
    "saldo_nov",    "proyeksi_des_prev",  "proyeksi_jun",
    "proyeksi_des", "proyeksi_des_next1", "proyeksi_des_next2"};

template <size_t N>
bool In(const std::array<std::string_view, N>& set, std::string_view v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// The whole text as a float (optional sign, digits, fraction, exponent); nothing else accepted.
std::optional<double> ParseWholeFloat(std::string_view s) {
  // from_chars does not accept a leading plus, so one is removed here, and a second one is refused
  // below.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The end must be reached, otherwise "12abc" would pass as 12. Numbers out of range for a double
  // are refused too.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

void EraseAll(std::string& s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int ToInt(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

}  // namespace

bool isNumericColumn(std::string_view column) {
  return In(kNumericColumns, utils::Lower(TrimSpace(column)));
}

bool isIntegerNumericColumn(std::string_view column) {
  return In(kIntegerColumns, utils::Lower(TrimSpace(column)));
}

// In form 0630 the column alone decides. In form 0400 the same six columns hold amounts in some
// rows and ratios in others, so the row's code is needed as well.
bool isDecimalPercentColumn(std::string_view form_code, std::string_view column,
                            std::string_view sandi) {
  const std::string_view form = TrimSpace(form_code);
  const std::string col = utils::Lower(TrimSpace(column));
  if (form == "0630") return col == "baki_debet_nov_persen" || col == "proyeksi_des_persen";
  if (form == "0400") return In(kSixPeriodColumns, col) && IsRatioRowSandi0400(sandi);
  return false;
}

std::optional<double> parseImportNumber(std::string_view text) {
  std::string_view t = TrimSpace(text);
  if (t.empty() || t == "-" || t == "<nil>") return std::nullopt;
  bool negative = false;
  // Accounting notation for negatives. The sign is kept aside and applied after parsing.
  if (t.size() > 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = TrimSpace(t.substr(1, t.size() - 2));
  }
  std::string s(t);
  s.erase(std::remove_if(s.begin(), s.end(),
                         [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }),
          s.end());
  if (s.rfind("Rp", 0) == 0) s.erase(0, 2);
  if (s.rfind("rp", 0) == 0) s.erase(0, 2);
  if (!s.empty() && s.back() == '%') s.pop_back();
  const auto sign = [negative](double v) { return negative ? -v : v; };
  // Tried before the separators are touched, so that the dot in "1.5E+09" stays a decimal point.
  if (s.find_first_of("eE") != std::string::npos)
    if (auto v = ParseWholeFloat(s)) return sign(*v);

  const size_t last_comma = s.rfind(',');
  const size_t last_dot = s.rfind('.');
  const bool has_comma = last_comma != std::string::npos;
  const bool has_dot = last_dot != std::string::npos;
  // With both separators present the last one is the decimal mark: "1.234,5" and "1,234.5" both
  // give 1234.5.
  if (has_comma && has_dot) {
    if (last_comma > last_dot) {
      EraseAll(s, '.');
      std::replace(s.begin(), s.end(), ',', '.');
    } else {
      EraseAll(s, ',');
    }
  } else if (has_dot) {
    // A single dot is a decimal point, while two or more can only be grouping: "1.500.000" gives
    // 1500000.
    if (std::count(s.begin(), s.end(), '.') >= 2) EraseAll(s, '.');
  } else if (has_comma) {
    // A single comma is decimal only with at most two characters after it: "12,5" gives 12.5, but
    // "1,500" gives 1500.
    if (std::count(s.begin(), s.end(), ',') == 1 && s.size() - last_comma - 1 <= 2)
      s[last_comma] = '.';
    else
      EraseAll(s, ',');
  }
  if (auto v = ParseWholeFloat(s)) return sign(*v);
  return std::nullopt;
}

// A month outside 1 to 12 gives 0. 2000 is a leap year and 1900 is not.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

PeriodeDates normalizePeriodeDates(std::string_view periode, bool realisasi) {
  std::string p(TrimSpace(periode));
  EraseAll(p, '-');
  if (p.size() == 4) {
    return realisasi ? PeriodeDates{p + "0630", p + "-06-30"} : PeriodeDates{p + "1231", p + "-12-31"};
  }
  // "202602" becomes 20260228. A month such as 13 falls through to the last return, because six
  // characters are too few for the next case.
  if (p.size() == 6 && AllDigits(p)) {
    const int year = ToInt(std::string_view(p).substr(0, 4));
    const int month = ToInt(std::string_view(p).substr(4, 2));
    if (year > 0 && month >= 1 && month <= 12) {
      char day[3];
      std::snprintf(day, sizeof day, "%02d", daysInMonth(year, month));
      return {p + day, p.substr(0, 4) + "-" + p.substr(4, 2) + "-" + day};
    }
  }
  if (p.size() >= 8) {
    const std::string c = p.substr(0, 8);
    return {c, c.substr(0, 4) + "-" + c.substr(4, 2) + "-" + c.substr(6, 2)};
  }
  return {p, std::string(periode)};
}

// The unit is chosen by magnitude and the sign is printed with the original amount, so losses are
// scaled like gains.
std::string formatMiliar(double amount) {
  char buf[64];
  const double a = amount < 0 ? -amount : amount;
  if (a >= 1e9)
    std::snprintf(buf, sizeof buf, "Rp %.2f Miliar", amount / 1e9);
  else if (a >= 1e6)
    std::snprintf(buf, sizeof buf, "Rp %.2f Juta", amount / 1e6);
  else
    std::snprintf(buf, sizeof buf, "Rp %.0f", amount);
  return buf;
}

std::string CutCodePoints(std::string_view text, size_t max_chars) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls on the
    // first byte of the character after the limit.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == max_chars)
      return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace rovalt::rbb
