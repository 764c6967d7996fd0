#include <gtest/gtest.h>

#include <cctype>

#include "http/middleware/chain.h"
#include "middleware_test_support.h"

namespace rovalt::http {
namespace {

using testing::FixedReply;
using testing::MakeRequest;

const std::string kAllowed = "http://127.0.0.1:44593";

Handler CorsAround(const FixedReply& handler) {
  return middleware::Cors({"rovalt://app", kAllowed})(handler.AsHandler());
}

bool HasCorsHeader(const Response& res) {
  for (const auto& [name, value] : res.headers().All()) {
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.starts_with("access-control-")) return true;
  }
  return false;
}

TEST(Cors, AllowedPreflightIsAnsweredWithEchoesAndNeverRouted) {
  FixedReply handler;
  Request req = MakeRequest("OPTIONS", "/api/nowhere",
                            {{"Origin", kAllowed},
                             {"Access-Control-Request-Method", "patch"},
                             {"Access-Control-Request-Headers", "content-type, X-Silent ,"},
                             {"Access-Control-Request-Headers", "authorization"}});
  Response res;
  CorsAround(handler)(req, res);
  EXPECT_EQ(*handler.calls, 0);
  EXPECT_EQ(res.status(), 200);
  EXPECT_EQ(res.body(), "");
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Origin"), kAllowed);
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Methods"), "PATCH");
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Headers"),
            "content-type, X-Silent, authorization");
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(res.headers().Get("Access-Control-Max-Age"), "300");
  EXPECT_EQ(res.headers().GetAll("Vary"),
            (std::vector<std::string>{"Origin", "Access-Control-Request-Method",
                                      "Access-Control-Request-Headers"}));
}

TEST(Cors, PreflightForAMethodOutsideTheListGetsNoPermission) {
  FixedReply handler;
  Request req = MakeRequest("OPTIONS", "/api/x",
                            {{"Origin", kAllowed}, {"Access-Control-Request-Method", "TRACE"}});
  Response res;
  CorsAround(handler)(req, res);
  EXPECT_EQ(*handler.calls, 0);
  EXPECT_EQ(res.status(), 200);
  EXPECT_FALSE(HasCorsHeader(res));
  EXPECT_EQ(res.headers().GetAll("Vary").size(), 3u);
}

TEST(Cors, AllowedOriginRequestGetsEchoedOriginAndExposedHeaders) {
  FixedReply handler;
  Request req = MakeRequest("POST", "/api/x", {{"Origin", "rovalt://app"}});
  Response res;
  CorsAround(handler)(req, res);
  EXPECT_EQ(*handler.calls, 1);
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Origin"), "rovalt://app");
  EXPECT_EQ(res.headers().Get("Access-Control-Expose-Headers"),
            "Link, Content-Disposition, X-Ltbpr-Pdf-Hilang, X-Ltbpr-Tabel-Hilang");
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Credentials"), "true");
  EXPECT_EQ(res.headers().GetAll("Vary"), std::vector<std::string>{"Origin"});
  EXPECT_FALSE(res.headers().Has("Access-Control-Max-Age"));
}

struct OtherOriginCase {
  std::string method;
  testing::HeaderList headers;
  bool routed;
};

class CorsOtherRequests : public ::testing::TestWithParam<OtherOriginCase> {};

// Other origins (any letter case or port differing counts as other) and requests without one.
TEST_P(CorsOtherRequests, GetNoCorsHeadersAndOnlyGetPassesFromAnotherOrigin) {
  const OtherOriginCase& c = GetParam();
  FixedReply handler;
  Request req = MakeRequest(c.method, "/api/x", c.headers);
  Response res;
  CorsAround(handler)(req, res);
  EXPECT_EQ(*handler.calls, c.routed ? 1 : 0);
  EXPECT_FALSE(HasCorsHeader(res));
  if (c.routed) {
    EXPECT_EQ(res.status(), 200);
  } else {
    EXPECT_EQ(res.status(), 403);
    EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
    EXPECT_EQ(res.body(),
              "{\"responseCode\":\"01\",\"responseMessage\":\"Akses ditolak: origin tidak "
              "diizinkan\",\"responseData\":null}\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CorsOtherRequests,
    ::testing::Values(
        OtherOriginCase{"GET", {{"Origin", "http://evil.example"}}, true},
        OtherOriginCase{"POST", {{"Origin", "http://evil.example"}}, false},
        OtherOriginCase{"DELETE", {{"Origin", "http://127.0.0.1:5000"}}, false},
        OtherOriginCase{"POST", {{"Origin", "ROVALT://APP"}}, false},
        OtherOriginCase{"POST", {{"Origin", "null"}}, false},
        OtherOriginCase{"OPTIONS",
                        {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}},
                        false},
        OtherOriginCase{"POST", {}, true}));

TEST(Cors, OptionsWithoutRequestedMethodIsRoutedLikeAnyRequest) {
  FixedReply handler{405, "{}"};
  Request req = MakeRequest("OPTIONS", "/api/x", {{"Origin", kAllowed}});
  Response res;
  CorsAround(handler)(req, res);
  EXPECT_EQ(*handler.calls, 1);
  EXPECT_EQ(res.status(), 405);
  EXPECT_EQ(res.headers().Get("Access-Control-Allow-Origin"), kAllowed);
  EXPECT_FALSE(res.headers().Has("Access-Control-Max-Age"));
}

}  // namespace
}  // namespace rovalt::http
