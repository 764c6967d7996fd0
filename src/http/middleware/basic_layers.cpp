// The small layers of the chain: request id, real client address, recovery, time-out, no-cache
// and path repair.

#include <arpa/inet.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <exception>
#include <random>

#include <spdlog/fmt/fmt.h>

#include "http/middleware/chain.h"
#include "http/middleware/layer_util.h"

namespace rovalt::http::middleware {
namespace {

// Ten random letters and digits, drawn once, so ids of two runs of the process do not repeat.
std::string ProcessPrefix() {
  static constexpr std::string_view kAlphabet =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::random_device rd;
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string out;
  for (int i = 0; i < 10; ++i) out += kAlphabet[pick(rd)];
  return out;
}

bool IsIpAddress(const std::string& s) {
  std::array<unsigned char, 16> buf{};
  return inet_pton(AF_INET, s.c_str(), buf.data()) == 1 ||
         inet_pton(AF_INET6, s.c_str(), buf.data()) == 1;
}

}  // namespace

Handler RequestId(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    static const std::string prefix = ProcessPrefix();
    static std::atomic<uint64_t> counter{0};
    std::string id = req.Header("X-Request-Id");
    req.request_id = id.empty() ? fmt::format("{}-{:06d}", prefix, ++counter) : std::move(id);
    next(req, res);
  };
}

Handler RealIp(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    std::string ip = req.Header("True-Client-IP");
    if (ip.empty()) ip = req.Header("X-Real-IP");
    if (ip.empty()) {
      ip = req.Header("X-Forwarded-For");
      ip = ip.substr(0, ip.find(','));
    }
    if (!ip.empty() && IsIpAddress(ip)) req.remote_addr = std::move(ip);
    next(req, res);
  };
}

Handler Recovery(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    std::string what;
    try {
      next(req, res);
      return;
    } catch (const AbortHandler&) {
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
      what = kUnknownPanic;
    }
    std::fprintf(stderr, "panic: %s\n", what.c_str());
    // An upgraded connection belongs to its handler; a status would corrupt it.
    if (req.Header("Connection") == "Upgrade") return;
    res.WriteHeader(500);
    res.ClearBody();
  };
}

Middleware Timeout(std::chrono::milliseconds timeout) {
  return [timeout](Handler next) -> Handler {
    return [timeout, next = std::move(next)](Request& req, Response& res) {
      req.deadline = std::chrono::steady_clock::now() + timeout;
      next(req, res);
      // A reply the handler already gave stays as it is: the client would receive it anyway.
      if (req.DeadlinePassed() && !res.written()) res.WriteHeader(504);
    };
  };
}

Handler NoCacheMiddleware(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    res.SetHeader("Cache-Control", "no-cache, no-store, must-revalidate");
    res.SetHeader("Pragma", "no-cache");
    res.SetHeader("Expires", "0");
    next(req, res);
  };
}

Handler PathRepair(Handler next) {
  return [next = std::move(next)](Request& req, Response& res) {
    // A client whose base address already ends in /api and appends /api/… reaches the same route.
    if (req.path.starts_with("/api/api/")) {
      req.path.erase(0, 4);
      if (req.raw_path.starts_with("/api")) req.raw_path.erase(0, 4);
    }
    next(req, res);
  };
}

}  // namespace rovalt::http::middleware
