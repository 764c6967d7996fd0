#pragma once
// Small text helpers shared by every layer (header-only, so pkg/config and the middleware can use
// them without linking the helpers library).

#include <string_view>

namespace rovalt::utils {

// `s` without leading and trailing ASCII white space (space, tab, CR, LF, FF, VT).
inline std::string_view TrimSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

}  // namespace rovalt::utils
