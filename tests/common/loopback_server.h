#pragma once
// A real HTTP server on a free loopback port, for suites whose requests go over the wire.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "http/server.h"

namespace rovalt::testing {

// Binds 127.0.0.1 on a free port and listens on a thread of its own; at scope end it shuts down,
// giving running requests up to 5 s. A failed bind fails the calling test.
class LoopbackServer {
 public:
  explicit LoopbackServer(http::Handler root, http::ServerOptions opts = {})
      : server_(std::move(root), opts) {
    std::string error;
    if (!server_.Bind("127.0.0.1", 0, error)) {
      ADD_FAILURE() << error;
      return;
    }
    listener_ = std::thread([this] { server_.Listen(); });
  }
  ~LoopbackServer() {
    server_.Shutdown(std::chrono::seconds(5));
    if (listener_.joinable()) listener_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return server_.Port(); }

 private:
  http::HttpServer server_;
  std::thread listener_;
};

}  // namespace rovalt::testing
