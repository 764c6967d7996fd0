#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace rovalt::utils {

// Joins texts into one, sized once. g++ 12 reads `"lit" + text` (an insert at the front of a
// temporary) as a copy that may overlap itself and warns; appending into a reserved string
// builds the same text without the false alarm.
inline std::string Cat(std::initializer_list<std::string_view> parts) {
  size_t n = 0;
  for (std::string_view p : parts) n += p.size();
  std::string out;
  out.reserve(n);
  for (std::string_view p : parts) out.append(p.data(), p.size());
  return out;
}

}  // namespace rovalt::utils
