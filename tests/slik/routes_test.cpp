// The module's route table mounted on a router under /api/slik.

#include <gtest/gtest.h>

#include "http/router.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

TEST(SlikRoutes, TableHoldsSixPostRoutes) {
  ASSERT_EQ(slik::kSlikRoutes.size(), 6u);
  for (const auto& r : slik::kSlikRoutes) EXPECT_STREQ(r.method, "POST") << r.path;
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
  const Case cases[] = {
      {"/api/slik/create-laporan", "[]", 400, "Payload JSON tidak valid"},
      {"/api/slik/delete-laporan", R"({"id":"abc"})", 400, "ID laporan wajib disertakan"},
      {"/api/slik/update-status-laporan", "{}", 500,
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
