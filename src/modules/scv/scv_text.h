#pragma once
// The three cleanings the SCV steps apply to core-banking texts before they reach the deposit
// insurer's files. The patterns are compiled once for the process; every function is pure and
// may run on any thread.

#include <string>
#include <string_view>

namespace rovalt::scv {

// Keeps letters A–Z/a–z, digits, blank, comma, dot, hyphen, apostrophe, slash and brackets.
std::string NameSafe(std::string_view s);
// Keeps the digits 0–9.
std::string DigitsOnly(std::string_view s);
// Keeps ASCII letters and digits.
std::string AlphaNumeric(std::string_view s);

}  // namespace rovalt::scv
