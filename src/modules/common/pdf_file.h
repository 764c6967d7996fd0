#pragma once
// What the PDF upload and the print endpoint share: their size bound and the one way they put a
// received document on disk.

#include <cstdint>
#include <string>
#include <string_view>

#include "http/http_types.h"

namespace rovalt::service {

// 50 MiB of decoded content: the window's file pick allows no more, and larger bodies would only
// be held in memory to be refused (the routes' body bounds refuse them from the request head).
inline constexpr uint64_t kPdfMaxBytes = 50ull * 1024 * 1024;

// Creates `path` exclusively (never following or replacing an existing name, so nobody sharing
// the folder can slip a link or a file in its place), owner-only (0600), writes `bytes` and
// closes it. Returns 0, or the errno of the failing step; a half-written file is removed.
int WriteNewFile(const std::string& path, std::string_view bytes);

// strerror text of an errno.
std::string ErrnoText(int err);

}  // namespace rovalt::service
