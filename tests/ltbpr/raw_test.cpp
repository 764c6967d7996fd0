// The raw-table writes of /api/ltbpr over the real server: a report's form tables only, their
// own columns only, the text import's replace in one transaction, and no mass update.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ltbpr_host.h"

namespace rovalt::testing {
namespace {

// The steps form a chain: each one starts from the rows the previous one left, so moving or
// dropping a step changes what the later ones expect. The report is created first because the
// writes go to its prefixed tables.
TEST_F(LtbprServer, RawWritesReachOnlyAReportsFormTablesAndReplaceKeepsOldRowsOnARefusal) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  const std::string e0701 = Table("202512_0", "ltbpr_E0701");
  // Reads the table afresh at each call. NULL shows as "-", which keeps it apart from an empty
  // text, and the order by id gives the order of insertion.
  auto rows = [&] { return Rows("SELECT IFNULL(tgl_rapat, '-'), IFNULL(jml_peserta, '-'), topik, "
                                "IFNULL(keterangan, '-') FROM " + e0701 + " ORDER BY id"); };

  // The first row's keys are the columns; a key only a later row carries is ignored.
  auto r = Post("/api/ltbpr/raw-bulk-insert",
                R"({"table":"LTBPR_e0701","prefixTable":"202512_0","rows":[)"
                R"({"tgl_rapat":"2025-12-31","jml_peserta":3,"topik":"a"},{"topik":"b","nope":1}]})");
  ASSERT_TRUE(r);
  // The table was sent as LTBPR_e0701 and the rows are found in ltbpr_E0701, so the form name
  // matches in any letter case.
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["affectedRows"], 2);
  // The second row lacks tgl_rapat and jml_peserta, which are columns because the first row has
  // them; they are stored as NULL, hence "-|-|b|-".
  EXPECT_EQ(rows(), "2025-12-31|3|a|-\n-|-|b|-\n");

  // The read gives every row by id, numbers as numbers and dates as local date-times.
  r = host_->Send("GET", "/api/ltbpr/raw-select?table=ltbpr_e0701&prefixTable=202512_0", "");
  auto sel = Body(r);
  EXPECT_EQ(sel["responseCode"], "00") << r->body;
  EXPECT_EQ(sel["columns"][0], "id");
  ASSERT_EQ(sel["rows"].size(), 2u);
  // Compares the beginning alone, which leaves what follows the seconds open.
  EXPECT_TRUE(sel["rows"][0]["tgl_rapat"].get<std::string>().starts_with("2025-12-31T00:00:00"));
  EXPECT_EQ(sel["rows"][0]["jml_peserta"], 3);
  EXPECT_EQ(sel["rows"][1]["tgl_rapat"], nullptr);
  EXPECT_EQ(sel["rows"][1]["topik"], "b");
  // A read may leave out prefixTable; the writes below that leave it out are refused.
  r = host_->Send("GET", "/api/ltbpr/raw-select?table=ltbpr_E0600", "");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["columns"].size(), 8u);
  // In turn: a real table that is not a form, a prefix whose %60 decodes to a backtick, and an
  // empty name. A refused read still carries empty columns and rows, so a caller can loop over
  // them without a check.
  for (const char* q : {"table=status_pelaporan", "table=ltbpr_E0600&prefixTable=x%60y", "table="}) {
    r = host_->Send("GET", std::string("/api/ltbpr/raw-select?") + q, "");
    EXPECT_EQ(r->status, 400) << q;
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_EQ(Body(r)["columns"], json::Json::array());
    EXPECT_EQ(Body(r)["rows"], json::Json::array());
  }

  // A refused row (a repeated id) in a replace leaves the old rows.
  r = Post("/api/ltbpr/raw-replace", R"({"table":"ltbpr_E0701","prefixTable":"202512_0","rows":[)"
                                     R"({"id":900,"topik":"c"},{"id":900,"topik":"d"}]})");
  // The first row with id 900 is acceptable and the second collides with it, so the failure comes
  // after the replace has begun. The answer is 500, not 400, and both old rows must be back.
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(Body(r)["responseCode"], "99");
  EXPECT_EQ(Body(r)["message"], Body(r)["responseMessage"]);
  EXPECT_EQ(rows(), "2025-12-31|3|a|-\n-|-|b|-\n");
  r = Post("/api/ltbpr/raw-replace", R"({"table":"ltbpr_E0701","prefixTable":"202512_0","rows":[)"
                                     R"({"topik":"c","jenis":""},{"topik":"d","jenis":"0"}]})");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["affectedRows"], 2);
  // The rows a and b are gone. The new ones differ in jenis, '' for c and '0' for d, which the
  // next update relies on.
  EXPECT_EQ(rows(), "-|-|c|-\n-|-|d|-\n");

  // A null or empty condition matches NULL or ''.
  r = Post("/api/ltbpr/raw-update", R"({"table":"ltbpr_E0701","prefixTable":"202512_0",)"
                                    R"("set":{"keterangan":"x"},"where":{"jenis":null}})");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["message"], "OK");
  // Only c is changed: its jenis is '', while the '0' of d does not count as empty.
  EXPECT_EQ(rows(), "-|-|c|x\n-|-|d|-\n");
  // The database assigned this id, so it is looked up. It is kept as text because it is pasted
  // into the JSON bodies below as a bare number.
  const std::string d = Scalar("SELECT id FROM " + e0701 + " WHERE topik = 'd'");
  // The second shape of an update: "row" takes the place of "set" and "where", its id choosing the
  // row and its other keys giving the new values.
  r = Post("/api/ltbpr/raw-update", R"({"table":"ltbpr_E0701","prefixTable":"202512_0","row":{"id":)" + d +
                                        R"(,"keterangan":"y"}})");
  EXPECT_EQ(rows(), "-|-|c|x\n-|-|d|y\n");

  struct Case {
    std::string route, body;
    int status;
    std::string message;
  };
  // A fragment without braces; each body below adds its own braces and remaining keys.
  const std::string form = R"("table":"ltbpr_E0701","prefixTable":"202512_0")";
  // An update without a condition, or with an empty one, is refused rather than applied to the
  // whole form. A table name that already carries the prefix is unknown, since the two are sent
  // separately. A body that is not JSON gets the same message as one without rows.
  const std::vector<Case> refused = {
      {"raw-update", "{" + form + R"(,"set":{"keterangan":"z"}})", 400, "Invalid payload for update"},
      {"raw-update", "{" + form + R"(,"set":{"keterangan":"z"},"where":{}})", 400, "Invalid payload for update"},
      {"raw-update", "{" + form + R"(,"set":{"nope":1},"where":{"id":1}})", 400, "Kolom tidak dikenal: nope"},
      {"raw-update", R"({"table":"ltbpr_E0701","set":{"topik":"z"},"where":{"id":1}})", 400, "prefixTable wajib diisi"},
      {"raw-insert", R"({"table":"ltbpr_E0701","prefixTable":"x`y","row":{"topik":"z"}})", 400, "prefixTable tidak valid: x`y"},
      {"raw-insert", R"({"table":"status_pelaporan","prefixTable":"202512_0","row":{"topik":"z"}})", 400, "Tabel tidak dikenal: status_pelaporan"},
      {"raw-insert", R"({"table":"202512_0_ltbpr_E0701","prefixTable":"202512_0","row":{"topik":"z"}})", 400, "Tabel tidak dikenal: 202512_0_ltbpr_E0701"},
      {"raw-delete-all", R"({"table":"ltbpr_E0701"})", 400, "prefixTable wajib diisi"},
      {"raw-delete", "{" + form + "}", 400, "Table & id required"},
      {"raw-bulk-insert", "{" + form + R"(,"rows":[]})", 400, "Table & rows required"},
      {"raw-replace", "nope", 400, "Table & rows required"},
  };
  // Taken once ahead of the loop and compared once after it, so a write by one of the refused
  // requests shows as a changed checksum.
  const auto before = Checksums();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.route + " " + c.body);
    r = Post("/api/ltbpr/" + c.route, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
    EXPECT_EQ(Body(r)["message"], c.message);
  }
  EXPECT_EQ(Checksums(), before);

  r = Post("/api/ltbpr/raw-delete", "{" + form + R"(,"id":)" + d + "}");
  EXPECT_EQ(Body(r)["responseCode"], "00");
  // Row d goes by its id and c stays, which leaves something for the next request to delete.
  EXPECT_EQ(rows(), "-|-|c|x\n");
  r = Post("/api/ltbpr/raw-delete-all", "{" + form + "}");
  EXPECT_EQ(Body(r)["responseMessage"], "All rows deleted");
  EXPECT_EQ(Body(r)["message"], "All rows deleted");
  // The query still runs, so the table itself outlives the deletion of its rows.
  EXPECT_EQ(rows(), "");
}

// Starts by storing one row through the same route, so the later refusal has something to keep and
// the empty replace has something to remove.
TEST_F(LtbprServer, ReplaceByNoRowsEmptiesAFormAndAValueTooLongKeepsItNamingTheColumn) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  const std::string e0201 = Table("202512_0", "ltbpr_E0201");
  auto rows = [&] { return Rows("SELECT flag_detail, kode_komponen, nik, tugas FROM " + e0201 + " ORDER BY id"); };
  auto r = Post("/api/ltbpr/raw-replace", R"({"table":"ltbpr_E0201","prefixTable":"202512_0","rows":[)"
                                          R"({"flag_detail":"D01","kode_komponen":"011000000000","nik":"3201","tugas":"a"}]})");
  ASSERT_TRUE(r);
  ASSERT_EQ(Body(r)["responseCode"], "00") << r->body;
  ASSERT_EQ(rows(), "D01|011000000000|3201|a\n");

  // A NIK longer than its column: refused in the user's words, the column named, nothing changed.
  const auto before = Checksums();
  r = Post("/api/ltbpr/raw-replace", R"({"table":"ltbpr_E0201","prefixTable":"202512_0","rows":[)"
                                     R"({"flag_detail":"D01","kode_komponen":"011000000000","nik":"3201","tugas":"b"},)"
                                     R"({"flag_detail":"D01","kode_komponen":"011000000000","nik":"123456789012345678901234567890","tugas":"c"}]})");
  // The first row of this request is valid and would turn tugas from "a" to "b"; the second has a
  // nik of 30 digits. The equal checksums below show that not even the valid row was kept.
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(Body(r)["responseCode"], "99");
  const std::string cause = Body(r)["responseMessage"];
  EXPECT_NE(cause.find("nik"), std::string::npos) << cause;
  // The database's own wording must not reach the user.
  EXPECT_EQ(cause.find("Data too long"), std::string::npos) << cause;
  EXPECT_EQ(Checksums(), before);

  // A header-only file: no rows left.
  r = Post("/api/ltbpr/raw-replace", R"({"table":"ltbpr_E0201","prefixTable":"202512_0","rows":[]})");
  // An empty list is a valid replace, whereas raw-bulk-insert refuses one.
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["affectedRows"], 0);
  EXPECT_EQ(rows(), "");
}

}  // namespace
}  // namespace rovalt::testing
