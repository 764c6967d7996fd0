// The business-plan routes on the real server over a generated bank: the route table, the
// register, copying an earlier plan, form rows and footers, and refusals that leave every table
// and the other modules' reports as they were.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "rbb_server.h"

namespace rovalt::testing {
namespace {

// Sends requests to the business-plan routes of the suite's running server and checks both the
// JSON replies and what the database holds afterwards. A case that needs tables first calls
// Create, which posts a report and hands back its register data; later requests and direct SQL
// then work on the tables it made. Form tables live in the reporting database, reached through
// Rep, and are named by prefix, module and form code, such as 202612_0_rbb_0310. The register,
// status_pelaporan, is read without Rep and is shared with other modules. SetUp clears tables and
// register rows together, because the cases reuse the same years.
class RbbServer : public RbbSuite {
 protected:
  // Each case starts without plans or realisation reports, whichever case ran before it in this
  // process.
  void SetUp() override {
    RbbSuite::SetUp();
    // A bare underscore in LIKE matches any character, so each one is escaped, and C++ needs the
    // backslash doubled to get it into the SQL. The one lbi table is named in full because only
    // that table is made by a case here.
    auto tables = host_->pool->Query(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "(TABLE_NAME LIKE '%\\_rbb\\_%' OR TABLE_NAME LIKE '%\\_reb\\_%' OR TABLE_NAME = "
        "'202612_0_lbi_2018_01')",
        {host_->Rep()});
    for (const auto& row : tables.rows) host_->pool->Exec("DROP TABLE " + Rep(*row[0]));
    // The register rows have to go along with the tables: a row left behind would make the next
    // create for that period answer that the report exists. For LAPBUL only rows with the exact
    // name the last case inserts are removed.
    host_->pool->Exec(
        "DELETE FROM status_pelaporan WHERE kode_laporan IN ('RBBPRK27', 'REBPRK27') OR "
        "(kode_laporan = 'LAPBUL' AND nama_laporan = 'Lapbul')");
  }
  // EXPECT is used because gtest's ASSERT macros cannot return from a function that yields a
  // value, so a failed create does not stop the caller. Both the status and the success flag are
  // checked, since a refusal can also arrive with status 200. Without data the caller gets an
  // empty object.
  json::Json Create(const std::string& body) {
    auto r = Send("POST", "/api/rbb/create-laporan", body);
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    const json::Json b = Body(r);
    EXPECT_EQ(b.value("success", false), true) << (r ? r->body : "");
    return b.value("data", json::Json::object());
  }
  // The condition goes into the SQL as it is, so callers quote their own literals. The default 1
  // is true for every row, which counts the whole table.
  int Count(const std::string& table, const std::string& where = "1") {
    return std::stoi(Scalar("SELECT COUNT(*) FROM " + Rep(table) + " WHERE " + where));
  }
  // Counts the rows of all modules, so a stray insert under another report code would show as
  // well.
  int RegisterRows() { return std::stoi(Scalar("SELECT COUNT(*) FROM status_pelaporan")); }
};

TEST_F(RbbServer, RouteTableServesFixedPathsBeforeTheFormCode) {
  // The report code is given in lower case on purpose: it still selects the three realisation
  // forms, while leaving it out gives the 21 plan forms.
  auto reb = Body(Send("GET", "/api/rbb/forms?kodeLaporan=rebprk27"));
  EXPECT_EQ(reb["data"].size(), 3u);
  auto rbb = Body(Send("GET", "/api/rbb/forms"));
  ASSERT_EQ(rbb["data"].size(), 21u);
  for (const auto& f : rbb["data"]) {
    const std::string code = f.value("code", "");
    // A form with one footer must leave the second label out altogether. Reading it with a default
    // could not tell a missing key from an empty label, hence contains.
    if (code == "0310") {
      EXPECT_EQ(f.value("footerLabel", ""), "Alasan/Pertimbangan");
      EXPECT_FALSE(f.contains("footerF02Label"));
    }
    if (code == "0610") {
      EXPECT_EQ(f.value("maxRows", 0), 5);
    }
    // An attachment has no text file, and its column list is null rather than an empty list.
    if (f.value("isPdf", false)) {
      EXPECT_TRUE(f["txtCols"].is_null()) << code;
    }
  }

  // Fixed sizes catch a code list that was cut short or loaded twice; the upload checks look up
  // sector and district codes in lists of the same names.
  const auto refs = Body(Send("GET", "/api/rbb/references"))["data"];
  EXPECT_EQ(refs.size(), 17u);
  EXPECT_EQ(refs["sektorEkonomi"].size(), 453u);
  EXPECT_EQ(refs["datiII"].size(), 515u);
  EXPECT_EQ(refs["narrativeReb0200"].size(), 15u);

  struct Case {
    const char* method;
    const char* path;
    int status;
    const char* error;  // "" not compared
  };
  // Fixed paths are bound to their method. DELETE on footer with both parameters, or GET on
  // create-laporan, falls through to the form route, which takes the path segment as a form code
  // and answers that the form is unknown. A form code with an unsupported method gives 405, while
  // an extra path segment gives 404.
  const Case cases[] = {
      {"PUT", "/api/rbb/0310", 405, ""},
      {"GET", "/api/rbb/0310/x", 404, ""},
      {"DELETE", "/api/rbb/footer", 400, "prefixTable dan id wajib disertakan"},
      {"DELETE", "/api/rbb/footer?prefixTable=202612_0&id=1", 400, "form footer tidak dikenal"},
      {"GET", "/api/rbb/create-laporan?prefixTable=202612_0", 400,
       "form create-laporan tidak dikenal"},
      // The footer route, not the form route: a missing prefix is refused as a bad name.
      {"POST", "/api/rbb/footer", 400, "prefixTable tidak valid: "},
      // Built by the calculation engine: its own refusal, no longer the placeholder.
      {"POST", "/api/rbb/recalculate", 400, "prefixTable wajib disertakan"},
      // Built by the upload package: their own refusals.
      {"POST", "/api/rbb/generate-txt-folder", 200, "periode pelaporan wajib diisi"},
      {"GET", "/api/rbb/download-zip", 400, ""},
      {"POST", "/api/rbb/upload-pdf", 400, ""},
  };
  for (const Case& c : cases) {
    // Comparing two char pointers with == would compare addresses, so one side is made a
    // std::string. POST cases send an empty object, which parses, so the refusal is about the
    // missing fields.
    auto r = Send(c.method, c.path, c.method == std::string("POST") ? "{}" : "");
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path << " " << r->body;
    // Looks at the first character, so an entry that skips the comparison must hold an empty
    // string and not a null pointer.
    if (*c.error) {
      EXPECT_EQ(Body(r).value("error", ""), c.error) << c.path;
    }
  }
  // Each route a later step builds has its own entry answering that it is not there yet.
  const std::pair<const char*, const char*> later[] = {
      {"GET", "/export-excel"},
      {"POST", "/import-excel"},
      {"POST", "/generate-narrative"},
      {"POST", "/apply-smart-narrative"},
  };
  // The expected message is put together from the entry's own method and path, so a route wired to
  // another route's placeholder fails.
  for (const auto& [method, path] : later) {
    auto r = Send(method, std::string("/api/rbb") + path, "{}");
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 501) << path;
    EXPECT_EQ(Body(r).value("error", ""),
              std::string("Endpoint ") + method + " /api/rbb" + path + " belum tersedia");
  }
  // The form list is open to logged-in users only; with the last argument false the same request
  // that worked above gets 401.
  auto guest = Send("GET", "/api/rbb/forms", "", false);
  ASSERT_TRUE(guest);
  EXPECT_EQ(guest->status, 401);
}

TEST_F(RbbServer, CreateListAndRefuseASecondCopy) {
  // Month 0 stands for the whole year and is filed under December, so 2026 gives period 202612;
  // the report type 0 follows after the underscore.
  const json::Json plan =
      Create(R"({"tahun":2026,"bulan":0,"modal_inti":60000000000,"dibuat_oleh":"X"})");
  EXPECT_EQ(plan.value("prefix_table", ""), "202612_0");
  EXPECT_EQ(plan.value("nama_laporan", ""), "Rencana Bisnis 2026");
  EXPECT_EQ(plan.size(), 16u);
  // The 21 forms of the catalogue and the footer table make 22.
  EXPECT_EQ(TableCount("202612_0_rbb_"), 22);
  EXPECT_EQ(Count("202612_0_rbb_0310"), 55);
  const std::string id = std::to_string(plan.value("id", int64_t{0}));
  // One column holds the letter number and the core capital with a bar between them. Here no
  // letter was given, so the value starts with the bar. This is why a letter number containing a
  // bar is refused.
  EXPECT_EQ(Scalar("SELECT no_surat FROM status_pelaporan WHERE id = ?", {id}), "|60000000000");
  // The body claimed the author X, but the stored author is the user who sent the request.
  EXPECT_EQ(Scalar("SELECT dibuat_oleh FROM status_pelaporan WHERE id = ?", {id}), host_->writer);

  // The list splits the packed column again: 60000000000 comes back as a number and the letter as
  // empty text. The default "?" makes a missing key fail instead of passing as empty.
  const json::Json list = Body(Send("GET", "/api/rbb/list-laporan"))["data"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].size(), 22u);
  EXPECT_EQ(list[0].value("modalInti", int64_t{0}), 60000000000);
  EXPECT_EQ(list[0].value("nomorSurat", "?"), "");
  EXPECT_EQ(list[0].value("dibuatOleh", ""), host_->writer);
  EXPECT_TRUE(Body(Send("GET", "/api/rbb/list-laporan?kodeLaporan=LAPBUL"))["data"].empty());

  // Report code, period and report type together identify a report, so the same three are refused
  // again. The default for success is true here, so a reply without the flag fails.
  const auto again = Body(Send("POST", "/api/rbb/create-laporan",
                               R"({"tahun":2026,"bulan":0,"modal_inti":60000000000})"));
  EXPECT_EQ(again.value("success", true), false);
  EXPECT_EQ(again.value("error", ""),
            "Laporan RBBPRK27 periode 202612 dengan jenis pelaporan 0 sudah ada.");

  // A realisation report for June gets the prefix 202606_0 and its own three tables, and must not
  // create any plan tables beside them.
  const json::Json reb = Create(R"({"tahun":2026,"bulan":6,"kodeLaporan":"REBPRK27"})");
  EXPECT_EQ(reb.value("nama_laporan", ""), "Realisasi RBB 2026");
  EXPECT_EQ(TableCount("202606_0_reb_"), 3);
  EXPECT_EQ(TableCount("202606_0_rbb_"), 0);

  // Both halves of the packed column change in one update, giving S-9|7, while the report type was
  // not sent and stays 0.
  const auto upd = Body(Send("POST", "/api/rbb/update-laporan",
                             R"({"id":)" + id + R"(,"nomor_surat":"S-9","modal_inti":7})"));
  EXPECT_EQ(upd.value("message", ""), "Laporan berhasil diperbarui");
  EXPECT_EQ(Scalar("SELECT CONCAT(jenis_pelaporan, '|', no_surat) FROM status_pelaporan WHERE "
                   "id = ?",
                   {id}),
            "0|S-9|7");
}

TEST_F(RbbServer, CopyOfAnEarlierPlanKeepsLegacyRowsAndIds) {
  // Only the year is given; month and report type fall back to December and 0, which makes
  // 202512_0 the source of the copy.
  Create(R"({"tahun":2025})");
  // The added column exists only in the older table, as in a plan made with another layout. The
  // copy has to match columns by name: copying by position would fail or shift values, and MB must
  // still arrive in manfaat_bpr.
  host_->pool->Exec("ALTER TABLE " + Rep("202512_0_rbb_0900") + " ADD COLUMN manfaat TEXT");
  host_->pool->Exec("INSERT INTO " + Rep("202512_0_rbb_0900") +
                    " (id, jenis_kegiatan_usaha, manfaat, manfaat_bpr) VALUES (7, 'QRIS', 'M', "
                    "'MB')");
  // Seeded amounts are 0.00, so one changed amount is needed to tell a real copy from a freshly
  // seeded table.
  host_->pool->Exec("UPDATE " + Rep("202512_0_rbb_0310") +
                    " SET saldo_nov = 123.45 WHERE sandi = '1101010000'");
  // Puts an attachment into the old plan to show that attachment rows stay behind: the new plan's
  // 0910 is expected to be empty.
  host_->pool->Exec("INSERT INTO " + Rep("202512_0_rbb_0910") + " (path) VALUES ('/x.pdf')");

  // The word "ya" asks for a copy without naming its source, and the 2025 plan is found. Other
  // text in this field is checked as a prefix, as the refusal of a`b in the last case shows.
  Create(R"({"tahun":2026,"duplikasi_data":"ya"})");
  EXPECT_EQ(Scalar("SELECT CONCAT(id, '|', jenis_kegiatan_usaha, '|', manfaat_bpr) FROM " +
                   Rep("202612_0_rbb_0900")),
            "7|QRIS|MB");
  // All id and amount pairs are joined into one ordered string on each side, so a missing row, a
  // new id or a swapped amount makes the strings differ.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(id, ':', saldo_nov) ORDER BY id) FROM " +
                   Rep("202612_0_rbb_0310")),
            Scalar("SELECT GROUP_CONCAT(CONCAT(id, ':', saldo_nov) ORDER BY id) FROM " +
                   Rep("202512_0_rbb_0310")));
  EXPECT_EQ(Count("202612_0_rbb_0310", "sandi = '1101010000' AND saldo_nov = 123.45"), 1);
  EXPECT_EQ(Count("202612_0_rbb_0910"), 0);
}

TEST_F(RbbServer, RowsAndFootersAreStoredByTheirColumnTypes) {
  Create(R"({"tahun":2026})");
  const auto read = Body(Send("GET", "/api/rbb/0310?prefixTable=202612_0&kodeLaporan=RBBPRK27"));
  EXPECT_EQ(read.value("total", 0), 55);
  ASSERT_EQ(read["data"].size(), 55u);
  EXPECT_EQ(read["data"][0].value("sandi", ""), "1101010000");
  // Amounts are sent as text with two decimals, not as JSON numbers, so no digits are lost on the
  // way.
  EXPECT_EQ(read["data"][0]["saldo_nov"], "0.00");
  EXPECT_FALSE(read.contains("rows"));

  // The column member is an SQL expression, so one entry can check two columns at once by joining
  // them with a bar.
  struct Case {
    const char* form;
    const char* body;
    const char* column;
    const char* stored;
  };
  // A labelled code is stored without its label, so "011110 - PERTANIAN JAGUNG" becomes 011110,
  // and in "Rp 1.500.000" the dots separate thousands. Fields may sit under row or at the top
  // level. The head office is kept for network code 21 but emptied for 22.
  const Case cases[] = {
      {"0610",
       R"({"prefixTable":"202612_0","row":{"sektor_ekonomi":"011110 - PERTANIAN JAGUNG","baki_debet_nov":"Rp 1.500.000"}})",
       "CONCAT(sektor_ekonomi, '|', baki_debet_nov)", "011110|1500000.00"},
      {"0810", R"({"prefixTable":"202612_0","target_waktu":"01 - TW1","ID":99})", "target_waktu",
       "01"},
      {"1000", R"({"prefixTable":"202612_0","row":{"jaringan_kantor":"22","kantor_induk":"KP"}})",
       "CONCAT(jaringan_kantor, '|', kantor_induk)", "22|"},
      {"1000",
       R"({"prefixTable":"202612_0","row":{"jaringan_kantor":"21 - x","kantor_induk":"KP"}})",
       "CONCAT(jaringan_kantor, '|', kantor_induk)", "21|KP"},
  };
  for (const Case& c : cases) {
    auto r = Body(Send("POST", std::string("/api/rbb/") + c.form, c.body));
    EXPECT_EQ(r.value("message", ""), "Data berhasil disimpan") << c.body << r.dump();
    const int64_t id = r.value("id", int64_t{0});
    ASSERT_GT(id, 0) << c.body;
    // The 0810 body carries an ID field in capitals; it must not decide the key of the new row.
    EXPECT_NE(id, 99);
    EXPECT_EQ(Scalar(std::string("SELECT ") + c.column + " FROM " +
                         Rep(std::string("202612_0_rbb_") + c.form) + " WHERE id = ?",
                     {id}),
              c.stored)
        << c.body;
  }
  // An update by id, then the refusals of this route.
  const int64_t row =
      Body(Send("POST", "/api/rbb/0610", R"({"prefixTable":"202612_0","sektor_ekonomi":"011940"})"))
          .value("id", int64_t{0});
  // With an id inside row the same route updates instead of inserting. The id is accepted as text,
  // and the plain number 2500 is stored with two decimals.
  Send("POST", "/api/rbb/0610",
       R"({"prefixTable":"202612_0","row":{"id":")" + std::to_string(row) +
           R"(","baki_debet_nov":2500}})");
  EXPECT_EQ(
      Scalar("SELECT baki_debet_nov FROM " + Rep("202612_0_rbb_0610") + " WHERE id = ?", {row}),
      "2500.00");
  // A path taken from the body would let a caller point an attachment at any file on the server,
  // so the form route refuses it and stores no row.
  auto pdf = Send("POST", "/api/rbb/0910", R"({"prefixTable":"202612_0","path":"/etc/passwd"})");
  EXPECT_EQ(pdf->status, 400);
  EXPECT_EQ(Body(pdf).value("error", ""), "lampiran PDF hanya dapat diisi melalui unggah PDF");
  EXPECT_EQ(Count("202612_0_rbb_0910"), 0);
  // Keys that are not columns of the form are dropped first; when nothing is left the request is
  // refused rather than an empty row being inserted.
  auto none = Body(Send("POST", "/api/rbb/0610", R"({"prefixTable":"202612_0","nope":1})"));
  EXPECT_EQ(none.value("error", ""), "tidak ada kolom valid untuk disimpan");
  auto del = Body(Send("DELETE", "/api/rbb/0610?prefixTable=202612_0&id=" + std::to_string(row)));
  EXPECT_EQ(del.value("message", ""), "Data berhasil dihapus");
  EXPECT_EQ(Count("202612_0_rbb_0610", "id = " + std::to_string(row)), 0);

  // Saving the same footer twice has to replace it. Added rows would show below as F01,F01,F02,F02
  // instead of F01,F02.
  for (const char* body :
       {R"({"prefixTable":"202612_0","formCode":"0610","alasan":"a1","strategi":"s1"})",
        R"({"prefixTable":"202612_0","formCode":"0610","alasan":"a2","strategi":"s2"})"}) {
    EXPECT_EQ(Body(Send("POST", "/api/rbb/footer", body)).value("message", ""),
              "Footer berhasil disimpan");
  }
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(flag_footer ORDER BY flag_footer) FROM " +
                   Rep("202612_0_rbb_footer") + " WHERE kode_form = '0610'"),
            "F01,F02");
  // The texts appear at the top level of the reply and again under data, and both places must hold
  // the second save.
  const auto footer = Body(Send("GET", "/api/rbb/footer?prefixTable=202612_0&formCode=0610"));
  EXPECT_EQ(footer.value("alasan", ""), "a2");
  EXPECT_EQ(footer.value("strategi", ""), "s2");
  EXPECT_EQ(footer["data"].value("alasan", ""), "a2");
  // The strategy row: always for a form with a strategy footer, else only when it says something.
  const std::pair<const char*, const char*> f02[] = {
      {R"({"prefixTable":"202612_0","formCode":"0620","alasan":"a","strategi":""})", "F01,F02"},
      {R"({"prefixTable":"202612_0","formCode":"0310","alasan":"a","strategi":"  "})", "F01"},
      {R"({"prefixTable":"202612_0","formCode":"0320","alasan":"a","strategi":"s"})", "F01,F02"},
  };
  // The form code is taken from the body itself, so the lookup cannot drift from what was sent.
  // Two blanks as the strategy of 0310 count as nothing said, leaving only F01.
  for (const auto& [body, flags] : f02) {
    Send("POST", "/api/rbb/footer", body);
    const std::string form = json::Json::parse(body)["formCode"];
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(flag_footer ORDER BY flag_footer) FROM " +
                         Rep("202612_0_rbb_footer") + " WHERE kode_form = ?",
                     {form}),
              flags)
        << body;
  }
  // A prefix without any tables reads as an empty footer with success, not as an error.
  const auto empty = Body(Send("GET", "/api/rbb/footer?prefixTable=209912_0&formCode=0610"));
  EXPECT_EQ(empty.value("success", false), true);
  EXPECT_EQ(empty.value("alasan", "?"), "");
}

TEST_F(RbbServer, NarrativePlaceholdersAreReseededOnceOnRead) {
  Create(R"({"tahun":2026})");
  const std::string t = Rep("202612_0_rbb_0100");
  // Remembers the seeded item codes in id order before they are disturbed, so the reseeded table
  // can be compared with them.
  const std::string seeded = Scalar("SELECT GROUP_CONCAT(sandi ORDER BY id) FROM " + t);
  // Every row now holds sample text and the extra row has no item code, so nothing in the table is
  // a real description and a read may replace it all.
  host_->pool->Exec("UPDATE " + t + " SET uraian = 'Contoh visi'");
  host_->pool->Exec("INSERT INTO " + t + " (sandi, uraian) VALUES ('', 'URAIAN 1')");
  // Readers at once: the seeding lock and the check under it leave one fresh set of rows.
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([this] { Send("GET", "/api/rbb/0100?prefixTable=202612_0"); });
  // Destroying a thread that was not joined ends the process, and the checks need all four reads
  // to be finished.
  for (auto& r : readers) r.join();
  const auto read = Body(Send("GET", "/api/rbb/0100?prefixTable=202612_0&kodeLaporan=RBBPRK27"));
  // Ten rows mean that the extra row is gone and that four simultaneous readers did not seed the
  // table more than once.
  EXPECT_EQ(read.value("total", 0), 10);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(sandi ORDER BY id) FROM " + t), seeded);
  EXPECT_EQ(Count("202612_0_rbb_0100", "uraian <> ''"), 0);

  // One real description keeps the whole table.
  host_->pool->Exec("UPDATE " + t + " SET uraian = 'Menjadi BPR terpercaya' ORDER BY id LIMIT 1");
  // Ten seeded rows and this sample row make 11. The read must return them all, since reseeding
  // would wipe the one real description.
  host_->pool->Exec("INSERT INTO " + t + " (sandi, uraian) VALUES ('', 'contoh')");
  EXPECT_EQ(Body(Send("GET", "/api/rbb/0100?prefixTable=202612_0")).value("total", 0), 11);
}

TEST_F(RbbServer, BadInputLeavesTablesAndOtherModulesUntouched) {
  Create(R"({"tahun":2026})");
  host_->pool->Exec(
      "INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, tahun, bulan, "
      "status_lapor, jenis_pelaporan, no_surat, prefix_table) VALUES ('LAPBUL', 'Lapbul', "
      "'202612', 2026, 12, 'Draft', '0', '', '202612_0')");
  // The id counts up, so the highest one belongs to the row just inserted.
  const std::string lapbul = Scalar("SELECT MAX(id) FROM status_pelaporan");
  // This table shares the plan's prefix, so the checksums below cover another module's data
  // together with the plan.
  host_->pool->Exec("CREATE TABLE " + Rep("202612_0_lbi_2018_01") + " (id INT PRIMARY KEY)");
  host_->pool->Exec("INSERT INTO " + Rep("202612_0_lbi_2018_01") + " VALUES (1)");

  // The newer LAPBUL row on the same prefix does not make this a LAPBUL read.
  EXPECT_EQ(Body(Send("GET", "/api/rbb/0310?prefixTable=202612_0")).value("total", 0), 55);

  // Taken only after all preparation is done; the same snapshot is compared after the refusals and
  // again after the realisation report is deleted.
  const auto before = Checksums("202612_0_");
  const int rows = RegisterRows();
  const auto foreign = Body(Send("POST", "/api/rbb/delete-laporan", R"({"id":)" + lapbul + "}"));
  EXPECT_EQ(foreign.value("success", true), false);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the message and leaves its ending open.
  EXPECT_EQ(
      foreign.value("error", "").rfind("laporan dengan ID " + lapbul + " tidak ditemukan: ", 0), 0u)
      << foreign.dump();

  struct Case {
    const char* method;
    const char* path;
    const char* body;
    const char* error;
  };
  // The create cases use 2027, a year with no report yet, so one that slipped through would add a
  // register row. A year sent as text is a payload error and is not converted. In the first GET
  // case %60 is the encoded backtick, which would close a quoted table name.
  const Case cases[] = {
      {"POST", "/api/rbb/create-laporan", R"({"tahun":2027,"jenis_pelaporan":"0;x"})",
       "jenis pelaporan tidak valid: 0;x"},
      {"POST", "/api/rbb/create-laporan", R"({"tahun":2027,"duplikasi_data":"a`b"})",
       "prefixTable tidak valid: a`b"},
      {"POST", "/api/rbb/create-laporan", R"({"tahun":2027,"nomor_surat":"12|3"})",
       "nomor surat tidak boleh memuat karakter |"},
      {"POST", "/api/rbb/create-laporan", R"({"tahun":"2027"})", "Payload JSON tidak valid"},
      {"POST", "/api/rbb/update-laporan", R"({"id":1,"nomor_surat":"a|b"})",
       "nomor surat tidak boleh memuat karakter |"},
      {"GET", "/api/rbb/0310?prefixTable=2026%60x", "", "prefixTable tidak valid: 2026`x"},
      {"GET", "/api/rbb/0310", "", "prefixTable wajib disertakan"},
      {"DELETE", "/api/rbb/0610?prefixTable=202612_0", "", "prefixTable dan id wajib disertakan"},
      {"POST", "/api/rbb/delete-laporan", R"({"id":0})", "ID laporan wajib disertakan"},
  };
  for (const Case& c : cases) {
    auto r = Send(c.method, c.path, c.body);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, 400) << c.path << " " << c.body << " " << r->body;
    EXPECT_EQ(Body(r).value("error", ""), c.error) << c.path << " " << c.body;
  }
  // Another module's row is not this module's to correct.
  EXPECT_EQ(Body(Send("POST", "/api/rbb/update-laporan",
                      R"({"id":)" + lapbul + R"(,"jenis_pelaporan":"1","nomor_surat":"X"})"))
                .value("success", false),
            true);
  // Kept out of the table above, which demands status 400; here only the message is compared.
  const auto zero = Body(Send("POST", "/api/rbb/create-laporan", R"({"tahun":0})"));
  EXPECT_EQ(zero.value("error", ""), "Tahun pelaporan wajib diisi");
  EXPECT_EQ(RegisterRows(), rows);
  EXPECT_EQ(Checksums("202612_0_"), before);

  // The realisation report shares the prefix 202612_0 with the plan. Deleting it must drop its
  // three tables alone: the 22 plan tables stay and the checksums return to the snapshot.
  const json::Json reb = Create(R"({"tahun":2026,"kodeLaporan":"REBPRK27"})");
  EXPECT_EQ(TableCount("202612_0_reb_"), 3);
  const auto gone = Body(Send("POST", "/api/rbb/delete-laporan",
                              R"({"id":)" + std::to_string(reb.value("id", int64_t{0})) + "}"));
  EXPECT_EQ(gone.value("message", ""), "Laporan berhasil dihapus");
  EXPECT_EQ(TableCount("202612_0_reb_"), 0);
  EXPECT_EQ(TableCount("202612_0_rbb_"), 22);
  EXPECT_EQ(Checksums("202612_0_"), before);
}

}  // namespace
}  // namespace rovalt::testing
