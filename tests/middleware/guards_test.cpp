// The host check and the session guard.

#include <gtest/gtest.h>

#include "http/middleware/chain.h"
#include "middleware_test_support.h"

namespace rovalt::http {
namespace {

using testing::FixedReply;
using testing::LogCapture;
using testing::MakeRequest;

struct HostCase {
  std::string host;
  bool passes;
};

class HostCheckCases : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostCheckCases, OnlyLoopbackNamesAndTheWindowHostPass) {
  const HostCase& c = GetParam();
  LogCapture log;
  FixedReply handler;
  Request req = MakeRequest("GET", "/api/health", {{"Host", c.host}});
  Response res;
  middleware::HostCheck()(handler.AsHandler())(req, res);
  EXPECT_EQ(*handler.calls, c.passes ? 1 : 0);
  if (c.passes) {
    EXPECT_EQ(res.status(), 200);
    EXPECT_TRUE(log.Lines().empty());
    return;
  }
  EXPECT_EQ(res.status(), 403);
  EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
  EXPECT_EQ(res.body(),
            "{\"responseCode\":\"01\",\"responseMessage\":\"Akses ditolak: host tidak "
            "diizinkan\",\"responseData\":null}\n");
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], "⚠️ [HOST DITOLAK] GET /api/health Host=" + c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostCheckCases,
    ::testing::Values(HostCase{"localhost:44593", true}, HostCase{"127.0.0.1", true},
                      HostCase{"[::1]:1", true}, HostCase{"[::1]", true}, HostCase{"app", true},
                      HostCase{"LocalHost:44593", true}, HostCase{"APP", true},
                      HostCase{"evil.example", false}, HostCase{"evil.example:44593", false},
                      HostCase{"localhost.evil.example", false}, HostCase{"127.0.0.2", false},
                      HostCase{"[::2]:44593", false}, HostCase{"[::1", false},
                      HostCase{"localhost:44593x", false}, HostCase{"", false}));

TEST(HostCheck, TakesItsOwnList) {
  FixedReply handler;
  Handler h = middleware::HostCheck({"Example.Internal"})(handler.AsHandler());
  Request ok = MakeRequest("GET", "/", {{"Host", "example.internal:8080"}});
  Request refused = MakeRequest("GET", "/", {{"Host", "localhost"}});
  Response ok_res, refused_res;
  h(ok, ok_res);
  h(refused, refused_res);
  EXPECT_EQ(ok_res.status(), 200);
  EXPECT_EQ(refused_res.status(), 403);
}

const std::string kOrigin = "http://localhost:44593";
const std::string kSessionRefusal =
    "{\"responseCode\":\"01\",\"responseMessage\":\"Sesi Anda telah berakhir. Silakan login "
    "kembali.\",\"responseData\":null}\n";

struct RouteCase {
  std::string method;
  std::string path;
  bool open;
};

class SessionGuardWithoutSessions : public ::testing::TestWithParam<RouteCase> {};

// Through the whole chain: path repair runs first, refusals carry the cross-origin headers.
TEST_P(SessionGuardWithoutSessions, OnlyOpenRoutesAndNonApiPathsPass) {
  const RouteCase& c = GetParam();
  FixedReply handler;
  middleware::ChainOptions opts;
  opts.allowed_origins = {kOrigin};
  Handler chain = middleware::BuildChain(handler.AsHandler(), opts);
  Request req = MakeRequest(c.method, c.path, {{"Origin", kOrigin}, {"X-Silent", "true"}});
  Response res;
  chain(req, res);
  EXPECT_EQ(*handler.calls, c.open ? 1 : 0);
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Origin"), kOrigin);
  if (c.open) {
    EXPECT_EQ(res.status(), 200);
  } else {
    EXPECT_EQ(res.status(), 401);
    EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
    EXPECT_EQ(res.body(), kSessionRefusal);
  }
  EXPECT_EQ(req.session_user, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionGuardWithoutSessions,
    ::testing::Values(RouteCase{"GET", "/api/health", true}, RouteCase{"GET", "/api/about", true},
                      RouteCase{"GET", "/api/rovalt/info", true},
                      RouteCase{"GET", "/api/config", true}, RouteCase{"POST", "/api/config", true},
                      RouteCase{"POST", "/api/config/test", true},
                      RouteCase{"POST", "/api/auth/login", true},
                      RouteCase{"GET", "/api/api/health", true}, RouteCase{"GET", "/config", true},
                      RouteCase{"POST", "/config", true}, RouteCase{"GET", "/api/users", false},
                      RouteCase{"GET", "/api/api/users", false},
                      RouteCase{"POST", "/api/health", true},
                      RouteCase{"GET", "/api/health/", false},
                      RouteCase{"GET", "/api/auth/login", true},
                      RouteCase{"GET", "/api/config/test", true},
                      RouteCase{"GET", "/api", false}, RouteCase{"GET", "/apix", true}));

TEST(SessionGuard, ValidatorDecidesAndNamesTheUser) {
  std::string seen_user = "-";
  Handler h = middleware::SessionGuard([](const Request& req) -> std::optional<std::string> {
    if (req.Header("Authorization") == "Bearer good") return "budi";
    if (req.Header("Authorization") == "Bearer nameless") return "";
    return std::nullopt;
  })([&seen_user](Request& req, Response&) { seen_user = req.session_user; });

  for (const char* token : {"Bearer bad", "Bearer nameless", ""}) {
    Request req = MakeRequest("GET", "/api/users", {{"Authorization", token}});
    Response res;
    h(req, res);
    EXPECT_EQ(res.status(), 401) << token;
    EXPECT_EQ(res.body(), kSessionRefusal);
    EXPECT_EQ(seen_user, "-");
  }
  Request req = MakeRequest("GET", "/api/users", {{"Authorization", "Bearer good"}});
  Response res;
  h(req, res);
  EXPECT_EQ(res.status(), 200);
  EXPECT_EQ(seen_user, "budi");
}

}  // namespace
}  // namespace rovalt::http
