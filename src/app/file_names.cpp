/*
 * Cleans file names, picks out extensions and quotes text for log lines, each call working on its
 * argument alone.
 */
#include "app/file_names.h"

#include <fmt/format.h>

namespace rovalt::app {

std::string SanitizeFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  if (out.empty()) return "laporan.zip";
  return out;
}

std::string ExtensionOf(std::string_view name) {
  const size_t sep = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder, so a.b/c has no extension, while .env is
  // all extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return "";
  return std::string(name.substr(dot));
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\x{:02x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace rovalt::app
