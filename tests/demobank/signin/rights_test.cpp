// What a teller may do on the demo bank, through the real server: with no role none of the
// customer-data modules, only what every session shares; with a role made on the role screen
// exactly the modules granted to it, a grant counting from the session's next request.

#include <gtest/gtest.h>
#include <httplib.h>

#include "demo_server.h"
#include "pkg/response/json.h"

namespace rovalt::demobank {
namespace {

using rovalt::testing::PageDigest;

constexpr const char* kNoRight = "Anda tidak memiliki hak akses untuk fitur ini.";

class TellerRights : public rovalt::testing::DemoServer {
 protected:
  TellerRights() : DemoServer("rights") {}

  std::string Token(const std::string& user) {
    auto res = Login(user, PageDigest(passwords_[user]));
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no reply");
    if (!res || res->status != 200) return "";
    return json::Json::parse(res->body)["responseData"].at(0)["token"].get<std::string>();
  }
  json::Json Send(const std::string& method, const std::string& path, const std::string& body,
                  const std::string& token, int want) {
    auto res = SendRequest(method, path, body, token);
    EXPECT_TRUE(res) << method << " " << path;
    if (!res) return {};
    EXPECT_EQ(res->status, want) << method << " " << path << ": " << res->body.substr(0, 300);
    return json::Json::parse(res->body, nullptr, false);
  }
  void ExpectRefused(const std::string& method, const std::string& path, const std::string& body,
                     const std::string& token) {
    const json::Json reply = Send(method, path, body, token, 403);
    EXPECT_EQ(reply.value("responseMessage", ""), kNoRight) << method << " " << path;
  }
};

const char* const kCrsRead = "/api/crs/domestik?tahun=2025";
const char* const kSipesatRead = "/api/sipesat/data";
const char* const kScvRead = "/api/setting-parameter-scv";
const char* const kScvCustomers = "/api/scv/nasabah?prefixTable=202512_0&page=1&limit=10";

TEST_F(TellerRights, ATellerReadsOnlyTheModulesItsRoleIsGranted) {
  const std::string admin = Token("ADMIN");
  std::string teller = Token("TELLER01");
  ASSERT_FALSE(teller.empty());

  // No role: the customer-data modules refuse, the CRS institution data stays as it was.
  const json::Json config_before = Send("GET", "/api/crs/config", "", admin, 200);
  for (const char* path : {kCrsRead, kSipesatRead, kScvRead, kScvCustomers, "/api/crs/nasabah-lookup?q=A"})
    ExpectRefused("GET", path, "", teller);
  ExpectRefused("POST", "/api/crs/config", R"({"nama_lk_pelapor":"BPR TELLER","npwp_lk":"1"})", teller);
  ExpectRefused("POST", "/api/obox/mapping", R"({"tab":"x","rows":[]})", teller);
  EXPECT_EQ(Send("GET", "/api/crs/config", "", admin, 200), config_before);
  // What every session shares.
  Send("GET", "/api/v1/insidental/list", "", teller, 200);
  Send("GET", "/api/auth/my-menus", "", teller, 200);

  // A role made on the role screen with the SCV menus, given to the teller, who signs in again.
  Send("POST", "/api/roles", R"({"role_name":"PETUGAS SCV","keterangan":"SCV saja"})", admin, 200);
  int role = 0;
  const json::Json roles = Send("GET", "/api/roles", "", admin, 200);
  for (const auto& r : roles["responseData"])
    if (r["role_name"] == "PETUGAS SCV") role = r["role_id"].get<int>();
  ASSERT_GT(role, 1) << roles.dump();
  const std::string grants = "/api/roles/" + std::to_string(role) + "/permissions";
  Send("POST", grants, R"({"menu_ids":["4","4-1","4-2","4-3"]})", admin, 200);
  std::string teller_id;
  const json::Json users = Send("GET", "/api/users", "", admin, 200);
  for (const auto& u : users["responseData"])
    if (u["user_name"] == "TELLER01")
      teller_id = u["user_id"].is_string() ? u["user_id"].get<std::string>() : u["user_id"].dump();
  ASSERT_FALSE(teller_id.empty()) << users.dump().substr(0, 500);
  Send("PUT", "/api/users/" + teller_id, json::Json{{"role_id", role}}.dump(), admin, 200);
  teller = Token("TELLER01");

  Send("GET", kScvRead, "", teller, 200);
  EXPECT_NE(SendRequest("GET", kScvCustomers, "", teller)->status, 403);
  ExpectRefused("GET", kCrsRead, "", teller);
  ExpectRefused("GET", kSipesatRead, "", teller);

  // The CRS menu granted on the role screen: the open session reads CRS at once.
  Send("POST", grants, R"({"menu_ids":["4","4-1","4-2","4-3","14"]})", admin, 200);
  Send("GET", kCrsRead, "", teller, 200);
  ExpectRefused("GET", kSipesatRead, "", teller);
  // And taken back as promptly.
  Send("POST", grants, R"({"menu_ids":["4","4-1","4-2","4-3"]})", admin, 200);
  ExpectRefused("GET", kCrsRead, "", teller);
}

}  // namespace
}  // namespace rovalt::demobank
