// The shared services behind the whole router: every route needs a live session, the audit
// routes answer at all their paths, the audit table exists before serving.

#include <gtest/gtest.h>

#include "bank_fixture.h"

namespace rovalt::testing {
namespace {

// Each route is called twice in table order: first without a token, where it must answer 401 and
// change nothing, then with the token from Login, where it must answer 200 with the body that its
// group of routes gives.
TEST(CommonRoutes, EveryRouteNeedsASessionAndAnswersThroughTheChain) {
  Bank bank;
  // Both rows exist before the router starts, because the GET and PUT entries below name their
  // keys. The pass without a session must leave exactly these two rows.
  bank.Exec("CREATE TABLE " + bank.S("sys_mysysid") +
            " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KETERANGAN VARCHAR(255))");
  bank.Exec("INSERT INTO " + bank.S("sys_mysysid") +
            " VALUES ('SLIK_X', '1', NULL), ('LBI_X', '2', NULL)");
  bank.StartRouter();
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
                       "table_name = 'sys_audit_adjustment'",
                       {bank.main() + "_pelaporan"}),
            1)
      << "created before the router serves";

  struct Route {
    const char *method, *path, *body;
  };
  // The order matters in the second pass: LBI_Y and SLIK_Y are posted before they are deleted, and
  // LBI_X and SLIK_X are read before PUT gives them new values. A new entry that writes has to be
  // undone by a later one, or the final comparison changes.
  const Route routes[] = {
      {"GET", "/api/setting-parameter", ""},
      {"GET", "/api/setting-parameter/", ""},
      {"POST", "/api/setting-parameter", R"({"keyname":"LBI_Y","keyvalue":"3"})"},
      {"GET", "/api/setting-parameter/LBI_X", ""},
      {"PUT", "/api/setting-parameter/LBI_X", R"({"keyname":"LBI_X","keyvalue":"4"})"},
      {"DELETE", "/api/setting-parameter/LBI_Y", ""},
      {"GET", "/api/setting-parameter-slik", ""},
      {"POST", "/api/setting-parameter-slik", R"({"keyname":"SLIK_Y","keyvalue":"3"})"},
      {"GET", "/api/setting-parameter-slik/SLIK_X", ""},
      {"PUT", "/api/setting-parameter-slik/SLIK_X", R"({"keyname":"SLIK_X","keyvalue":"5"})"},
      {"DELETE", "/api/setting-parameter-slik/SLIK_Y", ""},
      {"POST", "/api/admin/refresh-sysparam", ""},
      {"GET", "/api/audit/adjustments?modul=SLIK", ""},
      {"GET", "/api/audit", ""},
      {"GET", "/api/audit/", ""},
      {"GET", "/api/adjustments", ""},
      {"GET", "/api/column-kinds?table=obx_cr_006&columns=baki_debet", ""},
  };
  for (const Route& r : routes) {
    EXPECT_EQ(bank.Call(r.method, r.path, r.body).status, 401) << r.method << " " << r.path;
  }
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM " + bank.S("sys_mysysid")), 2) << "nothing written";

  const std::string token = bank.Login();
  ASSERT_FALSE(token.empty());
  for (const Route& r : routes) {
    Reply reply = bank.Call(r.method, r.path, r.body, token);
    EXPECT_EQ(reply.status, 200) << r.method << " " << r.path << " " << reply.raw;
    // Reply shapes differ by group: the audit routes carry a success flag, the refresh answers
    // plain text, the rest carry a code. The second search is needed because /api/adjustments has
    // no "audit" in its path.
    if (std::string(r.path).find("audit") != std::string::npos ||
        std::string(r.path).find("adjustments") != std::string::npos) {
      EXPECT_EQ(reply.body.value("success", false), true) << r.path;
    } else if (std::string(r.path) == "/api/admin/refresh-sysparam") {
      EXPECT_EQ(reply.raw, "SysParam & CkpnParam cache cleared");
    } else {
      EXPECT_EQ(reply.code(), "00") << r.method << " " << r.path << " " << reply.raw;
    }
  }
  // Joining the rows in key order checks the whole table as one text: LBI_X went from 2 to 4,
  // SLIK_X from 1 to 5, and the two posted keys are gone again.
  EXPECT_EQ(bank.One("SELECT GROUP_CONCAT(CONCAT(KEYNAME, '=', KEYVALUE) ORDER BY KEYNAME) FROM " +
                     bank.S("sys_mysysid")),
            "LBI_X=4,SLIK_X=5");
}

// The page's tables add up only what the classifier calls an amount or a count: the reply names
// each asked column's class, by the table's declared types where the registry knows it.
TEST(CommonRoutes, ColumnKindsAreTheClassifiersClasses) {
  Bank bank;
  bank.StartRouter();
  const std::string token = bank.Login();
  ASSERT_FALSE(token.empty());
  struct Case {
    const char* query;
    const char* kinds;
  };
  // The empty item in nama,,tahun gets no entry in the reply, and an empty column list gives an
  // empty object even for an unknown table. With no table named, the columns still get a class.
  const Case cases[] = {
      {"table=obx_cr_006&columns=persen_suku_bunga,baki_debet,tgl_mulai,sandi_kantor,nilai_agunan",
       R"({"persen_suku_bunga":"decimal","baki_debet":"currency","tgl_mulai":"date",)"
       R"("sandi_kantor":"code","nilai_agunan":"currency"})"},
      // A prefixed name is the same table.
      {"table=20251231_0_obx_cr_006&columns=persen_suku_bunga", R"({"persen_suku_bunga":"decimal"})"},
      {"table=&columns=SaldoAtauNilai,audit_ke,nama,,tahun",
       R"({"SaldoAtauNilai":"currency","audit_ke":"integer","nama":"text","tahun":"integer"})"},
      {"table=tidak_ada&columns=", "{}"},
  };
  for (const Case& c : cases) {
    Reply reply = bank.Call("GET", std::string("/api/column-kinds?") + c.query, "", token);
    EXPECT_EQ(reply.status, 200) << c.query << " " << reply.raw;
    EXPECT_EQ(reply.code(), "00") << c.query;
    // Comparing the dumps also checks the order of the keys, which has to be the order in which
    // the columns were asked for.
    EXPECT_EQ(reply.data().dump(), json::OrderedJson::parse(c.kinds).dump()) << c.query;
  }
}

}  // namespace
}  // namespace rovalt::testing
