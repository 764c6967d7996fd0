/*
 * Drives the fixture's routes in process against a scratch database and checks both the replies
 * and what the table holds afterwards. SetUp creates a four-row table and a view, then mounts the
 * routes on a bare router, so no /api prefix or sign-in is involved. The tests send requests
 * through Call and read the replies through Body and Ids. The raw-update tests also ask the
 * database itself, because a refused update answers HTTP 200 just as a successful one does.
 * Expected ids, totals and counts are written out by hand from the seed rows, so a change to those
 * rows must be carried through to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/router.h"
#include "kit_fixture.h"
#include "pkg/response/json.h"
#include "scratch_db.h"

namespace rovalt::kitfixture {
namespace {

class KitFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rows cover the awkward cells: rows 1 and 3 share kode_kantor_cabang 001, row 3 has no
    // date, and row 4 has no kode_kantor_cabang and a plafon with a fraction.
    sdb_.Exec(
        "CREATE TABLE `202512_0_slik_f01` (id INT PRIMARY KEY, kode_kantor_cabang VARCHAR(3),"
        " plafon DECIMAL(20,2), tanggal_mulai DATE, keterangan VARCHAR(50))");
    sdb_.Exec(
        "INSERT INTO `202512_0_slik_f01` VALUES (1,'001',150000000.00,'2025-01-31',NULL),"
        " (2,'002',50000000.00,'2025-02-28',NULL), (3,'001',100000000.00,NULL,'lama'),"
        " (4,NULL,250000000.50,'2025-03-31',NULL)");
    // Valid by shape but not a table the fixture may reach: a view.
    sdb_.Exec("CREATE VIEW `202512_0_lihat` AS SELECT id FROM `202512_0_slik_f01`");
    MountKitFixture(router_, {[this] { return sdb_.pool(); }, [this] { return sdb_.name(); }});
  }

  // Query values skip URL parsing here, so a filter such as >=100000000 is written without percent
  // escapes. The multimap also lets a test repeat a key.
  http::Response Call(const std::string& method, const std::string& path,
                      std::multimap<std::string, std::string> query = {},
                      const std::string& body = "") {
    http::Request q;
    q.method = method;
    q.path = path;
    q.query_params = std::move(query);
    q.body = body;
    http::Response r;
    router_.Serve(q, r);
    return r;
  }
  json::Json Body(const http::Response& r) { return json::Json::parse(r.body()); }
  // Cells travel as JSON strings, numbers included, hence the stoi. The order of the reply is
  // kept, so comparing the result with a list also checks the sorting.
  std::vector<int> Ids(const json::Json& reply) {
    std::vector<int> ids;
    for (const auto& row : reply["rows"]) ids.push_back(std::stoi(row["id"].get<std::string>()));
    return ids;
  }
  std::string Checksum() {
    // CHECKSUM TABLE answers one row of table name and checksum, so index 1 is the checksum.
    return *sdb_.pool()->Query("CHECKSUM TABLE `202512_0_slik_f01`").rows[0][1];
  }

  // Declared before router_ and therefore destroyed after it: the mounted routes reach this
  // database through the fixture's `this`.
  testing::PooledScratchDb sdb_;
  http::Router router_;
};

TEST_F(KitFixtureTest, OnlyWorkingTableNamesAreAdmitted) {
  for (const std::string n : {"202512_0_slik_f01", "202511_12_lbi_2018_11", "202512_0_a"})
    EXPECT_TRUE(IsWorkingTableName(n)) << n;
  // The refused names include four leading digits instead of six (2025_0_slik_f01), nothing after
  // the segment (202512_0_), a capital letter, a hyphen, and a last part that starts with a digit
  // (202512_0_9x).
  for (const std::string n : {"", "slik_f01", "2025_0_slik_f01", "202512_0_", "202512_0_Slik",
                              "202512_0_slik`; DROP TABLE x", "202512_0_slik f01",
                              "202512_0_slik-f01", "sys_audit_adjustment", "202512_0_9x"})
    EXPECT_FALSE(IsWorkingTableName(n)) << n;
  // Right shape, but missing or not a base table.
  EXPECT_EQ(Call("GET", "/kit-fixture/202512_0_slik_f02").status(), 404);
  // The view's name passes the shape check and it has an id column, so it is the BASE TABLE
  // condition in Admit that turns it away.
  EXPECT_EQ(Call("GET", "/kit-fixture/202512_0_lihat").status(), 404);
  EXPECT_EQ(Call("GET", "/kit-fixture/202512_0_lihat/distinct", {{"column", "id"}}).status(), 404);
}

TEST_F(KitFixtureTest, RowsArePagedSortedAndFilteredInTheWireLanguage) {
  struct Case {
    std::multimap<std::string, std::string> query;
    std::vector<int> ids;
    int total;
  };
  // Sorted by plafon upwards the ids run 2, 3, 1, 4, so page 2 with limit 2 skips two rows and
  // gives 1, 4 while the total stays 4. Limit 0 switches paging off, which is why page 3 still
  // shows all four rows.
  const std::vector<Case> cases = {
      {{}, {1, 2, 3, 4}, 4},
      {{{"plafon", ">=100000000"}}, {1, 3, 4}, 3},
      {{{"kode_kantor_cabang", "=001"}, {"sortBy", "plafon"}, {"sortDir", "desc"}}, {1, 3}, 2},
      {{{"kode_kantor_cabang", "002,[empty]"}}, {2, 4}, 2},
      {{{"sortBy", "plafon"}, {"sortDir", "asc"}, {"limit", "2"}, {"page", "2"}}, {1, 4}, 4},
      {{{"limit", "0"}, {"page", "3"}}, {1, 2, 3, 4}, 4},
      // Control keys, blank values and keys that are no column restrict nothing.
      {{{"plafon", "  "}, {"bukan_kolom", "=1"}, {"periode", "202512"}}, {1, 2, 3, 4}, 4},
      // A sort key that is no column falls back to the id order.
      {{{"sortBy", "id`; DROP"}, {"sortDir", "desc"}}, {1, 2, 3, 4}, 4},
  };
  for (const auto& c : cases) {
    const http::Response r = Call("GET", "/kit-fixture/202512_0_slik_f01", c.query);
    ASSERT_EQ(r.status(), 200) << r.body();
    const json::Json b = Body(r);
    EXPECT_EQ(Ids(b), c.ids) << r.body();
    EXPECT_EQ(b["total"].get<int>(), c.total);
    EXPECT_EQ(b["data"], b["rows"]);
  }
  // Row 4 exceeds the bound by just 0.50, so this fails if the fraction is lost in the comparison
  // or in the reply.
  const json::Json b = Body(Call("GET", "/kit-fixture/202512_0_slik_f01", {{"plafon", ">250000000"}}));
  ASSERT_EQ(b["rows"].size(), 1u);
  EXPECT_EQ(b["rows"][0]["plafon"], "250000000.50");
  EXPECT_EQ(b["rows"][0]["tanggal_mulai"], "2025-03-31");
  EXPECT_TRUE(b["rows"][0]["kode_kantor_cabang"].is_null());
}

TEST_F(KitFixtureTest, DistinctListsTheColumnsValues) {
  const http::Response r =
      Call("GET", "/kit-fixture/202512_0_slik_f01/distinct", {{"column", "kode_kantor_cabang"}});
  ASSERT_EQ(r.status(), 200) << r.body();
  const json::Json b = Body(r);
  // The three entries are 001, 002 and the missing value of row 4, which has an entry of its own
  // and sorts ahead of 001.
  ASSERT_EQ(b["values"].size(), 3u);
  EXPECT_EQ(b["values"][1]["value"], "001");
  EXPECT_EQ(b["values"][1]["count"], 2);
  EXPECT_EQ(Call("GET", "/kit-fixture/202512_0_slik_f01/distinct", {{"column", "nope"}}).status(), 400);
}

TEST_F(KitFixtureTest, RawUpdateSetsBoundValuesOnTheMatchingRowsOnly) {
  // The new value carries a quote and a comment marker. It must be stored as plain text, and rows
  // 2 and 4, which have another kode_kantor_cabang or none, must stay as they were.
  const http::Response r = Call(
      "POST", "/kit-fixture/raw-update", {},
      R"({"table":"202512_0_slik_f01","set":{"keterangan":"DIPERIKSA'; --"},"where":{"kode_kantor_cabang":"001"},"db":"pelaporan"})");
  ASSERT_EQ(r.status(), 200);
  EXPECT_EQ(Body(r)["responseCode"], "00") << r.body();
  const db::ResultSet rs =
      sdb_.pool()->Query("SELECT id FROM `202512_0_slik_f01` WHERE keterangan = 'DIPERIKSA''; --' ORDER BY id");
  ASSERT_EQ(rs.rows.size(), 2u);
  EXPECT_EQ(*rs.rows[0][0], "1");
  EXPECT_EQ(*rs.rows[1][0], "3");
}

TEST_F(KitFixtureTest, RawUpdateRefusalsChangeNothing) {
  const std::string before = Checksum();
  struct Case {
    std::string body;
    std::string message;  // "" = the database's own text, whatever it says
  };
  // All but the last body are refused before an UPDATE is sent. The last one passes those checks
  // and fails in the server, whose message quotes the bad date.
  const std::vector<Case> cases = {
      {"not json", "Payload JSON tidak valid"},
      {R"({"table":"202512_0_slik_f01","set":{},"db":"pelaporan"})", "Tidak ada kolom yang diupdate"},
      {R"({"table":"202512_0_slik_f01","set":{"keterangan":"x"},"db":"main"})", "Database tidak dikenal: main"},
      {R"({"table":"kredit","set":{"keterangan":"x"},"db":"pelaporan"})", "Tabel tidak dikenal: kredit"},
      {R"({"table":"202512_0_slik_f01","set":{"ket`=1,id":"x"},"db":"pelaporan"})", "Kolom tidak dikenal: ket`=1,id"},
      {R"({"table":"202512_0_slik_f01","set":{"keterangan":"x"},"where":{"1=1 OR id":"1"},"db":"pelaporan"})", "Kolom tidak dikenal: 1=1 OR id"},
      {R"({"table":"202512_0_slik_f01","set":{"tanggal_mulai":"31-12-2025x"},"where":{"kode_kantor_cabang":"001"},"db":"pelaporan"})", ""},
  };
  for (const auto& c : cases) {
    const http::Response r = Call("POST", "/kit-fixture/raw-update", {}, c.body);
    ASSERT_EQ(r.status(), 200) << c.body;
    const json::Json b = Body(r);
    EXPECT_EQ(b["responseCode"], "99") << c.body;
    if (!c.message.empty()) EXPECT_EQ(b["responseMessage"], c.message);
    else EXPECT_NE(b["responseMessage"].get<std::string>().find("31-12-2025x"), std::string::npos) << r.body();
  }
  // One comparison after the loop covers all the cases, since a change made by any of them would
  // show in the checksum.
  EXPECT_EQ(Checksum(), before);
}

}  // namespace
}  // namespace rovalt::kitfixture
