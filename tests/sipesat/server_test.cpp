// The customer list over the real server on a generated bank, signed in as the page signs in:
// the reporter id, the list against the test's own SQL over `nasabah`, the upload workbook cell
// by cell, and refused input that leaves nothing behind.

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>

#include "demo_server.h"
#include "pkg/database/database.h"
#include "workbook_io.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// Today in Asia/Jakarta as DDMMYYYY, computed apart from the server's own rule.
std::string TodayDigits() {
  // Western Indonesian time is UTC+7 all year, so shifting the clock by seven hours and formatting
  // it as UTC gives the Jakarta date. At 17:00 UTC it is already the next day there.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) +
                        7 * 3600;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d%m%Y", &tm);
  return buf;
}

// The entry's XML from a workbook's bytes.
std::string ZipEntry(const std::string& bytes, const char* name) {
  // The 0 leaves ownership of the buffer with the caller, so libzip reads straight from bytes,
  // which must stay alive until the archive is closed.
  zip_error_t err;
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
  // An archive that cannot be opened and an entry that does not exist both give an empty string,
  // so callers have to check for it before they search the XML.
  if (!z) return "";
  std::string out;
  if (zip_file_t* f = zip_fopen(z, name, 0)) {
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    zip_fclose(f);
  }
  // Closing the archive also frees the source, which it took over when it was opened.
  zip_close(z);
  return out;
}

// The test's own reading of the upload columns, with its own entity rule.
const char* const kOwnColumns =
    "nasabah_id, "
    "CASE WHEN jenis_debitur = '1' OR UPPER(nama_nasabah) LIKE 'PT %' OR UPPER(nama_nasabah) LIKE 'PT.%'"
    " OR UPPER(nama_nasabah) LIKE 'CV %' OR UPPER(nama_nasabah) LIKE 'CV.%'"
    " OR UPPER(nama_nasabah) LIKE 'KOPERASI %' OR UPPER(nama_nasabah) LIKE 'KSP %'"
    " OR UPPER(nama_nasabah) LIKE 'UD %' OR UPPER(nama_nasabah) LIKE 'UD.%'"
    " OR UPPER(nama_nasabah) LIKE 'LPD %' OR UPPER(nama_nasabah) LIKE 'YAYASAN %' THEN '2' ELSE '1' END,"
    " nama_nasabah,"
    " COALESCE(NULLIF(TRIM(tempatlahir), ''), TRIM(kota_kab_lahir), ''),"
    " IF(tgllahir IS NULL OR CAST(tgllahir AS CHAR) = '0000-00-00', '', DATE_FORMAT(tgllahir, '%d-%m-%Y')),"
    " COALESCE(NULLIF(TRIM(alamat_ktp), ''), TRIM(alamat), ''),"
    " COALESCE(NULLIF(TRIM(no_id), ''), TRIM(online_id), ''),"
    " COALESCE(TRIM(no_paspor), ''),"
    " COALESCE(NULLIF(TRIM(npwp), ''), TRIM(slik_npwp), ''),"
    " IFNULL(DATE_FORMAT(tgl_register, '%Y-%m-%d'), '')";

// Gives each test a signed-in session and its own pools to both databases. Requests go through the
// server with the session token, while the pools change data behind its back and compute the
// expected values independently of it.
class SipesatServer : public DemoServer {
 protected:
  SipesatServer() : DemoServer("sipesat") {}

  void BeforeStart() override {
    // The server's temporary folders go where the test can see them all.
    fs::create_directories(work_.path() / "tmp");
    // Kept in a member and not a local, so that the setting outlasts this call. The folder has to
    // exist before the variable points to it.
    tmpdir_ = std::make_unique<EnvGuard>("TMPDIR", (work_.path() / "tmp").string());
  }

  void SetUp() override {
    DemoServer::SetUp();
    // A fatal assertion leaves only the function it stands in, so a failed base setup would
    // otherwise go on to the sign-in.
    if (HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    // The reply is tested before its status is read, since a failed connection leaves no response
    // to look into.
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    // The reply data is an array, and the session token is in its first element.
    token_ = json::Json::parse(login->body)["responseData"].at(0)["token"].get<std::string>();
    main_ = db::Pool::Create(TestDatabase(target_.main_db));
    sys_ = db::Pool::Create(TestDatabase(target_.sys_db));
  }
  // The test's own pools are released before the base class takes its part down.
  void TearDown() override {
    main_.reset();
    sys_.reset();
    DemoServer::TearDown();
  }

  httplib::Result Get(const std::string& path) { return SendRequest("GET", path, "", token_); }
  httplib::Result Post(const std::string& path, const std::string& body) {
    return SendRequest("POST", path, body, token_);
  }
  // Parses without exceptions: no reply gives a JSON null, and a body that is not JSON gives a
  // discarded value. That matters for the exports, whose refusals are plain text.
  static json::Json Body(const httplib::Result& r) {
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }
  // The first column of the first row as text. No row and a NULL both give "<null>", which keeps
  // them apart from an empty string.
  std::string Scalar(db::Pool& p, const std::string& sql) {
    auto rs = p.Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // The first column of every row, in query order, so that whole id lists can be compared at once,
  // order included.
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& r : main_->Query(sql).rows) out.push_back(r[0].value_or("<null>"));
    return out;
  }
  // Stores the id that the later expectations rely on. It is sent with blanks around it and read
  // back as 0012345; the leading zeros must survive, so it is text throughout.
  void SaveId() {
    auto r = Post("/api/sipesat/config", R"({"id_pjk":" 0012345 "})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
  }
  // The ids of the listed customers in reply order. A list without customers arrives as null and
  // not as an empty array, hence the check before the loop.
  std::vector<std::string> Cifs(const json::Json& data) {
    std::vector<std::string> out;
    if (data["records"].is_array())
      for (const auto& rec : data["records"]) out.push_back(rec["cif"].get<std::string>());
    return out;
  }
  // Counts what the exports left in the redirected temporary folder; other entries there are
  // ignored by the name prefix. Zero after an export means that it removed its own files.
  size_t TempEntries() {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(work_.path() / "tmp"))
      if (e.path().filename().string().starts_with("sipesat")) ++n;
    return n;
  }

  // Sent with every Get and Post of the fixture.
  std::string token_;
  std::unique_ptr<EnvGuard> tmpdir_;
  // Opened after the sign-in and used for direct SQL only; sys_ holds the settings, main_ the
  // customers.
  db::PoolPtr main_, sys_;
};

// The steps build on each other: refusals while no id is stored, a good id, a refused replacement,
// then the fallbacks after the settings are deleted. Moving a step changes what the later ones
// find.
TEST_F(SipesatServer, ReporterIdIsCheckedStoredAndNeverMadeUp) {
  // Looks into the settings table itself, so a refusal that had still written a row would show
  // even if the reply looked right.
  const auto stored = [&] {
    return Scalar(*sys_, "SELECT COUNT(*) FROM sys_mysysid WHERE KEYNAME = 'SIPESAT_ID_PJK'");
  };
  struct Refusal {
    const char* body;
    int status;
    const char* code;
    const char* desc;
  };
  // A body that is not JSON is a 400 with code 40, while a readable body with an unusable id is a
  // 500 with code 50. The last id has 21 characters, one more than allowed.
  const Refusal refusals[] = {
      {R"({"id_pjk":"   "})", 500, "50", "ID PJK tidak boleh kosong"},
      {"x", 400, "40", "Format JSON tidak valid"},
      {R"({"id_pjk":"12/34"})", 500, "50", "ID PJK hanya boleh berisi huruf dan angka"},
      {R"({"id_pjk":"123456789012345678901"})", 500, "50", "ID PJK hanya boleh berisi huruf dan angka"},
  };
  for (const Refusal& c : refusals) {
    auto r = Post("/api/sipesat/config", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.body;
    EXPECT_EQ(Body(r)["responseCode"], c.code);
    EXPECT_EQ(Body(r)["responseDesc"], c.desc);
    EXPECT_TRUE(Body(r)["responseData"].is_null());
    // Checked after each case, so the message names the body that left a row.
    EXPECT_EQ(stored(), "0") << c.body;
  }

  auto r = Post("/api/sipesat/config", R"({"id_pjk":" 0012345 "})");
  ASSERT_EQ(r->status, 200) << r->body;
  // The whole body is compared, with key order and final line break. The reply repeats the id as
  // it was sent, blanks included, although the stored value is trimmed, as the next request shows.
  EXPECT_EQ(r->body, "{\"responseCode\":\"00\",\"responseDesc\":\"ID PJK berhasil disimpan\","
                     "\"responseData\":{\"id_pjk\":\" 0012345 \"}}\n");
  r = Get("/api/sipesat/config");
  EXPECT_EQ(Body(r)["responseDesc"], "Sukses mengambil parameter SIPESAT");
  EXPECT_EQ(Body(r)["responseData"]["id_pjk"], "0012345");
  // Joins value and description with a bar so that one query checks both columns of the stored
  // row.
  EXPECT_EQ(Scalar(*sys_, "SELECT CONCAT(KEYVALUE, '|', KETERANGAN) FROM sys_mysysid "
                          "WHERE KEYNAME = 'SIPESAT_ID_PJK'"),
            "0012345|ID Penyedia Jasa Keuangan (PJK) PPATK SIPESAT");
  r = Post("/api/sipesat/config", R"({"id_pjk":"12/34"})");
  EXPECT_EQ(r->status, 500);
  // The refused id has not replaced the earlier one.
  EXPECT_EQ(Body(Get("/api/sipesat/config"))["responseData"]["id_pjk"], "0012345");

  // Without any of the three settings no id is invented: the list carries "" and both exports
  // refuse.
  sys_->Exec("DELETE FROM sys_mysysid WHERE KEYNAME IN ('SIPESAT_ID_PJK', 'LBI_SANDI_BANK', "
             "'APP_SANDI_BANK')");
  // The rows were deleted directly in the table, so the server is told to reload its parameters
  // before the next read.
  ASSERT_EQ(Post("/api/admin/refresh-sysparam", "{}")->status, 200);
  EXPECT_EQ(Body(Get("/api/sipesat/config"))["responseData"]["id_pjk"], "");
  auto data = Body(Get("/api/sipesat/data?mode=initial&page_size=5"));
  // A missing id does not stop the list; the records come with an empty id_pjk. Asserted because
  // the next line takes the first record.
  ASSERT_EQ(data["responseData"]["records"].size(), 5u);
  EXPECT_EQ(data["responseData"]["records"][0]["id_pjk"], "");
  r = Get("/api/sipesat/export-excel?mode=initial");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "ID PJK belum diatur\n");

  // An id from the fallbacks that cannot stand in a file name refuses the export.
  sys_->Exec("INSERT INTO sys_mysysid (KEYNAME, KEYVALUE) VALUES ('LBI_SANDI_BANK', ' 60/01 ')");
  // The fallback setting was written by SQL as well, so it needs the same reload.
  ASSERT_EQ(Post("/api/admin/refresh-sysparam", "{}")->status, 200);
  r = Get("/api/sipesat/export-excel?mode=initial");
  EXPECT_EQ(r->status, 400);
  // The fallback is trimmed before the check, so the message shows 60/01 without the blanks around
  // it. The slash is what the id rule refuses.
  EXPECT_EQ(r->body, "ID PJK tidak valid untuk nama berkas: 60/01\n");

  // Every route needs a session.
  httplib::Client anon("127.0.0.1", port_);
  // This client sends no token, so even reading the setting is answered with 401.
  EXPECT_EQ(anon.Get("/api/sipesat/config")->status, 401);
}

// Compares the list with SQL written for the test: first one quarter with its summary, then all
// customers value by value, then paging. The column change comes last, because with a DATETIME
// column the text of the earliest and latest date above would carry a time.
TEST_F(SipesatServer, ListEqualsOwnSqlOverNasabah) {
  SaveId();
  // A customer without a registration date is still initial data.
  main_->Exec("UPDATE nasabah SET tgl_register = NULL ORDER BY nasabah_id LIMIT 1");
  // The same half-open range as the quarter's period, so the last day needs no special treatment.
  const std::string q2 = " WHERE tgl_register >= '2025-04-01' AND tgl_register < '2025-07-01'";
  auto r = Get("/api/sipesat/data?mode=baru&triwulan=2&tahun=2025");
  ASSERT_EQ(r->status, 200) << r->body;
  const json::Json j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(j["responseDesc"], "Sukses mengambil data SIPESAT");
  const json::Json& d = j["responseData"];
  const json::Json& s = d["summary"];
  EXPECT_EQ(s["periode_desc"], "Triwulan II 2025 (01-04-2025 s.d. 30-06-2025)");
  const std::string total = Scalar(*main_, "SELECT COUNT(*) FROM nasabah" + q2);
  // An empty quarter would make the comparisons below agree without testing anything.
  ASSERT_GT(std::stoi(total), 0) << "the quarter must hold customers";
  EXPECT_EQ(std::to_string(s["total_nasabah"].get<int64_t>()), total);
  EXPECT_EQ(d["total"], s["total_nasabah"]);
  EXPECT_EQ(d["page"], 1);
  // Counts entities with a regular expression instead of the rule under test. The four backslashes
  // become two in the SQL text and one in the pattern, where it makes the dot literal.
  const std::string entities = Scalar(
      *main_, "SELECT SUM(k = '2') FROM (SELECT CASE WHEN jenis_debitur = '1' OR UPPER(nama_nasabah) "
              "REGEXP '^(PT |PT\\\\.|CV |CV\\\\.|KOPERASI |KSP |UD |UD\\\\.|LPD |YAYASAN )' THEN '2' "
              "ELSE '1' END AS k FROM nasabah" + q2 + ") t");
  EXPECT_EQ(std::to_string(s["total_korporasi"].get<int64_t>()), entities);
  // Each customer is either a person or an entity, so the two counts must add up to the total.
  EXPECT_EQ(s["total_perorangan"].get<int64_t>() + s["total_korporasi"].get<int64_t>(),
            s["total_nasabah"].get<int64_t>());
  EXPECT_EQ(s["min_tgl_register"], Scalar(*main_, "SELECT MIN(tgl_register) FROM nasabah" + q2));
  EXPECT_EQ(s["max_tgl_register"], Scalar(*main_, "SELECT MAX(tgl_register) FROM nasabah" + q2));
  // Newest registration first, with the id as tie-break so that the order is fixed within a day.
  // The request gives no page size, hence the default of 50.
  EXPECT_EQ(Cifs(d), Column("SELECT nasabah_id FROM nasabah" + q2 +
                            " ORDER BY tgl_register DESC, nasabah_id LIMIT 50"));
  // The record's keys in their order.
  std::vector<std::string> keys;
  // Parsed again into the ordered type, because the plain JSON type sorts its keys and would hide
  // a change in their order.
  const json::OrderedJson ordered = json::OrderedJson::parse(r->body);
  for (const auto& [k, v] : ordered["responseData"]["records"][0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id_pjk", "kode_nasabah", "nama_nasabah", "tempat_lahir",
                                            "tanggal_lahir", "alamat", "nik", "identitas_lain", "cif",
                                            "npwp", "tanggal_register", "jenis_debitur_desc"}));

  // Initial data without a cut-off: every customer, and every value as the test derives it.
  const json::Json all = Body(Get("/api/sipesat/data?mode=initial&page_size=-1"))["responseData"];
  // The customer whose date was set to NULL above is counted too, which a comparison on the date
  // column would have dropped.
  EXPECT_EQ(std::to_string(all["total"].get<int64_t>()), Scalar(*main_, "SELECT COUNT(*) FROM nasabah"));
  EXPECT_EQ(all["summary"]["periode_desc"], "Data Pertama Kali (Seluruh Database Nasabah)");
  // Without paging the list runs from the oldest registration to the newest, the reverse of the
  // paged list. MySQL sorts NULL first here, so the undated customer leads.
  const auto own = main_->Query(std::string("SELECT ") + kOwnColumns +
                                " FROM nasabah ORDER BY tgl_register, nasabah_id");
  // Asserted because the loop uses one index for both lists.
  ASSERT_EQ(all["records"].size(), own.rows.size());
  for (size_t i = 0; i < own.rows.size(); ++i) {
    const json::Json& rec = all["records"][i];
    const auto& o = own.rows[i];
    std::vector<std::string> got;
    // The keys stand in the column order of kOwnColumns, so position c means the same value on
    // both sides. The two must be changed together.
    for (const char* k : {"cif", "kode_nasabah", "nama_nasabah", "tempat_lahir", "tanggal_lahir", "alamat",
                          "nik", "identitas_lain", "npwp", "tanggal_register"})
      got.push_back(rec[k].get<std::string>());
    for (size_t c = 0; c < got.size(); ++c) EXPECT_EQ(got[c], o[c].value_or("<null>")) << i << "/" << c;
    // The description follows the entity code that the test derived itself, not the one in the
    // record.
    EXPECT_EQ(rec["jenis_debitur_desc"], *o[1] == "2" ? "Korporasi (2)" : "Perorangan (1)");
    EXPECT_EQ(rec["id_pjk"], "0012345");
  }

  // The order of the paged list; descending, MySQL puts the undated customer last.
  const auto newest = Column("SELECT nasabah_id FROM nasabah ORDER BY tgl_register DESC, nasabah_id");
  // A query with the stretch of the full order that it should return: how many customers to skip
  // and how many to take.
  struct Paging {
    const char* query;
    size_t skip, count;
  };
  // Page 2 of 150 skips 150 and expects 50, which holds because the demo bank has no more than 200
  // customers. An unreadable size means 50, a negative page means page 1, and a page past the end
  // is empty.
  const Paging pages[] = {
      {"page_size=150&page=2", 150, 50},
      {"page_size=0", 0, 50},
      {"page_size=x&page=-3", 0, 50},
      {"page_size=50&page=3", 100, 50},
      {"page_size=500&page=9", 0, 0},
  };
  for (const Paging& p : pages) {
    const json::Json pd =
        Body(Get(std::string("/api/sipesat/data?mode=initial&") + p.query))["responseData"];
    // Both ends are limited to the size of the list, so a page beyond the last customer gives an
    // empty range and not an iterator past the end.
    const std::vector<std::string> want(newest.begin() + std::min(p.skip, newest.size()),
                                        newest.begin() + std::min(p.skip + p.count, newest.size()));
    EXPECT_EQ(Cifs(pd), want) << p.query;
    if (want.empty()) { EXPECT_TRUE(pd["records"].is_null()) << p.query; }
  }

  // A cut-off and a free range count the whole last day, whatever the column's type.
  main_->Exec("ALTER TABLE nasabah MODIFY tgl_register DATETIME");
  // A registration at 15:30 on the last day. A condition of "up to 2025-06-30" would compare with
  // midnight and lose it; the exclusive end 2025-07-01 keeps it.
  main_->Exec("UPDATE nasabah SET tgl_register = '2025-06-30 15:30:00' ORDER BY nasabah_id LIMIT 1");
  const json::Json cut =
      Body(Get("/api/sipesat/data?mode=baru&tgl_awal=2025-06-30&tgl_akhir=2025-06-30"))["responseData"];
  EXPECT_EQ(cut["summary"]["periode_desc"], "Periode: 2025-06-30 s.d. 2025-06-30");
  // DATE() cuts off the time, so the expected count holds for every hour of that day.
  EXPECT_EQ(cut["total"], std::stoi(Scalar(*main_, "SELECT COUNT(*) FROM nasabah WHERE DATE(tgl_register) = '2025-06-30'")));
  EXPECT_GE(cut["total"].get<int>(), 1);
  // The time is cut from the listed value, although the column now carries one.
  EXPECT_EQ(cut["records"][0]["tanggal_register"], "2025-06-30");

  // Nobody selected.
  const json::Json none = Body(Get("/api/sipesat/data?mode=baru&triwulan=1&tahun=1990"))["responseData"];
  // An empty selection is a normal reply with a total of 0, null records and empty summary dates,
  // not an error.
  EXPECT_EQ(none["total"], 0);
  EXPECT_TRUE(none["records"].is_null());
  EXPECT_EQ(none["summary"]["min_tgl_register"], "");
  EXPECT_EQ(none["summary"]["max_tgl_register"], "");
}

// Prepares two unusual customers, exports everything, and compares their rows in full with the
// test's SQL. For the others it checks position, reporter id and address, and then the raw sheet
// XML for how the cells are written.
TEST_F(SipesatServer, WorkbookRowsEqualOwnSqlByteForByte) {
  SaveId();
  // A customer with only the online sign-up NIK, and one born on the zero date.
  if (Scalar(*main_, "SELECT COUNT(*) FROM nasabah WHERE no_id IS NULL AND online_id IS NOT NULL") == "0")
    main_->Exec("UPDATE nasabah SET no_id = NULL, online_id = '3404011201900001' ORDER BY nasabah_id LIMIT 1");
  // At least one such customer exists, because the statement above makes one when the bank has
  // none. The lowest id is taken so that the choice is fixed.
  const std::string no_nik = Scalar(*main_, "SELECT MIN(nasabah_id) FROM nasabah WHERE no_id IS NULL "
                                             "AND online_id IS NOT NULL");
  {
    // One connection is held for both statements, since the SQL mode belongs to the session and
    // another pooled connection would not have it.
    db::Conn c = main_->Acquire();
    // Strict mode with NO_ZERO_DATE refuses to store 0000-00-00, so the mode is cleared first.
    c.Exec("SET SESSION sql_mode = ''");
    // Takes the highest id other than no_nik, so the two customers stay distinct. The inner select
    // is wrapped as t because MySQL does not let an UPDATE read its own target table directly in a
    // subquery.
    c.Exec("UPDATE nasabah SET tgllahir = '0000-00-00' WHERE nasabah_id = (SELECT MAX(nasabah_id) "
           "FROM (SELECT nasabah_id FROM nasabah WHERE nasabah_id <> ?) t)", {no_nik});
  }
  const std::string zero_birth =
      Scalar(*main_, "SELECT nasabah_id FROM nasabah WHERE CAST(tgllahir AS CHAR) = '0000-00-00'");
  // Makes sure the zero date was really stored, since the later checks look this customer up by
  // id.
  ASSERT_NE(zero_birth, "<null>");
  // An address with a NUL, a line break and a tab: the workbook keeps all of it, the NUL as
  // U+FFFD, as the list does.
  main_->Exec("UPDATE nasabah SET alamat_ktp = ? WHERE nasabah_id = ?",
              {std::string("JL. KENANGA\0 NO. 7\r\nRT 01\tRW 02", 31), no_nik});

  auto r = Get("/api/sipesat/export-excel?mode=initial&batch=0");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The request asked for batch 0, which the file name turns into 1. The date comes from the
  // test's own clock reading.
  EXPECT_EQ(r->get_header_value("Content-Disposition"),
            "attachment; filename=\"SIPESAT_0012345_INITIAL_" + TodayDigits() + "_1.xlsx\"");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  const auto book = ReadBook(r->body);
  ASSERT_EQ(book.size(), 1u);
  EXPECT_EQ(book[0].name, "Sheet1");
  auto rows = book[0].rows;
  // Brings every row to ten cells, so that rows read back shorter can still be indexed and
  // compared with full ones.
  for (auto& row : rows) row.resize(10);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], (std::vector<std::string>{"IDPJK", "Kode Nasabah", "Nama Nasabah", "Tempat Lahir",
                                               "Tanggal Lahir", "Alamat", "NIK / Nomor KTP",
                                               "Nomor Identitas Lain", "Nomor CIF / Kepesertaan",
                                               "Nomor NPWP"}));
  // The export has the same order as the unpaged list, oldest registration first.
  const auto order = Column("SELECT nasabah_id FROM nasabah ORDER BY tgl_register, nasabah_id");
  // One row more than there are customers, for the header; this is why customer i is in row i + 1
  // below.
  ASSERT_EQ(rows.size(), order.size() + 1);
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(rows[i + 1][8], order[i]) << i;
    EXPECT_EQ(rows[i + 1][0], "0012345");
  }
  for (const std::string& cif : {no_nik, zero_birth}) {
    // Reads the customer again after the changes above, so the expectation includes them.
    const auto own = main_->Query(std::string("SELECT ") + kOwnColumns + " FROM nasabah WHERE nasabah_id = ?",
                                  {cif});
    const auto& o = own.rows.at(0);
    std::string address = *o[5];
    // Puts the three UTF-8 bytes of U+FFFD in place of each NUL. The loop ends because the
    // replacement contains no NUL itself.
    for (size_t at; (at = address.find('\0')) != std::string::npos;) address.replace(at, 1, "\xEF\xBF\xBD");
    // Puts the query's columns into workbook order: the id moves from first to ninth place, and
    // the registration date at the end of the query is left out because the workbook has no column
    // for it.
    const std::vector<std::string> want = {"0012345", *o[1], *o[2], *o[3], *o[4],
                                           address,   *o[6], *o[7], *o[0], *o[8]};
    // The customer's place in the export order; one is added below to step over the header.
    const auto at = std::find(order.begin(), order.end(), cif) - order.begin();
    EXPECT_EQ(rows[static_cast<size_t>(at) + 1], want) << cif;
  }
  // Compared with a literal, so the line break and tab are checked without relying on the
  // replacement loop.
  EXPECT_EQ(rows[std::find(order.begin(), order.end(), no_nik) - order.begin() + 1][5],
            "JL. KENANGA\xEF\xBF\xBD NO. 7\r\nRT 01\tRW 02");
  // Every address of the workbook is the list's, a NUL shown as U+FFFD.
  {
    const json::Json all = Body(Get("/api/sipesat/data?mode=initial&page_size=-1"))["responseData"];
    // Keyed by customer id, so the comparison does not depend on both outputs having the same
    // order.
    std::map<std::string, std::string> listed;
    for (const auto& rec : all["records"]) {
      std::string a = rec["alamat"].get<std::string>();
      for (size_t at; (at = a.find('\0')) != std::string::npos;) a.replace(at, 1, "\xEF\xBF\xBD");
      listed[rec["cif"].get<std::string>()] = a;
    }
    // Equal sizes show that no customer is missing from the list and that no id came twice, as a
    // repeated key would have shrunk the map.
    ASSERT_EQ(listed.size(), order.size());
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][5], listed[rows[i][8]]) << rows[i][8];
  }
  // A zero birth date must give an empty cell, not the text 00-00-0000.
  EXPECT_EQ(rows[std::find(order.begin(), order.end(), zero_birth) - order.begin() + 1][4], "");
  EXPECT_NE(rows[std::find(order.begin(), order.end(), no_nik) - order.begin() + 1][6], "");
  // Every cell a text cell, and no styles.
  const std::string xml = ZipEntry(r->body, "xl/worksheets/sheet1.xml");
  ASSERT_FALSE(xml.empty());
  // Matches the opening tag of a cell. The space after the c keeps tags such as cols and col out.
  const std::regex cell("<c [^>]*>");
  size_t cells = 0;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator(); ++it) {
    ++cells;
    // Inline text keeps the leading zeros of ids and identity numbers, which a numeric cell would
    // drop.
    EXPECT_NE(it->str().find("t=\"inlineStr\""), std::string::npos) << it->str();
    EXPECT_EQ(it->str().find(" s=\""), std::string::npos) << it->str();
  }
  // Shows that the pattern really matched cells; with no match the loop above would have checked
  // nothing.
  EXPECT_GT(cells, order.size() * 5);

  // A quarterly export with an explicit batch, to check the other form of the file name and the
  // filtered row count.
  r = Get("/api/sipesat/export-excel?mode=baru&triwulan=4&tahun=2025&batch=2");
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Disposition"),
            "attachment; filename=\"SIPESAT_0012345_TW_42025_" + TodayDigits() + "_2.xlsx\"");
  const std::string q4 = Scalar(*main_, "SELECT COUNT(*) FROM nasabah WHERE tgl_register >= "
                                        "'2025-10-01' AND tgl_register < '2026-01-01'");
  // The customers of the quarter and the header row.
  EXPECT_EQ(ReadBook(r->body)[0].rows.size(), std::stoul(q4) + 1);
  // Both exports are done by now, and neither has left anything in the temporary folder.
  EXPECT_EQ(TempEntries(), 0u);
}

// Covers two kinds of failure: dates refused from the query itself, and a customer row that cannot
// be turned into a record. The list answers both as JSON, the export as plain text.
TEST_F(SipesatServer, BadInputIsRefusedAndLeavesNothing) {
  SaveId();
  // The date has the right shape but February has no 30th, so a check of the pattern alone would
  // let it pass.
  auto r = Get("/api/sipesat/data?tgl_awal=2025-02-30&tgl_akhir=2025-03-31");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseCode"], "40");
  EXPECT_EQ(Body(r)["responseDesc"], "Format tanggal tidak valid: 2025-02-30 (harus YYYY-MM-DD)");
  r = Get("/api/sipesat/export-excel?mode=initial&tgl_akhir=x");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(r->body, "Format tanggal tidak valid: x (harus YYYY-MM-DD)\n");
  // A refused export must not carry the spreadsheet type, or the error text would be taken for a
  // workbook.
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");

  const std::string id = Scalar(*main_, "SELECT MIN(nasabah_id) FROM nasabah");
  // One row with a NULL name is enough to fail the whole list and the whole export; it is not
  // skipped.
  main_->Exec("UPDATE nasabah SET nama_nasabah = NULL WHERE nasabah_id = ?", {id});
  // All rows are requested so that the changed customer is certain to be among them, wherever it
  // sorts.
  r = Get("/api/sipesat/data?mode=initial&page_size=-1");
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(Body(r)["responseCode"], "50");
  // The text from RecordOf, with the customer's id, reaches the reply behind the list's own
  // prefix.
  EXPECT_EQ(Body(r)["responseDesc"], "gagal mengambil data nasabah: nama_nasabah NULL pada nasabah_id " + id);
  EXPECT_TRUE(Body(r)["responseData"].is_null());
  r = Get("/api/sipesat/export-excel?mode=initial");
  EXPECT_EQ(r->status, 500);
  // The same cause, here behind the export's two prefixes and with a line break at the end.
  EXPECT_EQ(r->body, "Gagal generate excel SIPESAT: gagal query data export sipesat: nama_nasabah NULL "
                     "pada nasabah_id " + id + "\n");
  // Neither the refused date nor the export that failed on the customer's name leaves a temporary
  // entry.
  EXPECT_EQ(TempEntries(), 0u);
  // The stored id is unchanged after all the failures, and the server still answers.
  EXPECT_EQ(Body(Get("/api/sipesat/config"))["responseData"]["id_pjk"], "0012345");
}

}  // namespace
}  // namespace rovalt::testing
