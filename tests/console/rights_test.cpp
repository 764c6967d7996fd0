// Who may do what through the console, on a generated demo bank: a role-0 teller reads what the
// screens read but writes a reference row only with its settings screen's right; the Analyzer's
// right writes anything but the access tables; the password digests never come out.

#include <gtest/gtest.h>

#include "../common_services/bank_fixture.h"

namespace rovalt::testing {
namespace {

// Dumping through the JSON library escapes the quotes in the statement, so a test passes SQL to
// Run exactly as it would be typed.
std::string Body(const std::string& sql) { return json::Json{{"query", sql}}.dump(); }

// gtest builds a fresh fixture for each test and runs SetUp again, so a test starts from a newly
// loaded demo bank and may change roles, grants and rows freely.
class ConsoleRights : public ::testing::Test {
 protected:
  void SetUp() override {
    bank_.LoadDemo(2);
    bank_.StartRouter();
    admin_ = bank_.Login();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with an empty
    // administrator token.
    ASSERT_FALSE(admin_.empty());
    // The teller signs in with a password the test knows; its role is still missing (role 0).
    bank_.Exec("UPDATE " + bank_.S("sys_daftar_user") +
                   " SET user_web_password = ?, role_kuvo_id = NULL WHERE user_name = 'TELLER01'",
               {std::string(kAdminDigest)});
  }
  // Works for TELLER01 because SetUp stored kAdminDigest as its password. A refused login is
  // recorded as a non-fatal failure and gives "", since a fatal assertion cannot be used in a
  // function that returns a value; the caller has to check for the empty token.
  std::string SignIn(const std::string& user) {
    Reply r = bank_.Call("POST", "/api/auth/login",
                         json::Json{{"username", user}, {"password", kAdminDigest}}.dump());
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.status == 200 ? r.data()[0]["token"].get<std::string>() : "";
  }
  Reply Run(const std::string& token, const std::string& sql,
            const std::string& endpoint = "/api/raw-query") {
    return bank_.Call("POST", endpoint, Body(sql), token);
  }
  // Gives TELLER01 role 5 with can_view on `menus` (added to the menu table when missing); the
  // role counts from the next sign-in.
  void Grant(const std::vector<std::string>& menus) {
    bank_.Exec("INSERT IGNORE INTO " + bank_.S("sys_role") + " (role_id, role_name) VALUES (5, 'TELLER')");
    // Old grants go first, so the role ends up with exactly `menus` however often Grant runs, and
    // a later count of its rows equals the length of the list.
    bank_.Exec("DELETE FROM " + bank_.S("sys_kuvo_role_menu") + " WHERE role_id = 5");
    for (const auto& m : menus) {
      // A grant counts only for a menu of the menu table, as the drawer lists it.
      bank_.Exec("INSERT IGNORE INTO " + bank_.S("sys_kuvo_menu") + " (menu_id, menu_name) VALUES (?, ?)",
                 {m, "Menu " + m});
      bank_.Exec("INSERT INTO " + bank_.S("sys_kuvo_role_menu") +
                     " (role_id, menu_id, can_view) VALUES (5, ?, 1)",
                 {m});
    }
    bank_.Exec("UPDATE " + bank_.S("sys_daftar_user") +
               " SET role_kuvo_id = 5 WHERE user_name = 'TELLER01'");
  }
  // Reads the row directly from the database, so the check does not depend on the console it is
  // checking.
  std::string Deskripsi() {
    return bank_.One("SELECT deskripsi FROM " + bank_.M("slik_ref31_jenis_agunan") +
                     " WHERE sandi = 'F4159'");
  }

  Bank bank_;
  std::string admin_;
};

const char* kEdit =
    "UPDATE slik_ref31_jenis_agunan SET deskripsi = 'Agunan lain-lain' WHERE sandi = 'F4159'";

// One account is taken through both states: refused while it has no role, then allowed after
// Grant. The order matters, because `before` is compared while no write should have gone through.
TEST_F(ConsoleRights, RoleZeroReadsAndWritesOnlyWithTheSettingsRight) {
  const std::string teller = SignIn("TELLER01");
  ASSERT_FALSE(teller.empty());
  for (const char* sql : {
           "SELECT sandi AS value, deskripsi AS label FROM slik_ref31_jenis_agunan ORDER BY sandi",
           "SHOW TABLES LIKE 'slik_ref%'",
           "SHOW COLUMNS FROM slik_ref31_jenis_agunan",
       }) {
    Reply r = Run(teller, sql);
    EXPECT_EQ(r.code(), "00") << sql << " " << r.raw;
    EXPECT_FALSE(r.data().empty()) << sql;
  }
  Reply users = Run(teller, "SELECT user_id, user_name, nama_lengkap, unit_kerja FROM "
                            "sys_daftar_user ORDER BY user_id",
                    "/api/raw-query-sys");
  EXPECT_EQ(users.data().size(), 5u) << users.raw;

  const std::string before = Deskripsi();
  for (const char* sql : {kEdit, "CALL nothing()", "SET @x = 1",
                          "DELETE FROM slik_ref31_jenis_agunan WHERE sandi = 'F4159'"}) {
    Reply r = Run(teller, sql);
    EXPECT_EQ(r.status, 403) << sql << " " << r.raw;
  }
  EXPECT_EQ(Deskripsi(), before);

  Grant({"3-6"});
  // A new sign-in is needed here: the token in `teller` was issued before the role was given.
  const std::string editor = SignIn("TELLER01");
  Reply edited = Run(editor, kEdit);
  EXPECT_EQ(edited.status, 200);
  EXPECT_EQ(edited.data().dump(), R"([{"updateCount":1}])") << edited.raw;
  EXPECT_EQ(Deskripsi(), "Agunan lain-lain");
  // The settings right covers its own tables only.
  EXPECT_EQ(Run(editor, "UPDATE nasabah SET nama_nasabah = 'x' LIMIT 1").status, 403);
  // The list starts with a permitted table, but the SET changes `nasabah`, so the whole statement
  // is refused.
  EXPECT_EQ(Run(editor, "UPDATE slik_ref31_jenis_agunan r, nasabah n SET n.nama_nasabah = 'x'")
                .status,
            403);
}

TEST_F(ConsoleRights, AnalyzerRightStopsAtTheAccessTables) {
  Grant({"99-2"});
  const std::string analyst = SignIn("TELLER01");
  EXPECT_EQ(Run(analyst, kEdit).data().dump(), R"([{"updateCount":1}])");
  for (const char* sql : {
           "UPDATE sys_role SET role_name = 'x' WHERE role_id = 5",
           "INSERT INTO sys_kuvo_role_menu (role_id, menu_id) VALUES (5, '99-4')",
       }) {
    EXPECT_EQ(Run(analyst, sql, "/api/raw-query-sys").status, 403) << sql;
  }
  // An executable comment is refused before any right is asked.
  EXPECT_EQ(Run(analyst, "/*!UPDATE sys_daftar_user SET role_kuvo_id = 1 */", "/api/raw-query-sys")
                .message(),
            "Terjadi kesalahan: operasi SQL tidak diizinkan: komentar eksekusi (/*! … */ atau "
            "/*M! … */) tidak didukung konsol");
  // Checked in the database as well as by status: the name is still the one Grant wrote, and the
  // count below stays at the single row for 99-2; an INSERT that slipped through would make it 2.
  EXPECT_EQ(bank_.One("SELECT role_name FROM " + bank_.S("sys_role") + " WHERE role_id = 5"),
            "TELLER");
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + bank_.S("sys_kuvo_role_menu") +
                        " WHERE role_id = 5"),
            1);
  // The administrator may.
  EXPECT_EQ(Run(admin_, "UPDATE sys_role SET role_name = 'TELLER2' WHERE role_id = 5",
                "/api/raw-query-sys")
                .data()
                .dump(),
            R"([{"updateCount":1}])");
}

TEST_F(ConsoleRights, PasswordDigestsNeverComeOut) {
  Reply all = Run(admin_, "SELECT * FROM sys_daftar_user", "/api/raw-query-sys");
  ASSERT_EQ(all.code(), "00") << all.raw;
  ASSERT_EQ(all.data().size(), 5u);
  for (const auto& u : all.data()) EXPECT_EQ(u["user_web_password"], "********") << u.dump();
  // SetUp stored this digest for TELLER01, so it is surely in the table, and searching the whole
  // raw reply finds it under whatever column it might stand.
  EXPECT_EQ(all.raw.find(kAdminDigest), std::string::npos);

  const std::string refused_password =
      "Terjadi kesalahan: operasi SQL tidak diizinkan: kolom user_web_password tidak dapat dibaca "
      "atau diubah melalui konsol";
  const std::string refused_dynamic =
      "Terjadi kesalahan: operasi SQL tidak diizinkan: SQL dinamis dan akses berkas server tidak "
      "didukung konsol";
  struct Case {
    const char* sql;
    // A reference, so the two strings above must outlive the array.
    const std::string& message;
  };
  // An alias or a UNION gives the column another name in the result: in the third case the names
  // come from `1,2,3,4,5,6`, so the digest would no longer stand under user_web_password. Such
  // statements are refused instead of masked.
  const Case cases[] = {
      {"SELECT user_name FROM sys_daftar_user WHERE user_web_password LIKE 'a%'", refused_password},
      {"SELECT u.user_name, u.USER_WEB_PASSWORD AS x FROM sys_daftar_user u", refused_password},
      {"SELECT 1,2,3,4,5,6 UNION ALL SELECT * FROM sys_daftar_user", refused_password},
      {"PREPARE s FROM 'SELECT 1'", refused_dynamic},
  };
  for (const Case& c : cases) {
    Reply r = Run(admin_, c.sql, "/api/raw-query-sys");
    EXPECT_EQ(r.code(), "99") << c.sql;
    EXPECT_EQ(r.message(), c.message) << c.sql;
    EXPECT_EQ(r.raw.find(kAdminDigest), std::string::npos);
  }
}

}  // namespace
}  // namespace rovalt::testing
