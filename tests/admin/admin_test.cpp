// Roles, menu rights, the menu register and the users' roles through the whole router, signed
// in as the administrator.

#include <gtest/gtest.h>

#include "auth_fixture.h"

namespace rovalt::testing {
namespace {

class AdminTest : public AuthBank {
 protected:
  void SetUp() override {
    AuthBank::SetUp();
    token_ = Login("ADMIN", kAdminDigest);
  }
  Reply As(const std::string& method, const std::string& target, const std::string& body = "") {
    return Call(method, target, body, token_);
  }
  std::string token_;
};

void ExpectReply(const Reply& r, int status, const std::string& code, const std::string& message) {
  EXPECT_EQ(r.status, status) << r.body.dump();
  EXPECT_EQ(r.code(), code) << r.body.dump();
  EXPECT_EQ(r.message(), message) << r.body.dump();
}

TEST_F(AdminTest, RoleCreateTrimsTheNameAndRefusesATakenOne) {
  ExpectReply(As("POST", "/api/roles", R"({"role_name":"  AUDITOR ","keterangan":"  "})"), 200,
              "00", "Role berhasil dibuat");
  ExpectReply(As("POST", "/api/roles", R"({"role_name":" AUDITOR"})"), 400, "02",
              "Nama Role 'AUDITOR' sudah digunakan");
  ExpectReply(As("POST", "/api/roles", R"({"role_name":"  "})"), 400, "02",
              "Nama Role wajib diisi");
  ExpectReply(As("POST", "/api/roles", R"({"role_name":3})"), 400, "02",
              "Format request body tidak valid");
  ExpectReply(As("POST", "/api/roles", R"({"role_name":"KASIR","keterangan":""})"), 200, "00",
              "Role berhasil dibuat");

  Reply list = As("GET", "/api/roles");
  ExpectReply(list, 200, "00", "Daftar role berhasil diambil");
  ASSERT_EQ(list.data().size(), 4u);
  EXPECT_EQ(list.data()[2].dump(), R"({"role_id":3,"role_name":"AUDITOR","keterangan":"  "})");
  EXPECT_EQ(list.data()[3].dump(), R"({"role_id":4,"role_name":"KASIR","keterangan":null})");
}

TEST_F(AdminTest, RoleIdIsCheckedBeforeTheBody) {
  for (const std::string id : {"abc", "1.5", "+-3", "", "5x"}) {
    ExpectReply(As("PUT", "/api/roles/" + id, "x"), id.empty() ? 405 : 400, id.empty() ? "" : "02",
                id.empty() ? "" : "ID Role tidak valid");
  }
  ExpectReply(As("PUT", "/api/roles/+2", "x"), 400, "02", "Format request body tidak valid");
  ExpectReply(As("DELETE", "/api/roles/-3"), 200, "00", "Role berhasil dihapus");
  ExpectReply(As("GET", "/api/roles/0/permissions"), 200, "00", "Izin menu berhasil diambil");
}

TEST_F(AdminTest, RenameHasNoNameCheckSoATakenNameFailsOnTheUniqueKey) {
  ExpectReply(As("PUT", "/api/roles/1", R"({"role_name":" Admin Utama ","keterangan":""})"), 200,
              "00", "Role berhasil diperbarui");
  EXPECT_EQ(SysScalar("SELECT CONCAT(role_name, '|', IFNULL(keterangan, 'NULL')) FROM sys_role "
                      "WHERE role_id = 1"),
            "Admin Utama|NULL");
  Reply taken = As("PUT", "/api/roles/2", R"({"role_name":"Admin Utama"})");
  EXPECT_EQ(taken.status, 500);
  EXPECT_EQ(taken.message().rfind("Gagal memperbarui role: ", 0), 0u) << taken.message();
}

TEST_F(AdminTest, TheBuiltInAdministratorCannotBeDeletedNorRegranted) {
  ExpectReply(As("DELETE", "/api/roles/1"), 400, "02",
              "Role Administrator bawaan tidak boleh dihapus");
  ExpectReply(As("POST", "/api/roles/1/permissions", R"({"menu_ids":["1"]})"), 400, "02",
              "Matriks izin Administrator bawaan bersifat absolut dan tidak boleh diubah");
  EXPECT_EQ(SysScalar("SELECT COUNT(*) FROM sys_role WHERE role_id = 1"), "1");
}

TEST_F(AdminTest, GrantSaveUsesOnlyNonEmptyTextsAndIgnoresTheBodysRoleId) {
  ExpectReply(As("POST", "/api/roles/2/permissions", R"({"role_id":9,"menu_ids":["7",7,"",null]})"),
              200, "00", "Izin menu berhasil disimpan");
  Reply grants = As("GET", "/api/roles/2/permissions");
  EXPECT_EQ(grants.data(), json::OrderedJson::array({"7"}));
  EXPECT_EQ(SysScalar("SELECT CONCAT(can_view, can_add, can_edit, can_delete) FROM "
                      "sys_kuvo_role_menu WHERE role_id = 2"),
            "1000");
  EXPECT_EQ(SysScalar("SELECT COUNT(*) FROM sys_kuvo_role_menu WHERE role_id = 9"), "0");

  for (const std::string body : {R"({})", R"({"menu_ids":null})", R"({"menu_ids":"7"})"}) {
    ExpectReply(As("POST", "/api/roles/2/permissions", body), 400, "02",
                "Request body 'menu_ids' harus berupa array string");
  }
  ExpectReply(As("POST", "/api/roles/2/permissions", "[1]"), 400, "02",
              "Format request body tidak valid");
  ExpectReply(As("POST", "/api/roles/2/permissions", R"({"menu_ids":[]})"), 200, "00",
              "Izin menu berhasil disimpan");
  EXPECT_EQ(As("GET", "/api/roles/2/permissions").data(), json::OrderedJson::array());
}

TEST_F(AdminTest, ADuplicateGrantFailsAndKeepsTheFormerGrants) {
  Reply r = As("POST", "/api/roles/2/permissions", R"({"menu_ids":["99-4","99-4"]})");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(r.message().rfind("Gagal menyimpan izin menu: ", 0), 0u) << r.message();
  EXPECT_EQ(SysScalar("SELECT GROUP_CONCAT(menu_id ORDER BY menu_id) FROM sys_kuvo_role_menu "
                      "WHERE role_id = 2"),
            "1,3");
}

TEST_F(AdminTest, DeletingARoleClearsItsUsersAndGrants) {
  ExpectReply(As("DELETE", "/api/roles/2"), 200, "00", "Role berhasil dihapus");
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "NULL");
  EXPECT_EQ(SysScalar("SELECT COUNT(*) FROM sys_kuvo_role_menu WHERE role_id = 2"), "0");
  EXPECT_EQ(SysScalar("SELECT COUNT(*) FROM sys_role WHERE role_id = 2"), "0");
  // The former operator signs in with the empty role.
  Reply r = Call("POST", "/api/auth/login",
                 json::Json{{"username", "OPERATOR"}, {"password", kOperatorDigest}}.dump());
  EXPECT_EQ(r.data()[0]["role_id"], 0);
}

TEST_F(AdminTest, MenuCreateKeepsEmptyTextsAndRefusesATakenId) {
  ExpectReply(As("POST", "/api/menus",
                 R"({"menu_id":" 7-1 ","menu_name":" Overview ","path":"","icon":null,"parent_id":"7"})"),
              200, "00", "Menu berhasil ditambahkan");
  ExpectReply(As("POST", "/api/menus", R"({"menu_id":"7-1","menu_name":"Lagi"})"), 500, "99",
              "Gagal menambahkan menu: Menu ID '7-1' sudah ada");
  ExpectReply(As("POST", "/api/menus", R"({"menu_id":"7-2 ","menu_name":" "})"), 400, "02",
              "Menu ID dan Nama Menu wajib diisi");
  ExpectReply(As("POST", "/api/menus", R"({"menu_id":"7-2","menu_name":"A","order_num":"1"})"),
              400, "02", "Format request body tidak valid");

  Reply list = As("GET", "/api/menus");
  ExpectReply(list, 200, "00", "Daftar menu berhasil diambil");
  // order_num 0 sorts first; the new entry is active without an aktif key.
  EXPECT_EQ(list.data()[0].dump(),
            R"({"menu_id":"7-1","menu_name":"Overview","path":"","icon":null,"parent_id":"7","order_num":0,"aktif":1})");
}

TEST_F(AdminTest, MenuListOrdersByOrderNumThenIdAsText) {
  SysExec("UPDATE sys_kuvo_menu SET order_num = 5");
  Reply list = As("GET", "/api/menus");
  std::vector<std::string> ids;
  for (const auto& m : list.data()) ids.push_back(m["menu_id"].get<std::string>());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "99", "99-4", "99-5", "99-6"}));
  SysExec("INSERT INTO sys_kuvo_menu (menu_id, menu_name, order_num) VALUES ('10', 'X', 5)");
  list = As("GET", "/api/menus");
  EXPECT_EQ(list.data()[1]["menu_id"], "10");
}

TEST_F(AdminTest, MenuChangeStoresAbsentFieldsAsNullAndAktifOne) {
  SysExec("UPDATE sys_kuvo_menu SET path = '/app/x', icon = 'Cpu', aktif = 0 WHERE menu_id = '3'");
  ExpectReply(As("PUT", "/api/menus/3", R"({"menu_id":"zzz","menu_name":" SLIK "})"), 200, "00",
              "Menu berhasil diperbarui");
  EXPECT_EQ(SysScalar("SELECT CONCAT_WS('|', menu_name, IFNULL(path, 'NULL'), IFNULL(icon, "
                      "'NULL'), IFNULL(parent_id, 'NULL'), order_num, aktif) FROM sys_kuvo_menu "
                      "WHERE menu_id = '3'"),
            "SLIK|NULL|NULL|NULL|0|1");
  ExpectReply(As("PUT", "/api/menus/3", R"({"menu_name":" "})"), 400, "02",
              "Nama Menu wajib diisi");
  ExpectReply(As("PUT", "/api/menus/3", "nope"), 400, "02", "Format request body tidak valid");
  // An id naming no row changes nothing and still succeeds.
  ExpectReply(As("PUT", "/api/menus/none", R"({"menu_name":"X"})"), 200, "00",
              "Menu berhasil diperbarui");
}

TEST_F(AdminTest, MenuDeleteRemovesItsGrantsAndLeavesSubmenus) {
  ExpectReply(As("DELETE", "/api/menus/99"), 200, "00", "Menu berhasil dihapus");
  SysExec("INSERT INTO sys_kuvo_role_menu (role_id, menu_id) VALUES (2, '99-4')");
  ExpectReply(As("DELETE", "/api/menus/1"), 200, "00", "Menu berhasil dihapus");
  EXPECT_EQ(SysScalar("SELECT GROUP_CONCAT(menu_id) FROM sys_kuvo_role_menu"), "3,99-4");
  EXPECT_EQ(SysScalar("SELECT parent_id FROM sys_kuvo_menu WHERE menu_id = '99-4'"), "99");
}

TEST_F(AdminTest, UserListGivesTextIdsAndTheRawRole) {
  SysExec("INSERT INTO sys_daftar_user VALUES (10, 'BUDI', NULL, NULL, NULL, 7)");
  Reply r = As("GET", "/api/users");
  ExpectReply(r, 200, "00", "Daftar user berhasil diambil");
  ASSERT_EQ(r.data().size(), 3u);
  EXPECT_EQ(r.data()[0].dump(),
            R"({"user_id":"1","user_name":"ADMIN","nama_lengkap":"Administrator","unit_kerja":"001","role_id":1,"role_name":"admin","nama_kantor":"Kantor Pusat"})");
  EXPECT_EQ(r.data()[1].dump(),
            R"({"user_id":"10","user_name":"BUDI","nama_lengkap":"","unit_kerja":"","role_id":7,"role_name":null,"nama_kantor":null})");
  EXPECT_EQ(r.data()[2]["nama_kantor"], nullptr);
}

TEST_F(AdminTest, RoleAssignmentStoresNullForAnAbsentRoleAndRefusesText) {
  ExpectReply(As("PUT", "/api/users/2", "{}"), 200, "00", "Role user berhasil diperbarui");
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "NULL");
  ExpectReply(As("PUT", "/api/users/2", R"({"role_id":44})"), 200, "00",
              "Role user berhasil diperbarui");
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "44");
  ExpectReply(As("PUT", "/api/users/2", R"({"role_id":null})"), 200, "00",
              "Role user berhasil diperbarui");
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "NULL");
  for (const std::string body : {R"({"role_id":""})", R"({"role_id":1.5})", "x"}) {
    ExpectReply(As("PUT", "/api/users/2", body), 400, "02", "Format request body tidak valid");
  }
}

TEST_F(AdminTest, DatabaseFailuresAnswerServerErrorUnderTheirPrefix) {
  SysExec("DROP TABLE sys_kuvo_menu");
  SysExec("DROP TABLE sys_role");
  struct Case {
    std::string method, target, body, prefix;
  };
  for (const Case& c : std::vector<Case>{
           {"GET", "/api/menus", "", "Gagal mengambil daftar menu: "},
           {"POST", "/api/menus", R"({"menu_id":"a","menu_name":"b"})", "Gagal menambahkan menu: "},
           {"GET", "/api/roles", "", "Gagal mengambil daftar role: "},
           {"POST", "/api/roles", R"({"role_name":"b"})", "Gagal membuat role: "},
           {"DELETE", "/api/roles/2", "", "Gagal menghapus role: "},
           {"GET", "/api/users", "", "Gagal mengambil daftar user: "},
       }) {
    Reply r = As(c.method, c.target, c.body);
    EXPECT_EQ(r.status, 500) << c.target;
    EXPECT_EQ(r.code(), "99") << c.target;
    EXPECT_EQ(r.message().rfind(c.prefix, 0), 0u) << r.message();
  }
  // The failed role delete left the users as they were.
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_id = 2"), "2");
}

}  // namespace
}  // namespace rovalt::testing
