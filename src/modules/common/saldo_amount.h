#pragma once
// Ledger amounts held exactly: 64-bit integers of 1/10,000 rupiah, parsed from the DECIMAL text
// the server sends, so sums over offices and lists never drift. A double appears only in an
// answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rovalt::service {

// 1/10,000 rupiah.
using Amount = int64_t;
inline constexpr Amount kAmountPerRupiah = 10000;

enum class AmountParse { kOk, kInvalid, kOverflow };

// Decimal text ("-1234.56", "+7", ".5", "1.2E+3") into `out`. Digits past the fourth decimal
// are rounded half away from zero (as the server rounds a DECIMAL). kInvalid for anything that
// is not a number, kOverflow beyond ±922,337,203,685,477.5807 rupiah.
AmountParse ParseAmount(std::string_view text, Amount& out);

// a + b, or nullopt when the sum leaves the 64-bit range.
std::optional<Amount> AddAmount(Amount a, Amount b);

// The nearest double to the exact decimal value (amounts beyond 2^53 units go through their
// decimal text, so no double rounding creeps in).
double AmountToDouble(Amount a);

// "-1234.5600"-style text with four decimals.
std::string AmountText(Amount a);

}  // namespace rovalt::service
