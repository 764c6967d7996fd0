// Segment editing, send flags, the error file, raw tables, history, summaries and registers
// through their handlers on a real MariaDB.

#include <gtest/gtest.h>

#include "modules/slik/slik_segments.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using H = slik::SlikHandler;

// Drives the SLIK handlers directly, with requests built in memory, and checks both the reply and
// what the tables hold afterwards. The fixture opens report 202511_0 before each of its tests;
// Get, Seg and Post then run a handler and gather its reply, reading a streamed body whole through
// this sink. Tests of refused edits compare a table checksum or a row listing from before and
// after, since an error reply alone would not show that nothing was written. The parser test needs
// no database and stands outside the fixture.
struct StringSink : http::StreamSink {
  std::string out;
  bool Write(std::string_view d) override {
    out.append(d);
    return true;
  }
};

// A bank with report 202511_0 and a few rows in it.
class SlikEdit : public ::testing::Test {
 protected:
  // The name lookup of the segment reads falls back on the core's nasabah table, so it has to
  // exist. A fatal failure here makes gtest skip the test body, so no test runs without its
  // report.
  void SetUp() override {
    bank.Exec("CREATE TABLE nasabah (nasabah_id VARCHAR(20) PRIMARY KEY, nama_nasabah VARCHAR(80))");
    auto r = bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":11})");
    ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  }
  // The quoted name of a segment's table in the report: "f01" gives 202511_0_slik_f01.
  std::string T(const std::string& seg) { return bank.Q("202511_0_slik_" + seg); }
  // CHECKSUM TABLE answers with the table's name and a checksum over its rows, hence column 1.
  // Equal values before and after a call mean the contents are the same, whichever column an edit
  // might have touched.
  std::string Checksum(const std::string& seg) {
    return bank.Query("CHECKSUM TABLE " + T(seg)).rows[0][1].value_or("NULL");
  }

  // Runs a read handler on a request with just query parameters and returns status, the two
  // content headers and the whole body.
  SlikBank::Reply Get(const std::function<void(http::Request&, http::Response&)>& fn,
                      std::multimap<std::string, std::string> query) {
    http::Request q;
    q.method = "GET";
    q.query_params = std::move(query);
    http::Response s;
    fn(q, s);
    SlikBank::Reply r;
    r.status = s.status();
    r.content_type = s.headers().Get("Content-Type");
    r.disposition = s.headers().Get("Content-Disposition");
    r.body = s.body();
    // A streamed reply has its content in the callback, not in body(), so it is run into the sink
    // and replaces what body() gave.
    if (s.stream()) {
      StringSink sink;
      (*s.stream())(sink);
      r.body = sink.out;
    }
    // Workbooks and plain text errors also come through here, so the body is parsed only when the
    // handler calls it JSON.
    if (r.content_type == "application/json") r.json = json::Json::parse(r.body);
    return r;
  }
  // Reads a segment by its key in SegmentMap, which need not be the table's name: "slik-keuangan"
  // is a key, slik_keuangan a table. at() throws on an unknown key.
  SlikBank::Reply Seg(const std::string& key, std::multimap<std::string, std::string> query) {
    const auto& seg = slik::SegmentMap().at(key);
    return Get([&](http::Request& q, http::Response& s) {
      bank.handler().handleSegmentGet(q, s, seg.Table, seg.PKs);
    }, std::move(query));
  }
  // Saves a segment row, or deletes it when `del` is set. The two requests differ in shape: a save
  // has the columns beside prefixTable, a delete has them in a "body" member. The reply is parsed
  // without looking at its content type, so a reply that is not JSON throws and fails the test.
  SlikBank::Reply Post(const std::string& key, const std::string& body, bool del = false) {
    const auto& seg = slik::SegmentMap().at(key);
    http::Request q;
    q.method = del ? "DELETE" : "POST";
    q.body = body;
    http::Response s;
    if (del) bank.handler().handleSegmentDelete(q, s, seg.Table, seg.PKs);
    else bank.handler().handleSegmentPost(q, s, seg.Table, seg.PKs);
    SlikBank::Reply r;
    r.status = s.status();
    r.body = s.body();
    r.json = json::Json::parse(r.body);
    return r;
  }

  // gtest builds a new fixture object for each test, so each one gets its own SlikBank and sees no
  // rows of another.
  SlikBank bank;
};

// Covers the two forms of a segment read, one page and the whole result, which must agree on names
// and totals, and then the queries a read refuses.
TEST_F(SlikEdit, ReadsPagesFiltersSortsAndRefusesUnknownColumns) {
  // Zero padding makes text order the same as number order, R001 to R030. The remainder deals the
  // rows evenly: ten each for C0, C1 and C2.
  for (int i = 1; i <= 30; ++i) {
    char acc[8];
    snprintf(acc, sizeof acc, "R%03d", i);
    bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, cif) VALUES ('" + acc + "', 'C" +
              std::to_string(i % 3) + "')");
  }
  // One name for each source: C1 is found in D01, C2 only in the core, and C0 in neither.
  bank.Exec("INSERT INTO " + T("d01") + " (cif, nama_lengkap) VALUES ('C1', 'Sari')");
  bank.Exec("INSERT INTO nasabah VALUES ('C2', 'Budi')");
  auto r = Seg("f01", {{"prefixTable", "202511_0"}, {"limit", "10"}, {"page", "2"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["table"], "slik_f01");
  ASSERT_EQ(r.json["rows"].size(), 10u);
  // Pages count from zero, so page 2 skips 20 rows and runs from R021 to R030.
  EXPECT_EQ(r.json["rows"][0]["no_rekening"], "R021");
  EXPECT_EQ(r.json["rows"][9]["no_rekening"], "R030");
  // `count` is the rows in this reply, `total` the rows that match without paging.
  EXPECT_EQ(r.json["count"], 10);
  EXPECT_EQ(r.json["total"], 30);
  EXPECT_EQ(r.json["page"], 2);
  EXPECT_EQ(r.json["limit"], 10);
  EXPECT_EQ(r.json["columns"][0]["name"], "id");
  EXPECT_EQ(r.json["columns"][1]["name"], "status_kirim");
  // R021 is C0 (no name), R022 C1 (D01), R023 C2 (core).
  EXPECT_EQ(r.json["rows"][0]["nama_nasabah"], "-");
  EXPECT_EQ(r.json["rows"][1]["nama_nasabah"], "Sari");
  EXPECT_EQ(r.json["rows"][2]["nama_nasabah"], "Budi");

  // The whole read (joined form) names the same way.
  r = Seg("f01", {{"prefixTable", "202511_0"}, {"cif", "^:C1"}, {"sortBy", "no_rekening"},
                  {"sortDir", "DESC"}, {"blank", "  "}});
  ASSERT_EQ(r.status, 200) << r.body;
  // No limit or page was asked for, so the reply has no page member. The parameter `blank` names
  // no column, yet the read succeeds: a filter with a blank value is ignored, while `bogus` with a
  // value is refused below.
  EXPECT_FALSE(r.json.contains("page"));
  // C1 has the accounts whose number leaves 1 when divided by 3: 1, 4 and so on up to 28. That
  // makes ten rows, with R028 first in descending order.
  EXPECT_EQ(r.json["total"], 10);
  EXPECT_EQ(r.json["rows"][0]["no_rekening"], "R028");
  EXPECT_EQ(r.json["rows"][0]["nama_nasabah"], "Sari");
  // The filter works on the looked-up name, which is no column of F01. "bud" finds Budi, so part
  // of a name in any case is enough, and the ten rows of C2 come back.
  r = Seg("f01", {{"prefixTable", "202511_0"}, {"nama_nasabah", "bud"}});
  EXPECT_EQ(r.json["total"], 10) << r.body;

  // An unknown filter column, a backtick in the sort column and a prefix with foreign characters.
  // Column names and the prefix become part of the SQL text and cannot be bound as parameters, so
  // they have to be refused before a query is built.
  for (auto q : std::vector<std::multimap<std::string, std::string>>{
           {{"prefixTable", "202511_0"}, {"bogus", "1"}},
           {{"prefixTable", "202511_0"}, {"sortBy", "x`y"}},
           {{"prefixTable", "2025-11;"}}}) {
    r = Seg("f01", q);
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.json["success"], false);
  }
  // The core table without prefix or period: a bare list.
  r = Seg("slik-keuangan", {});
  EXPECT_EQ(r.status, 500) << r.body;  // the scratch core has no slik_keuangan
  bank.Exec("CREATE TABLE slik_keuangan (nasabah_id VARCHAR(20), omzet DECIMAL(12,2))");
  bank.Exec("INSERT INTO slik_keuangan VALUES ('C1', 12.50)");
  r = Seg("slik-keuangan", {});
  // This read answers with the array itself, without the members rows and total, and a decimal
  // arrives as text with its two places kept.
  ASSERT_TRUE(r.json.is_array()) << r.body;
  EXPECT_EQ(r.json[0]["omzet"], "12.50");
}

// Follows a save through its steps: the values are normalised, the row is inserted or updated by
// its key, and a changed CIF is carried to the other segments.
TEST_F(SlikEdit, SavesNormalisedRowsAndCarriesACifChange) {
  auto r = Post("d01", R"({"prefixTable":"202511_0","cif":"C9","tanggal_lahir":"31/12/1990",)"
                       R"("no_telepon":"","no_telepon_genggam":" 0812 ","status_kirim":""})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["mode"], "insert");
  EXPECT_EQ(r.json["message"], "Data berhasil disimpan!");
  // The slashed date is stored as 1990-12-31. The empty no_telepon takes the mobile number without
  // its spaces, while no_telepon_genggam keeps them as sent. An empty status_kirim becomes NULL,
  // which is not the same as 0.
  EXPECT_EQ(bank.Scalar("SELECT CONCAT(tanggal_lahir,'|',no_telepon,'|',no_telepon_genggam,'|',"
                        "COALESCE(status_kirim,'NULL')) FROM " + T("d01")),
            "1990-12-31|0812| 0812 |NULL");
  // The same CIF finds the row just made, so the mode is update. The member may also be spelt
  // prefixtable, and the empty flag again ends as NULL.
  r = Post("d01", R"({"prefixtable":"202511_0","cif":"C9","nama_lengkap":"Ani","status_kirim":""})");
  EXPECT_EQ(r.json["mode"], "update") << r.body;
  EXPECT_EQ(bank.Scalar("SELECT COALESCE(status_kirim,'NULL') FROM " + T("d01")), "NULL");

  // A CIF rename reaches every segment of the old customer.
  bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, cif) VALUES ('R1', 'A'), ('R2', ' A')");
  // The A01 rows test two ways to be reached: G1 has another CIF but belongs to the saved account
  // R1, and G2 belongs to a foreign account but has the old CIF. In F01, R2 has the old CIF with a
  // leading space, so the match has to trim.
  bank.Exec("INSERT INTO " + T("d01") + " (cif) VALUES ('A')");
  bank.Exec("INSERT INTO " + T("a01") + " (kode_register_agunan, no_rekening, cif) VALUES "
            "('G1', 'R1', 'X'), ('G2', 'R9', 'A')");
  r = Post("f01", R"({"prefixTable":"202511_0","no_rekening":"R1","cif":"B"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["mode"], "update");
  EXPECT_EQ(r.json["cifSynced"]["mode"], "rename");
  // Counted in the table, because the message below leaves out the saved row: its F01 (1) is R2
  // alone.
  const std::string f01 = bank.Scalar("SELECT COUNT(*) FROM " + T("f01") + " WHERE cif = 'B'");
  EXPECT_EQ(f01, "2");  // the saved row and the other facility
  EXPECT_EQ(r.json["message"], "Data berhasil disimpan & CIF A → B ikut disinkronkan ke: D01 (1), "
                               "A01 (2), F01 (1)");
  // Both collateral rows now have the new CIF, the one found by account and the one found by its
  // old CIF.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + T("a01") + " WHERE cif = 'B'"), "2");

  // Writes need a report; a delete needs a key.
  r = Post("f01", R"({"no_rekening":"R1","cif":"C"})");
  // The report is not guessed: a save without prefixTable is refused before it can reach a table.
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["error"], "prefixTable wajib disertakan");
  // An empty key must not turn into a DELETE without a condition; the count after it shows both
  // rows still there.
  r = Post("f01", R"({"prefixTable":"202511_0","body":{}})", true);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["error"], "kunci primer tidak disertakan");
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + T("f01")), "2");
  r = Post("f01", R"({"prefixTable":"202511_0","body":{"no_rekening":"R2"}})", true);
  EXPECT_EQ(r.json["message"], "Data berhasil dihapus") << r.body;
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + T("f01")), "1");
}

// Each bad value has to be caught before the write and reported with its column, a readable
// message and status 400. The good edits after them show that the check does not refuse what the
// normaliser can repair.
TEST_F(SlikEdit, BadEditsAreRefusedWithTheFieldAndWriteNothing) {
  // The report's own column types (the templates of a real bank).
  bank.Exec("ALTER TABLE " + T("f01") + " MODIFY operasi_data VARCHAR(1), MODIFY "
            "jumlah_hari_tunggakan INT, MODIFY flag_detail VARCHAR(3)");
  // The row has a value in several of the checked columns, so a refused edit that was written
  // after all, even in part, would change the checksum.
  bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, cif, tanggal_mulai, baki_debet, "
            "operasi_data) VALUES ('R1', 'C1', '2025-01-15', 100, 'C')");
  const auto checksum = [&] { return Checksum("f01"); };
  const std::string before = checksum();
  // The limits come from the column types: "Cek UI 1" has 8 characters for 3, a one with eighteen
  // zeros has 19 digits for 18, and 99999999999 is beyond a signed 32-bit integer. The date
  // 31-02-2025 is reported as 2025-02-31 because the value is normalised first and checked
  // afterwards.
  struct Case {
    const char* body;  // members besides prefixTable
    const char* field;
    const char* error;
  } bad[] = {
      {R"("no_rekening":"R1","tanggal_mulai":"kemarin")", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (kemarin)"},
      {R"("no_rekening":"R1","tanggal_mulai":"2028-13-45")", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (2028-13-45)"},
      {R"("no_rekening":"R1","operasi_data":"XYZ")", "operasi_data",
       "Operasi Data: paling banyak 1 karakter (diisi 3)"},
      {R"("no_rekening":"R1","flag_detail":"Cek UI 1")", "flag_detail",
       "Detail: paling banyak 3 karakter (diisi 8)"},
      {R"("no_rekening":"R1","baki_debet":"seratus")", "baki_debet",
       "Baki Debet: bukan angka (seratus)"},
      {R"("no_rekening":"R1","baki_debet":"1000000000000000000")", "baki_debet",
       "Baki Debet: paling banyak 18 angka sebelum koma (1000000000000000000)"},
      {R"("no_rekening":"R1","jumlah_hari_tunggakan":"99999999999")", "jumlah_hari_tunggakan",
       "Jumlah Hari Tunggakan: di luar rentang -2147483648 s.d. 2147483647 (99999999999)"},
      // The first misfit of a row names it; the good values before it are not written either.
      {R"("no_rekening":"R1","cif":"C2","tanggal_mulai":"kemarin")", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (kemarin)"},
      // A new row is refused as well.
      {R"("no_rekening":"R9","tanggal_mulai":"31-02-2025")", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (2025-02-31)"},
  };
  // The cases run one after another on the same table, and the checksum is compared after each
  // one, so a write shows up at the case that caused it.
  for (const Case& c : bad) {
    auto r = Post("f01", std::string(R"({"prefixTable":"202511_0",)") + c.body + "}");
    EXPECT_EQ(r.status, 400) << c.body << " " << r.body;
    EXPECT_EQ(r.json["success"], false) << c.body;
    EXPECT_EQ(r.json["field"], c.field) << c.body;
    EXPECT_EQ(r.json["error"], c.error) << c.body;
    EXPECT_EQ(checksum(), before) << c.body;
  }

  // Good edits are saved: a date the normaliser reads, an empty date as NULL, an empty amount as
  // 0 (the segment rule), a text at its column's length.
  auto r = Post("f01", R"({"prefixTable":"202511_0","no_rekening":"R1","tanggal_mulai":"31/12/2025",)"
                       R"("operasi_data":"U","baki_debet":" 250.5 ","jumlah_hari_tunggakan":" 12 "})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["message"], "Data berhasil disimpan!");
  EXPECT_EQ(r.json["changed"], true);
  // Spaces around a number are dropped, and the column's two places turn 250.5 into 250.50.
  // CONCAT_WS leaves out a NULL, so a lost value would shorten the string and fail the comparison.
  EXPECT_EQ(bank.Scalar("SELECT CONCAT_WS('|', tanggal_mulai, operasi_data, baki_debet, "
                        "jumlah_hari_tunggakan) FROM " + T("f01")),
            "2025-12-31|U|250.50|12");
  r = Post("f01", R"({"prefixTable":"202511_0","no_rekening":"R1","tanggal_mulai":"","baki_debet":""})");
  ASSERT_EQ(r.status, 200) << r.body;
  // The two empty values end differently, the date as NULL and the amount as 0.00. COALESCE is
  // needed because CONCAT gives NULL as soon as one part is NULL.
  EXPECT_EQ(bank.Scalar("SELECT CONCAT(COALESCE(tanggal_mulai, 'NULL'), '|', baki_debet) FROM " + T("f01")),
            "NULL|0.00");

  // The same values again change nothing, and say so.
  const std::string saved = checksum();
  // The amount is sent as the number 0 this time and the stored value is 0.00. They count as
  // equal, so the comparison is made on the value as it would be stored, not on the text sent. The
  // mode stays update, since the row was found; `changed` tells the two outcomes apart.
  r = Post("f01", R"({"prefixTable":"202511_0","no_rekening":"R1","tanggal_mulai":"","baki_debet":0})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["message"], "Tidak ada perubahan");
  EXPECT_EQ(r.json["changed"], false);
  EXPECT_EQ(r.json["mode"], "update");
  EXPECT_EQ(checksum(), saved);
}

// The raw table endpoints take other request forms than a segment save, but have to apply the same
// checks and the same normalising.
TEST_F(SlikEdit, RawEditsAreRefusedWithTheFieldAndWriteNothing) {
  bank.Exec("ALTER TABLE " + T("f01") + " MODIFY operasi_data VARCHAR(1), MODIFY "
            "jumlah_hari_tunggakan INT");
  // The ids are fixed because the single-row form addresses a row by id. Both rows have CIF C1, so
  // a batch edit with that condition concerns both.
  bank.Exec("INSERT INTO " + T("f01") + " (id, no_rekening, cif, tanggal_mulai, baki_debet, "
            "operasi_data) VALUES (5, 'R1', 'C1', '2025-01-15', 100, 'C'), (6, 'R2', 'C1', NULL, 7, 'C')");
  const auto checksum = [&] { return Checksum("f01"); };
  const std::string before = checksum();
  // The handler is part of the case, so batch update, single-row update and insert share one loop.
  // In the cases with two or three values the bad one stands after good ones, which must not be
  // written either. "12,5" is refused because a decimal comma is not read as a number.
  struct Case {
    void (H::*fn)(http::Request&, http::Response&);
    const char* body;  // members besides the table
    const char* field;
    const char* message;
  } bad[] = {
      // The batch dialog: set and where, every value as text.
      {&H::RawUpdate, R"("set":{"tanggal_mulai":"kemarin"},"where":{"cif":"C1"})", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (kemarin)"},
      {&H::RawUpdate, R"("set":{"tanggal_mulai":"2028-13-45"},"where":{})", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (2028-13-45)"},
      {&H::RawUpdate, R"("set":{"operasi_data":"XYZ"},"where":{"cif":"C1"})", "operasi_data",
       "Operasi Data: paling banyak 1 karakter (diisi 3)"},
      {&H::RawUpdate, R"("set":{"cif":"C2","baki_debet":"seratus"},"where":{"cif":"C1"})", "baki_debet",
       "Baki Debet: bukan angka (seratus)"},
      {&H::RawUpdate, R"("set":{"jumlah_hari_tunggakan":"99999999999"})", "jumlah_hari_tunggakan",
       "Jumlah Hari Tunggakan: di luar rentang -2147483648 s.d. 2147483647 (99999999999)"},
      // The single-row form, with a CIF change that would cascade.
      {&H::RawUpdate, R"("id":5,"data":{"cif":"C9","tanggal_mulai":"31-02-2025"})", "tanggal_mulai",
       "Tanggal Mulai: tanggal tidak valid (2025-02-31)"},
      {&H::RawInsert, R"("data":{"no_rekening":"R3","baki_debet":"12,5"})", "baki_debet",
       "Baki Debet: bukan angka (12,5)"},
      {&H::RawInsert, R"("data":{"no_rekening":"R3","flag_detail":"D","operasi_data":"UU"})",
       "operasi_data", "Operasi Data: paling banyak 1 karakter (diisi 2)"},
  };
  for (const Case& c : bad) {
    auto r = bank.Call(c.fn, std::string(R"({"table":"slik_f01","prefixTable":"202511_0",)") + c.body + "}");
    EXPECT_EQ(r.status, 400) << c.body << " " << r.body;
    // These endpoints report errors as responseCode and responseMessage, where a segment save uses
    // success and error; `field` is common to both.
    EXPECT_EQ(r.json["responseCode"], "99") << c.body;
    EXPECT_EQ(r.json["responseMessage"], c.message) << c.body;
    EXPECT_EQ(r.json["field"], c.field) << c.body;
    EXPECT_EQ(checksum(), before) << c.body;
  }
  // Both refused inserts used the account R3, so a third row here would be one of theirs.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + T("f01")), "2");

  // Good values are written as a segment save writes them: a date the normaliser reads, an
  // emptied amount as 0, an emptied date as NULL.
  auto r = bank.Call(&H::RawUpdate, R"({"table":"202511_0_slik_f01","set":{"tanggal_mulai":"31/12/2025",)"
                                    R"("baki_debet":" 250.5 ","operasi_data":"U"},"where":{"cif":"C1"},"db":"pelaporan"})");
  // The table may be named whole, as here, or by slik_f01 with the prefix beside it, as in the
  // other calls.
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["responseMessage"], "Data berhasil diperbarui");
  // Both rows have the new values, in id order: the condition cif = C1 matched the two of them.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(CONCAT_WS('|', tanggal_mulai, baki_debet, operasi_data) "
                        "ORDER BY id) FROM " + T("f01")),
            "2025-12-31|250.50|U,2025-12-31|250.50|U");
  // The form with an id changes that row alone, and its empty values follow the same rules as in a
  // segment save.
  r = bank.Call(&H::RawUpdate, R"({"table":"slik_f01","prefixTable":"202511_0","id":6,)"
                               R"("data":{"tanggal_mulai":"","baki_debet":""}})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(bank.Scalar("SELECT CONCAT(COALESCE(tanggal_mulai,'NULL'),'|',baki_debet) FROM " + T("f01") +
                        " WHERE id = 6"),
            "NULL|0.00");
  r = bank.Call(&H::RawInsert, R"({"table":"slik_f01","prefixTable":"202511_0",)"
                               R"("data":{"no_rekening":"R3","tanggal_mulai":"2025-11-30","baki_debet":"12"}})");
  EXPECT_EQ(r.json["responseMessage"], "Data berhasil ditambahkan") << r.body;
  EXPECT_EQ(bank.Scalar("SELECT CONCAT(tanggal_mulai,'|',baki_debet) FROM " + T("f01") +
                        " WHERE no_rekening = 'R3'"),
            "2025-11-30|12.00");

  // The same values again change nothing, and say so.
  const std::string saved = checksum();
  // "0" is compared with the stored 0.00 and the empty date with NULL, so nothing differs. The
  // code is still 00: an edit without effect is a success, marked by `changed`.
  r = bank.Call(&H::RawUpdate, R"({"table":"slik_f01","prefixTable":"202511_0","id":6,)"
                               R"("data":{"tanggal_mulai":"","baki_debet":"0"}})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["responseCode"], "00");
  EXPECT_EQ(r.json["responseMessage"], "Tidak ada perubahan");
  EXPECT_EQ(r.json["changed"], false);
  EXPECT_EQ(checksum(), saved);
}

// The registry code alone does not name a collateral row, because one collateral can back several
// accounts. The steps build on each other: each listing starts from the rows the step before left.
TEST_F(SlikEdit, SharedCollateralSaveTouchesOnlyTheRowEdited) {
  // One collateral backing two accounts, a row each, as the templates key them.
  bank.Exec("ALTER TABLE " + T("a01") + " ADD UNIQUE KEY uk_agunan_rekening "
            "(kode_register_agunan, no_rekening)");
  // Ids 1 and 2 share the code G1 and differ in their account. An update by code alone would hit
  // both, which the listing below would show.
  bank.Exec("INSERT INTO " + T("a01") + " (id, kode_register_agunan, no_rekening, cif, nilai_agunan, "
            "nama_pemilik_agunan) VALUES (1, 'G1', 'R1', 'C1', 100, 'Ani'), (2, 'G1', 'R2', 'C2', 100, 'Ani'), "
            "(3, 'G2', 'R3', 'C3', 50, 'Budi')");
  // Puts the whole table into one string in id order, so one comparison covers the edited row and
  // its neighbours. CONCAT_WS skips NULL columns, so a row without an owner's name is simply
  // shorter.
  const auto rows = [&] {
    return bank.Scalar("SELECT GROUP_CONCAT(CONCAT_WS('|', id, kode_register_agunan, no_rekening, "
                       "nilai_agunan, nama_pemilik_agunan) ORDER BY id SEPARATOR ' ') FROM " + T("a01"));
  };
  // The editor sends the whole form of the row it opened, id included.
  auto r = Post("a01", R"({"prefixTable":"202511_0","id":2,"kode_register_agunan":"G1","no_rekening":"R2",)"
                       R"("cif":"C2","nilai_agunan":"150","nama_pemilik_agunan":"Ani S"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["mode"], "update");
  // Row 1 has the same registry code and keeps its 100.00 and its owner.
  EXPECT_EQ(rows(), "1|G1|R1|100.00|Ani 2|G1|R2|150.00|Ani S 3|G2|R3|50.00|Budi");
  // Its account may change: the same row moves.
  r = Post("a01", R"({"prefixTable":"202511_0","id":2,"kode_register_agunan":"G1","no_rekening":"R5"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(rows(), "1|G1|R1|100.00|Ani 2|G1|R5|150.00|Ani S 3|G2|R3|50.00|Budi");
  // Onto an account the collateral already backs: refused in words, nothing written.
  const std::string before = rows();
  // G1 with R1 is already row 1, so the unique key forbids the move. The new amount is sent along
  // to show that it is not written on its own.
  r = Post("a01", R"({"prefixTable":"202511_0","id":2,"kode_register_agunan":"G1","no_rekening":"R1",)"
                  R"("nilai_agunan":"1"})");
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_EQ(r.json["error"], "Agunan G1 sudah tercatat untuk rekening R1");
  EXPECT_EQ(rows(), before);
  // Without an id (a workbook import) the registry code and the account name the row; a pair
  // not there yet is a new row.
  r = Post("a01", R"({"prefixTable":"202511_0","kode_register_agunan":"G1","no_rekening":"R1","nilai_agunan":"120"})");
  // The pair G1 and R1 finds row 1, whose value goes from 100 to 120.
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["mode"], "update");
  r = Post("a01", R"({"prefixTable":"202511_0","kode_register_agunan":"G1","no_rekening":"R9","nilai_agunan":"10"})");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["mode"], "insert");
  // The pair G1 and R9 did not exist and became row 4. It was sent no owner, so its entry ends
  // after the amount.
  EXPECT_EQ(rows(), "1|G1|R1|120.00|Ani 2|G1|R5|150.00|Ani S 3|G2|R3|50.00|Budi 4|G1|R9|10.00");
  // A new row that meets another's id is refused in words.
  r = Post("f01", R"({"prefixTable":"202511_0","id":1,"no_rekening":"R7"})");
  r = Post("f01", R"({"prefixTable":"202511_0","id":1,"no_rekening":"R8"})");
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_EQ(r.json["error"], "data dengan kunci yang sama sudah ada");
  // A delete of one account's row leaves the other accounts' rows of the collateral.
  r = Post("a01", R"({"prefixTable":"202511_0","body":{"kode_register_agunan":"G1","no_rekening":"R5"}})", true);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(rows(), "1|G1|R1|120.00|Ani 3|G2|R3|50.00|Budi 4|G1|R9|10.00");
}

// A flag set on an account has to reach its collateral and guarantors, and the debtor when nothing
// of his is left to send. The calls run on the same rows, so each expected count depends on the
// calls before it.
TEST_F(SlikEdit, CascadeHoldsBackRelationsAndRollsBackOnFailure) {
  // C1 has two facilities and C2 one. The account is stored as 001.02-3 and asked for as 00102-3,
  // so the match has to look past the punctuation.
  bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, cif, status_kirim) VALUES "
            "('001.02-3', 'C1', 1), ('0099', 'C1', 1), ('0100', 'C2', 1)");
  bank.Exec("INSERT INTO " + T("a01") + " (kode_register_agunan, no_rekening, status_kirim) VALUES "
            "('G1', '001.02-3', 1), ('G2', '0100', 1)");
  bank.Exec("INSERT INTO " + T("p01") + " (no_identitas_penjamin, no_rekening, status_kirim) "
            "VALUES ('P1', '001.02-3', 1)");
  bank.Exec("INSERT INTO " + T("d01") + " (cif, status_kirim) VALUES ('C1', 1), ('C2', 1)");
  bank.Exec("INSERT INTO " + T("f02") + " (no_rekening, status_kirim) VALUES ('0100', 1)");
  const std::string body = R"({"prefixTable":"202511_0","statusKirim":0,"noRekenings":["00102-3"]})";
  auto r = bank.Call(&H::UpdateStatusKirimCascade, body);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.json["responseMessage"], "Status kirim (0) tersinkron ke seluruh segmen terkait");
  // `c` refers into `r`, so it has to be read before the next call assigns a new reply.
  const auto& c = r.json["data"]["counts"];
  EXPECT_EQ(c["f01"], 1);
  EXPECT_EQ(c["a01"], 1);
  EXPECT_EQ(c["p01"], 1);
  EXPECT_EQ(c["d01"], 0);  // C1 still has 0099 to send
  // The same call again finds the flags already at 0. The counts are rows changed, not rows
  // matched, so each one is 0.
  r = bank.Call(&H::UpdateStatusKirimCascade, body);
  for (const auto& [k, v] : r.json["data"]["counts"].items()) EXPECT_EQ(v, 0) << k;
  r = bank.Call(&H::UpdateStatusKirimCascade,
                R"({"prefixTable":"202511_0","statusKirim":0,"noRekenings":["0099"]})");
  // 0099 was the last account of C1 still to be sent. Now that it is held back too, the D01 row of
  // C1 follows.
  EXPECT_EQ(r.json["data"]["counts"]["d01"], 1) << r.body;

  r = bank.Call(&H::UpdateStatusKirimCascade,
                R"({"prefixTable":"202511_0","statusKirim":2,"cifs":["C1"]})");
  // The flag takes two values; 2 is refused and does not count as "send".
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseMessage"], "statusKirim harus 0 atau 1");

  // With resetAllFirst the whole report is put to 0 before the chosen customers are switched on.
  // The CIF is sent with spaces around it and still matches C2.
  r = bank.Call(&H::UpdateStatusKirimCascade,
                R"({"prefixTable":"202511_0","statusKirim":1,"resetAllFirst":true,"cifs":[" C2 "]})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  // C2's account 0100 is the one facility left to send; both of C1's stay at 0.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(CONCAT(no_rekening,'=',status_kirim) ORDER BY "
                        "no_rekening) FROM " + T("f01")),
            "001.02-3=0,0099=0,0100=1");
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(status_kirim ORDER BY cif) FROM " + T("d01")), "0,1");
  // The reset reached F02 as well, and switching C2 on did not bring this row back to 1.
  EXPECT_EQ(bank.Scalar("SELECT status_kirim FROM " + T("f02")), "0");

  // A failing D01 update leaves every flag as it was.
  bank.Exec("CREATE TRIGGER " + bank.Q("d01_fail") + " BEFORE UPDATE ON " + T("d01") +
            " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ditolak'");
  r = bank.Call(&H::UpdateStatusKirimCascade,
                R"({"prefixTable":"202511_0","statusKirim":0,"cifs":["C2"]})");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["responseCode"], "99");
  // The message names the table that failed, followed by the database's own text.
  EXPECT_EQ(r.json["responseMessage"], "202511_0_slik_d01: ditolak");
  // The F01 row still has its 1 although the request asked for 0, so the segments are changed in
  // one transaction.
  EXPECT_EQ(bank.Scalar("SELECT status_kirim FROM " + T("f01") + " WHERE no_rekening='0100'"), "1");
  // The call for the whole report has its flag in `status`, not statusKirim. It meets the same
  // trigger and has to leave F01 alone as well.
  r = bank.Call(&H::UpdateStatusKirimAll, R"({"prefixTable":"202511_0","status":0})");
  EXPECT_EQ(r.json["responseCode"], "99") << r.body;
  EXPECT_EQ(bank.Scalar("SELECT status_kirim FROM " + T("f01") + " WHERE no_rekening='0100'"), "1");
}

// Covers how the error file is read, without a database: the segment comes from the file name, and
// the text is split into records with the errors that follow them.
TEST(SlikEtlerr, ParsesRecordsAndDetectsSegments) {
  EXPECT_EQ(slik::DetectEtlerrSegment("f01_reject.etlerr"), "F01");
  // The name contains two codes, D02 and further on A01; D02 is the one taken.
  EXPECT_EQ(slik::DetectEtlerrSegment("0103.600.2025.11.D02-x.A01.txt"), "D02");
  // K01 looks like a segment code but is not among those accepted here, so the result is empty.
  EXPECT_EQ(slik::DetectEtlerrSegment("K01.txt"), "");
  const auto& cols = slik::EtlerrColumns("P01");
  // Mixes line ends, indents and broken records on purpose. RECORD|x has no number and is dropped,
  // so the errors after it go to record 1. 2.5 is a number but not a whole one, so that record
  // stays without a row number. Record 3 has no error and is left out. That leaves two records.
  const std::string text =
      "RECORD|1| ID1 |R1\r\nRECORD|x|ignored\r\n  ERROR|E1|a|b  \r\nERROR|E0|more\r\n"
      "RECORD|2.5|ID2|R2\nERROR|E2\nRECORD|3|ID3\n";
  auto recs = slik::parseEtlerrContent(text, cols);
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].rowNum, 1);
  // Field values keep their spaces; the trimming is left to the later match against the table.
  EXPECT_EQ(recs[0].fields.at("no_identitas_penjamin"), " ID1 ");
  // The record ends before this column, which is present as an empty string, so at() does not
  // throw.
  EXPECT_EQ(recs[0].fields.at("cif"), "");
  ASSERT_EQ(recs[0].errors.size(), 2u);
  // Only the first bar after the code separates: the rest, bar included, is the message, without
  // the spaces at the line's end.
  EXPECT_EQ(recs[0].errors[0].second, "a|b");
  EXPECT_EQ(recs[0].errors[1].first, "E0");
  EXPECT_FALSE(recs[1].rowNum.has_value());
  EXPECT_EQ(recs[1].errors[0].first, "E2");
  // An error line with just a code gives an empty message.
  EXPECT_EQ(recs[1].errors[0].second, "");
  // Errors ahead of the first record belong to it.
  recs = slik::parseEtlerrContent("ERROR|H|x\nRECORD|7|A\n", cols);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].errors[0].first, "H");
  EXPECT_EQ(recs[0].fields.at("no_identitas_penjamin"), "A");
}

// After the file is processed, 1 marks the rows to be sent again and 0 the others of that segment.
// Both ways in are tested, the function itself and the upload endpoint.
TEST_F(SlikEdit, ErrorFileFlagsOnlyTheRejectedRows) {
  // Both accounts start at 1, so R2 has to be switched off, not merely left alone. The D01 row is
  // there to show that another segment stays untouched.
  bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, status_kirim) VALUES ('R1', 1), ('R2', 1)");
  bank.Exec("INSERT INTO " + T("d01") + " (cif, status_kirim) VALUES ('C1', 0)");
  const std::string file =
      "ERROR ROW\r\nRECORD|1| R1 |C1\r\nERROR|E01|salah\r\nRECORD|2|R1|C1\r\nERROR|E02|lagi\r\n"
      "RECORD|3|R404\r\nERROR|E03|x\r\nEND ERROR ROW\r\n";
  auto j = slik::ProcessEtlerr(bank.service(), "f01_reject.etlerr", file, "202511_0");
  EXPECT_EQ(j["responseMessage"], "File error segmen F01 berhasil diproses");
  EXPECT_EQ(j["table"], "slik_f01");
  // Counts are per record, not per table row: R1 is rejected twice and counts as two matches,
  // while R404 is not in the table. Two and one make the three records.
  EXPECT_EQ(j["totalErrorRecords"], 3);
  EXPECT_EQ(j["totalMatched"], 2);
  EXPECT_EQ(j["totalNotFound"], 1);
  // The reply shows the value as the file has it, spaces included, although it matched the stored
  // R1.
  EXPECT_EQ(j["records"][0]["fields"]["no_rekening"], " R1 ");
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(status_kirim ORDER BY no_rekening) FROM " + T("f01")),
            "1,0");
  EXPECT_EQ(bank.Scalar("SELECT status_kirim FROM " + T("d01")), "0");
  EXPECT_THROW(slik::ProcessEtlerr(bank.service(), "K01.txt", file, "202511_0"), slik::FlagError);
  // Through the endpoint: the JSON upload form with the prefix in the query.
  auto upload = [&](const std::string& name, const std::string& prefix) {
    http::Request q;
    q.method = "POST";
    q.headers.Set("Content-Type", "application/json");
    // In a raw string the \n stays as two characters, which the JSON parser then turns into a line
    // break. A real line break would not be valid inside a JSON string.
    q.body = R"({"content":"RECORD|1|R2\nERROR|E|x\n","filename":")" + name + R"("})";
    if (!prefix.empty()) q.query_params.emplace("prefixTable", prefix);
    http::Response s;
    bank.handler().UploadEtlerr(q, s);
    return std::make_pair(s.status(), json::Json::parse(s.body()));
  };
  auto [status, reply] = upload("K01.txt", "202511_0");
  EXPECT_EQ(status, 400);
  EXPECT_EQ(reply["responseMessage"],
            "segmen tidak dikenali dari nama file 'K01.txt'. Nama file harus mengandung kode segmen "
            "(M01/D01/D02/F01/P01/A01)");
  std::tie(status, reply) = upload("f01.etlerr", "");
  EXPECT_EQ(reply["responseMessage"], "prefixTable wajib disertakan");
  std::tie(status, reply) = upload("F01_x.txt", "202511_0");
  EXPECT_EQ(status, 200);
  EXPECT_EQ(reply["totalMatched"], 1) << reply.dump();
  // The second file rejects R2 alone, so the flags swap: R1 goes from 1 to 0. A file replaces the
  // flags of the one before and does not add to them.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(status_kirim ORDER BY no_rekening) FROM " + T("f01")),
            "0,1");
  // EXPECT_THROW would check the type alone; the catch also compares the message. FAIL ends the
  // test if the call returns.
  try {
    slik::ProcessEtlerr(bank.service(), "a01.txt", "RECORD|1|G\nERROR|1|x\n", "209912_0");
    FAIL();
  } catch (const slik::FlagError& e) {
    EXPECT_STREQ(e.what(), "tabel 209912_0_slik_a01 tidak ditemukan atau tanpa kolom status_kirim");
  }
}

// The raw endpoints take a table name from the request, so the name is checked first. After that
// the bulk insert is tested with and without `replace`, and the last part searches the history
// over two reports.
TEST_F(SlikEdit, RawTablesRefuseOtherTablesAndBulkReplaceIsAllOrNothing) {
  auto r = bank.Call(&H::RawDeleteAll, R"({"table":"slik_keuangan"})");
  EXPECT_EQ(r.json["responseMessage"],
            "Akses ditolak: Operasi hapus massal hanya diizinkan untuk tabel pelaporan SLIK");
  // A dot would let the name reach into another database, so it is refused as part of a name.
  r = bank.Call(&H::RawDeleteAll, R"({"table":"a.b"})");
  EXPECT_EQ(r.json["responseMessage"], "Nama tabel atau prefix tidak valid");
  // Without a unique key on cif the repeated rows below would simply be inserted.
  bank.Exec("ALTER TABLE " + T("d01") + " ADD UNIQUE KEY (cif)");
  bank.Exec("INSERT INTO " + T("d01") + " (cif, kode_kab, kode_pos) VALUES ('K', '0391', '1'), "
            "('L', '0392', '2')");
  // `replace` empties the table before the insert, and the second M then meets the unique key. K
  // and L are still there afterwards, so the delete is undone together with the insert.
  r = bank.Call(&H::RawBulkInsert, R"({"table":"slik_d01","prefixTable":"202511_0","replace":true,)"
                                   R"("rows":[{"cif":"M"},{"cif":"M"}]})");
  EXPECT_EQ(r.json["responseCode"], "99");
  // Rows are counted from 1, so the second entry of the array is "baris 2".
  EXPECT_EQ(r.json["responseMessage"], "baris 2: data dengan kunci yang sama sudah ada") << r.body;
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(cif ORDER BY cif) FROM " + T("d01")), "K,L");
  r = bank.Call(&H::RawBulkInsert, R"({"table":"slik_d01","prefixTable":"202511_0",)"
                                   R"("rows":[{"cif":"M"},{"cif":"K"},{"cif":"N"}]})");
  // Without `replace` a row that already exists is passed over: K is there, M and N go in.
  EXPECT_EQ(r.json["totalInserted"], 2) << r.body;
  // Keys in any case; a later row's extra keys are ignored, its missing ones NULL.
  r = bank.Call(&H::RawBulkInsert, R"({"rows":[{"cif":"P","kode_pos":"9"},{"cif":"Q","x":[1,{"y":2}]}],)"
                                   R"("TABLE":"slik_d01","prefixtable":"202511_0"})");
  EXPECT_EQ(r.json["totalInserted"], 2) << r.body;
  // P has its 9 and Q shows '-', which stands for NULL. The nested value under x did no harm,
  // because the first row alone sets the columns.
  EXPECT_EQ(bank.Scalar("SELECT CONCAT(COALESCE((SELECT kode_pos FROM " + T("d01") +
                        " WHERE cif='P'),'-'), COALESCE((SELECT kode_pos FROM " + T("d01") +
                        " WHERE cif='Q'),'-'))"),
            "9-");
  // Removes the two extra rows so that the listing further down shows K, L, M and N.
  bank.Exec("DELETE FROM " + T("d01") + " WHERE cif IN ('P','Q')");
  r = bank.Call(&H::RawBulkInsert, R"({"table":"slik_d01","prefixTable":"202511_0","rows":[]})");
  EXPECT_EQ(r.json["responseMessage"], "Table & rows required");
  r = bank.Call(&H::RawBulkInsert, R"({"table":"slik_d01","prefixTable":"202511_0",)"
                                   R"("rows":[{"bogus":"M"}]})");
  // In the first row an unknown column is an error, since that row sets the column list.
  EXPECT_EQ(r.json["responseMessage"], "nama kolom tidak valid");
  r = bank.Call(&H::RawUpdate, R"({"table":"202511_0_slik_d01","set":{"kode_pos":"12345"},)"
                               R"("where":{"kode_kab":"0391"},"db":"pelaporan"})");
  EXPECT_EQ(r.json["responseMessage"], "Data berhasil diperbarui") << r.body;
  // The update did not touch cif, so there was nothing to carry to other segments and the member
  // is null.
  EXPECT_TRUE(r.json["cifSynced"].is_null());
  // Of the four rows K alone has kode_kab 0391. L keeps its 2, and M and N never had a postcode.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(COALESCE(kode_pos,'-') ORDER BY cif) FROM " + T("d01")),
            "12345,2,-,-");

  // History: newest period first.
  auto h = [&](std::multimap<std::string, std::string> q) {
    return Get([&](http::Request& a, http::Response& b) { bank.handler().GetHistory(a, b); }, q);
  };
  // A segment without a search field would mean reading whole tables from each report, so at least
  // one field is required.
  auto hr = h({{"segmen", "D01"}});
  EXPECT_EQ(hr.status, 400);
  EXPECT_EQ(hr.json["error"], "Minimal satu field pencarian harus diisi (no_rekening, cif atau nik)");
  // A second report, one month older, with the same customer, so that the order of the results can
  // be seen.
  bank.Call(&H::CreateLaporan, R"({"tahun":2025,"bulan":10})");
  bank.Exec("INSERT INTO " + bank.Q("202510_0_slik_d01") + " (cif) VALUES ('K')");
  hr = h({{"segmen", "d01"}, {"cif", "K"}});
  ASSERT_EQ(hr.status, 200) << hr.body;
  EXPECT_EQ(hr.json["total"], 2);
  // Both reports were searched, and the segment may be written in small letters.
  EXPECT_EQ(hr.json["tables_checked"], 2);
  EXPECT_EQ(hr.json["rows"][0]["sumber_tabel"], "202511_0_slik_d01");
  EXPECT_EQ(hr.json["rows"][1]["sumber_tabel"], "202510_0_slik_d01");
}

// Works out the summaries by hand from a few rows, first for SLIK, then for the monthly report,
// and ends with the register of debius accounts.
TEST_F(SlikEdit, SummariesAndRegisters) {
  bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, kode_kondisi, kode_kolektibilitas, "
            "baki_debet, kode_kantor_cabang) VALUES ('1','00','1',100,'001'),('2','00','3',50,'002'),"
            "('3','02','1',7,'001'),('4','00','7',1,'001')");
  auto r = Get([&](http::Request& a, http::Response& b) { bank.handler().GetResume(a, b); },
               {{"prefixTable", "202511_0"}, {"kodeKantor", "000"}});
  EXPECT_EQ(r.json["responseMessage"], "Berhasil mengambil resume");
  const auto& s = r.json["Response"];
  // Accounts 1, 2 and 4 have condition 00: 100 + 50 + 1 = 151. Account 3 has 02 and counts as
  // settled. Office 000 stands for the whole bank, since account 2 of office 002 is included.
  EXPECT_EQ(s["jumlah_aktif"], 3) << r.body;
  EXPECT_EQ(s["baki_debet"], 151.0);
  EXPECT_EQ(s["jumlah_lunas"], 1);
  // Index 0 is collectibility 1. Account 3 has that code too but is not active, so one account is
  // left. Account 4 has code 7, outside the five classes: it is part of the total and of neither
  // class checked here.
  EXPECT_EQ(s["per_kolek"][0]["jumlah_rek"], 1);
  EXPECT_EQ(s["per_kolek"][2]["baki_debet"], 50.0);
  r = Get([&](http::Request& a, http::Response& b) { bank.handler().GetResumeLapbul(a, b); },
          {{"prefixTable", "202511_0"}, {"periode", "2025-11-30"}});
  // Without the report's table the reply is still complete, with five classes, and `available`
  // says that there are no figures behind it.
  EXPECT_EQ(r.json["available"], false);
  EXPECT_EQ(r.json["per_kolek"].size(), 5u);
  bank.Exec("CREATE TABLE " + bank.Q("202511_0_lbi_2018_06") +
            " (kualitas VARCHAR(2), baki_debet DECIMAL(12,2), sandi_kantor VARCHAR(3))");
  bank.Exec("INSERT INTO " + bank.Q("202511_0_lbi_2018_06") + " VALUES ('1', 10, '001')");
  // Once the table exists the same call finds it. The report may be given as `prefix` or as
  // prefixTable.
  r = Get([&](http::Request& a, http::Response& b) { bank.handler().GetResumeLapbul(a, b); },
          {{"prefix", "202511_0"}, {"periode", "2025-11-30"}});
  EXPECT_EQ(r.json["available"], true);
  EXPECT_EQ(r.json["prefix_table"], "202511_0");
  EXPECT_EQ(r.json["kredit"], 10.0);

  bank.Exec("CREATE TABLE kredit (no_rekening VARCHAR(20), nasabah_id VARCHAR(20), "
            "jml_pinjaman DECIMAL(12,2), tgl_realisasi DATE, debius INT)");
  // R1 and R2 are to be listed. R3 has a customer missing from nasabah, and R4 is not marked
  // debius.
  bank.Exec("INSERT INTO kredit VALUES ('R1','C1',5,'2024-01-02',1),('R2','C2',6,NULL,1),"
            "('R3','C9',7,NULL,1),('R4','C1',8,NULL,0)");
  bank.Exec("INSERT INTO nasabah VALUES ('C1','Ani'),('C2','Budi')");
  r = Get([&](http::Request& a, http::Response& b) { bank.handler().GetDebiusRegistered(a, b); }, {});
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  ASSERT_EQ(r.json["data"].size(), 2u);
  // Nothing has been saved in the register yet, so an account without an entry counts as
  // registered.
  for (const auto& row : r.json["data"]) EXPECT_EQ(row["is_registered"], 1);
  r = bank.Call(&H::SaveDebiusRegistered, R"({"registered":["R1"],"unregistered":["R2"," "]})");
  EXPECT_EQ(r.json["message"], "Berhasil menyimpan pendaftaran Debius");
  // Account and flag are joined: R11 is R1 with 1, R20 is R2 with 0. The blank entry in the list
  // made no row.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(CONCAT(no_rekening,is_registered) ORDER BY no_rekening)"
                        " FROM " + bank.Q("slik_debius_registered")),
            "R11,R20");
  // An empty array is valid JSON, but the payload has to be an object, so it is refused like
  // broken JSON.
  r = bank.Call(&H::SaveDebiusRegistered, "[]");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.json["error"], "Payload JSON tidak valid");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// The export takes the same query as the segment read but answers with a file, or with plain text
// when it refuses.
TEST_F(SlikEdit, ExportsTheFilteredRowsAsWorkbook) {
  bank.Exec("INSERT INTO " + T("f01") + " (no_rekening, cif) VALUES ('R1','C1'),('R2','C2')");
  const auto& seg = slik::SegmentMap().at("f01");
  auto r = Get([&](http::Request& q, http::Response& s) {
    bank.handler().handleSegmentExport(q, s, seg.Table, seg.PKs);
  }, {{"prefixTable", "202511_0"}, {"cif", "C1"}, {"limit", "1"}, {"page", "5"}});
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // rfind with position 0 tests for a beginning. The rest of the file name is left open.
  EXPECT_EQ(r.disposition.rfind("attachment; filename=\"slik_f01_export_", 0), 0u) << r.disposition;
  // An xlsx file is a zip archive, and those begin with the letters PK. This tells a workbook from
  // an error text without unpacking it.
  EXPECT_EQ(r.body.substr(0, 2), "PK");
  r = Get([&](http::Request& q, http::Response& s) {
    bank.handler().handleSegmentExport(q, s, seg.Table, seg.PKs);
  }, {{"prefixTable", "202511_0"}, {"nope", "C1"}});
  EXPECT_EQ(r.status, 400);
  // The refusal is plain text, not JSON as in the segment read, so Get leaves `json` empty and the
  // body is compared directly.
  EXPECT_EQ(r.content_type.rfind("text/plain", 0), 0u);
  EXPECT_EQ(r.body, "kolom tidak dikenal: nope");
}

}  // namespace
}  // namespace rovalt::testing
