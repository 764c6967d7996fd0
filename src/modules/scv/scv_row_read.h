#pragma once
// How the SCV row rules read one streamed source row: every value as text without NUL bytes,
// trimmed, a NULL or a zero date as "" (dates as YYYY-MM-DD, with " hh:mm:ss" when they carry a
// time of day); numbers from that text with "," removed, whatever does not read as 0. Pure.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pkg/utils/global_helper.h"

namespace rovalt::scv {

// The cleaning a rule applies to a key or code before it is reported (the module's name-safe
// pattern in production). Passed in so the rules do not fix which pattern that is.
using TextCleaner = std::function<std::string(std::string_view)>;

std::string ReadText(const utils::RowMap& row, std::string_view column);
double ReadNumber(const utils::RowMap& row, std::string_view column);
// Half away from zero, as the reported whole amounts are.
int64_t RoundWhole(double v);

}  // namespace rovalt::scv
