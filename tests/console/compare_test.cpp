// POST /api/compare/summary-allcols on a bank of the test's own: counts, common columns in
// tableB's order and spelling, the fixed exclusions, the echoes, and the refusal of any table
// the information schema does not list under exactly that name.

#include <gtest/gtest.h>

#include "../common_services/bank_fixture.h"

namespace rovalt::testing {
namespace {

// Sets up pairs of tables, signs in through the router and posts bodies to the compare endpoint,
// checking the JSON that comes back. The single test goes from good requests to refusals and ends
// by taking the database pools away. Its requests share one lambda that takes the body and the
// token, so a case can vary either. The tables do not change after setup, so the expected counts
// and column lists follow from the statements at the top.
const char* kRegister =
    " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(20) NOT NULL, "
    "nama_laporan VARCHAR(100) NOT NULL, periode VARCHAR(20) NOT NULL, status_lapor VARCHAR(50) "
    "DEFAULT 'Draft', prefix_table VARCHAR(100))";

TEST(Compare, SummaryOfTwoTables) {
  Bank bank;
  bank.Exec("CREATE DATABASE " + bank.main() + "_pelaporan");
  bank.Exec("CREATE TABLE " + bank.M("status_pelaporan") + kRegister);
  bank.Exec("CREATE TABLE " + bank.R("status_pelaporan") + kRegister);
  bank.Exec("INSERT INTO " + bank.M("status_pelaporan") +
            " (kode_laporan, nama_laporan, periode) VALUES ('SLIK', 'a', '202511'), "
            "('RBB', 'b', '202512')");
  bank.Exec("INSERT INTO " + bank.R("status_pelaporan") +
            " (kode_laporan, nama_laporan, periode) VALUES ('SLIK', 'a', '202511')");
  // The shared names match only when letter case is ignored. Of b_cols, flag_detail and Id fall to
  // the fixed exclusions and y has no partner in a_cols, which leaves NO_REKENING and X.
  bank.Exec("CREATE TABLE " + bank.M("a_cols") + " (ID INT, Flag_Detail INT, No_Rekening INT, x INT)");
  bank.Exec("CREATE TABLE " + bank.R("b_cols") + " (flag_detail INT, y INT, NO_REKENING INT, Id INT, X INT)");
  bank.Exec("CREATE TABLE " + bank.R("other") + " (q INT)");
  bank.StartRouter();
  const std::string token = bank.Login();
  ASSERT_FALSE(token.empty());
  auto post = [&](const std::string& body, const std::string& tok) {
    return bank.Call("POST", "/api/compare/summary-allcols", body, tok);
  };

  Reply r = post(R"({"tableA":"status_pelaporan","tableB":"status_pelaporan",)"
                 R"("keyColumn":"","excludeColumns":["NAMA_LAPORAN"]})",
                 token);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/json");
  // RBB is in tableA only, yet added and removed stay empty: the reply gives row counts and
  // columns, not a row comparison. NAMA_LAPORAN takes out nama_laporan but is echoed in the
  // caller's spelling.
  EXPECT_EQ(r.body.dump(),
            R"({"totalRowsA":2,"totalRowsB":1,"totalAdded":0,"totalRemoved":0,"totalChanged":0,)"
            R"("commonColumns":["kode_laporan","periode","status_lapor","prefix_table"],)"
            R"("excludeColumns":["NAMA_LAPORAN"],"keyColumn":"no_rekening","diffColsDetail":{},)"
            R"("added":[],"removed":[],"changed":[]})");

  // Keys in any letter case; tableB's spelling and order; id and flag_detail always out.
  r = post(R"({"tablea":"a_cols","TABLEB":"b_cols","keycolumn":"nik"})", token);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body["commonColumns"].dump(), R"(["NO_REKENING","X"])");
  EXPECT_TRUE(r.body["excludeColumns"].is_null());
  // Neither table has a column nik, so the key column is echoed without a check against them.
  EXPECT_EQ(r.body["keyColumn"], "nik");
  EXPECT_EQ(r.body["totalRowsA"], 0);

  // The tables share no column (other has only q), and that is answered with null, not with an
  // empty list.
  r = post(R"({"tableA":"a_cols","tableB":"other"})", token);
  EXPECT_TRUE(r.body["commonColumns"].is_null()) << r.raw;

  const std::string bad = R"({"error":"bad_request","message":"Payload JSON tidak valid"})";
  // Unknown names, wrong types and broken JSON must get the same reply, so a caller cannot tell
  // from it which tables exist.
  for (const std::string& body : {
           std::string(R"({"tableA":"no_such","tableB":"other"})"),
           std::string(R"({"tableA":"other","tableB":"other"})"),  // not in the core database
           std::string(R"({"tableA":"STATUS_PELAPORAN","tableB":"status_pelaporan"})"),
           std::string(R"({"tableA":"a_cols`","tableB":"other"})"),
           std::string(R"({"tableA":"a_cols","tableB":"other","excludeColumns":"x"})"),
           std::string(R"({"tableA":"a_cols","tableB":"other","excludeColumns":[1]})"),
           std::string(R"({"tableA":1,"tableB":"other"})"),
           std::string("not json"),
       }) {
    Reply x = post(body, token);
    EXPECT_EQ(x.status, 400) << body;
    EXPECT_EQ(x.body.dump(), bad) << body;
  }
  EXPECT_EQ(post(R"({"tableA":"a_cols","tableB":"other"})", "").status, 401);

  // Stays at the end, since later requests would find no database. The token from the earlier
  // sign-in still passes, so the answer is 500 and not 401.
  bank.pools().SetPools(nullptr, nullptr, nullptr);
  r = post(R"({"tableA":"a_cols","tableB":"other"})", token);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body.dump(),
            R"({"error":"internal_error","message":"koneksi database utama tidak aktif"})");
}

}  // namespace
}  // namespace rovalt::testing
