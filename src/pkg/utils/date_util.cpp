#include "pkg/utils/date_util.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::utils {
namespace {

using namespace std::chrono;

bool AllDigits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal integer with an optional sign and nothing else around it.
std::optional<int> ReadInt(std::string_view s) {
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
  int v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}


// Matches the whole text against a layout: Y, M, D, h, m, s stand for one digit of their field,
// every other character for itself. Fields out of range make no match.
std::optional<DateTime> MatchLayout(std::string_view text, std::string_view layout) {
  if (text.size() != layout.size()) return std::nullopt;
  DateTime t;
  for (size_t i = 0; i < layout.size(); ++i) {
    const char l = layout[i];
    const char c = text[i];
    int* field = nullptr;
    switch (l) {
      case 'Y': field = &t.year; break;
      case 'M': field = &t.month; break;
      case 'D': field = &t.day; break;
      case 'h': field = &t.hour; break;
      case 'm': field = &t.minute; break;
      case 's': field = &t.second; break;
      default:
        if (c != l) return std::nullopt;
        continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    *field = *field * 10 + (c - '0');
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    return std::nullopt;
  }
  return t;
}

constexpr std::string_view kDate = "YYYY-MM-DD";
constexpr std::string_view kDateTime = "YYYY-MM-DD hh:mm:ss";
constexpr std::array<std::string_view, 5> kLayouts = {kDate, "YYYYMMDD", "DD/MM/YYYY",
                                                      "DD-MM-YYYY", kDateTime};

bool DashedDate(std::string_view s) { return s.size() > 9 && s[4] == '-' && s[7] == '-'; }

std::string FormatDate(int year, int month, int day) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
  return buf;
}

// A number as it prints: whole numbers as their digits, others in the shortest form that reads
// back (which no date form accepts).
std::string NumberText(double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
    return std::to_string(static_cast<int64_t>(d));
  }
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::optional<std::string> NormalizeText(std::string_view s) {
  s = TrimSpace(s);
  if (s.empty() || s == "null" || s == "<nil>" || s == "00000000" ||
      s.substr(0, 10) == "0000-00-00" || (s.size() > 9 && s.substr(0, 10) == "0001-01-01")) {
    return std::nullopt;
  }
  if (DashedDate(s)) return std::string(s.substr(0, 10));
  if (s.size() == 8 && AllDigits(s)) {
    return std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" +
           std::string(s.substr(6, 2));
  }
  if (s.size() == 10 && (s[2] == '/' || s[2] == '-') && (s[5] == '/' || s[5] == '-')) {
    return std::string(s.substr(6, 4)) + "-" + std::string(s.substr(3, 2)) + "-" +
           std::string(s.substr(0, 2));
  }
  if (s.size() == 13 && AllDigits(s)) {
    int64_t ms = 0;
    std::from_chars(s.data(), s.data() + s.size(), ms);
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return FormatDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  }
  try {
    return YYYYMMDDStrip(ParseFlexibleDate(s));
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

system_clock::time_point DateTime::Instant() const {
  if (!local) {
    const sys_days d = std::chrono::year(year) / month / day;
    return time_point_cast<system_clock::duration>(d + hours(hour) + minutes(minute) +
                                                   seconds(second));
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return system_clock::from_time_t(std::mktime(&tm));
}

DateTime EndOfMonth(std::string_view period) {
  if (period.size() != 6) throw InvalidInput("periode harus YYYYMM (6 digit)");
  const std::optional<int> year = ReadInt(period.substr(0, 4));
  const std::optional<int> month = ReadInt(period.substr(4, 2));
  if (!year || !month || *month < 1 || *month > 12) {
    throw InvalidInput("format periode tidak valid: " + std::string(period));
  }
  DateTime t;
  t.year = *year;
  t.month = *month;
  t.day = DaysInMonth(*year, *month);
  t.local = true;
  return t;
}

std::string YYYYMMDDStrip(const DateTime& t) { return FormatDate(t.year, t.month, t.day); }

DateTime ParseFlexibleDate(std::string_view text) {
  const std::string_view s = TrimSpace(text);
  if (s.empty() || s.substr(0, 4) == "0000") throw Error("tanggal kosong atau 0000");
  std::optional<DateTime> t;
  if (s.size() == 10 && DashedDate(s)) t = MatchLayout(s, kDate);
  if (!t && s.size() > 18 && DashedDate(s)) t = MatchLayout(s.substr(0, 19), kDateTime);
  for (size_t i = 0; !t && i < kLayouts.size(); ++i) t = MatchLayout(s, kLayouts[i]);
  if (!t) throw Error("gagal mengenali format tanggal: " + std::string(s));
  return *t;
}

DateInput DateInputFromJson(const json::Json& value) {
  switch (value.type()) {
    case json::Json::value_t::null:
      return std::monostate{};
    case json::Json::value_t::string:
      return value.get<std::string>();
    case json::Json::value_t::number_integer:
      return value.get<int64_t>();
    case json::Json::value_t::number_unsigned:
      return std::to_string(value.get<uint64_t>());
    case json::Json::value_t::number_float:
      return value.get<double>();
    default:
      return value.dump();
  }
}

std::optional<std::string> NormalizeDateValue(const DateInput& value) {
  if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
  if (const auto* t = std::get_if<DateTime>(&value)) {
    if (t->IsZero()) return std::nullopt;
    return YYYYMMDDStrip(*t);
  }
  if (const auto* i = std::get_if<int64_t>(&value)) return NormalizeText(std::to_string(*i));
  if (const auto* d = std::get_if<double>(&value)) return NormalizeText(NumberText(*d));
  return NormalizeText(std::get<std::string>(value));
}

int ExtractColumnLength(std::string_view column_type) {
  std::string t(TrimSpace(column_type));
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t open = t.find('(');
  const size_t close = t.find(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return 0;
  const std::string_view name = TrimSpace(std::string_view(t).substr(0, open));
  const bool character = name == "char" || name == "varchar" || name == "character" ||
                         name == "character varying" || name.substr(0, 4) == "char" ||
                         name.substr(0, 7) == "varchar";
  if (!character) return 0;
  return ReadInt(TrimSpace(std::string_view(t).substr(open + 1, close - open - 1))).value_or(0);
}

std::optional<std::string> NormalizeDateForColumn(const DateInput& value,
                                                  std::string_view column_type) {
  std::optional<std::string> date = NormalizeDateValue(value);
  if (!date || date->empty()) return std::nullopt;
  const int length = ExtractColumnLength(column_type);
  if (length <= 0 || length > 9) return date;
  std::string compact;
  for (char c : *date) {
    if (c != '-') compact += c;
  }
  if (compact.size() > static_cast<size_t>(length)) compact.resize(static_cast<size_t>(length));
  return compact;
}

int DaysInMonth(int year, int month) {
  // Months outside 1..12 roll into the neighbouring years, so month 0 is the December before.
  const year_month ym = year_month(std::chrono::year(year), January) + months(month - 1);
  return static_cast<int>(static_cast<unsigned>((ym / last).day()));
}

std::string LocalStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d_%H%M%S", &tm);
  return buf;
}

}  // namespace rovalt::utils
