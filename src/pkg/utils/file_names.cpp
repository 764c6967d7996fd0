/*
 * Maps a title to a file name byte by byte, one byte out for each byte in, so the cut at 100 can
 * happen while copying.
 */
#include "pkg/utils/file_names.h"

namespace rovalt::utils {

std::string CleanDocumentTitle(std::string_view title) {
  std::string out;
  for (unsigned char c : title) {
    if (out.size() == 100) break;
    if (c == ' ') {
      out += '_';
    } else if (c == '/' || c == '\\') {
      out += '-';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '_';
    }
  }
  return out;
}

}  // namespace rovalt::utils
