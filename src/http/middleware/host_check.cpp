/*
 * Answers 403 to a request whose Host header names no listed host, so the next handler never runs
 * for it. HostCheck lower-cases the list once, when the layer is made, and its handlers share that
 * copy; HostName reduces each header to a name that is compared exactly.
 */
#include <algorithm>
#include <memory>
#include <optional>

#include "http/middleware/chain.h"
#include "http/middleware/layer_util.h"
#include "pkg/logger/logger.h"

namespace rovalt::http::middleware {
namespace {

// The host name of a Host header (lower case, IPv6 kept in its brackets), nullopt when the
// header is not of the form name[:digits].
std::optional<std::string> HostName(std::string_view host) {
  size_t end;
  if (host.starts_with('[')) {
    end = host.find(']');
    if (end == std::string_view::npos) return std::nullopt;
    // For "[::1]:8080" end becomes 5, just past the bracket, which leaves ":8080" as the rest.
    ++end;
  } else {
    // Without a colon find gives npos, the largest size_t, so min takes the whole length.
    end = std::min(host.find(':'), host.size());
  }
  std::string_view rest = host.substr(end);
  if (!rest.empty()) {
    if (rest.front() != ':') return std::nullopt;
    rest.remove_prefix(1);
    // Also true for no digits at all: "localhost:" passes as localhost.
    if (!std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
  }
  return Lower(host.substr(0, end));
}

}  // namespace

std::vector<std::string> DefaultAllowedHosts() { return {"localhost", "127.0.0.1", "[::1]", "app"}; }

Middleware HostCheck(std::vector<std::string> allowed_hosts) {
  auto allowed = std::make_shared<std::vector<std::string>>();
  for (const std::string& h : allowed_hosts) allowed->push_back(Lower(h));
  return [allowed](Handler next) -> Handler {
    return [allowed, next = std::move(next)](Request& req, Response& res) {
      const std::string host = req.Header("Host");
      const std::optional<std::string> name = HostName(host);
      if (!name || name->empty() ||
          std::find(allowed->begin(), allowed->end(), *name) == allowed->end()) {
        ROVALT_LOG("⚠️ [HOST DITOLAK] {} {} Host={}", req.method, LoggedPath(req), host);
        Refuse(res, 403, "Akses ditolak: host tidak diizinkan");
        return;
      }
      next(req, res);
    };
  };
}

}  // namespace rovalt::http::middleware
