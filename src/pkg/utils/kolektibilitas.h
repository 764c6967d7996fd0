#pragma once
// The core's collectibility codes as numbers (header-only). Cores keep the class either as a digit
// or as its letter code; a reader that took the letters as numbers would count every "KL", "D" or
// "M" loan as current.

#include <optional>
#include <string>
#include <string_view>

#include "pkg/utils/strings.h"

namespace rovalt::utils {

// "1"–"5" or the letter codes "L", "DPK" (also "DP"), "KL", "D", "M" in any letter case, blanks
// around ignored, as 1–5; nullopt for anything else.
inline std::optional<int> KolektibilitasNumber(std::string_view code) {
  const std::string u = Upper(TrimSpace(code));
  if (u == "1" || u == "L") return 1;
  if (u == "2" || u == "DPK" || u == "DP") return 2;
  if (u == "3" || u == "KL") return 3;
  if (u == "4" || u == "D") return 4;
  if (u == "5" || u == "M") return 5;
  return std::nullopt;
}

}  // namespace rovalt::utils
