// The whole server over the wire while clients hold it: stalled request bodies and slow requests
// of many sessions must leave the health probe and the sign-in answering at once.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "auth_fixture.h"
#include "loopback_server.h"
#include "raw_client.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class ServerLoad : public AuthBank {
 protected:
  void BeforeRouter() override {
    // A signed-in route that holds its worker until the test opens the gate, as a long console
    // query or report would.
    router_opts_.mounters.push_back([this](http::Router& api, Manager&, db::DBPool&) {
      api.Get("/uji/lambat", [this](http::Request&, http::Response& r) {
        std::unique_lock lock(mu_);
        ++inside_;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
        r.Send(200, "text/plain", "selesai");
      });
    });
  }
  void TearDown() override {
    Open();
    server_.reset();
    AuthBank::TearDown();
  }
  void Open() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }
  bool WaitInside(int n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, 60s, [&] { return inside_ >= n; });
  }
  RawClient Connect() {
    RawClient c(server_->Port());
    EXPECT_TRUE(c.connected());
    return c;
  }
  static std::string Request(const std::string& method, const std::string& path,
                             const std::string& extra = "", const std::string& body = "") {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Silent: true\r\n" + extra +
           (body.empty() ? "" : "Content-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n") +
           "\r\n" + body;
  }

  std::unique_ptr<LoopbackServer> server_;
  std::mutex mu_;
  std::condition_variable cv_;
  int inside_ = 0;
  bool open_ = false;
};

TEST_F(ServerLoad, HealthAndSignInAnswerWhileBodiesStallAndSlowRequestsFillTheWorkers) {
  http::ServerOptions opts;  // the product's pool and limits, a shorter body time-out
  opts.body_timeout = 2s;
  server_ = std::make_unique<LoopbackServer>(router_, opts);

  // 70 slow requests from 7 sessions, each at its share of 10: more than the 64 workers.
  std::vector<std::string> tokens;
  for (int i = 0; i < 7; ++i)
    tokens.push_back(i % 2 ? Login("OPERATOR", kOperatorDigest) : Login("ADMIN", kAdminDigest));
  std::vector<RawClient> slow;
  for (const std::string& token : tokens)
    for (int i = 0; i < 10; ++i) {
      slow.push_back(Connect());
      slow.back().Send(Request("GET", "/api/uji/lambat", "Authorization: Bearer " + token + "\r\n"));
    }
  // 100 connections whose POST head came and whose body never does.
  std::vector<RawClient> stalled;
  for (int i = 0; i < 100; ++i) {
    stalled.push_back(Connect());
    stalled.back().Send("POST " + std::string(i % 2 ? "/api/auth/login" : "/api/config/test") +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                        "Content-Length: 1000\r\n\r\n");
  }
  ASSERT_TRUE(WaitInside(70));

  auto t0 = Clock::now();
  RawClient health = Connect();
  health.Send(Request("GET", "/api/health"));
  std::string reply = health.ReadReply();
  EXPECT_LT(Clock::now() - t0, 1s);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;

  t0 = Clock::now();
  RawClient login = Connect();
  login.Send(Request("POST", "/api/auth/login", "",
                     json::Json{{"username", "ADMIN"}, {"password", kAdminDigest}}.dump()));
  reply = login.ReadReply();
  EXPECT_LT(Clock::now() - t0, 2s);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("\"token\""), std::string::npos) << reply;

  // A session at its share is refused at once; the others are not held up by it.
  RawClient extra = Connect();
  extra.Send(Request("GET", "/api/uji/lambat", "Authorization: Bearer " + tokens[0] + "\r\n"));
  reply = extra.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 429", 0), 0u) << reply;
  EXPECT_NE(reply.find("Terlalu banyak permintaan"), std::string::npos) << reply;

  // The stalled connections are told and closed once the body time-out has passed.
  for (RawClient& c : stalled) {
    std::string told = c.ReadReply();
    EXPECT_EQ(told.rfind("HTTP/1.1 408", 0), 0u) << told;
    EXPECT_TRUE(c.Closed());
  }
  Open();
  for (RawClient& c : slow) EXPECT_NE(c.ReadReply().find("selesai"), std::string::npos);
}

// The sign-ins of one account share one user's part of the server: while the administrator's
// three sessions hold it with slow requests, a fourth request of any of them is refused at once,
// and another user's requests are still served.
TEST_F(ServerLoad, TheSessionsOfOneUserShareItsPartAndAnotherUserIsStillServed) {
  http::ServerOptions opts;
  opts.user_requests = 12;
  opts.share_key = share_key_;
  server_ = std::make_unique<LoopbackServer>(router_, opts);
  const std::vector<std::string> admin = {Login("ADMIN", kAdminDigest), Login("ADMIN", kAdminDigest),
                                          Login("ADMIN", kAdminDigest)};
  const std::string operator_token = Login("OPERATOR", kOperatorDigest);
  std::vector<RawClient> slow;
  auto send_slow = [&](const std::string& token) {
    slow.push_back(Connect());
    slow.back().Send(Request("GET", "/api/uji/lambat", "Authorization: Bearer " + token + "\r\n"));
  };
  for (int i = 0; i < 12; ++i) send_slow(admin[i % 2]);  // six each, within the session's share
  ASSERT_TRUE(WaitInside(12));
  for (const std::string& token : admin) {
    RawClient extra = Connect();
    extra.Send(Request("GET", "/api/health", "Authorization: Bearer " + token + "\r\n"));
    std::string reply = extra.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 429", 0), 0u) << reply;
  }
  send_slow(operator_token);
  EXPECT_TRUE(WaitInside(13));
  Open();
  for (RawClient& c : slow) EXPECT_NE(c.ReadReply().find("selesai"), std::string::npos);
}

}  // namespace
}  // namespace rovalt::testing
