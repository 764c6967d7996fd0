#pragma once
// The page's built files (web/dist at build time), carried inside the executable.

#include <span>
#include <string_view>

namespace rovalt::embedded {

struct File {
  std::string_view path;  // relative, "/"-separated: "index.html", "assets/index-x.js"
  std::string_view data;
};

// Every file, sorted by path. Empty when the page was not built.
std::span<const File> Files();

// The file at exactly this relative path, or nullptr.
const File* Find(std::string_view path);

// True when some file lies below this relative folder path ("assets").
bool IsDir(std::string_view path);

}  // namespace rovalt::embedded
