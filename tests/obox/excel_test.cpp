// The OBOX review workbook through its handler on a real MariaDB: a report made by the register
// over the patcher's templates, rows put in by the test, the workbook out and back.

#include <gtest/gtest.h>
#include <httplib.h>


#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo_server.h"
#include "modules/obox/obox_excel.h"
#include "modules/obox/obox_forms.h"
#include "obox_bank.h"
#include "workbook_io.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/xlsx_reader.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

// Drives the OBOX workbook export and import against MariaDB and compares stored rows, replies and
// table checksums before and after. One fixture calls the handler's methods directly on a report
// it has filled with rows; the other goes over HTTP with a signed-in token. The tests mostly
// follow one loop: export, read the sheets back, change a cell or build a book by hand, import,
// then look in the database. The report has to be created before rows go in, since its prefix
// names the tables. Sheet positions follow the order of obox::Forms(), so fixed indexes such as 0,
// 6 and 8 depend on that order.
constexpr const char* kPrefix = "20251231_0";

// A handler's answer flattened for assertions. code() and message() give an empty string when the
// body was not a JSON object, so a workbook reply can be asked for them without throwing.
struct Reply {
  int status = 0;
  std::string body;
  std::string type;
  std::string disposition;
  json::Json json;
  std::string code() const { return json.is_object() ? json.value("responseCode", "") : ""; }
  std::string message() const { return json.is_object() ? json.value("responseMessage", "") : ""; }
};

// A report 20251231_0 made by the register, a few rows in four of its tables, and the workbook
// handler on the same pool and names.
class OboxExcel : public ::testing::Test {
 protected:
  // Runs anew for each test of the fixture, so a test may drop or replace tables without touching
  // the next one. The report is made first because the inserts below need its tables; an ASSERT
  // here stops the rest of the set-up.
  void SetUp() override {
    auto r = bank_.Call(&obox::OboxHandler::CreateLaporan,
                        R"({"tahun":"2025","bulan":"12","tanggal":"31","jenis_pelaporan":"0"})");
    ASSERT_EQ(r.code(), "00") << r.json.dump();
    target_ = std::make_shared<service::ReportTargetHolder>(bank_.pool(), bank_.Core());
    handler_ = std::make_unique<obox::OboxExcelHandler>(target_);
    std::string cr6 =
        "INSERT INTO " + Q("obx_cr_006") +
        " (flag_detail, sandi_kantor, nama_debitur, no_cif, no_id, kode_kelompok_kredit, "
        "no_rekening, jenis, tgl_mulai, tgl_jt, jenis_debitur, sektor_ekonomi, kategori_usaha, "
        "persen_suku_bunga, perhitungan_suku_bunga, plafon_awal, plafon_efektif, baki_debet, "
        "jenis_agunan, nilai_agunan, status_uns) VALUES ";
    // Six rows in one INSERT, with values derived from the row number: row 2 gets plafon_awal
    // 2000000.50, baki_debet 2500000.75 and status_uns '1'. Odd rows get NULL in status_uns, so
    // the round trip has to keep NULL apart from a value.
    for (int i = 1; i <= 6; ++i) {
      const std::string n = std::to_string(i);
      // A name of two lines with a tab: a text the workbook carries through its escapes.
      cr6 += std::string(i > 1 ? "," : "") + "('D','001','Debitur Ñoño\\r\\n" + n + "\\tx','00" + n +
             "','3201" + n + "','K1','0101" + n + "','1','2025-12-0" + n + "','2027-12-0" + n +
             "','P01','6" + n + "','1'," + n + ".25,'1'," + n + "000000.50," + n +
             "000000," + n + "500000.75,'A1'," + n + "0000000," + (i % 2 ? "NULL" : "'1'") + ")";
    }
    bank_.Exec(cr6);
    // Two rows here and one in the next table are what later row counts rely on; the form tables
    // not filled in this set-up stay empty and export as a header alone.
    bank_.Exec("INSERT INTO " + Q("obx_op_001") +
               " (flag_detail, sandi_kantor, tanggal, saldo_awal_hari, debit, kredit, "
               "saldo_akhir_hari) VALUES ('D','001','2025-12-30',100,20,10,110),"
               "('D','002','2025-12-31',110,0,0,110)");
    bank_.Exec("INSERT INTO " + Q("obx_lq_005") +
               " (flag_detail, periode_data, kas, giro, cash_ratio) VALUES "
               "('D','2025-12-31',1500000.75,0,12.34)");
    // This table is not one of the eleven exported sheets, but an import can still replace it, and
    // Checksums() covers it.
    bank_.Exec("INSERT INTO " + Q("obx_unstructured") + " (form) VALUES ('CR006')");
  }

  // Turns a template name into the report's own table, for example obx_cr_006 into
  // 20251231_0_obx_cr_006, ready to be put into SQL text.
  std::string Q(const std::string& tmpl) { return bank_.Q(std::string(kPrefix) + "_" + tmpl); }
  int64_t Count(const std::string& tmpl) { return bank_.Count("SELECT COUNT(*) FROM " + Q(tmpl)); }
  // Names in Forms() order, which is also the order expected of the exported sheets. The
  // unstructured table is not among them; Checksums() adds it.
  std::vector<std::string> Templates() {
    std::vector<std::string> t;
    for (const auto& f : obox::Forms()) t.emplace_back(f.tmpl);
    return t;
  }
  // CHECKSUM of each of the report's twelve working tables.
  std::map<std::string, std::string> Checksums() {
    std::map<std::string, std::string> out;
    std::vector<std::string> all = Templates();
    all.emplace_back(obox::kUnstructuredTemplate);
    for (const auto& t : all) {
      auto rs = bank_.pool()->Query("CHECKSUM TABLE " + Q(t));
      // CHECKSUM TABLE answers with the table name and then the checksum, hence column 1. The
      // checksum is NULL for a table that does not exist, and the marker keeps that case
      // comparable instead of throwing.
      out[t] = rs.rows.at(0)[1].value_or("<null>");
    }
    return out;
  }

  // Calls the handler method straight through a member pointer, so neither routing nor sign-in
  // takes part. The request comes by value because the method is set on it here.
  Reply Run(void (obox::OboxExcelHandler::*fn)(http::Request&, http::Response&), http::Request q) {
    q.method = "POST";
    http::Response s;
    (handler_.get()->*fn)(q, s);
    Reply r;
    r.status = s.status();
    r.body = s.body();
    r.type = s.headers().Get("Content-Type");
    r.disposition = s.headers().Get("Content-Disposition");
    // Parsing with exceptions off turns a malformed body into a discarded value, which is not an
    // object, so code() comes out empty and the assertion fails instead of the test throwing.
    if (r.type == "application/json") r.json = json::Json::parse(r.body, nullptr, false);
    return r;
  }
  Reply Export(const std::string& body, std::multimap<std::string, std::string> query = {}) {
    http::Request q;
    q.body = body;
    q.query_params = std::move(query);
    return Run(&obox::OboxExcelHandler::GenerateExcelFolder, std::move(q));
  }
  // The workbook as the raw body, the prefix in the query.
  Reply Import(const std::string& bytes, const std::string& prefix = kPrefix) {
    http::Request q;
    q.body = bytes;
    q.query_params = {{"prefixTable", prefix}, {"filename", "book.xlsx"}};
    return Run(&obox::OboxExcelHandler::ImportExcelFolder, std::move(q));
  }

  // Members are destroyed in reverse order, so the handler goes first and the bank, whose pool it
  // works on, goes last.
  ObxBank bank_;
  std::shared_ptr<service::ReportTargetHolder> target_;
  std::unique_ptr<obox::OboxExcelHandler> handler_;
};

const std::string kBody = R"({"periode":"20251231","prefixTable":"20251231_0"})";

TEST_F(OboxExcel, ExportReadsBackAndOneEditedCellIsAllThatChanges) {
  const Reply r = Export(kBody);
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_TRUE(std::regex_match(r.disposition,
                               std::regex(R"(attachment; filename="obox_20251231_\d{13}\.xlsx")")))
      << r.disposition;
  std::vector<Sheet> book = ReadBook(r.body);
  ASSERT_EQ(book.size(), 11u);
  for (size_t i = 0; i < book.size(); ++i) {
    EXPECT_EQ(book[i].name, Templates()[i]);
    ASSERT_FALSE(book[i].rows.empty()) << book[i].name;
    EXPECT_EQ(book[i].rows[0].at(0), "ID") << book[i].name;
    EXPECT_EQ(book[i].rows[0].at(1), "FLAG DETAIL") << book[i].name;
    // The header row is taken off before comparing: 6 stored rows make a sheet of 7.
    EXPECT_EQ(static_cast<int64_t>(book[i].rows.size()) - 1, Count(Templates()[i])) << book[i].name;
  }
  // Stored values, not the shown ones: the "#,##0" cell keeps its fraction.
  EXPECT_EQ(book[0].rows[1].at(18), "1500000.75");
  EXPECT_EQ(book[0].rows[0].at(18), "BAKI DEBET");

  // The workbook as it came out goes back in without a change.
  const auto before = Checksums();
  Reply in = Import(r.body);
  ASSERT_EQ(in.status, 200) << in.body;
  EXPECT_EQ(in.json["success"], true);
  EXPECT_EQ(in.json["message"], "Import Excel berhasil.");
  ASSERT_EQ(in.json["sheets"].size(), 11u);
  EXPECT_EQ(in.json["sheets"][0].dump(),
            json::Json({{"sheet", "obx_cr_006"}, {"table", "20251231_0_obx_cr_006"}, {"rows", 6},
                        {"skipped", nullptr}})
                .dump());
  // The second table was never filled, so its sheet holds only a header and is reported as
  // skipped, not as an error.
  EXPECT_EQ(in.json["sheets"][1]["skipped"], "tidak ada baris data");
  // The checksum covers whole rows, so equality means ids, NULLs and decimals came back exactly,
  // not just the same number of rows.
  EXPECT_EQ(Checksums(), before);
  EXPECT_EQ(bank_.Scalar("SELECT nama_debitur FROM " + Q("obx_cr_006") + " WHERE id = 1"),
            "Debitur \xC3\x91o\xC3\xB1o\r\n1\tx");

  // One amount edited: that value stored, every other table and value as exported.
  const std::string others =
      "SELECT GROUP_CONCAT(CONCAT_WS('|', id, flag_detail, nama_debitur, tgl_mulai, "
      "persen_suku_bunga, plafon_awal, IFNULL(status_uns, 'NULL')) ORDER BY id) FROM " +
      Q("obx_cr_006");
  const std::string kept = bank_.Scalar(others);
  // Row 0 is the header, so rows[2] is the record with id 2, and column 18 is BAKI DEBET. The
  // value goes from 2500000.75 to 2750000.25.
  book[0].rows[2][18] = "2750000.25";
  in = Import(WriteBook(book));
  ASSERT_EQ(in.status, 200) << in.body;
  EXPECT_EQ(bank_.Scalar("SELECT baki_debet FROM " + Q("obx_cr_006") + " WHERE id = 2"),
            "2750000.25");
  EXPECT_EQ(bank_.Scalar(others), kept);
  auto after = Checksums();
  EXPECT_NE(after.at("obx_cr_006"), before.at("obx_cr_006"));
  // The edited table is taken out of both maps, leaving the eleven others to be compared in one
  // go.
  after.erase("obx_cr_006");
  auto rest = before;
  rest.erase("obx_cr_006");
  EXPECT_EQ(after, rest);
}

TEST_F(OboxExcel, ExportTakesItsFieldsFromBodyQueryAndNamesTheDay) {
  struct Case {
    const char* label;
    std::string body;
    std::multimap<std::string, std::string> query;
    int status;
    std::string name;  // regex of the file name, or the refusal's message
    // Data rows expected on the first sheet: 6 when the report's table was read, 0 when the empty
    // template was. Not looked at for refusals.
    int64_t cr006_rows;
  };
  // The period only names the file and the prefix picks the tables: 202401 gives 20240131, the
  // last day of that month, yet still exports the six December rows. In "body wins" the query
  // values would have given another file name and no rows. A body that is not JSON counts as
  // having no fields, so the answer is about the missing period.
  const std::vector<Case> cases = {
      {"query only", "", {{"periode", "20251231"}, {"prefixTable", kPrefix}}, 200,
       R"(obox_20251231_\d+\.xlsx)", 6},
      {"body wins", kBody, {{"periode", "20240101"}, {"prefixTable", "x"}}, 200,
       R"(obox_20251231_\d+\.xlsx)", 6},
      {"month", R"({"periode":"202401","prefixTable":"20251231_0"})", {}, 200,
       R"(obox_20240131_\d+\.xlsx)", 6},
      {"bad prefix reads the templates", R"({"periode":"20251231","prefixTable":"2025;x"})", {},
       200, R"(obox_20251231_\d+\.xlsx)", 0},
      {"no period", R"({"prefixTable":"20251231_0"})", {}, 400, "Periode wajib disertakan", 0},
      {"not json, no period", "{oops", {}, 400, "Periode wajib disertakan", 0},
  };
  for (const Case& c : cases) {
    const Reply r = Export(c.body, c.query);
    ASSERT_EQ(r.status, c.status) << c.label << ": " << r.body;
    if (c.status != 200) {
      EXPECT_EQ(r.code(), "99") << c.label;
      EXPECT_EQ(r.message(), c.name) << c.label;
      continue;
    }
    EXPECT_TRUE(std::regex_match(r.disposition,
                                 std::regex("attachment; filename=\"" + c.name + "\"")))
        << c.label << ": " << r.disposition;
    const auto book = ReadBook(r.body);
    ASSERT_EQ(book.size(), 11u) << c.label;
    EXPECT_EQ(static_cast<int64_t>(book[0].rows.size()) - 1, c.cr006_rows) << c.label;
  }

  // Nothing to read from: the failure before sending is answered, never a broken workbook.
  {
    // A separate handler over a null pool, called directly because Run() is tied to the fixture's
    // own handler.
    obox::OboxExcelHandler none(std::make_shared<service::ReportTargetHolder>(nullptr, bank_.Core()));
    http::Request q;
    q.method = "POST";
    q.body = kBody;
    http::Response s;
    none.GenerateExcelFolder(q, s);
    EXPECT_EQ(s.status(), 500);
    const auto j = json::Json::parse(s.body());
    EXPECT_EQ(j["responseCode"], "99");
    EXPECT_EQ(j["responseMessage"], "Gagal generate Excel: koneksi database tidak tersedia");
  }

  // An unreadable table gives its sheet the reason; the others are built as usual.
  bank_.Exec("DROP TABLE " + Q("obx_lq_005"));
  const Reply r = Export(kBody);
  ASSERT_EQ(r.status, 200) << r.body;
  const auto book = ReadBook(r.body);
  ASSERT_EQ(book.size(), 11u);
  EXPECT_EQ(book[6].name, "obx_lq_005");
  // The failed sheet has one row with one cell, the reason alone, without a header. Sheets 0 and 8
  // keep their header plus 6 and 2 rows.
  ASSERT_EQ(book[6].rows.size(), 1u);
  EXPECT_EQ(book[6].rows[0].size(), 1u);
  EXPECT_EQ(book[6].rows[0][0].rfind("ERROR: ", 0), 0u) << book[6].rows[0][0];
  EXPECT_EQ(book[0].rows.size(), 7u);
  EXPECT_EQ(book[8].rows.size(), 3u);
}

// One workbook mixes sheets that are imported with sheets that are skipped, and the answer is
// still 200: a skipped sheet is reported with its reason and does not stop the others.
TEST_F(OboxExcel, ImportMapsSheetsHeadersAndCells) {
  const Reply in = Import(WriteBook({
      // Blanks around the name, display-form and upper-case headers, a short row, empty cells
      // inside a row.
      {"  obx_cr_006 ",
       {{"FLAG DETAIL", "Nama_Debitur", "NO CIF", "plafon_awal", "TGL MULAI", "status_uns"},
        {"D", "Satu", "", "1000.5", "2025-12-01", "1"},
        {"D", "Dua", "C2", "", "", "y"},
        {"D", "Tiga"}}},
      // Only a header: the table keeps its rows.
      {"obx_op_001", {{"flag_detail", "sandi_kantor"}}},
      // A header naming no column: skipped before anything changes.
      {"obx_lq_005", {{"flag_detail", "kolom_asing"}, {"X", "1"}}},
      // Not a working table of the report.
      {"status_pelaporan", {{"id"}, {"1"}}},
      {"OBX_UNSTRUCTURED", {{"form", "filename"}, {"OP001", "a.pdf"}}},
  }));
  ASSERT_EQ(in.status, 200) << in.body;
  // The answer lists the sheets in workbook order. The sheet name comes back without its blanks
  // but in its own letter case, while the table name is the real one, or empty when the sheet
  // matches no working table.
  const json::Json want = json::Json::array({
      {{"sheet", "obx_cr_006"}, {"table", "20251231_0_obx_cr_006"}, {"rows", 3}, {"skipped", nullptr}},
      {{"sheet", "obx_op_001"}, {"table", "20251231_0_obx_op_001"}, {"rows", 0},
       {"skipped", "tidak ada baris data"}},
      {{"sheet", "obx_lq_005"}, {"table", "20251231_0_obx_lq_005"}, {"rows", 0},
       {"skipped", "kolom tidak dikenal: kolom_asing"}},
      {{"sheet", "status_pelaporan"}, {"table", ""}, {"rows", 0},
       {"skipped", "bukan tabel kerja laporan"}},
      {{"sheet", "OBX_UNSTRUCTURED"}, {"table", "20251231_0_obx_unstructured"}, {"rows", 1},
       {"skipped", nullptr}},
  });
  EXPECT_EQ(in.json["sheets"].dump(), want.dump());
  // Shows the three ways a cell can be blank. An empty cell in a text column is stored as an empty
  // string (Satu's no_cif), an empty amount or date becomes NULL (Dua), and cells past the end of
  // a short row become NULL even for text (Tiga). The amount 1000.5 reads back as 1000.50.
  EXPECT_EQ(bank_.Scalar("SELECT GROUP_CONCAT(CONCAT_WS('|', " +
                         std::string("IFNULL(flag_detail,'N'), IFNULL(nama_debitur,'N'), "
                                     "IFNULL(no_cif,'N'), IFNULL(plafon_awal,'N'), "
                                     "IFNULL(tgl_mulai,'N'), IFNULL(status_uns,'N')") +
                         ") ORDER BY nama_debitur) FROM " + Q("obx_cr_006")),
            "D|Dua|C2|N|N|y,D|Satu||1000.50|2025-12-01|1,D|Tiga|N|N|N|N");
  // Both skipped sheets leave their tables with the rows from the set-up.
  EXPECT_EQ(Count("obx_op_001"), 2);
  EXPECT_EQ(Count("obx_lq_005"), 1);
  // Only OP001 is left: an import replaces the table's rows and does not append, so the CR006 row
  // from the set-up is gone.
  EXPECT_EQ(bank_.Scalar("SELECT GROUP_CONCAT(form) FROM " + Q("obx_unstructured")), "OP001");

  // The prefix may come as a field of the JSON upload the desktop window sends.
  http::Request q;
  q.headers.Set("Content-Type", "application/json");
  q.body = json::Json({{"file_base64", Base64(WriteBook({{"obx_op_002",
                                                            {{"no_rekening"}, {"R1"}, {"R2"}}}}))},
                       {"filename", "b.xlsx"},
                       {"prefixTable", kPrefix}})
               .dump();
  const Reply j = Run(&obox::OboxExcelHandler::ImportExcelFolder, std::move(q));
  ASSERT_EQ(j.status, 200) << j.body;
  // The set-up put nothing in this table, so both rows come from the upload.
  EXPECT_EQ(Count("obx_op_002"), 2);
}

TEST_F(OboxExcel, BadImportsChangeNothing) {
  // A good sheet first, so that the refusal must undo a table already replaced.
  auto with_bad_row = [] {
    std::vector<Sheet> book = {{"obx_op_001", {{"sandi_kantor"}, {"009"}}},
                               {"obx_cr_006", {{"no_rekening", "plafon_awal"}}}};
    // The counter is the row number in the sheet, the header being row 1. That is why the record
    // R5 with "abc" is the one the refusal calls "baris 5".
    for (int i = 2; i <= 6; ++i)
      book[1].rows.push_back({utils::Cat({"R", std::to_string(i)}), i == 5 ? "abc" : "1000"});
    return WriteBook(book);
  };
  struct Case {
    const char* label;
    std::string bytes;
    std::string prefix;
    int status;
    std::string message;  // the whole message, or its start when ending with "…"
  };
  // A bad or empty prefix refuses the import, unlike the export, which falls back to reading the
  // templates. Two headers naming the same column, "debit" and "DEBIT", rule out their sheet, and
  // a workbook with no usable sheet left is refused as a whole.
  const std::vector<Case> cases = {
      {"refused cell", with_bad_row(), kPrefix, 400, "Gagal import excel: sheet obx_cr_006 baris 5: plafon_awal: bukan angka (abc)"},
      {"text file", "periode;nilai\n20251231;1\n", kPrefix, 400, "Gagal membaca Excel: …"},
      {"prefix with other characters", with_bad_row(), "2025;x", 400, "Tidak ada sheet yang diimpor"},
      {"no prefix", with_bad_row(), "", 400, "Tidak ada sheet yang diimpor"},
      {"no working table", WriteBook({{"nasabah", {{"id"}, {"1"}}}}), kPrefix, 400,
       "Tidak ada sheet yang diimpor"},
      {"a column twice", WriteBook({{"obx_op_001", {{"debit", "DEBIT"}, {"1", "2"}}}}), kPrefix,
       400, "Tidak ada sheet yang diimpor"},
  };
  // One baseline serves every case, so a change left behind by any of them fails the comparison.
  const auto before = Checksums();
  for (const Case& c : cases) {
    const Reply r = Import(c.bytes, c.prefix);
    EXPECT_EQ(r.status, c.status) << c.label << ": " << r.body;
    EXPECT_EQ(r.code(), "99") << c.label;
    if (c.message.ends_with("…")) {
      // The ellipsis takes several bytes in UTF-8, so its length is measured rather than assumed
      // to be 1. The message must begin with the rest and go on after it, since the reason itself
      // is not fixed.
      const std::string start = c.message.substr(0, c.message.size() - std::string("…").size());
      EXPECT_EQ(r.message().rfind(start, 0), 0u) << c.label << ": " << r.message();
      EXPECT_GT(r.message().size(), start.size()) << c.label;
    } else {
      EXPECT_EQ(r.message(), c.message) << c.label;
    }
    EXPECT_EQ(r.message().find("1366"), std::string::npos) << c.label;
    EXPECT_EQ(Checksums(), before) << c.label;
  }
  // No upload at all.
  http::Request q;
  q.headers.Set("Content-Type", "application/json");
  // The JSON carries a prefix but no file field, so the refusal is about reading the upload and
  // comes before any sheet is considered.
  q.body = R"({"prefixTable":"20251231_0"})";
  const Reply r = Run(&obox::OboxExcelHandler::ImportExcelFolder, std::move(q));
  EXPECT_EQ(r.status, 400) << r.body;
  EXPECT_EQ(r.message().rfind("Gagal membaca berkas: ", 0), 0u) << r.message();
  EXPECT_EQ(Checksums(), before);
}


// The two routes on the real server over a generated bank carrying the patcher's templates,
// signed in as the page signs in.
class OboxExcelServer : public DemoServer {
 protected:
  OboxExcelServer() : DemoServer("obox_xls") {}
  // Creating a report builds on these templates, so they have to be in the database before the
  // test calls create-laporan.
  void BeforeStart() override {
    auto pool = db::Pool::Create(TestDatabase(target_.main_db));
    PatchObxTemplates(*pool, target_.main_db);
  }
  void SetUp() override {
    DemoServer::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // login would be tried with no working server behind it.
    if (HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    // The reply is tested before it is used: with no reply at all, reading its status or body
    // would dereference nothing.
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    token_ = json::Json::parse(login->body)["responseData"].at(0)["token"].get<std::string>();
  }
  // Without sign-in the headers stay empty, which is how the test sends an anonymous request.
  httplib::Headers Auth(bool signed_in) const {
    httplib::Headers h;
    if (signed_in) h.emplace("Authorization", "Bearer " + token_);
    return h;
  }
  std::string token_;
};

TEST_F(OboxExcelServer, WorkbookOutWithItsLengthAndBackAsAForm) {
  httplib::Client c("127.0.0.1", port_);
  // Sixty seconds to wait for a reply; httplib's default of five can be short for creating a whole
  // report or building its workbook.
  c.set_read_timeout(60, 0);
  auto r = c.Post("/api/obox/create-laporan", Auth(true),
                  R"({"tahun":"2025","bulan":"12","tanggal":"31","jenis_pelaporan":"0"})",
                  "application/json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto pool = db::Pool::Create(TestDatabase(target_.main_db));
  // The report's tables live in a second database, named after the main one with _pelaporan added,
  // so the name is written out in full for SQL.
  const std::string table = "`" + target_.main_db + "_pelaporan`.`20251231_0_obx_op_001`";
  pool->Exec("INSERT INTO " + table + " (flag_detail, sandi_kantor, tanggal, debit) VALUES "
             "('D','001','2025-12-31',5),('D','002','2025-12-30',7)");

  // The same body goes to both routes. For the import it holds no file, so getting 401 and not 400
  // shows that sign-in is checked before the upload is read.
  for (const char* path : {"/api/obox/generate-excel-folder", "/api/obox/import-excel-folder"}) {
    auto anon = c.Post(path, Auth(false), kBody, "application/json");
    ASSERT_TRUE(anon);
    EXPECT_EQ(anon->status, 401) << path;
  }
  r = c.Post("/api/obox/generate-excel-folder", Auth(true), kBody, "application/json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  // The length has to be announced and match the bytes received; a chunked reply would carry no
  // such header.
  ASSERT_TRUE(r->has_header("Content-Length"));
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  auto book = ReadBook(r->body);
  ASSERT_EQ(book.size(), 11u);
  // Sheet 8 is obx_op_001: a header and the two rows inserted above. Checked with ASSERT because
  // the next line indexes into it.
  ASSERT_EQ(book[8].rows.size(), 3u);
  book[8].rows[1][3] = "2025-12-29";  // tanggal of the first row

  // The third way to upload, after the raw body and the JSON with base64. The prefix travels as a
  // plain form field, with no file name or content type.
  httplib::MultipartFormDataItems form = {
      {"file", WriteBook(book), "obox.xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"prefixTable", "20251231_0", "", ""}};
  r = c.Post("/api/obox/import-excel-folder", Auth(true), form);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const auto j = json::Json::parse(r->body);
  EXPECT_EQ(j["message"], "Import Excel berhasil.");
  EXPECT_EQ(j["sheets"].size(), 11u);
  // Only the first row's date has moved, from 2025-12-31 to 2025-12-29. Ordering by id shows the
  // rows kept their order, and the debits 5 and 7 read back with two decimals.
  auto rs = pool->Query("SELECT GROUP_CONCAT(CONCAT_WS('|', sandi_kantor, tanggal, debit) ORDER BY id) FROM " + table);
  EXPECT_EQ(rs.rows.at(0)[0].value_or(""), "001|2025-12-29|5.00,002|2025-12-30|7.00");
}

}  // namespace
}  // namespace rovalt::testing
