// The route-table mounter of NewRouter: a fixture's routes sit in the /api group behind the same
// sign-in check as every module's, and a router built without mounters has none of them.

#include <gtest/gtest.h>

#include "../admin/auth_fixture.h"
#include "kit_fixture.h"

namespace rovalt::testing {
namespace {

class KitMounterTest : public AuthBank {
 protected:
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ + "_pelaporan.`202512_0_slik_f01` (id INT PRIMARY KEY, plafon DECIMAL(20,2))");
    AdminExec("INSERT INTO " + main_db_ + "_pelaporan.`202512_0_slik_f01` VALUES (1, 5), (2, 500)");
    router_opts_.mounters.push_back([this](http::Router& api, Manager&, db::DBPool& pool) {
      ++mounted_;
      kitfixture::MountKitFixture(api, {[&pool] { return pool.GetMain(); },
                                        [this] { return main_db_ + "_pelaporan"; }});
    });
  }
  int mounted_ = 0;
};

TEST_F(KitMounterTest, MountedRoutesNeedASignIn) {
  EXPECT_EQ(mounted_, 1);
  const std::string target = "/api/kit-fixture/202512_0_slik_f01?plafon=%3E10";
  EXPECT_EQ(Call("GET", target).status, 401);
  EXPECT_EQ(Call("POST", "/api/kit-fixture/raw-update",
                 R"({"table":"202512_0_slik_f01","set":{"plafon":"0"},"db":"pelaporan"})")
                .status,
            401);
  const std::string token = Login("ADMIN", kAdminDigest);
  ASSERT_FALSE(token.empty());
  const Reply r = Call("GET", "/api/kit-fixture/202512_0_slik_f01?plafon=>10", "", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["total"], 1);
  EXPECT_EQ(r.body["rows"][0]["id"], "2");
}

// As production builds it: no mounter, so a signed-in user reaches no fixture route.
class NoMounterTest : public AuthBank {
 protected:
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ + "_pelaporan.`202512_0_slik_f01` (id INT PRIMARY KEY)");
  }
};

TEST_F(NoMounterTest, WithoutAMounterThereAreNoFixtureRoutes) {
  const std::string token = Login("ADMIN", kAdminDigest);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(Call("GET", "/api/kit-fixture/202512_0_slik_f01", "", token).status, 404);
  EXPECT_EQ(Call("POST", "/api/kit-fixture/raw-update",
                 R"({"table":"202512_0_slik_f01","set":{"id":"9"},"db":"pelaporan"})", token)
                .status,
            404);
}

}  // namespace
}  // namespace rovalt::testing
