#pragma once
// Period arithmetic shared by every SLIK step, so that all of them agree on "the month before".

#include <string>

namespace rovalt::slik::pipeline {

// The period before a six-character "YYYYMM": the month minus one, December of the year before
// when the month is 01 or less or not a number; any other text comes back unchanged.
std::string GetPrevPeriode(const std::string& periode);

}  // namespace rovalt::slik::pipeline
