#pragma once
// How the CRS calculations and files read stored values: defaults, names, amounts, dates.

#include <cstdint>
#include <string>
#include <string_view>

namespace rovalt::crs {

// `value` trimmed of surrounding white space, or `fallback` when nothing is left. Only a value
// that has a default goes through this; the others are written exactly as stored.
std::string DefaultStr(std::string_view value, std::string_view fallback);

// A full name split at runs of white space: with two words or more, every word but the last
// (joined by single spaces) and the last word; with one word or none, the name unchanged twice.
struct SplitNameResult {
  std::string first;
  std::string last;
};
SplitNameResult SplitName(std::string_view full);

// The two-decimal text of an amount as stored ("%.2f"): a DECIMAL(22,2) read into a double
// prints back to its stored digits below 2^53 cents.
std::string AmountText(double stored);

// A stored amount rounded to whole rupiah, halves away from zero, on its two-decimal digits
// (never "-0"): what the domestic file writes and totals.
int64_t WholeRupiah(double stored);

// A core-banking joint-account value: "1", "J" or "Y" (any case), or a ";"-separated list of two
// or more holders' names (then `count` is the number of names).
struct JointAccount {
  bool joint = false;
  int64_t count = 1;
};
JointAccount ReadJointAccount(std::string_view loaded);

// True when `s` is a real calendar date written YYYY-MM-DD.
bool IsIsoDate(std::string_view s);

}  // namespace rovalt::crs
