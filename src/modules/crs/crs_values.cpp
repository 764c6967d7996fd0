#include "crs_values.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string DefaultStr(std::string_view value, std::string_view fallback) {
  const std::string_view t = utils::TrimSpace(value);
  return std::string(t.empty() ? fallback : t);
}

SplitNameResult SplitName(std::string_view full) {
  std::vector<std::string_view> words;
  for (size_t i = 0; i < full.size();) {
    while (i < full.size() && IsSpace(full[i])) ++i;
    const size_t b = i;
    while (i < full.size() && !IsSpace(full[i])) ++i;
    if (i > b) words.push_back(full.substr(b, i - b));
  }
  if (words.size() < 2) return {std::string(full), std::string(full)};
  SplitNameResult r;
  for (size_t k = 0; k + 1 < words.size(); ++k) {
    if (k) r.first += ' ';
    r.first += words[k];
  }
  r.last = std::string(words.back());
  return r;
}

WholeAmount RoundWhole(std::string_view decimal) {
  std::string_view s = utils::TrimSpace(decimal);
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  const std::string_view frac = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  if (whole.empty() && frac.empty()) throw Error("nilai bukan angka: " + std::string(decimal));
  __int128 v = 0;
  for (char c : whole) {
    if (!IsDigit(c)) throw Error("nilai bukan angka: " + std::string(decimal));
    v = v * 10 + (c - '0');
  }
  for (char c : frac)
    if (!IsDigit(c)) throw Error("nilai bukan angka: " + std::string(decimal));
  if (!frac.empty() && frac[0] >= '5') ++v;
  if (negative) v = -v;
  return {Int128Text(v), v};
}

std::string AmountText(double stored) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", stored);
  // A negative amount that rounds to zero would print "-0.00".
  if (std::strcmp(buf, "-0.00") == 0) return "0.00";
  return buf;
}

std::string Int128Text(__int128 v) {
  if (v == 0) return "0";
  const bool negative = v < 0;
  unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : static_cast<unsigned __int128>(v);
  std::string digits;
  while (u) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  }
  if (negative) digits.push_back('-');
  return {digits.rbegin(), digits.rend()};
}

JointAccount ReadJointAccount(std::string_view loaded) {
  if (loaded == "1" || utils::EqualFold(loaded, "J") || utils::EqualFold(loaded, "Y"))
    return {true, 1};
  // A list of holders' names, one ";" apart.
  int64_t names = 0;
  size_t from = 0;
  while (from <= loaded.size()) {
    size_t to = loaded.find(';', from);
    if (to == std::string_view::npos) to = loaded.size();
    if (!utils::TrimSpace(loaded.substr(from, to - from)).empty()) ++names;
    from = to + 1;
  }
  if (names >= 2) return {true, names};
  return {false, 1};
}

bool IsIsoDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!IsDigit(s[i])) return false;
  const int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  const int m = (s[5] - '0') * 10 + (s[6] - '0');
  const int d = (s[8] - '0') * 10 + (s[9] - '0');
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace rovalt::crs
