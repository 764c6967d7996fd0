#pragma once
// The routes under /api that answer without a session.

#include <string_view>

namespace rovalt::http::middleware {

// True when `path` (exact, after path repair) is one of the open paths, whatever the method.
bool IsOpenPath(std::string_view path);

}  // namespace rovalt::http::middleware
