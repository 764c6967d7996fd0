/*
 * Turns stored text and amounts into the forms the CRS output needs, with plain functions that
 * share no state. WholeRupiah builds on AmountText, so rounding starts from the two printed
 * decimals and not from the binary double.
 */
#include "crs_values.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "modules/crs/crs_records.h"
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

std::string AmountText(double stored) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", stored);
  // A negative amount that rounds to zero would print "-0.00".
  if (std::strcmp(buf, "-0.00") == 0) return "0.00";
  return buf;
}

// The rounded figure is still in sen, hence the division: 1234.50 becomes "1234.50", then 123450
// sen, rounded to 123500, and the result is 1235.
int64_t WholeRupiah(double stored) { return roundSenToRupiah(parseSen(AmountText(stored))) / 100; }

JointAccount ReadJointAccount(std::string_view loaded) {
  if (loaded == "1" || utils::EqualFold(loaded, "J") || utils::EqualFold(loaded, "Y"))
    return {true, 1};
  // A list of holders' names, one ";" apart.
  int64_t names = 0;
  size_t from = 0;
  // The bound is inclusive so that the piece after a final ";" is visited too; blank pieces don't
  // count. "A; ;B" gives two names and a joint account, "A;" gives one and is not joint.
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
  // February gains a day only in leap years: 2000-02-29 passes, 1900-02-29 fails because 1900
  // divides by 100 but not by 400.
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace rovalt::crs
