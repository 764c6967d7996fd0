// The pieces without a database: the login throttle, tokens and sessions, the rights table and
// the id parsing of the handlers.

#include <gtest/gtest.h>

#include "modules/admin/access_rights.h"
#include "http/handler_util.h"
#include "modules/admin/login_throttle.h"
#include "modules/admin/session_registry.h"

namespace rovalt {
namespace {

using namespace std::chrono_literals;
using service::LoginThrottle;

class ThrottleTest : public ::testing::Test {
 protected:
  std::chrono::steady_clock::time_point now_{};
  LoginThrottle throttle_{[this] { return now_; }};
};

TEST_F(ThrottleTest, FiveFailuresWithinFifteenMinutesLockTheNameForFiveMinutes) {
  for (int i = 0; i < 4; ++i) {
    throttle_.RecordFailure("ADMIN");
    now_ += 3min;
  }
  EXPECT_FALSE(throttle_.Blocked("ADMIN"));
  throttle_.RecordFailure(" admin\t");
  EXPECT_TRUE(throttle_.Blocked("Admin"));
  EXPECT_FALSE(throttle_.Blocked("OPERATOR"));
  now_ += 4min + 59s;
  EXPECT_TRUE(throttle_.Blocked("ADMIN"));
  now_ += 1s;
  EXPECT_FALSE(throttle_.Blocked("ADMIN"));
  // The lockout used the failures up: one more wrong password does not lock again.
  throttle_.RecordFailure("ADMIN");
  EXPECT_FALSE(throttle_.Blocked("ADMIN"));
}

TEST_F(ThrottleTest, FailuresOlderThanTheWindowDoNotCount) {
  for (int i = 0; i < 8; ++i) {
    throttle_.RecordFailure("ADMIN");
    now_ += 4min;  // never five within 15 minutes
  }
  EXPECT_FALSE(throttle_.Blocked("ADMIN"));
}

TEST_F(ThrottleTest, ASuccessForgetsTheFailures) {
  for (int i = 0; i < 4; ++i) throttle_.RecordFailure("ADMIN");
  throttle_.RecordSuccess("admin");
  throttle_.RecordFailure("ADMIN");
  EXPECT_FALSE(throttle_.Blocked("ADMIN"));
}

TEST(BearerTokenTest, TakesTheTokenAfterTheWordAndOneSpace) {
  struct Case {
    std::string header, token;
  };
  for (const Case& c : std::vector<Case>{{"Bearer abc", "abc"},
                                         {"bearer abc", "abc"},
                                         {"BEARER abc", "abc"},
                                         {"Bearer ", ""},
                                         {"Bearer", ""},
                                         {"Basic abc", ""},
                                         {"abc", ""},
                                         {"", ""}}) {
    EXPECT_EQ(service::BearerToken(c.header), c.token) << c.header;
  }
}

TEST(SessionRegistryTest, RemovesOnlyItsTokenAndNamesTheWriter) {
  service::SessionRegistry reg;
  reg.Add({"t1", "1", "ADMIN", "Administrator", 1, "001", {}});
  reg.Add({"t2", "2", "OPERATOR", "", 2, "002", {}});
  reg.Remove("t1");
  reg.Remove("unknown");
  EXPECT_FALSE(reg.Lookup("t1"));
  EXPECT_FALSE(reg.Lookup(""));
  auto s = reg.FromAuthorization("Bearer t2");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->role_id, 2);
  // Without a full name the user name stands for the writer.
  EXPECT_EQ(service::WriterName(*s), "OPERATOR");
  reg.Add({"t3", "1", "ADMIN", "Administrator", 1, "001", {}});

  http::Request req;
  req.headers.Set("Authorization", "Bearer t3");
  EXPECT_EQ(http::WriterName(req, reg), "Administrator");
  req.headers.Set("Authorization", "Bearer t1");
  EXPECT_THROW(http::WriterName(req, reg), Error);
}

TEST(RequiredMenusTest, AdministrationAndMaintenanceRoutesNeedTheirScreensRight) {
  using V = std::vector<std::string>;
  struct Case {
    std::string method, path;
    V menus;
  };
  for (const Case& c : std::vector<Case>{
           {"GET", "/api/users", {"99-4"}},
           {"PUT", "/api/users/5", {"99-4"}},
           {"GET", "/api/users/", {"99-4"}},
           {"GET", "/api/roles", {"99-4", "99-6"}},
           {"GET", "/api/roles/", {"99-4", "99-6"}},
           {"POST", "/api/roles", {"99-6"}},
           {"GET", "/api/roles/2/permissions", {"99-6"}},
           {"DELETE", "/api/roles/2", {"99-6"}},
           {"GET", "/api/menus", {"99-5", "99-6"}},
           {"PUT", "/api/menus/7", {"99-5"}},
           {"POST", "/api/patch-aplikasi", {"99-1"}},
           {"GET", "/api/patch-aplikasi/progress", {"99-1"}},
           {"POST", "/api/backup/dbpelaporan-full-backup", {"99-3"}},
           {"GET", "/api/backup/dbpelaporan-full-backup-file", {"99-3"}},
           {"POST", "/api/scheduler/config", {"99-7"}},
           {"POST", "/api/scheduler/config/SLIK/run", {"99-7"}},
           {"GET", "/api/scheduler/config", {}},
           {"GET", "/api/usersx", {}},
           {"POST", "/api/backup/slik-backup", {}},
           {"GET", "/api/backup/progress", {}},
           {"POST", "/api/updater/download", {}},
           {"POST", "/api/raw-query", {}},
           {"GET", "/api/setting-parameter", {}},
           {"GET", "/api/auth/my-menus", {}},
       }) {
    EXPECT_EQ(http::RequiredMenus(c.method, c.path), c.menus) << c.method << " " << c.path;
  }
}

TEST(RequiredMenusTest, EachModulesRoutesNeedOneOfItsMenus) {
  using V = std::vector<std::string>;
  const V lapbul = {"2", "2-2", "2-3", "2-4"};
  const V slik = {"3", "3-1", "3-2", "3-3", "3-4", "3-5", "3-6", "3-7", "3-8", "3-9"};
  const V scv = {"4", "4-1", "4-2", "4-3"};
  const V obox = {"6", "6-1", "6-2", "6-3"};
  const V tks = {"7", "7-1", "7-2", "7-3", "7-4", "7-5", "7-6"};
  const V settings = {"2-4", "3-6", "4-3", "6-3"};
  struct Case {
    std::string method, path;
    V menus;
  };
  for (const Case& c : std::vector<Case>{
           {"GET", "/api/lapbul/resume", lapbul},
           {"DELETE", "/api/lapbul/form01", lapbul},
           {"GET", "/api/lapbul/form01/columns", lapbul},
           {"POST", "/api/lapbul/hitung/A01/hitung", lapbul},
           // The annual report reads and files LAPBUL forms.
           {"GET", "/api/lapbul/form0100", {"2", "2-2", "2-3", "2-4", "5"}},
           {"POST", "/api/lapbul/form0019", {"2", "2-2", "2-3", "2-4", "5"}},
           {"GET", "/api/slik/d01", slik},
           {"POST", "/api/slik/hitung/A01/stop", slik},
           {"GET", "/api/setting-parameter-slik", slik},
           {"PUT", "/api/setting-parameter-slik/SLIK_X", {"3-6"}},
           {"GET", "/api/scv/nasabah", scv},
           {"GET", "/api/setting-parameter-scv/SCV_A", scv},
           {"POST", "/api/setting-parameter-scv", {"4-3"}},
           {"DELETE", "/api/setting-parameter-scv/SCV_A", {"4-3"}},
           {"GET", "/api/ltbpr/raw-select", {"5"}},
           {"GET", "/api/obox/mapping", obox},
           {"POST", "/api/obox/mapping", {"6-3"}},
           {"GET", "/api/obox/uns/list", obox},
           {"GET", "/api/uploads/unstructured/a.pdf", obox},
           {"GET", "/api/tks/meta", tks},
           {"POST", "/api/v1/tks/laporan", tks},
           {"GET", "/api/rbb/forms", {"8"}},
           {"GET", "/api/sipesat/data", {"13"}},
           {"POST", "/api/sipesat/config", {"13"}},
           {"GET", "/api/crs/domestik", {"14"}},
           {"POST", "/api/crs/config", {"14"}},
           {"DELETE", "/api/crs/nasabah-ext/C1", {"14"}},
           {"GET", "/api/backup/slik-backup-file", slik},
           {"POST", "/api/backup/scv-restore-file", scv},
           {"GET", "/api/backup/ltbpr-backup-file", {"5"}},
           {"GET", "/api/backup/obox-backup-file", obox},
           {"GET", "/api/backup/full-backup-file", lapbul},
           // The backup routes take the type in any letter case.
           {"GET", "/api/backup/SLIK-backup-file", slik},
           {"POST", "/api/backup/Obox-restore-file", obox},
           {"GET", "/api/backup/slik-backup-file/x", {}},
           {"GET", "/api/backup/slik-x-backup-file", {}},
           {"GET", "/api/backup/dbpelaporan-full-backup", {"99-3"}},
           // The shared settings list: a key by its module's prefix (any letter case), a key
           // named only in the body by any settings screen; reading it stays open.
           {"PUT", "/api/setting-parameter/LBI_VARIAN_QXB", {"2-4"}},
           {"DELETE", "/api/setting-parameter/lbi_x", {"2-4"}},
           {"PUT", "/api/setting-parameter/SLIK_X", {"3-6"}},
           {"PUT", "/api/setting-parameter/SCV_X", {"4-3"}},
           {"PUT", "/api/setting-parameter/OBX_BATAS", {"6-3"}},
           {"PUT", "/api/setting-parameter/APP_NAMA", settings},
           {"PUT", "/api/setting-parameter/OBX", settings},
           {"POST", "/api/setting-parameter", settings},
           {"GET", "/api/setting-parameter/OBX_BATAS", {}},
           // Open to every session.
           {"GET", "/api/slikx", {}},
           {"GET", "/api/scv-x", {}},
           {"GET", "/api/v1/insidental/list", {}},
           {"POST", "/api/v1/pkap/save", {}},
           {"GET", "/api/v1/lapbul-sync/pejabat", {}},
           {"GET", "/api/lapbul-sync/pejabat", {}},
           {"GET", "/api/nasabah", {}},
           {"POST", "/api/upload-pdf", {}},
           {"GET", "/api/dashboard/pelaporan", {}},
           {"POST", "/api/raw-query-scv", {}},
           {"GET", "/api/audit/adjustments", {}},
           {"POST", "/api/v1/smart-narrative/generate", {}},
           {"GET", "/api/backup/x-backup-file", {}},
       }) {
    EXPECT_EQ(http::RequiredMenus(c.method, c.path), c.menus) << c.method << " " << c.path;
  }
}

TEST(ParseIntegerTest, AcceptsOnlyASignedDecimal) {
  EXPECT_EQ(http::ParseInteger("5"), 5);
  EXPECT_EQ(http::ParseInteger("+5"), 5);
  EXPECT_EQ(http::ParseInteger("-3"), -3);
  for (const std::string bad : {"", "+", "-", "+-3", " 5", "5 ", "0x5", "1.0", "99999999999999999999"}) {
    EXPECT_EQ(http::ParseInteger(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace rovalt
