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
