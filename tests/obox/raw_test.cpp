// The OBOX raw-table endpoints through their handler on a real MariaDB: a report made by the
// register over the patcher's templates, then reads and writes by table name.

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include "demo_server.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_raw.h"
#include "obox_bank.h"

namespace rovalt::testing {
namespace {

using R = obox::OboxRawHandler;

// The date fields join to 20251231 and jenis_pelaporan adds _0, so the report's working tables are
// named 20251231_0_obx_..., the prefix that the writes below address.
const char* kCreate1231 =
    R"({"tahun":"2025","bulan":"12","tanggal":"31","jenis_pelaporan":"0","nomor_surat":null,)"
    R"("dibuat_oleh":"X","duplikasi_data":"ya"})";

// Calls the handler's methods directly, with no router or session in between. GoogleTest builds a
// new fixture for every test, so a row written by one test is not counted by the next.
class OboxRaw : public ::testing::Test {
 protected:
  void SetUp() override {
    // The report has to exist before the INSERT below, as this call creates the working tables. A
    // failed ASSERT in SetUp also keeps the test body from running.
    auto made = bank_.Call(&obox::OboxHandler::CreateLaporan, kCreate1231);
    ASSERT_EQ(made.status, 200) << made.json.dump();
    // The bank owns the holder; the handler only borrows it for the test's length.
    raw_ = std::make_unique<R>(std::shared_ptr<service::ReportTargetHolder>(
        &bank_.target(), [](service::ReportTargetHolder*) {}));
    // The three rows differ where the tests need it: sandi_kantor is '001', NULL and '', to show
    // what an empty condition matches, and just row 1 has a date and an amount with cents. jenis
    // and status_uns stay unset, so a later update shows up against NULL.
    bank_.Exec("INSERT INTO " + Cr006() +
               " (id, flag_detail, sandi_kantor, nama_debitur, tgl_mulai, plafon_awal) VALUES "
               "(1, 'D', '001', 'Siti Aminah', '2025-12-01', 15000000.50), "
               "(2, 'D', NULL, 'Bambang', NULL, NULL), (3, 'D', '', 'Rina', NULL, 7)");
  }

  std::string Cr006() const { return bank_.Q("20251231_0_obx_cr_006"); }
  // CHECKSUM TABLE answers one row, the table's name and then its sum, hence column 1. The table
  // must exist: MariaDB answers NULL for a missing one, and the value is dereferenced directly.
  std::string Checksum(const std::string& q) {
    return *bank_.pool()->Query("CHECKSUM TABLE " + q).rows[0][1];
  }
  // Every working table of the report and the core's templates, by their checksums.
  std::string AllChecksums() {
    // The sums are joined in a fixed order with a comma after each, so two results are equal only
    // if each table's sum is equal.
    std::string out;
    for (const auto& t : obox::ReportTables("20251231_0")) out += Checksum(bank_.Q(t)) + ",";
    // obx_cr_006 is both a template in the core and, with a prefix, a working table. Including the
    // templates shows a write that landed in the core copy instead of the report's.
    for (const char* t : {"obx_cr_006", "obx_entry_buku", "obx_mapping"})
      out += Checksum("`" + bank_.Core() + "`.`" + t + "`") + ",";
    return out;
  }

  // The endpoint comes as a member pointer, so a table of cases can name a different one per row.
  // The body is passed on as given, which lets a test send text that is not JSON.
  ObxBank::Reply Post(void (R::*fn)(http::Request&, http::Response&), const std::string& body) {
    http::Request q;
    q.method = "POST";
    q.body = body;
    return Answer(fn, q);
  }
  // The parameters go into the request as they are, with no URL encoding or decoding, so a
  // backtick or a semicolon reaches the handler unchanged.
  ObxBank::Reply Select(const std::vector<std::pair<std::string, std::string>>& params) {
    http::Request q;
    q.method = "GET";
    for (const auto& [k, v] : params) q.query_params.emplace(k, v);
    return Answer(&R::RawSelect, q);
  }
  // Shared end of Post and Select: it runs the endpoint on a blank response and copies out what
  // the tests compare.
  ObxBank::Reply Answer(void (R::*fn)(http::Request&, http::Response&), http::Request& q) {
    http::Response s;
    (raw_.get()->*fn)(q, s);
    ObxBank::Reply r;
    r.status = s.status();
    r.content_type = s.headers().Get("Content-Type");
    // With exceptions switched off, a body that is not JSON gives a discarded value here instead
    // of throwing.
    r.json = json::Json::parse(s.body(), nullptr, false);
    return r;
  }

  // Declared before raw_ on purpose: members are destroyed in reverse order, so the handler goes
  // before the bank whose holder it borrows.
  ObxBank bank_;
  std::unique_ptr<R> raw_;
};

// A table can be named by its template plus a prefix, or by its full name plus db. Both must give
// the same rows; db is written in capitals here and in small letters in the bulk insert below.
TEST_F(OboxRaw, SelectResolvesEachWayToTheSameTable) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> ways = {
      {{"table", "obx_cr_006"}, {"prefixTable", "20251231_0"}},
      {{"table", "20251231_0_obx_cr_006"}, {"db", "PELAPORAN"}},
  };
  for (const auto& way : ways) {
    auto r = Select(way);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.code(), "00");
    EXPECT_EQ(r.message(), "OK");
    ASSERT_EQ(r.json["rows"].size(), 3u) << r.json.dump();
    EXPECT_EQ(r.json["columns"][0], "id");
    EXPECT_EQ(r.json["columns"].size(), 22u);
    const auto& first = r.json["rows"][0];
    EXPECT_EQ(first["id"], 1);
    EXPECT_EQ(first["nama_debitur"], "Siti Aminah");
    // The decimal comes as text and keeps its scale: as a JSON number, 15000000.50 would lose its
    // last zero. The id, in contrast, is a number.
    EXPECT_EQ(first["plafon_awal"], "15000000.50");
    // The seed never set this column, and a database NULL must arrive as a JSON null, not as an
    // empty string.
    EXPECT_TRUE(first["status_uns"].is_null());
    // A date is the local midnight with its offset.
    const std::string tgl = first["tgl_mulai"];
    EXPECT_EQ(tgl.substr(0, 19), "2025-12-01T00:00:00") << tgl;
    // The date and time take 19 characters, so the zone starts at index 19. A length of 20 leaves
    // room for a lone Z; anything longer must start its offset with a sign. This keeps the test
    // independent of the machine's time zone.
    EXPECT_TRUE(tgl.size() == 20 ? tgl[19] == 'Z' : (tgl[19] == '+' || tgl[19] == '-')) << tgl;
    // The third row having id 3 shows that the rows come in id order.
    EXPECT_EQ(r.json["rows"][2]["id"], 3);
  }
}

TEST_F(OboxRaw, SelectOfTheCoreCopyAndOfAMissingWorkingTable) {
  // The row goes into the core's own table, which a request with neither prefix nor db reads.
  // Expecting exactly one row back also relies on that table being empty before.
  bank_.Exec("INSERT INTO `" + bank_.Core() + "`.obx_entry_buku (jenis, sandi_kantor) VALUES ('1', '002')");
  auto core = Select({{"table", "obx_entry_buku"}});
  EXPECT_EQ(core.code(), "00");
  ASSERT_EQ(core.json["rows"].size(), 1u) << core.json.dump();
  EXPECT_EQ(core.json["rows"][0]["sandi_kantor"], "002");

  // A report never made: its template's columns, no rows.
  auto missing = Select({{"table", "obx_cr_006"}, {"prefixTable", "20240115_0"}});
  // Reading a report that was not made is no error: the columns come from the template, 22 as in
  // the working table. Emptying the same missing table is refused with 404 in the bad writes
  // below.
  EXPECT_EQ(missing.status, 200);
  EXPECT_EQ(missing.code(), "00");
  EXPECT_EQ(missing.json["columns"].size(), 22u) << missing.json.dump();
  EXPECT_EQ(missing.json["rows"], json::Json::array());
}

TEST_F(OboxRaw, SelectRefusalsNameWhatWasRefused) {
  // The messages are compared whole, including the refused name repeated as it was sent.
  struct Case {
    std::vector<std::pair<std::string, std::string>> params;
    std::string message;
  };
  // The full name of the existing working table is refused here because neither db nor prefixTable
  // comes with it. The other way round, db alone does not open a table outside the OBOX set, as
  // lbi_2018_01 shows.
  const std::vector<Case> cases = {
      {{}, "Table required"},
      {{{"table", "nasabah"}}, "Tabel tidak diizinkan: nasabah"},
      {{{"table", "lbi_2018_01"}, {"db", "pelaporan"}}, "Tabel tidak diizinkan: lbi_2018_01"},
      {{{"table", "20251231_0_obx_cr_006"}}, "Tabel tidak diizinkan: 20251231_0_obx_cr_006"},
      {{{"table", "obx_cr_006"}, {"prefixTable", "2025;x"}}, "Prefix tabel tidak valid: 2025;x"},
      {{{"table", "obx_cr_006`; DROP TABLE x; --"}}, "Tabel tidak diizinkan: obx_cr_006`; DROP TABLE x; --"},
  };
  for (const auto& c : cases) {
    auto r = Select(c.params);
    // A refused read still answers 200, with the refusal in the code, whereas the same refusal of
    // a write answers 400.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.code(), "99");
    EXPECT_EQ(r.message(), c.message);
    // Both keys must be present as empty arrays, so a reader can loop over them without first
    // checking the code.
    EXPECT_EQ(r.json["columns"], json::Json::array());
    EXPECT_EQ(r.json["rows"], json::Json::array());
  }
}

TEST_F(OboxRaw, InsertAndBulkInsertWriteTheirRows) {
  // The column name is sent in capitals and must still find nama_debitur.
  auto one = Post(&R::RawInsert,
                  R"({"table":"obx_cr_006","prefixTable":"20251231_0",)"
                  R"("row":{"NAMA_DEBITUR":"Dewi","plafon_awal":2500000,"tgl_mulai":"2025-12-15"}})");
  ASSERT_EQ(one.status, 200) << one.json.dump();
  EXPECT_EQ(one.code(), "00");
  // The seed holds ids 1 to 3, so the new row is looked up by the id the answer reports, which
  // checks that id as well.
  const int64_t id = one.json["insertId"].get<int64_t>();
  // CONCAT gives NULL if one part is NULL, so this single value proves that all three columns were
  // written. The amount 2500000 reads back as 2500000.00 because the column has two decimals.
  EXPECT_EQ(bank_.Scalar("SELECT CONCAT(nama_debitur, '|', plafon_awal, '|', tgl_mulai) FROM " +
                         Cr006() + " WHERE id = " + std::to_string(id)),
            "Dewi|2500000.00|2025-12-15");

  // The second row lacks a key of the first (NULL there); the third's extra key is not written.
  auto bulk = Post(&R::RawBulkInsert,
                   R"({"table":"20251231_0_obx_op_001","db":"pelaporan","rows":[)"
                   R"({"sandi_kantor":"001","debit":10},{"debit":20},)"
                   R"({"sandi_kantor":"003","debit":30,"kredit":5}]})");
  ASSERT_EQ(bulk.status, 200) << bulk.json.dump();
  EXPECT_EQ(bulk.json["affectedRows"], 3);
  // IFNULL is needed because a NULL part would make GROUP_CONCAT drop the whole row. The first
  // row's keys decide the columns: row 2 gets NULL for sandi_kantor, and the 5 sent as kredit in
  // row 3 is missing.
  EXPECT_EQ(bank_.Scalar("SELECT GROUP_CONCAT(IFNULL(sandi_kantor, 'NULL'), ':', debit, ':', "
                         "IFNULL(kredit, 'NULL') ORDER BY id) FROM " +
                         bank_.Q("20251231_0_obx_op_001")),
            "001:10.00:NULL,NULL:20.00:NULL,003:30.00:NULL");

  // A bulk insert either writes all its rows or none, and says which row was refused.
  const std::string before = Checksum(bank_.Q("20251231_0_obx_op_001"));
  // Row 1 is valid and row 2 is not, so a handler that wrote row by row would leave '004' behind
  // and change the checksum. The message counts rows from 1.
  auto refused = Post(&R::RawBulkInsert,
                      R"({"table":"obx_op_001","prefixTable":"20251231_0","rows":[)"
                      R"({"sandi_kantor":"004","debit":1},{"sandi_kantor":"005","debit":"abc"}]})");
  // A value that does not fit its column answers 500, while an unknown column or a malformed
  // payload answers 400.
  EXPECT_EQ(refused.status, 500);
  EXPECT_EQ(refused.code(), "99");
  EXPECT_EQ(refused.message(), "Gagal menyimpan data 20251231_0_obx_op_001: baris 2: debit: bukan angka (abc)");
  EXPECT_EQ(Checksum(bank_.Q("20251231_0_obx_op_001")), before);
}

TEST_F(OboxRaw, UpdateByIdByConditionAndOverEveryRow) {
  // In this shape, row carries both the key and the changes: id picks the row and the other keys
  // are written.
  auto by_id = Post(&R::RawUpdate, R"({"table":"obx_cr_006","prefixTable":"20251231_0",)"
                                   R"("row":{"id":2,"nama_debitur":"Bambang S"}})");
  ASSERT_EQ(by_id.status, 200) << by_id.json.dump();
  EXPECT_EQ(bank_.Scalar("SELECT nama_debitur FROM " + Cr006() + " WHERE id = 2"), "Bambang S");

  // An empty `where` value matches NULL and "".
  auto blank = Post(&R::RawUpdate, R"({"table":"obx_cr_006","prefixTable":"20251231_0",)"
                                   R"("set":{"jenis":"B"},"where":{"sandi_kantor":""}})");
  ASSERT_EQ(blank.status, 200) << blank.json.dump();
  // Each part is an id followed by its jenis. Row 1 holds '001' and stays "1-", while row 2 with
  // NULL and row 3 with '' both become B.
  EXPECT_EQ(bank_.Scalar("SELECT GROUP_CONCAT(id, IFNULL(jenis, '-') ORDER BY id) FROM " + Cr006()),
            "1-,2B,3B");

  // The conditions are joined by AND. Row 1 matches '001', but its flag_detail is 'D' and so does
  // not match the null; no row is left to change, and that still answers 200.
  auto valued = Post(&R::RawUpdate, R"({"table":"obx_cr_006","prefixTable":"20251231_0",)"
                                    R"("set":{"jenis":"C"},"where":{"sandi_kantor":"001","flag_detail":null}})");
  ASSERT_EQ(valued.status, 200);
  EXPECT_EQ(bank_.Scalar("SELECT GROUP_CONCAT(id, IFNULL(jenis, '-') ORDER BY id) FROM " + Cr006()),
            "1-,2B,3B");

  // An empty where object means every row, but the key must be there: without it the payload is
  // refused, as the bad writes show. The full table name works here without db, unlike in a read.
  auto every = Post(&R::RawUpdate, R"({"table":"20251231_0_obx_cr_006",)"
                                   R"("set":{"status_uns":"0"},"where":{}})");
  ASSERT_EQ(every.status, 200) << every.json.dump();
  EXPECT_EQ(every.message(), "OK");
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + Cr006() + " WHERE status_uns = '0'"), 3);
}

TEST_F(OboxRaw, DeleteOneAndAll) {
  // The id is sent as text here and as a number in the next call; both are accepted.
  auto one = Post(&R::RawDelete, R"({"table":"obx_cr_006","prefixTable":"20251231_0","id":"2"})");
  ASSERT_EQ(one.status, 200) << one.json.dump();
  EXPECT_EQ(one.message(), "OK");
  EXPECT_EQ(bank_.Scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM " + Cr006()), "1,3");

  // Deleting an id that does not exist counts as done, so sending the same delete twice is no
  // error.
  auto unknown = Post(&R::RawDelete, R"({"table":"obx_cr_006","prefixTable":"20251231_0","id":99})");
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(unknown.code(), "00");

  auto all = Post(&R::RawDeleteAll, R"({"table":"obx_cr_006","prefixTable":"20251231_0"})");
  ASSERT_EQ(all.status, 200);
  EXPECT_EQ(all.message(), "All rows deleted");
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + Cr006()), 0);
  // The table itself must survive: only its rows go, and the report can still be filled.
  EXPECT_EQ(bank_.TablesOf("20251231_0_obx_cr_006"), "20251231_0_obx_cr_006");
}

TEST_F(OboxRaw, BadWritesAreRefusedAndChangeNothing) {
  struct Case {
    void (R::*fn)(http::Request&, http::Response&);
    std::string body;
    int status;
    std::string message;
  };
  // Holds just the two addressing keys, without braces, so each case can add its own payload after
  // them.
  const std::string cr = R"("table":"obx_cr_006","prefixTable":"20251231_0")";
  // The statuses follow the kind of refusal: 400 for a payload, table or column that is not
  // accepted, 500 for a value too long for its column, and 404 for a working table that does not
  // exist. A row holding nothing but its id is refused too, since no column is left to change.
  const std::vector<Case> cases = {
      {&R::RawInsert, "{" + cr + R"(,"row":{"x":1}})", 400, "Kolom tidak dikenal: x"},
      {&R::RawInsert, "{" + cr + R"(,"row":{}})", 400, "Table & row required"},
      {&R::RawInsert, "not json", 400, "Table & row required"},
      {&R::RawInsert, R"({"table":"nasabah","row":{"nama":"x"}})", 400, "Tabel tidak diizinkan: nasabah"},
      {&R::RawInsert, R"({"table":"obx_cr_006","prefixTable":"2025;x","row":{"jenis":"x"}})", 400,
       "Prefix tabel tidak valid: 2025;x"},
      {&R::RawInsert, "{" + cr + R"(,"row":{"jenis":"ABC"}})", 500,
       "Gagal menyimpan data 20251231_0_obx_cr_006: jenis: paling banyak 2 karakter (diisi 3)"},
      {&R::RawBulkInsert, "{" + cr + R"(,"rows":[{"jenis":"A"},{"jenis":"B","bad col":1}]})", 400,
       "Kolom tidak dikenal: bad col"},
      {&R::RawBulkInsert, "{" + cr + R"(,"rows":[]})", 400, "Table & rows required"},
      {&R::RawBulkInsert, "{" + cr + R"(,"rows":[1]})", 400, "Setiap baris harus berupa objek"},
      {&R::RawBulkInsert, R"({"table":"slik_a01","rows":[{"a":1}]})", 400, "Tabel tidak diizinkan: slik_a01"},
      {&R::RawUpdate, "{" + cr + R"(,"set":{"jenis":"A"}})", 400, "Invalid payload for update"},
      {&R::RawUpdate, "{" + cr + R"(,"set":[],"where":{}})", 400, "Invalid payload for update"},
      {&R::RawUpdate, "{" + cr + R"(,"set":{"jenis":"A"},"where":{"nope":1}})", 400, "Kolom tidak dikenal: nope"},
      {&R::RawUpdate, "{" + cr + R"(,"set":{"jenis`=1,x":"A"},"where":{}})", 400,
       "Kolom tidak dikenal: jenis`=1,x"},
      {&R::RawUpdate, "{" + cr + R"(,"row":{"id":1}})", 400, "Tidak ada kolom yang diubah"},
      {&R::RawUpdate, R"({"prefixTable":"20251231_0","set":{},"where":{}})", 400, "Table required"},
      {&R::RawDelete, "{" + cr + R"(,"id":null})", 400, "Table & id required"},
      {&R::RawDelete, R"({"table":"status_pelaporan","id":1})", 400, "Tabel tidak diizinkan: status_pelaporan"},
      {&R::RawDeleteAll, R"({"table":"obx_cr_006","prefixTable":"20240115_0"})", 404,
       "Tabel tidak ditemukan: 20240115_0_obx_cr_006"},
      {&R::RawDeleteAll, R"({"table":"nasabah"})", 400, "Tabel tidak diizinkan: nasabah"},
  };
  // One snapshot covers the whole list, so the final comparison proves that none of the cases
  // wrote, in the report or in the three templates.
  const std::string before = AllChecksums();
  for (const auto& c : cases) {
    auto r = Post(c.fn, c.body);
    EXPECT_EQ(r.status, c.status) << c.body << " → " << r.json.dump();
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
    // Never the database's own words.
    EXPECT_EQ(r.message().find("SQL"), std::string::npos) << r.message();
    EXPECT_EQ(r.message().find("Data too long"), std::string::npos) << r.message();
  }
  EXPECT_EQ(AllChecksums(), before);
}

// The routes on the real server over a generated bank with the patcher's templates, signed in.
class OboxRawServer : public DemoServer {
 protected:
  OboxRawServer() : DemoServer("obox_raw") {}
  // The templates must be in the main database before the server starts. The temporary pool lives
  // until the end of the full statement, long enough for the patch.
  void BeforeStart() override {
    PatchObxTemplates(*db::Pool::Create(TestDatabase(target_.main_db)), target_.main_db);
  }
  void SetUp() override {
    DemoServer::SetUp();
    // An ASSERT that fails in the base's SetUp returns from that function only, so without this
    // check the login would go on against a server that may not be up.
    if (HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    token_ = json::Json::parse(login->body)["responseData"].at(0)["token"].get<std::string>();
  }
  // GET without a body, else POST; the session's token unless `signed_in` is false.
  std::pair<int, json::Json> Send(const std::string& path, const std::string& body = "",
                                  bool signed_in = true) {
    // An empty body chooses GET, so this helper cannot send a POST without a body.
    auto r = SendRequest(body.empty() ? "GET" : "POST", path, body, signed_in ? token_ : "");
    // No reply becomes status 0, which no expected status equals, so a lost connection shows as a
    // plain failed comparison.
    if (!r) return {0, json::Json()};
    return {r->status, json::Json::parse(r->body, nullptr, false)};
  }
  std::string token_;
};

TEST_F(OboxRawServer, TheRoutesNeedASessionAndRefuseOtherTables) {
  auto [made, made_body] = Send("/api/obox/create-laporan", kCreate1231);
  ASSERT_EQ(made, 200) << made_body.dump();
  // A pool of the test's own, so that rows are planted and counted without going through the
  // routes under test.
  auto pool = db::Pool::Create(TestDatabase(target_.main_db));
  const std::string cr006 = "`" + target_.main_db + "_pelaporan`.`20251231_0_obx_cr_006`";
  pool->Exec("INSERT INTO " + cr006 + " (nama_debitur, tgl_mulai) VALUES ('Siti', '2025-12-01')");

  // Both a read and a write are tried without a token, and the request is otherwise valid, so the
  // 401 can only come from the missing session.
  EXPECT_EQ(Send("/api/obox/raw-select?table=obx_cr_006&prefixTable=20251231_0", "", false).first, 401);
  EXPECT_EQ(Send("/api/obox/raw-insert", R"({"table":"obx_cr_006","prefixTable":"20251231_0","row":{"jenis":"A"}})",
                 false).first,
            401);

  auto [read, rows] = Send("/api/obox/raw-select?table=obx_cr_006&prefixTable=20251231_0");
  EXPECT_EQ(read, 200);
  EXPECT_EQ(rows["responseCode"], "00");
  ASSERT_EQ(rows["rows"].size(), 1u) << rows.dump();
  EXPECT_EQ(rows["rows"][0]["nama_debitur"], "Siti");

  auto [other, refused] = Send("/api/obox/raw-select?table=nasabah");
  EXPECT_EQ(other, 200);
  EXPECT_EQ(refused["responseCode"], "99");
  EXPECT_EQ(refused["responseMessage"], "Tabel tidak diizinkan: nasabah");
  EXPECT_EQ(refused["columns"], json::Json::array());
  EXPECT_EQ(refused["rows"], json::Json::array());

  auto [bad, bad_body] = Send("/api/obox/raw-insert",
                              R"({"table":"obx_cr_006","prefixTable":"20251231_0","row":{"x":1}})");
  EXPECT_EQ(bad, 400);
  EXPECT_EQ(bad_body["responseMessage"], "Kolom tidak dikenal: x");
  // Still the one planted row: neither the insert without a session nor the one with the unknown
  // column wrote anything.
  EXPECT_EQ(*pool->Query("SELECT COUNT(*) FROM " + cr006).rows[0][0], "1");
}

}  // namespace
}  // namespace rovalt::testing
