#pragma once
// The lines of a portal text file, split at CR LF only (a lone LF stays inside its line).

#include <string>
#include <vector>

namespace rovalt::testing {

inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    out.push_back(text.substr(start, p - start));
  out.push_back(text.substr(start));
  return out;
}

}  // namespace rovalt::testing
