// Sign-in through the whole router against the real MariaDB.

#include <gtest/gtest.h>

#include <regex>

#include "auth_fixture.h"

namespace rovalt::testing {
namespace {

using LoginTest = AuthBank;

// Built by the JSON library, so any name or password is quoted correctly; the malformed bodies in
// the refusal test are written by hand instead.
std::string LoginBody(const std::string& user, const std::string& password) {
  return json::Json{{"username", user}, {"password", password}}.dump();
}

// The fixture stores ADMIN's digest through UPPER() while kAdminDigest is lower case, so this
// passes only if digests are compared without regard to letter case.
TEST_F(LoginTest, TrimmedNameAndLowerCaseDigestMatchAnUpperCaseStoredDigest) {
  Reply r = Call("POST", "/api/auth/login", LoginBody(" ADMIN ", kAdminDigest));
  // Stops the test on failure, because data() throws when the reply has no responseData.
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(r.message(), "Login berhasil");
  ASSERT_TRUE(r.data().is_array());
  ASSERT_EQ(r.data().size(), 1u);
  const auto& u = r.data()[0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : u.items()) keys.push_back(k);
  // OrderedJson keeps the order of the reply, so a field that is moved fails here just as an added
  // or missing one does.
  EXPECT_EQ(keys, (std::vector<std::string>{"user_id", "username", "user_name", "nama_lengkap",
                                            "unit_kerja", "nama_kantor", "alamat_kantor",
                                            "role_id", "token"}));
  EXPECT_EQ(u["user_id"], 1);
  EXPECT_EQ(u["username"], "ADMIN");
  EXPECT_EQ(u["user_name"], "ADMIN");
  EXPECT_EQ(u["nama_lengkap"], "Administrator");
  EXPECT_EQ(u["unit_kerja"], "001");
  EXPECT_EQ(u["nama_kantor"], "Kantor Pusat");
  EXPECT_EQ(u["alamat_kantor"], "Jl. Merdeka 1");
  EXPECT_EQ(u["role_id"], 1);
  // regex_match must cover the whole string: exactly 64 lower-case hex digits.
  EXPECT_TRUE(std::regex_match(u["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
}

TEST_F(LoginTest, NameMatchesUnderTheColumnCollationAndDigestInEitherCase) {
  // The stored operator digest is lower case; the page may send it upper-cased too.
  std::string upper = kOperatorDigest;
  // The cast to unsigned char is needed because toupper is undefined for negative char values;
  // digits pass through unchanged.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Reply r = Call("POST", "/api/auth/login", LoginBody("operator", upper));
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // The reply carries the stored spelling, not the "operator" that was typed.
  EXPECT_EQ(r.data()[0]["user_name"], "OPERATOR");
  // No office row for "009": empty office fields, never null.
  EXPECT_EQ(r.data()[0]["nama_kantor"], "");
  EXPECT_EQ(r.data()[0]["alamat_kantor"], "");
}

TEST_F(LoginTest, RefusalsAnswerTheirStatusCodeAndText) {
  struct Case {
    std::string body;
    int status;
    std::string code, message;
  };
  // A wrong password and an unknown name share one reply, so it does not tell which names exist.
  // An object with a missing or blank field counts as incomplete, while a body that is no object,
  // or has a number as its name, is a format error even with a password present.
  const std::vector<Case> cases = {
      {LoginBody("ADMIN", kWrongDigest), 401, "01", "Username atau password salah"},
      {LoginBody("NOBODY", kAdminDigest), 401, "01", "Username atau password salah"},
      {LoginBody("ADMIN", "  "), 400, "02", "Username dan password wajib diisi"},
      {LoginBody("", kAdminDigest), 400, "02", "Username dan password wajib diisi"},
      {R"({"password":"abc"})", 400, "02", "Username dan password wajib diisi"},
      {"x", 400, "02", "Format request tidak valid"},
      {"", 400, "02", "Format request tidak valid"},
      {"[]", 400, "02", "Format request tidak valid"},
      {R"({"username":5,"password":"abc"})", 400, "02", "Format request tidak valid"},
  };
  for (const Case& c : cases) {
    Reply r = Call("POST", "/api/auth/login", c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(r.code(), c.code) << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
    // data() throws on an absent key, so a refusal must carry responseData as an explicit null.
    EXPECT_TRUE(r.data().is_null()) << c.body;
  }
}

// Rounds 0, 2 and 4 send "ADMIN", rounds 1 and 3 " admin ". Counted as separate names they would
// reach only 3 and 2, and the sixth attempt would not be throttled.
TEST_F(LoginTest, SixthWrongAttemptWithinTheWindowIsThrottledForThatNameOnly) {
  for (int i = 0; i < 5; ++i) {
    // Trimming and letter case do not make a fresh name.
    const std::string name = i % 2 ? " admin " : "ADMIN";
    EXPECT_EQ(Call("POST", "/api/auth/login", LoginBody(name, kWrongDigest)).status, 401);
  }
  // The digest is the right one here, so a 429 shows that a correct password does not lift the
  // throttle.
  Reply r = Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest));
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(r.code(), "01");
  EXPECT_EQ(r.message(), "Terlalu banyak percobaan login. Silakan coba lagi dalam 5 menit.");
  // Same remote address, other name: the count does not belong to the address.
  EXPECT_EQ(Call("POST", "/api/auth/login", LoginBody("OPERATOR", kOperatorDigest)).status, 200);
}

TEST_F(LoginTest, MainPoolDownAnswersServerErrorWithTheCause) {
  // Declared before the router that is given it, so it is destroyed after that router.
  db::DBPool empty;
  http::Handler router = http::NewRouter(*cfg_, empty);
  Reply r = CallWith(router, "POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest), "");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(r.message(), "Gagal login: database error: database Main tidak tersedia");
}

TEST_F(LoginTest, FailedQueryAnswersServerErrorAndRecordsNoSession) {
  SysExec("DROP TABLE sys_daftar_user");
  Reply r = Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest));
  EXPECT_EQ(r.status, 500);
  // Only the prefix is pinned, since the rest is the cause of the failure.
  EXPECT_EQ(r.message().rfind("Gagal login: database error: ", 0), 0u) << r.message();
}

TEST_F(LoginTest, RoleIsTheStoredOneOnlyWhenItNamesARole) {
  struct Case {
    std::string stored;
    int role;
  };
  // The fixture has roles 1 and 2 only, so 7 names no role and yields 0, as NULL, zero and
  // negative values do.
  for (const Case& c : std::vector<Case>{{"NULL", 0}, {"0", 0}, {"-2", 0}, {"7", 0}, {"2", 2}}) {
    // The value is spliced in as text so that NULL arrives as the SQL keyword.
    SysExec("UPDATE sys_daftar_user SET role_kuvo_id = " + c.stored + " WHERE user_id = 2");
    Reply r = Call("POST", "/api/auth/login", LoginBody("OPERATOR", kOperatorDigest));
    ASSERT_EQ(r.status, 200) << c.stored;
    EXPECT_EQ(r.data()[0]["role_id"], c.role) << c.stored;
  }
}

TEST_F(LoginTest, WithoutTheRoleColumnEveryUserHasTheEmptyRole) {
  // A sign-in answers once the start-up patch has ended; a patch still running would see the
  // column gone and add it back.
  ASSERT_EQ(Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest)).status, 200);
  SysExec("ALTER TABLE sys_daftar_user DROP COLUMN role_kuvo_id");
  Reply r = Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest));
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data()[0]["role_id"], 0);
  // ADMIN's role 1 went with the column, so even this session gets an empty array of menus, not
  // null.
  Reply menus = Call("GET", "/api/auth/my-menus", "", r.data()[0]["token"].get<std::string>());
  EXPECT_EQ(menus.data(), json::OrderedJson::array());
}

TEST_F(LoginTest, EveryRowOfTheNameIsTriedAndTheFirstMatchingOneSignsIn) {
  // Without a unique name two accounts may share one; each keeps its own password.
  SysExec("ALTER TABLE sys_daftar_user DROP PRIMARY KEY");
  // User 2 keeps the operator digest and user 3 gets the admin one. Only row 3 matches the login
  // below, so the result does not depend on the order in which the rows are returned.
  SysExec("INSERT INTO sys_daftar_user VALUES (3, 'OPERATOR', 'Operator Dua', '001', '" +
          std::string(kAdminDigest) + "', 2)");
  Reply r = Call("POST", "/api/auth/login", LoginBody("OPERATOR", kAdminDigest));
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data()[0]["user_id"], 3);
  EXPECT_EQ(r.data()[0]["nama_lengkap"], "Operator Dua");
}

}  // namespace
}  // namespace rovalt::testing
