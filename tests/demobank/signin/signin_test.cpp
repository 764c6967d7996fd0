// A newcomer's first step on the demo bank: the real server on a freshly generated bank accepts
// ADMIN with the password the generator printed and kept, and refuses a wrong one; a sign-in
// sent the moment the server first answers, while its start-up patch may still be preparing the
// system database, gets the user's real role. A bank loaded anew beside a kept reporting
// database still takes a new report, and a step killed with the process reads as cut off after
// the restart (a SLIK step and a LAPBUL form), its leftovers gone.

#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "demo_server.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::demobank {
namespace {

using rovalt::testing::AdminExec;
using rovalt::testing::PageDigest;
using rovalt::testing::RovaltProcess;
using rovalt::testing::TestDatabase;

class SignIn : public rovalt::testing::DemoServer {
 protected:
  SignIn() : DemoServer("signin") {}

  // The session token of ADMIN, or "" (a failure is recorded).
  std::string AdminToken() {
    auto res = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    EXPECT_TRUE(res && res->status == 200) << (res ? res->body : "no reply");
    if (!res || res->status != 200) return "";
    return json::Json::parse(res->body)["responseData"].at(0)["token"].get<std::string>();
  }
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
// The audit log lives in the reporting database, which the first start-up patch makes: the log's
// table is there once the patch is done, not only after a first correction.
TEST_F(SignIn, TheFirstStartMakesTheAuditLogTableInTheReportingDatabase) {
  auto pool = db::Pool::Create(TestDatabase());
  const auto rs = pool->Query(
      "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = 'sys_audit_adjustment'",
      {target_.main_db + "_pelaporan"});
  EXPECT_EQ(rs.rows.at(0).at(0).value_or("0"), "1") << proc_->Output();
  EXPECT_EQ(proc_->Output().find("Tabel sys_audit_adjustment belum dapat dibuat"), std::string::npos)
      << proc_->Output();
}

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

// The demo bank loaded anew while the reporting database stays (ROVALT_DEMO_REBUILD): the server
// ran on it once, then the core lost its register.
class CutOffRun : public SignIn {
 protected:
  void BeforeStart() override {
    {
      RovaltProcess first(config_);
      ASSERT_TRUE(first.WaitForOutput("✅ Struktur tabel inti siap", std::chrono::seconds(60)))
          << first.Output();
      EXPECT_EQ(first.Terminate(), 0) << first.Output();
    }
    AdminExec("DROP TABLE `" + target_.main_db + "`.status_pelaporan");
  }

  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c;
  }
  json::Json Post(const std::string& token, const std::string& path, const std::string& body) {
    auto res = Client().Post(path, {{"Authorization", "Bearer " + token}}, body, "application/json");
    EXPECT_TRUE(res) << path;
    return res ? json::Json::parse(res->body) : json::Json();
  }
  json::Json Get(const std::string& token, const std::string& path) {
    auto res = Client().Get(path, {{"Authorization", "Bearer " + token}});
    EXPECT_TRUE(res) << path;
    return res ? json::Json::parse(res->body) : json::Json();
  }
  int64_t Count(db::Pool& pool, const std::string& sql) {
    return std::stoll(pool.Query(sql).rows.at(0).at(0).value_or("0"));
  }
};

TEST_F(CutOffRun, AReportWorksTheFirstTimeAndAKilledStepReadsCutOffAfterTheRestart) {
  const std::string rep = target_.main_db + "_pelaporan";
  std::string token = AdminToken();
  ASSERT_FALSE(token.empty());
  json::Json created = Post(token, "/api/slik/create-laporan", R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(created.value("responseCode", ""), "00") << created.dump();

  created = Post(token, "/api/lapbul/create-laporan",
                 R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"0","nomor_surat":"S-1",)"
                 R"("duplikasi_data":"tidak"})");
  ASSERT_EQ(created.value("responseCode", ""), "00") << created.dump();

  // The SLIK step waits on the register copy, the LAPBUL form on the loans, both held by a test
  // connection; the process is killed there.
  auto pool = db::Pool::Create(TestDatabase(target_.main_db));
  db::Conn locker = pool->Acquire();
  locker.Exec("LOCK TABLES `" + rep + "`.status_pelaporan WRITE, `" + target_.main_db +
              "`.kredit WRITE");
  json::Json started = Post(
      token, "/api/slik/hitung/TablePrep/hitung?periode=202512&prefixTable=202512_0", "");
  ASSERT_EQ(started.value("success", false), true) << started.dump();
  started = Post(token, "/api/lapbul/hitung/06/hitung?periode=202512&prefixTable=202512_0", "");
  ASSERT_EQ(started.value("success", false), true) << started.dump();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (const char* table : {"status\\_pelaporan", "kredit"})
    while (Count(*pool, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE "
                        "'%metadata lock%' AND INFO LIKE '%" + std::string(table) + "%'") == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << table << "\n" << proc_->Output();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  EXPECT_EQ(Get(token, "/api/slik/hitung/TablePrep/progress").value("status", ""), "processing");
  EXPECT_EQ(Get(token, "/api/lapbul/hitung/06/progress").value("status", ""), "processing");
  // What killed restores and calculations leave, and a table of another name that stays.
  for (const std::string& t : {"`" + rep + "`.rvrs_0123456789ab_n", "`" + rep + "`.rvrs_0123456789ab_o",
                               "`" + target_.main_db + "`.rvrs_a1b2c3d4e5f6_n",
                               "`" + rep + "`.`202512_0_slik_temp_debius`", "`" + rep + "`.rvrs_catatan"})
    pool->Exec("CREATE TABLE " + t + " (id INT)");
  proc_->Kill();
  locker.Exec("UNLOCK TABLES");

  proc_ = std::make_unique<RovaltProcess>(config_);
  ASSERT_TRUE(proc_->WaitUntilServing(port_)) << proc_->Output();
  token = AdminToken();
  ASSERT_FALSE(token.empty());
  json::Json p = Get(token, "/api/slik/hitung/TablePrep/progress");
  EXPECT_EQ(p.value("status", ""), "error") << p.dump();
  EXPECT_EQ(p.value("message", ""), "Proses terhenti karena aplikasi ditutup");
  p = Get(token, "/api/lapbul/hitung/06/progress");
  EXPECT_EQ(p.value("status", ""), "error") << p.dump();
  EXPECT_EQ(p.value("message", ""), "Proses terhenti karena aplikasi ditutup");
  EXPECT_EQ(Get(token, "/api/lapbul/hitung/061/progress").value("status", ""), "idle");
  for (const std::string& db : {rep, target_.main_db})
    EXPECT_EQ(Count(*pool, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                               db + "' AND (TABLE_NAME REGEXP '^rvrs_[0-9a-f]{12}_[no]$' OR "
                               "TABLE_NAME LIKE '%\\_slik\\_temp\\_%')"),
              0)
        << db;
  EXPECT_EQ(Count(*pool, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                             rep + "' AND TABLE_NAME = 'rvrs_catatan'"),
            1);

  // The step runs again; the cut-off note goes with the new run.
  started = Post(token, "/api/slik/hitung/TablePrep/hitung?periode=202512&prefixTable=202512_0", "");
  ASSERT_EQ(started.value("success", false), true) << started.dump();
  EXPECT_NE(Get(token, "/api/slik/hitung/TablePrep/progress").value("message", ""),
            "Proses terhenti karena aplikasi ditutup");
}

}  // namespace
}  // namespace rovalt::demobank
