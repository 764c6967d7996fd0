// Ids in the path of the user, role and menu endpoints, through the whole router: whatever the
// text, the reply is the endpoint's own (never a database refusal), and an id that names no row
// changes nothing and says so.

#include <gtest/gtest.h>

#include "auth_fixture.h"

namespace rovalt::testing {
namespace {

// Signs in as ADMIN once per test and sends that token with each request made through As, so a
// refusal comes from the id and not from a missing session.
class PathIdTest : public AuthBank {
 protected:
  void SetUp() override {
    AuthBank::SetUp();
    token_ = Login("ADMIN", kAdminDigest);
  }
  Reply As(const std::string& method, const std::string& target, const std::string& body = "") {
    return Call(method, target, body, token_);
  }
  // Puts the whole user table into one string, such as "1=1,2=2", so one comparison also catches a
  // change to a wrong row. GROUP_CONCAT skips a row whose text is NULL, so without IFNULL a user
  // who lost the role would vanish from it.
  std::string Roles() {
    return SysScalar(
        "SELECT GROUP_CONCAT(user_id, '=', IFNULL(role_kuvo_id, 'NULL') ORDER BY user_id) FROM "
        "sys_daftar_user");
  }
  std::string token_;
};

// Path ids that are no decimal integer in the 64-bit range, or name no row.
std::vector<std::string> StrangeIds() {
  // Several start with the digits of a real id: a lenient conversion would read "1abc" as 1 and
  // hit a row. 9223372036854775808 is 2^63, one past the largest signed 64-bit value, while "-1"
  // is a valid integer that merely names no row.
  return {"1 OR 1=1",           std::string(5000, '9'), "-1",   "abc", "1.5", "1abc",
          "9223372036854775808", "2; DROP TABLE sys_role", "' OR ''='", "0x1"};
}

TEST_F(PathIdTest, AUserIdThatNamesNoUserChangesNothingAndIsNotFound) {
  const std::string before = Roles();
  ASSERT_EQ(before, "1=1,2=2");
  for (const std::string& id : StrangeIds()) {
    SCOPED_TRACE(id.substr(0, 40));
    Reply r = As("PUT", "/api/users/" + id, R"({"role_id":44})");
    EXPECT_EQ(r.status, 400) << r.body.dump().substr(0, 300);
    EXPECT_EQ(r.code(), "02");
    EXPECT_EQ(r.message(), "Data tidak ditemukan");
    EXPECT_EQ(Roles(), before);
  }
  // This fails if the id carrying DROP TABLE ran as a statement.
  EXPECT_EQ(SysScalar("SELECT COUNT(*) FROM sys_role"), "2");
  // No id at all does not reach the assignment.
  EXPECT_NE(As("PUT", "/api/users/", R"({"role_id":44})").status, 200);
  EXPECT_EQ(Roles(), before);
}

TEST_F(PathIdTest, ANumericUserIdColumnIsMatchedByTheIdsIntegerReading) {
  for (const std::string id : {"+2", "02"}) {
    // Both users go back to role 2 in each round, or "02" would find user 2 already at 44 from
    // "+2" and prove nothing. User 1 loses role 1 as well, yet the token from SetUp must still be
    // let through.
    SysExec("UPDATE sys_daftar_user SET role_kuvo_id = 2");
    Reply r = As("PUT", "/api/users/" + id, R"({"role_id":44})");
    EXPECT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(Roles(), "1=2,2=44") << id;
  }
}

TEST_F(PathIdTest, ATextUserIdColumnIsMatchedByTheTextAsSent) {
  SysExec("ALTER TABLE sys_daftar_user MODIFY user_id VARCHAR(20) NOT NULL");
  SysExec("INSERT INTO sys_daftar_user (user_id, user_name, role_kuvo_id) VALUES "
          "('007', 'BUDI', 2), ('U-01', 'CITRA', 2), ('1 OR 1=1', 'DEWI', 2)");
  // `after` is the whole table as Roles() prints it once the request is done. The cases share one
  // table and build on each other, so their order matters: U-01's text already holds the 007=44
  // set before it.
  struct Case {
    std::string id, after;
    bool found = true;
  };
  // The second 007 writes the value already stored, which MariaDB can report as zero changed rows;
  // the reply must be 200 all the same.
  for (const Case& c : std::vector<Case>{
           {"7", "007=2,1=1,1 OR 1=1=2,2=2,U-01=2", false},  // text: "7" is not "007"
           {"007", "007=44,1=1,1 OR 1=1=2,2=2,U-01=2"},
           {"007", "007=44,1=1,1 OR 1=1=2,2=2,U-01=2"},  // the role it has already
           {"U-01", "007=44,1=1,1 OR 1=1=2,2=2,U-01=44"},
           {"1 OR 1=1", "007=44,1=1,1 OR 1=1=44,2=2,U-01=44"},
           {std::string(5000, '9'), "007=44,1=1,1 OR 1=1=44,2=2,U-01=44", false},
       }) {
    SCOPED_TRACE(c.id.substr(0, 40));
    Reply r = As("PUT", "/api/users/" + c.id, R"({"role_id":44})");
    EXPECT_EQ(r.status, c.found ? 200 : 400) << r.body.dump().substr(0, 300);
    EXPECT_EQ(r.message(), c.found ? "Role user berhasil diperbarui" : "Data tidak ditemukan");
    EXPECT_EQ(Roles(), c.after);
  }
}

TEST_F(PathIdTest, ARoleIdThatIsNoIntegerIsRefusedOnEveryRoleEndpoint) {
  const std::string grants = "SELECT GROUP_CONCAT(role_id, menu_id ORDER BY role_id, menu_id) "
                             "FROM sys_kuvo_role_menu";
  const std::string before = SysScalar(grants);
  struct Endpoint {
    std::string method, suffix, body;
  };
  for (const std::string& id : StrangeIds()) {
    if (id == "-1") continue;  // an integer passes the check
    // The bodies sent are valid, so that the id alone causes the refusal.
    for (const Endpoint& e : std::vector<Endpoint>{
             {"PUT", "", R"({"role_name":"X"})"},
             {"DELETE", "", ""},
             {"GET", "/permissions", ""},
             {"POST", "/permissions", R"({"menu_ids":["1"]})"},
         }) {
      SCOPED_TRACE(e.method + " " + id.substr(0, 40) + e.suffix);
      Reply r = As(e.method, "/api/roles/" + id + e.suffix, e.body);
      EXPECT_EQ(r.status, 400) << r.body.dump().substr(0, 300);
      EXPECT_EQ(r.code(), "02");
      EXPECT_EQ(r.message(), "ID Role tidak valid");
    }
  }
  EXPECT_EQ(SysScalar("SELECT GROUP_CONCAT(role_id, role_name ORDER BY role_id) FROM sys_role"),
            "1admin,2OPERATOR");
  EXPECT_EQ(SysScalar(grants), before);
}

TEST_F(PathIdTest, AMenuIdIsTextSoOneNamingNoEntryChangesNothing) {
  const std::string menus =
      "SELECT GROUP_CONCAT(menu_id, ':', menu_name ORDER BY menu_id) FROM sys_kuvo_menu";
  const std::string before = SysScalar(menus);
  // The reply is the same success whether or not a row matched, so only comparing the table shows
  // that "1abc" did not touch menu "1".
  for (const std::string& id : StrangeIds()) {
    SCOPED_TRACE(id.substr(0, 40));
    Reply put = As("PUT", "/api/menus/" + id, R"({"menu_name":"Diubah"})");
    EXPECT_EQ(put.status, 200) << put.body.dump().substr(0, 300);
    EXPECT_EQ(put.message(), "Menu berhasil diperbarui");
    Reply del = As("DELETE", "/api/menus/" + id);
    EXPECT_EQ(del.status, 200) << del.body.dump().substr(0, 300);
    EXPECT_EQ(del.message(), "Menu berhasil dihapus");
    EXPECT_EQ(SysScalar(menus), before);
  }
  EXPECT_EQ(SysScalar("SELECT COUNT(*) FROM sys_kuvo_role_menu"), "2");
}

}  // namespace
}  // namespace rovalt::testing
