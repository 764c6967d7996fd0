/*
 * Looks up embedded files by binary search and answers folder questions from path prefixes, as
 * folders have no entries of their own.
 */
#include "pkg/embedded/embedded_fs.h"

#include <algorithm>

namespace rovalt::embedded {

const File* Find(std::string_view path) {
  auto files = Files();
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const File& f, std::string_view p) { return f.path < p; });
  if (it != files.end() && it->path == path) return &*it;
  return nullptr;
}

bool IsDir(std::string_view path) {
  if (path.empty()) return !Files().empty();
  for (const auto& f : Files()) {
    // The "/" check keeps "asset" from matching "assets/index-x.js"; the size check makes that
    // index valid.
    if (f.path.size() > path.size() && f.path.substr(0, path.size()) == path &&
        f.path[path.size()] == '/')
      return true;
  }
  return false;
}

}  // namespace rovalt::embedded
