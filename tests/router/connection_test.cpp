// How the server treats connections as raw sockets see them: requests without a body, unknown
// methods, silent and slow clients, pipelining and the head and idle limits.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "http/router.h"
#include "http/server.h"
#include "raw_client.h"

namespace rovalt::http {
namespace {

using testing::RawClient;

using namespace std::chrono_literals;

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    router_.Post("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Put("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Patch("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Delete("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Get("/health", [](Request&, Response& r) { r.Send(200, "text/plain", "ok"); });
  }
  void Start(ServerOptions opts = {}) {
    server_ = std::make_unique<HttpServer>(
        [this](Request& q, Response& r) { router_.Serve(q, r); }, opts);
    std::string error;
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0, error)) << error;
    listener_ = std::thread([this] { server_->Listen(); });
  }
  void TearDown() override {
    if (server_) server_->Shutdown(10s);
    if (listener_.joinable()) listener_.join();
  }
  RawClient Connect() {
    RawClient c(server_->Port());
    EXPECT_TRUE(c.connected());
    return c;
  }
  std::string Health() {
    RawClient c = Connect();
    c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return c.ReadReply();
  }

  Router router_;
  std::unique_ptr<HttpServer> server_;
  std::thread listener_;
};

TEST_F(ConnectionTest, ABodyMethodWithoutLengthOrChunkingHasAnEmptyBody) {
  Start();
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
    RawClient c = Connect();
    // The connection stays open: the answer must not wait for the client to close.
    c.Send(std::string(method) + " /echo HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string reply = c.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << method << ": " << reply;
    EXPECT_NE(reply.find(std::string(method) + ":0"), std::string::npos) << method << ": " << reply;
  }
  // A path without that method: the router's 405, at once.
  RawClient c = Connect();
  c.Send("POST /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 405", 0), 0u) << reply;
}

TEST_F(ConnectionTest, AnUnknownMethodReachesTheRouter) {
  Start();
  RawClient c = Connect();
  c.Send("FOO /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 405", 0), 0u) << reply;
  EXPECT_NE(reply.find("Allow: GET"), std::string::npos) << reply;
  // Its body, if any, is not read: the connection ends after the reply.
  EXPECT_TRUE(c.Closed());
}

TEST_F(ConnectionTest, SilentAndHalfSentConnectionsHoldNoWorker) {
  ServerOptions opts;
  opts.workers = 4;  // far fewer than the clients that send nothing
  Start(opts);
  std::vector<RawClient> idle;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(Connect());
    if (i % 3 == 0) idle.back().Send("GET /hea");  // a request line cut short
  }
  std::string reply = Health();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("ok"), std::string::npos);
}

TEST_F(ConnectionTest, AHeadMustArriveInTimeButABodyMayTakeLonger) {
  ServerOptions opts;
  opts.head_timeout = 300ms;
  Start(opts);
  RawClient silent = Connect();
  RawClient partial = Connect();
  partial.Send("GET /health HTTP/1.1\r\nHost: loc");
  EXPECT_TRUE(silent.Closed());
  std::string told = partial.ReadReply();
  EXPECT_EQ(told.rfind("HTTP/1.1 408", 0), 0u) << told;
  EXPECT_TRUE(partial.Closed());

  // The body comes in pieces over several head limits and still arrives whole.
  RawClient slow = Connect();
  const std::string piece(64 * 1024, 'b');
  const int pieces = 8;
  slow.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
            std::to_string(piece.size() * pieces) + "\r\n\r\n");
  for (int i = 0; i < pieces; ++i) {
    std::this_thread::sleep_for(150ms);  // the client's pace, not a wait for the server
    ASSERT_TRUE(slow.Send(piece));
  }
  std::string reply = slow.ReadReply();
  EXPECT_NE(reply.find("POST:" + std::to_string(piece.size() * pieces)), std::string::npos)
      << reply;
}

TEST_F(ConnectionTest, KeptAliveConnectionsServePipelinedRequestsAndEndWhenIdle) {
  ServerOptions opts;
  opts.idle_timeout = 300ms;
  Start(opts);
  RawClient c = Connect();
  c.Send(
      "POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc"
      "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n"
      "PUT /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\nxy");
  std::string replies =
      c.ReadUntil([](const std::string& s) { return RawClient::Complete(s, 3); });
  size_t a = replies.find("POST:3"), b = replies.find("\r\n\r\nok"), d = replies.find("PUT:2");
  ASSERT_NE(a, std::string::npos) << replies;
  ASSERT_NE(b, std::string::npos) << replies;
  ASSERT_NE(d, std::string::npos) << replies;
  EXPECT_LT(a, b);
  EXPECT_LT(b, d);
  // Still open for a later request, then closed once idle past the limit.
  c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(c.ReadReply().find("ok"), std::string::npos);
  EXPECT_TRUE(c.Closed());
}

TEST_F(ConnectionTest, ShutdownClosesWaitingConnections) {
  Start();
  RawClient c = Connect();
  c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_NE(c.ReadReply().find("ok"), std::string::npos);
  EXPECT_TRUE(server_->Shutdown(10s));
  EXPECT_TRUE(c.Closed());
  listener_.join();
}

}  // namespace
}  // namespace rovalt::http
