#pragma once
// How names that come from the page become file names on disk. Pure functions.

#include <string>
#include <string_view>

namespace rovalt::app {

// Each of \ / : * ? " < > | becomes "_"; everything else (spaces and dots too) stays. An empty
// result becomes "laporan.zip".
std::string SanitizeFileName(std::string_view name);

// From the last dot after the last "/" or "\" to the end, dot included; "" when there is none.
std::string ExtensionOf(std::string_view name);

// `s` in double quotes with \\, \", control characters and invalid bytes escaped, as the log
// lines quote paths.
std::string Quote(std::string_view s);

}  // namespace rovalt::app
