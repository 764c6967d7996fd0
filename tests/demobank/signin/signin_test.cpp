// A newcomer's first step on the demo bank: the real server on a freshly generated bank accepts
// ADMIN with the password the generator printed and kept, and refuses a wrong one; a sign-in
// sent the moment the server first answers, while its start-up patch may still be preparing the
// system database, gets the user's real role.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "bank.h"
#include "page_sign_in.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "rovalt_process.h"
#include "test_support.h"

namespace rovalt::demobank {
namespace {

using rovalt::testing::AdminExec;
using rovalt::testing::ChdirGuard;
using rovalt::testing::DbJson;
using rovalt::testing::FreePort;
using rovalt::testing::PageDigest;
using rovalt::testing::RovaltProcess;
using rovalt::testing::TempDir;
using rovalt::testing::TestDatabase;

class SignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device dev;
    std::ostringstream name;
    name << "rovalt_t_signin_" << std::hex << dev() << dev();
    target_.server = TestDatabase();
    target_.main_db = name.str();
    target_.sys_db = name.str() + "_sys";
    target_.snapshot_db = name.str() + "_re";
    ckpn_ = name.str() + "_ckpn";
    AdminExec("CREATE DATABASE `" + ckpn_ + "`");
    {
      ChdirGuard in(work_.path());
      std::ostringstream out;
      BuildDemoBank(Options{}, target_, out);
      std::ifstream file(kPasswordsFile);
      std::string user, pw;
      while (file >> user >> pw) passwords_[user] = pw;
    }
    port_ = FreePort();
    const std::string config = "{\"server\":{\"port\":" + std::to_string(port_) +
                               "},\"database_main\":" + DbJson(target_.server, target_.main_db) +
                               ",\"database_sys\":" + DbJson(target_.server, target_.sys_db) +
                               ",\"database_ckpn\":" + DbJson(target_.server, ckpn_) + "}";
    BeforeStart();
    if (HasFatalFailure()) return;
    proc_ = std::make_unique<RovaltProcess>(config);
    if (!await_startup_patch_) return;
    // The start-up patch gives the bootstrap administrators their role; signing in before it
    // ends would see a half-patched user table.
    ASSERT_TRUE(proc_->WaitForOutput("✅ Struktur tabel inti siap", std::chrono::seconds(60)))
        << proc_->Output();
  }

  // Runs once the bank is generated, before the server starts on it.
  virtual void BeforeStart() {}

  void TearDown() override {
    if (proc_) proc_->Terminate();
    // The server makes the reporting database beside the core one at start-up.
    for (const auto& db : {target_.main_db, target_.sys_db, target_.snapshot_db, ckpn_,
                           target_.main_db + "_pelaporan"}) {
      AdminExec("DROP DATABASE IF EXISTS `" + db + "`");
    }
  }

  httplib::Result Login(const std::string& user, const std::string& digest) {
    // Long enough for a sign-in that waits for the start-up patch.
    constexpr int kReadTimeoutSeconds = 60;
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(kReadTimeoutSeconds, 0);
    return c.Post("/api/auth/login", json::Json{{"username", user}, {"password", digest}}.dump(),
                  "application/json");
  }

  TempDir work_;
  Target target_;
  std::string ckpn_;
  std::map<std::string, std::string> passwords_;
  int port_ = 0;
  bool await_startup_patch_ = true;
  std::unique_ptr<RovaltProcess> proc_;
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
