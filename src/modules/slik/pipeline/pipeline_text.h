#pragma once
// Text helpers of the SLIK pipeline's own files. Codes, flags and settings compare in ASCII
// upper case; account and debtor keys are tried with and without their leading zeros.

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {

// `s` without leading and trailing ASCII white space, as a string.
inline std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

using utils::Upper;

// `s` without its leading zeros ("" when it holds nothing else).
inline std::string Unpadded(std::string_view s) {
  const auto p = s.find_first_not_of('0');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// `s` padded with leading zeros to `n` characters (as it is when not shorter).
inline std::string Padded(std::string_view s, std::size_t n) {
  return s.size() >= n ? std::string(s) : std::string(n - s.size(), '0') + std::string(s);
}

}  // namespace rovalt::slik::pipeline
