// A newcomer's first step on the demo bank: the real server on a freshly generated bank accepts
// ADMIN with the password the generator printed and kept, and refuses a wrong one; a sign-in
// sent the moment the server first answers, while its start-up patch may still be preparing the
// system database, gets the user's real role.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "demo_server.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::demobank {
namespace {

using rovalt::testing::PageDigest;
using rovalt::testing::TestDatabase;

class SignIn : public rovalt::testing::DemoServer {
 protected:
  SignIn() : DemoServer("signin") {}
};

TEST_F(SignIn, AdminWithThePrintedPasswordGetsASessionOfTheAdministratorRole) {
  ASSERT_EQ(passwords_.count("ADMIN"), 1u);
  auto res = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  auto body = json::Json::parse(res->body);
  EXPECT_EQ(body["responseCode"], "00");
  const auto& user = body["responseData"].at(0);
  EXPECT_EQ(user["username"], "ADMIN");
  EXPECT_EQ(user["unit_kerja"], "001");
  EXPECT_FALSE(user["nama_kantor"].get<std::string>().empty()) << "office join found nothing";
  EXPECT_EQ(user["role_id"], 1);
  EXPECT_FALSE(user["token"].get<std::string>().empty());
}

TEST_F(SignIn, DigestStoredInUpperCaseStillMatchesAndWrongPasswordsAreRefused) {
  // The second user's digest is stored in capitals, as some core versions write it.
  ASSERT_EQ(passwords_.count("SUPEREDP"), 1u);
  auto ok = Login("SUPEREDP", PageDigest(passwords_["SUPEREDP"]));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;

  const std::pair<std::string, std::string> refused[] = {
      {"ADMIN", PageDigest(passwords_["ADMIN"] + "x")},
      {"ADMIN", passwords_["ADMIN"]},  // the plain password is not the digest
      {"TELLER01", PageDigest(passwords_["ADMIN"])},
  };
  for (const auto& [user, digest] : refused) {
    auto res = Login(user, digest);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401) << user << " " << res->body;
  }
}

// The server is started without waiting for its start-up patch: the generated system database
// is a fresh installation's, whose user table has no role column until that patch adds it.
class SignInAtStartUp : public SignIn {
 protected:
  SignInAtStartUp() { await_startup_patch_ = false; }

  void BeforeStart() override {
    auto sys = db::Pool::Create(TestDatabase(target_.sys_db));
    db::ResultSet rs = sys->Query(
        "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = 'sys_daftar_user' AND COLUMN_NAME = 'role_kuvo_id'",
        {target_.sys_db});
    ASSERT_EQ(rs.rows.at(0)[0].value_or(""), "0") << "not a fresh installation";
  }
};

TEST_F(SignInAtStartUp, ASignInSentTheMomentHealthFirstAnswersGetsTheRealRole) {
  httplib::Client c("127.0.0.1", port_);
  c.set_connection_timeout(1, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    auto health = c.Get("/api/health");
    if (health && health->status == 200) break;
    ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << proc_->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(passwords_.count("ADMIN"), 1u);
  auto res = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
  ASSERT_TRUE(res) << proc_->Output();
  ASSERT_EQ(res->status, 200) << res->body;
  const auto user = json::Json::parse(res->body)["responseData"].at(0);
  // The bootstrap administrator's role, as the start-up patch gives it.
  EXPECT_EQ(user["role_id"], 1);

  // The session keeps that role: its navigation is not empty.
  c.set_read_timeout(20, 0);
  auto menus = c.Get("/api/auth/my-menus",
                     {{"Authorization", "Bearer " + user["token"].get<std::string>()}});
  ASSERT_TRUE(menus);
  ASSERT_EQ(menus->status, 200) << menus->body;
  EXPECT_FALSE(json::Json::parse(menus->body)["responseData"].empty()) << menus->body;
}

}  // namespace
}  // namespace rovalt::demobank
