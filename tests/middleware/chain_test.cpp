// The assembled chain: the layers' order shows in what a failing request leaves behind.

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "http/middleware/chain.h"
#include "middleware_test_support.h"
#include "test_support.h"

namespace rovalt::http {
namespace {

using middleware::BuildChain;
using middleware::ChainOptions;
using testing::LogCapture;
using testing::MakeRequest;

const std::string kOrigin = "http://localhost:44593";

ChainOptions Options() {
  ChainOptions opts;
  opts.allowed_origins = {kOrigin};
  opts.session_validator = [](const Request&) -> std::optional<std::string> { return "budi"; };
  return opts;
}

// Panics on /api/boom, answers 200 everywhere else.
void Router(Request& req, Response& res) {
  if (req.path == "/api/boom") {
    res.SetHeader("X-Handler", "yes");
    res.Write("{\"partial\":");
    throw std::runtime_error("boom");
  }
  res.Send(200, "application/json", "{\"ok\":true}");
}

TEST(Chain, PanicOnJsonRequestIsLoggedAndAnsweredEmpty500ThenNextRequestIsServed) {
  LogCapture log;
  Handler chain = BuildChain(Router, Options());

  Request req = MakeRequest("POST", "/api/api/boom?x=1",
                            {{"Content-Type", "application/json"},
                             {"Origin", kOrigin},
                             {"X-Real-IP", "10.1.2.3"}},
                            " {\"bpr_name\":\"Maju\"}\n");
  Response res;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  chain(req, res);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  // Recovery sits inside the logger and outside cross-origin and no-cache.
  EXPECT_EQ(res.status(), 500);
  EXPECT_EQ(res.body(), "");
  EXPECT_EQ(res.headers().Get("Cache-Control"), "no-cache, no-store, must-revalidate");
  EXPECT_EQ(res.headers().Get("Pragma"), "no-cache");
  EXPECT_EQ(res.headers().Get("Expires"), "0");
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Origin"), kOrigin);
  EXPECT_EQ(res.headers().Get("X-Handler"), "yes");
  EXPECT_NE(err.find("panic: boom"), std::string::npos) << err;

  // The logger sees the repaired path, and the payload as sent, trimmed.
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("❌ [HTTP ERROR 500] POST /api/boom?x=1 (")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("ms) | Payload: {\"bpr_name\":\"Maju\"} | Response: ")) << lines[0];

  // The console block shows the address the forwarding header named.
  EXPECT_NE(out.find("================= API ERROR ["), std::string::npos) << out;
  EXPECT_NE(out.find("\"RemoteAddr\": \"10.1.2.3\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"Status\": 500"), std::string::npos) << out;
  EXPECT_FALSE(req.request_id.empty());

  Request next = MakeRequest("GET", "/api/users");
  Response next_res;
  chain(next, next_res);
  EXPECT_EQ(next_res.status(), 200);
  EXPECT_EQ(next_res.body(), "{\"ok\":true}");
  EXPECT_EQ(next.session_user, "budi");
  EXPECT_EQ(log.Lines().size(), 1u);
}

struct SilenceCase {
  std::string x_silent;  // "" = header absent
  std::string path;
  bool block;
};

class ChainSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(ChainSilence, FailureIsAlwaysLoggedButBlockOnlyWhenNotSilent) {
  const SilenceCase& c = GetParam();
  LogCapture log;
  Handler chain = BuildChain([](Request&, Response&) { throw std::runtime_error("boom"); },
                             Options());
  testing::HeaderList headers = {{"Content-Type", "application/json"}};
  if (!c.x_silent.empty()) headers.emplace_back("X-Silent", c.x_silent);
  Request req = MakeRequest("GET", c.path, headers);
  Response res;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  chain(req, res);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Lines()[0].starts_with("❌ [HTTP ERROR 500] GET " + c.path + " ("));
  if (c.block) {
    const std::string expected_start = "\n\033[31m================= API ERROR [";
    EXPECT_TRUE(out.starts_with(expected_start)) << out;
    EXPECT_TRUE(out.ends_with("\033[33m" + std::string(50, '=') + "\033[0m\n")) << out;
  } else {
    EXPECT_EQ(out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainSilence,
    ::testing::Values(SilenceCase{"", "/api/users", true},
                      SilenceCase{"true", "/api/users", false},
                      SilenceCase{"TRUE", "/api/users", true},
                      SilenceCase{"1", "/api/users", true},
                      SilenceCase{"", "/api/progress/42", false},
                      SilenceCase{"", "/api/presence", false}));

TEST(Chain, DeadlinePassedWithoutReplyIsLogged504) {
  LogCapture log;
  ChainOptions opts = Options();
  opts.timeout = std::chrono::milliseconds(1);
  Handler chain = BuildChain(
      [](Request&, Response&) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },
      opts);
  Request req = MakeRequest("GET", "/api/slow", {{"X-Silent", "true"}});
  Response res;
  chain(req, res);
  EXPECT_EQ(res.status(), 504);
  EXPECT_EQ(res.body(), "");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Lines()[0].starts_with("❌ [HTTP ERROR 504] GET /api/slow (")) << log.Lines()[0];
}

TEST(Chain, AllowedPreflightIsAnsweredBeforeNoCacheAndRouting) {
  int routed = 0;
  ChainOptions opts;
  opts.allowed_origins = {kOrigin};
  Handler chain = BuildChain([&routed](Request&, Response&) { ++routed; }, opts);
  Request req = MakeRequest("OPTIONS", "/api/nowhere",
                            {{"Origin", kOrigin}, {"Access-Control-Request-Method", "POST"}});
  Response res;
  chain(req, res);
  EXPECT_EQ(routed, 0);
  EXPECT_EQ(res.status(), 200);
  EXPECT_EQ(res.body(), "");
  EXPECT_EQ(res.headers().Get("Access-Control-Max-Age"), "300");
  EXPECT_FALSE(res.headers().Has("Cache-Control"));
  EXPECT_FALSE(res.headers().Has("Pragma"));
  EXPECT_FALSE(res.headers().Has("Expires"));
}

TEST(DefaultAllowedOrigins, ListsThePageOriginsOnBothPortsAndTheWindow) {
  rovalt::testing::EnvGuard env("ROVALT_DEV_ORIGIN", std::nullopt);
  EXPECT_EQ(middleware::DefaultAllowedOrigins(5000),
            (std::vector<std::string>{"http://localhost:5000", "http://127.0.0.1:5000",
                                      "http://localhost:44593", "http://127.0.0.1:44593",
                                      "rovalt://app"}));
  EXPECT_EQ(middleware::DefaultAllowedOrigins(44593),
            (std::vector<std::string>{"http://localhost:44593", "http://127.0.0.1:44593",
                                      "rovalt://app"}));
}

TEST(DefaultAllowedOrigins, AddsTheDevelopmentOriginOnlyWhenSet) {
  {
    rovalt::testing::EnvGuard env("ROVALT_DEV_ORIGIN", "http://localhost:5173");
    EXPECT_EQ(middleware::DefaultAllowedOrigins(44593).back(), "http://localhost:5173");
  }
  rovalt::testing::EnvGuard env("ROVALT_DEV_ORIGIN", "");
  EXPECT_EQ(middleware::DefaultAllowedOrigins(44593).back(), "rovalt://app");
}

}  // namespace
}  // namespace rovalt::http
