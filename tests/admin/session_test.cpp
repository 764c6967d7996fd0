// Sessions and rights through the whole router: the chain's session slot, logout, my-menus and
// the rights check of the administration routes.

#include <gtest/gtest.h>

#include <algorithm>

#include "auth_fixture.h"

namespace rovalt::testing {
namespace {

using SessionTest = AuthBank;

// Lets a test compare a list without fixing the order of the reply. An element that is not a JSON
// string makes get throw, so ids sent as numbers would fail the test too.
std::vector<std::string> SortedTexts(const json::OrderedJson& list) {
  std::vector<std::string> out;
  for (const auto& v : list) out.push_back(v.get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SessionTest, GuardedRoutesNeedALiveTokenAndOpenRoutesDoNot) {
  EXPECT_EQ(Call("GET", "/api/roles").status, 401);
  EXPECT_EQ(Call("GET", "/api/roles").code(), "01");
  // No login handed out this value, so sending some token is not enough: it has to belong to a
  // live session.
  EXPECT_EQ(Call("GET", "/api/roles", "", std::string(64, 'a')).status, 401);
  // The doubled prefix reaches the same route, as the 200 with a token below shows, so it must
  // meet the same guard.
  EXPECT_EQ(Call("GET", "/api/api/roles").status, 401);
  EXPECT_EQ(Call("GET", "/api/menus").status, 401);
  EXPECT_EQ(Call("POST", "/api/auth/logout").status, 401);
  EXPECT_EQ(Call("GET", "/api/auth/my-menus").status, 401);
  EXPECT_EQ(Call("GET", "/api/health").status, 200);
  EXPECT_EQ(Call("GET", "/config").status, 200);

  const std::string token = Login("ADMIN", kAdminDigest);
  EXPECT_EQ(Call("GET", "/api/roles", "", token).status, 200);
  EXPECT_EQ(Call("GET", "/api/api/roles", "", token).status, 200);
}

TEST_F(SessionTest, RefusalOfAMissingSessionCarriesTheSessionEndedText) {
  Reply r = Call("GET", "/api/roles");
  EXPECT_EQ(r.message(), "Sesi Anda telah berakhir. Silakan login kembali.");
}

TEST_F(SessionTest, LogoutEndsOnlyItsOwnTokenAndIgnoresTheQuery) {
  const std::string first = Login("ADMIN", kAdminDigest);
  const std::string second = Login("ADMIN", kAdminDigest);
  const std::string other = Login("OPERATOR", kOperatorDigest);
  // If both sign-ins shared one token, the checks below could not tell ending one session from
  // ending all sessions of the account.
  ASSERT_NE(first, second);

  // The query names OPERATOR while the token is ADMIN's: the token alone decides which session
  // ends.
  Reply out = Call("POST", "/api/auth/logout?userid=OPERATOR", "", first);
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.code(), "00");
  EXPECT_EQ(out.message(), "Logout berhasil");
  EXPECT_TRUE(out.data().is_null());

  EXPECT_EQ(Call("GET", "/api/roles", "", first).status, 401);
  EXPECT_EQ(Call("GET", "/api/roles", "", second).status, 200);
  // Asked on my-menus because OPERATOR's role has no right to /api/roles, where even a live
  // session would not get 200.
  EXPECT_EQ(Call("GET", "/api/auth/my-menus", "", other).status, 200);
}

TEST_F(SessionTest, MyMenusAnswersTheSessionsOwnRoleWhateverRoleIdSays) {
  const std::string op = Login("OPERATOR", kOperatorDigest);
  // Role 2 holds "1" and the inactive "3": only the active grant is listed.
  for (const std::string target : {"/api/auth/my-menus?roleId=1", "/api/auth/my-menus",
                                   "/api/auth/my-menus?roleId=x"}) {
    // Were roleId=1 obeyed, the operator would see the administrator's five menus; "x" checks that
    // a value that is no number does no harm either.
    Reply r = Call("GET", target, "", op);
    ASSERT_EQ(r.status, 200) << target;
    EXPECT_EQ(r.message(), "Daftar menu berhasil diambil");
    EXPECT_EQ(SortedTexts(r.data()), std::vector<std::string>{"1"}) << target;
  }
  // The administrator gets every active menu, granted or not.
  Reply admin = Call("GET", "/api/auth/my-menus", "", Login("ADMIN", kAdminDigest));
  // The inactive "3" is missing here too: role 1 skips the need for a grant, not the need for an
  // active menu.
  EXPECT_EQ(SortedTexts(admin.data()),
            (std::vector<std::string>{"1", "99", "99-4", "99-5", "99-6"}));
}

TEST_F(SessionTest, MyMenusOfTheEmptyRoleIsAnEmptyList) {
  // Cleared before the sign-in, so the session starts without a role.
  SysExec("UPDATE sys_daftar_user SET role_kuvo_id = NULL WHERE user_id = 2");
  Reply r = Call("GET", "/api/auth/my-menus", "", Login("OPERATOR", kOperatorDigest));
  EXPECT_EQ(r.status, 200);
  // An exact match with [], so a null in its place would fail.
  EXPECT_EQ(r.data(), json::OrderedJson::array());
}

TEST_F(SessionTest, AdministrationNeedsTheScreensRightAndRoleOnePassesAlways) {
  const std::string op = Login("OPERATOR", kOperatorDigest);
  // The body gives user 2 the role it already has, so the same request can be repeated below
  // without changing the data, and only the caller's rights decide the status.
  Reply refused = Call("PUT", "/api/users/2", R"({"role_id":2})", op);
  EXPECT_EQ(refused.status, 403);
  // A missing session also answers "01"; the status, 403 against 401, and the message tell the two
  // apart.
  EXPECT_EQ(refused.code(), "01");
  EXPECT_EQ(refused.message(), "Anda tidak memiliki hak akses untuk fitur ini.");
  EXPECT_EQ(refused.body["success"], false);
  EXPECT_EQ(refused.body["message"], "Anda tidak memiliki hak akses untuk fitur ini.");
  EXPECT_TRUE(refused.data().is_null());

  const std::string admin = Login("ADMIN", kAdminDigest);
  EXPECT_EQ(Call("PUT", "/api/users/2", R"({"role_id":2})", admin).status, 200);

  // Rights come from the grants of the session's role, read on every request.
  SysExec("INSERT INTO sys_kuvo_role_menu (role_id, menu_id) VALUES (2, '99-4')");
  // The token is the one refused above: the new grant counts without another sign-in. "99-4" lets
  // its holder assign roles and read the role list that this needs, but not create a role or list
  // the menus.
  EXPECT_EQ(Call("PUT", "/api/users/2", R"({"role_id":2})", op).status, 200);
  EXPECT_EQ(Call("GET", "/api/roles", "", op).status, 200);
  EXPECT_EQ(Call("POST", "/api/roles", R"({"role_name":"X"})", op).status, 403);
  EXPECT_EQ(Call("GET", "/api/menus", "", op).status, 403);
}

TEST_F(SessionTest, OnlyTheAdministratorMayHandOutTheAdministratorRole) {
  // With this grant the operator may assign role 2, as the test before shows, so the 403 below is
  // due to the value 1 and not to a missing screen right.
  SysExec("INSERT INTO sys_kuvo_role_menu (role_id, menu_id) VALUES (2, '99-4')");
  const std::string op = Login("OPERATOR", kOperatorDigest);
  EXPECT_EQ(Call("PUT", "/api/users/2", R"({"role_id":1})", op).status, 403);
  // Read from the table, since a refusal sent after the write would still show 403.
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "2");
  EXPECT_EQ(Call("PUT", "/api/users/2", R"({"role_id":1})", Login("ADMIN", kAdminDigest)).status,
            200);
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "1");
}

TEST_F(SessionTest, AGrantOnlyOfAnotherScreenDoesNotOpenAdministration) {
  // "99-5" opens the menu register and, for the role screen, the menu list: not the roles.
  SysExec("INSERT INTO sys_kuvo_role_menu (role_id, menu_id) VALUES (2, '99-5')");
  const std::string op = Login("OPERATOR", kOperatorDigest);
  EXPECT_EQ(Call("GET", "/api/menus", "", op).status, 200);
  // The grant covers changes as well as reading.
  EXPECT_EQ(Call("DELETE", "/api/menus/1", "", op).status, 200);
  EXPECT_EQ(Call("GET", "/api/roles", "", op).status, 403);
  EXPECT_EQ(Call("GET", "/api/roles/2/permissions", "", op).status, 403);
  EXPECT_EQ(Call("GET", "/api/users", "", op).status, 403);
  // A grant without can_view gives nothing.
  SysExec("UPDATE sys_kuvo_role_menu SET can_view = 0 WHERE menu_id = '99-5'");
  // The same request with the same token got 200 above, so can_view is not remembered from the
  // sign-in.
  EXPECT_EQ(Call("GET", "/api/menus", "", op).status, 403);
}

}  // namespace
}  // namespace rovalt::testing
