// The module's route table mounted on a router under /api/slik.

#include <gtest/gtest.h>

#include <set>

#include "http/router.h"
#include "modules/slik/slik_segments.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

// Checks the route table first as plain data and then through a live router. The first test walks
// kSlikRoutes without serving anything; the other two mount a SlikBank's module inside the "/api"
// group of a new http::Router, hand built requests to Serve and read the outcome from the
// response. The requests carry incomplete or malformed input, so the expected replies are
// rejections.
TEST(SlikRoutes, TableHoldsTheTwentyFourFixedRoutes) {
  ASSERT_EQ(slik::kSlikRoutes.size(), 24u);
  const std::set<std::string> gets = {"/resume", "/resume-core", "/resume-lapbul", "/history",
                                      "/raw-select", "/debius-registered",
                                      "/hapus-tagih-registered"};
  size_t get_count = 0;
  std::set<std::string> seen;
  for (const auto& r : slik::kSlikRoutes) {
    const bool get = std::string(r.method) == "GET";
    get_count += get;
    // The key is method plus path, so one path may appear under both GET and POST, while a repeat
    // of the same pair fails the insert.
    EXPECT_TRUE(seen.insert(std::string(r.method) + r.path).second) << r.path;
    if (get) EXPECT_TRUE(gets.count(r.path)) << r.path;
    else EXPECT_STREQ(r.method, "POST") << r.path;
  }
  // With repeats ruled out and each GET path found in the set, equal counts prove that no listed
  // GET path is absent from the table.
  EXPECT_EQ(get_count, gets.size());
}

TEST(SlikRoutes, SegmentRoutesAnswerWithAndWithoutSlash) {
  SlikBank bank;
  http::Router root;
  root.Group("/api", [&](http::Router& api) { bank.module().RegisterRoutes(api); });
  EXPECT_EQ(slik::SegmentMap().size(), 11u);
  // Sets path and raw_path to the same text and returns the response by value, so each call starts
  // with a new request and response.
  auto serve = [&](const char* method, const std::string& path, const std::string& body = "") {
    http::Request q;
    q.method = method;
    q.path = q.raw_path = path;
    q.body = body;
    http::Response s;
    root.Serve(q, s);
    return s;
  };
  for (const auto& [key, seg] : slik::SegmentMap()) {
    for (const std::string& p : {"/api/slik/" + key, "/api/slik/" + key + "/"}) {
      EXPECT_EQ(serve("POST", p, "[]").status(), 400) << p;
      EXPECT_EQ(serve("DELETE", p, "[]").status(), 400) << p;
    }
    auto s = serve("GET", "/api/slik/" + key + "/distinct");
    EXPECT_EQ(s.status(), 400) << key;
    EXPECT_EQ(json::Json::parse(s.body())["error"], "Parameter column wajib disertakan");
    s = serve("PUT", "/api/slik/" + key);
    EXPECT_EQ(s.status(), 405) << key;
    // Joining the values lets the searches below work whether the methods come in one Allow header
    // or several: "GET" and "POST" become "GET, POST".
    const auto allow = s.headers().GetAll("Allow");
    std::string joined;
    for (const auto& a : allow) joined += (joined.empty() ? "" : ", ") + a;
    EXPECT_NE(joined.find("GET"), std::string::npos) << joined;
    EXPECT_NE(joined.find("POST"), std::string::npos) << joined;
    EXPECT_NE(joined.find("DELETE"), std::string::npos) << joined;
  }
}

TEST(SlikRoutes, MountedUnderApiSlik) {
  SlikBank bank;
  http::Router root;
  root.Group("/api", [&](http::Router& api) { bank.module().RegisterRoutes(api); });
  struct Case {
    const char* path;
    const char* body;
    int status;
    const char* message;
  };
  // The last case has a filled periode but a space in prefixTable, and still expects the periode
  // message.
  const Case cases[] = {
      {"/api/slik/create-laporan", "[]", 400, "Payload JSON tidak valid"},
      {"/api/slik/delete-laporan", R"({"id":"abc"})", 400, "ID laporan wajib disertakan"},
      {"/api/slik/update-status-laporan", "{}", 400,
       "Identitas laporan (ID/Prefix/Periode) wajib diisi"},
      {"/api/slik/generate-txt-folder", "{}", 400, "Periode wajib disertakan"},
      {"/api/slik/generate-excel-folder", R"({"periode":"202511","prefixTable":"a b"})", 400,
       "Periode wajib disertakan"},
  };
  for (const auto& c : cases) {
    http::Request q;
    q.method = "POST";
    q.path = q.raw_path = c.path;
    q.body = c.body;
    http::Response s;
    root.Serve(q, s);
    EXPECT_EQ(s.status(), c.status) << c.path;
    EXPECT_EQ(s.headers().Get("Content-Type"), "application/json") << c.path;
    EXPECT_EQ(s.body().back(), '\n');
    EXPECT_EQ(json::Json::parse(s.body())["responseMessage"], c.message) << c.path;
  }
}

}  // namespace
}  // namespace rovalt::testing
