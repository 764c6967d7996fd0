// The raw-table routes on the real server: only a report's four working tables and their own
// columns are written, refusals run no statement, and a bulk insert is all or nothing across its
// statements, emptying the table first when asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scv_api_fixture.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

// Posts JSON to the raw routes and checks the reply code together with the stored rows. The
// refusal test sends bad requests and compares a table checksum from before and after. The write
// test is one long sequence on 202511_0_scv_kewajiban: it fills the table, makes replacing inserts
// fail, then updates, inserts and deletes, with later counts resting on the rows that earlier
// steps left. Its steps therefore can't be reordered or dropped on their own.
struct RawCase {
  std::string route;
  std::string body;
  int status;
  std::string code, message;  // message "" when not checked
};

// The table can be named whole or as a base name with `prefixTable`; the two are joined before the
// check, so the refusal quotes 202511_0_scv_ref_kotakab. A base name without a prefix, or with a
// malformed one such as 2024_0, is refused. An allowed name whose table doesn't exist is a 404
// instead of a 400.
TEST_F(ScvApi, RawRoutesRefuseOtherTablesAndColumnsBeforeAnyStatement) {
  const std::string before = Checksum("202511_0_scv_kewajiban");
  // The tail of a JSON object: it starts with a comma and closes the brace that the case opened,
  // so it has to be appended to an unclosed beginning.
  const std::string set = R"(,"set":{"kolek":"2"},"where":{}})";
  const std::vector<RawCase> cases = {
      {"raw-update", R"({"table":"scv_ref_kotakab","prefixTable":"202511_0")" + set, 400, "99",
       "Tabel tidak diizinkan: 202511_0_scv_ref_kotakab"},
      {"raw-update", R"({"table":"scv_ref_kotakab")" + set, 400, "99", ""},
      {"raw-update", R"({"table":"status_pelaporan")" + set, 400, "99", ""},
      {"raw-update", R"({"table":"scv_kewajiban")" + set, 400, "99", ""},
      {"raw-update", R"({"table":"scv_kewajiban","prefixTable":"2024_0")" + set, 400, "99", ""},
      {"raw-update", R"({"table":"202511_0_scv_kewajiban","set":{"nope":1},"where":{}})", 400,
       "99", "Kolom tidak dikenal: nope"},
      {"raw-update", R"({"table":"202511_0_scv_kewajiban","set":{"kolek`":1},"where":{}})", 400,
       "99", "Kolom tidak dikenal: kolek`"},
      {"raw-update", R"({"table":"202511_0_scv_kewajiban","set":{"kolek":1},"where":{"ko lek":1}})",
       400, "99", "Kolom tidak dikenal: ko lek"},
      {"raw-update", R"({"table":"202511_0_scv_kewajiban"})", 400, "99",
       "Invalid payload for update"},
      {"raw-update", R"({"set":{}})", 400, "99", "Table required"},
      {"raw-update", "[]", 400, "99", "Invalid JSON payload"},
      {"raw-bulk-insert", R"({"table":"scv_kewajiban","prefixTable":"202511_0","rows":[]})", 400,
       "99", "Table & rows required"},
      {"raw-bulk-insert", R"({"table":"scv_kewajiban","prefixTable":"202511_0","rows":["x"]})",
       400, "99", "Invalid row structure"},
      {"raw-insert", R"({"table":"scv_kewajiban","prefixTable":"202511_0"})", 400, "99",
       "Table & row required"},
      {"raw-delete", R"({"table":"scv_kewajiban","prefixTable":"202511_0","id":null})", 400, "99",
       "Table & id required"},
      {"raw-delete-all", R"({"table":"scv_simpanan","prefixTable":"202511_1"})", 404, "99",
       "Tabel tidak ditemukan: 202511_1_scv_simpanan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route + " " + c.body);
    auto r = Send("POST", "/api/scv/" + c.route, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    EXPECT_EQ(Body(r)["responseCode"], c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(Body(r)["responseMessage"], c.message);
    }
  }
  // One comparison after the loop covers the whole run of refusals for this table; a mismatch does
  // not tell which case wrote to it.
  EXPECT_EQ(Checksum("202511_0_scv_kewajiban"), before);
}

TEST_F(ScvApi, BulkInsertIsAllOrNothingAndTheOtherRawWritesHitTheirRows) {
  const std::string kew = Rep("202511_0_scv_kewajiban");
  // Returns the status and the parsed body, with status 0 when no reply came. It uses EXPECT
  // because a fatal ASSERT can't be used in a function that returns a value.
  auto post = [](const std::string& route, const json::Json& body) {
    auto r = Send("POST", "/api/scv/" + route, body.dump());
    EXPECT_TRUE(r);
    return std::make_pair(r ? r->status : 0, Body(r));
  };
  // 4,500 rows travel in three statements; the second lacks `cif`, which is stored as NULL.
  json::Json rows = json::Json::array();
  // Odd rows get an empty kolek and even ones "1", 2250 of each; the update further down counts on
  // that split.
  for (int i = 1; i <= 4500; ++i) {
    json::Json row = {{"detail", "D"}, {"cif", utils::Cat({"C", std::to_string(i)})},
                      {"no_rekening", utils::Cat({"R", std::to_string(i)})}, {"kolek", i % 2 ? "" : "1"}};
    if (i == 2) row.erase("cif");
    rows.push_back(row);
  }
  auto [status, j] = post("raw-bulk-insert",
                          {{"table", "scv_kewajiban"}, {"prefixTable", "202511_0"}, {"rows", rows}});
  ASSERT_EQ(status, 200) << j.dump();
  EXPECT_EQ(j["responseMessage"], "OK");
  EXPECT_EQ(j["affectedRows"], 4500);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + kew), "4500");
  // A key missing from one row must not shift the values of that row or of its neighbours.
  EXPECT_EQ(Scalar("SELECT IFNULL(cif, 'null') FROM " + kew + " WHERE no_rekening = 'R2'"), "null");

  // A refused row, in the first statement or in the last, undoes the emptying and every
  // statement before it.
  const std::string before = Checksum("202511_0_scv_kewajiban");
  // Ids run from 900001 to 904100, and the chosen row is given 900001, the id of the first row.
  // Index 1 collides within the same statement; index 4099 is the last row and collides after
  // earlier statements have succeeded.
  for (const size_t refused : {size_t{1}, size_t{4099}}) {
    SCOPED_TRACE(refused);
    json::Json again = json::Json::array();
    for (int i = 1; i <= 4100; ++i) again.push_back({{"detail", "D"}, {"id", 900000 + i}});
    again[refused]["id"] = 900001;
    // `replace` empties the table first, and the unchanged checksum shows that this is undone too.
    // The emptying has to stay inside the transaction: in MySQL a TRUNCATE commits by itself and
    // could not be rolled back.
    std::tie(status, j) = post("raw-bulk-insert", {{"table", "scv_kewajiban"},
                                                   {"prefixTable", "202511_0"},
                                                   {"replace", true},
                                                   {"rows", again}});
    EXPECT_EQ(status, 500) << j.dump();
    EXPECT_EQ(j["responseCode"], "99");
    EXPECT_EQ(j["responseMessage"],
              "Gagal menyimpan data 202511_0_scv_kewajiban: data dengan kunci yang sama sudah ada");
    EXPECT_EQ(Checksum("202511_0_scv_kewajiban"), before);
  }

  // A value that does not fit its column is named with its row.
  std::tie(status, j) = post(
      "raw-bulk-insert",
      {{"table", "scv_kewajiban"},
       {"prefixTable", "202511_0"},
       {"replace", true},
       {"rows", {{{"detail", "D"}, {"no_rekening", "A"}},
                 {{"detail", "D"}, {"no_rekening", std::string(40, '9')}}}}});
  EXPECT_EQ(status, 500) << j.dump();
  // Rows are numbered from 1 in the message, so the second row, with its 40-digit account number,
  // is "baris 2".
  EXPECT_NE(j["responseMessage"].get<std::string>().find("baris 2: "), std::string::npos)
      << j.dump();
  EXPECT_EQ(Checksum("202511_0_scv_kewajiban"), before);

  // The batch update form of the liability screen: the table named whole, `db` "pelaporan".
  std::tie(status, j) = post("raw-update", {{"table", "202511_0_scv_kewajiban"},
                                            {"db", "pelaporan"},
                                            {"set", {{"KOLEK", "5"}}},
                                            {"where", {{"kolek", ""}}}});
  // The column is given as KOLEK and still matches, as names are compared without regard to case.
  EXPECT_EQ(j["responseCode"], "00") << j.dump();
  // The 2250 empty values became "5" and the rows with "1" were left alone.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(DISTINCT kolek ORDER BY kolek) FROM " + kew), "1,5");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + kew + " WHERE kolek = '5'"), "2250");

  std::tie(status, j) = post("raw-insert", {{"table", "scv_kewajiban"},
                                            {"prefixTable", "202511_0"},
                                            {"row", {{"detail", "D"}, {"no_rekening", "BARU"}}}});
  ASSERT_EQ(j["responseCode"], "00") << j.dump();
  // The id comes from the reply, and the steps below use it to address this one row.
  const std::string id = std::to_string(j["insertId"].get<int64_t>());
  EXPECT_EQ(Scalar("SELECT no_rekening FROM " + kew + " WHERE id = ?", {id}), "BARU");
  // The `row` form of an update: `id` picks the row, and the other cells are the values to set.
  std::tie(status, j) = post("raw-update", {{"table", "scv_kewajiban"},
                                            {"prefixTable", "202511_0"},
                                            {"row", {{"id", std::stoll(id)}, {"plafon", 7}}}});
  EXPECT_EQ(j["responseCode"], "00") << j.dump();
  EXPECT_EQ(Scalar("SELECT plafon FROM " + kew + " WHERE id = ?", {id}), "7");
  std::tie(status, j) = post("raw-update", {{"table", "scv_kewajiban"},
                                            {"prefixTable", "202511_0"},
                                            {"set", {{"tunggakan_pokok", 3}}},
                                            {"where", json::Json::object()}});
  // An empty `where` object means every row: the 4500 inserted in bulk and the single one added
  // since. Leaving `where` out altogether is refused, as the refusal cases show.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + kew + " WHERE tunggakan_pokok = 3"), "4501");
  // The id as text names the same row.
  std::tie(status, j) = post("raw-delete",
                             {{"table", "scv_kewajiban"}, {"prefixTable", "202511_0"}, {"id", id}});
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + kew + " WHERE id = ?", {id}), "0");
  // The second round runs on a table that is already empty and must succeed in the same way.
  for (int round = 0; round < 2; ++round) {
    std::tie(status, j) =
        post("raw-delete-all", {{"table", "scv_kewajiban"}, {"prefixTable", "202511_0"}});
    EXPECT_EQ(j["responseCode"], "00");
    EXPECT_EQ(j["responseMessage"], "All rows deleted");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + kew), "0");
  }
}

}  // namespace
}  // namespace rovalt::testing
