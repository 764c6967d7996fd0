#include "http/middleware/open_routes.h"

#include <algorithm>
#include <array>

namespace rovalt::http::middleware {
namespace {

// What the page needs before anybody can sign in: the health and version probes, the server and
// database settings dialog of the login screen, and the login itself. Everything else under /api
// asks for a live session. A path is open for every method: a method its route lacks reaches the
// router, which answers 405 without running anything.
constexpr std::array<std::string_view, 6> kOpenPaths{
    "/api/health",
    "/api/about",
    "/api/rovalt/info",
    "/api/config",
    "/api/config/test",
    "/api/auth/login",
};

}  // namespace

bool IsOpenPath(std::string_view path) {
  return std::find(kOpenPaths.begin(), kOpenPaths.end(), path) != kOpenPaths.end();
}

}  // namespace rovalt::http::middleware
