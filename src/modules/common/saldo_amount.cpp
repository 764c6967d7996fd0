/*
 * Converts decimal text to whole ten-thousandths and back without floating point. ParseAmount
 * collects the digits and the position of the point, shifts that position by the exponent, and
 * builds a 128-bit magnitude that must fit 64 bits before the sign is applied. AmountText does the
 * reverse, and AmountToDouble goes through it for large magnitudes.
 */
#include "modules/common/saldo_amount.h"
#include "pkg/utils/cat.h"

#include <cstdlib>
#include <limits>

namespace rovalt::service {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

AmountParse ParseAmount(std::string_view text, Amount& out) {
  size_t i = 0;
  const size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Every digit in order, with the position of the decimal point among them.
  std::string digits;
  long point = -1;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      // Leading zeros are dropped only before the point; after it they hold a place: "0.05" keeps
      // "05" with point 0 and gives 500 units.
      if (!(digits.empty() && text[i] == '0' && point < 0)) digits += text[i];
    } else if (text[i] == '.' && point < 0) {
      point = static_cast<long>(digits.size());
    } else {
      break;
    }
  }
  // "0" leaves digits empty, yet a digit stands before i, so it is a number; "-." has none.
  const bool had_digit = !digits.empty() || (i > 0 && text.find_first_of("0123456789") < i);
  if (!had_digit) return AmountParse::kInvalid;
  if (point < 0) point = static_cast<long>(digits.size());
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    if (i >= n || !IsDigit(text[i])) return AmountParse::kInvalid;
    long exp = 0;
    for (; i < n && IsDigit(text[i]); ++i) {
      // Stops growing from 100000 on, so a long exponent cannot overflow; its other digits are
      // still consumed.
      if (exp < 100000) exp = exp * 10 + (text[i] - '0');
    }
    point += exp_negative ? -exp : exp;
  }
  if (i != n) return AmountParse::kInvalid;

  // units = digits shifted so that four of them lie after the point, the rest rounded.
  const long keep = point + 4;  // how many leading digits make the integer of units
  unsigned __int128 units = 0;
  constexpr unsigned __int128 kLimit =
      static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1;
  // "1234.56" has point 4, so keep is 8 and two zeros are appended: 12345600.
  for (long k = 0; k < keep; ++k) {
    const int d = k < static_cast<long>(digits.size()) ? digits[k] - '0' : 0;
    units = units * 10 + d;
    if (units > kLimit) return AmountParse::kOverflow;
  }
  // The first digit left out decides the rounding: "0.00005" becomes 1 unit. A negative keep means
  // less than a tenth of a unit, which stays 0.
  if (keep >= 0 && keep < static_cast<long>(digits.size()) && digits[keep] >= '5') ++units;
  // Rounding may have passed the limit. A magnitude of exactly 2^63 fits only as a negative.
  if (units > kLimit || (!negative && units == kLimit)) return AmountParse::kOverflow;
  out = negative ? static_cast<Amount>(-static_cast<__int128>(units)) : static_cast<Amount>(units);
  return AmountParse::kOk;
}

std::optional<Amount> AddAmount(Amount a, Amount b) {
  Amount sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

double AmountToDouble(Amount a) {
  constexpr Amount kExact = Amount{1} << 53;
  // Below 2^53 the cast is exact, so only the division rounds.
  if (a > -kExact && a < kExact) return static_cast<double>(a) / kAmountPerRupiah;
  return std::strtod(AmountText(a).c_str(), nullptr);
}

std::string AmountText(Amount a) {
  const bool negative = a < 0;
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-static_cast<__int128>(a))
                                 : static_cast<unsigned __int128>(a);
  const auto whole = static_cast<uint64_t>(u / kAmountPerRupiah);
  const auto frac = static_cast<unsigned>(u % kAmountPerRupiah);
  std::string f = std::to_string(frac);
  // The sign is written apart because whole may be 0: -5 units give "-0.0005".
  return utils::Cat({negative ? "-" : "", std::to_string(whole), ".", std::string(4 - f.size(), '0'), f});
}

}  // namespace rovalt::service
