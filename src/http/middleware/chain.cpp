#include "http/middleware/chain.h"

#include <algorithm>
#include <cstdlib>

namespace rovalt::http::middleware {

std::vector<std::string> DefaultAllowedOrigins(int port) {
  std::vector<std::string> out;
  auto add = [&out](std::string origin) {
    if (std::find(out.begin(), out.end(), origin) == out.end()) out.push_back(std::move(origin));
  };
  for (int p : {port, 44593}) {
    add("http://localhost:" + std::to_string(p));
    add("http://127.0.0.1:" + std::to_string(p));
  }
  add("rovalt://app");
  if (const char* dev = std::getenv("ROVALT_DEV_ORIGIN"); dev != nullptr && *dev != '\0') add(dev);
  return out;
}

Handler BuildChain(Handler router, const ChainOptions& opts) {
  Handler h = SessionGuard(opts.session_validator)(std::move(router));
  h = PathRepair(std::move(h));
  h = NoCacheMiddleware(std::move(h));
  h = Cors(opts.allowed_origins)(std::move(h));
  h = Timeout(opts.timeout)(std::move(h));
  h = Recovery(std::move(h));
  h = RequestResponseLogger(std::move(h));
  h = RealIp(std::move(h));
  return RequestId(std::move(h));
}

}  // namespace rovalt::http::middleware
