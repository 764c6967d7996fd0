// The upload package through POST /api/lapbul/generate-txt-folder on a bank of the test's own:
// file set, headers, line ends, row rules against SQL counts, attachments kept inside the PDF
// folder, refusals before anything is made, and no work folder left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "lapbul_fixture.h"
#include "modules/lapbul/lapbul_exchange_handler.h"
#include "modules/lapbul/lapbul_txt_export.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {
namespace fs = std::filesystem;

// Each case owns a temp root with a work folder and a PDF folder, and sends its requests through
// the real routes. Answers are taken apart with Unzip and Lines and compared with what the case
// wrote to the tables.
class LapbulTxtExportTest : public LapbulBank {
 protected:
  // The base set-up comes first: main_ names the temp root, and target_ and handler_ are needed
  // for the exporter and the routes.
  void SetUp() override {
    LapbulBank::SetUp();
    // A temp folder of the case's own, so that "no work folder left" is exact.
    work_root_ = fs::temp_directory_path() / ("h_" + main_);
    fs::create_directories(work_root_ / "tmp");
    fs::create_directories(work_root_ / "pdf" / "sub");
    // Put back in TearDown: the folder goes with the case, and later cases of the process
    // would make their temp files in a folder that no longer exists.
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    // From here on, temp_directory_path() answers the case's tmp folder. work_root_ was worked out
    // before this, so it lies above that folder and its own pdf tree never counts as left-over
    // work.
    setenv("TMPDIR", (work_root_ / "tmp").c_str(), 1);
    // Each file has contents of its own, so a test can tell which one was packed. The upper-case
    // extension and the subfolder must be accepted; x.pdf lies outside the PDF folder and is
    // reachable from inside only through link.pdf.
    std::ofstream(work_root_ / "pdf" / "a.PDF") << "%PDF-a";
    std::ofstream(work_root_ / "pdf" / "sub" / "b.pdf") << "%PDF-b";
    std::ofstream(work_root_ / "x.pdf") << "%PDF-outside";
    fs::create_symlink(work_root_ / "x.pdf", work_root_ / "pdf" / "link.pdf");
    export_ = std::make_unique<lapbul::LapbulTxtExport>(target_);
    // The bank code has blanks on both sides while the expected file names and headers carry plain
    // 600123, so the trimming is tested as well. Other keys read as empty.
    export_->SetSettings([](const std::string& key) {
      return key == "LBI_SANDI_BANK" ? std::string(" 600123 ") : std::string();
    });
    export_->SetPdfDir((work_root_ / "pdf").string());
    // The handler is given the exporter by reference, so export_ has to exist first and outlive
    // it.
    exchange_ = std::make_unique<lapbul::LapbulExchangeHandler>(target_, *export_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      // The exchange routes are registered through the callback, on the router that handler_
      // passes in, so both sets end up under /api.
      handler_->RegisterRoutes(api, [&](http::Router& r) { exchange_->RegisterRoutes(r); });
    });
  }
  void TearDown() override {
    // Reverse order of creation: the handler refers to the exporter.
    exchange_.reset();
    export_.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown, which would
    // skip restoring TMPDIR. The symlink itself is removed, not followed.
    fs::remove_all(work_root_, ec);
    // An unset TMPDIR and an empty one are different states; the optional keeps them apart.
    if (old_tmpdir_)
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
    LapbulBank::TearDown();
  }

  // Keyed by entry name, so archive order is lost and two entries of the same name would count as
  // one. The checks on files.size() therefore count distinct names.
  std::map<std::string, std::string> Unzip(const std::string& bytes) {
    auto zr = utils::ZipReader::FromBytes(bytes);
    std::map<std::string, std::string> out;
    for (size_t i = 0; i < zr.entries().size(); ++i) out[zr.entries()[i].name] = zr.Read(i);
    return out;
  }
  // Relies on the tmp folder made in SetUp, since is_empty throws if the path does not exist.
  bool WorkLeft() { return !fs::is_empty(work_root_ / "tmp"); }
  std::string Rep(const std::string& t) { return rep_ + ".`" + t + "`"; }

  fs::path work_root_;
  std::optional<std::string> old_tmpdir_;  // TMPDIR before SetUp
  std::unique_ptr<lapbul::LapbulTxtExport> export_;
  std::unique_ptr<lapbul::LapbulExchangeHandler> exchange_;
};

// Returns only text closed by CRLF: "a\r\nb\r\n" gives two lines, "a\r\nb" gives one. A file
// holding just its header therefore gives one line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    out.push_back(text.substr(start, p - start));
  return out;
}

// Fields are separated, not terminated: "D01|002|2000000000|4" has three bars and so four fields.
// Empty fields count too.
size_t Fields(const std::string& line) { return std::count(line.begin(), line.end(), '|') + 1; }

TEST_F(LapbulTxtExportTest, PackageOfADecemberReport) {
  CreateReport("2025", "12", "0");
  const std::string p = "202512_0_";
  // Only the first path leads to a file inside the PDF folder. The later ones point outside it, go
  // through the link, or name a file that does not exist, and none of them may displace a.PDF.
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_13") +
              " (path) VALUES ('/uploads/pdf/a.PDF'), ('../x.pdf'), ('link.pdf'), ('c.docx')");
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_19") + " (path) VALUES ('pdf/sub/b.pdf')");
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_20") + " (path) VALUES ('../x.pdf'), ('/etc/x.pdf')");
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_8") + " (flag_detail, keterangan) VALUES ('D01', 'q')");
  // modal_disetor is text here, so the table holds exactly "12.5" and the "12.50" expected below
  // can only come from the export's own formatting.
  pool_->Exec("ALTER TABLE " + Rep(p + "lbi_2018_00_17") +
              " ADD sandi_pos VARCHAR(20), ADD modal_disetor VARCHAR(20)");
  // The value carries a field separator, a real tab, a slash and outer blanks. It must come out as
  // "a b c", or the line would gain a field.
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_17") +
              " (flag_detail, sandi_pos, modal_disetor) VALUES ('D01', ' a|b\t/c ', '12.5')");
  // The three rows differ only in sandi_pos and amount; the empty and the NULL position must both
  // be dropped, leaving one line.
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_18") +
              " (flag_detail, sandi_kantor, sandi_pos, jumlah) VALUES ('D01', '001', '01', 5), "
              "('D01', '001', '', 6), ('D01', '001', NULL, 7)");
  // Rows the report may have come with are removed, because the lines of this form are compared
  // one by one below.
  pool_->Exec("DELETE FROM " + Rep(p + "lbi_2018_01"));
  // Two of the four rows lack an office or a position and are dropped. Office 002 is written
  // before 001, so the expected order shows sorting by id and not by office.
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_01") +
              " (flag_detail, sandi_kantor, sandi_pos, jumlah) VALUES ('D01', '002', '2000000000', 4), "
              "('D01', '', '1100000000', 8), ('D01', '002', NULL, 1), ('D01', '001', '1000000000', 9)");
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_06") +
              " (flag_detail, sandi_kantor, kualitas, baki_debet, tgl_mulai) VALUES "
              "('D01', '001', '1', 1500.00, '2021-07-01')");

  // Inside the raw string, \r\n is a JSON escape that the server decodes to a real line break. The
  // header must end in "S-01/LBX": break and bar are removed and the slash stays. Left in, they
  // would split the header line and add a field.
  auto r = Call("POST", "/api/lapbul/generate-txt-folder",
                R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0",)"
                R"("kodeSurat":"S-01/LB\r\n|X","noSurat":""})");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/zip");
  EXPECT_EQ(disposition_, "attachment; filename=\"LAPBUL_202512.zip\"");
  const auto files = Unzip(r.raw);

  size_t txt = 0;
  for (const auto& e : lapbul::Catalogue()) {
    if (!e.exported || e.pdf) continue;
    // The date in the name is the last day of the period, and the letter after the form code
    // follows jenisLaporan: R for "0" here, K for "1" in the quarter test.
    const std::string name = "LBBPRK-" + std::string(e.text_code) + "-R-M-20251231-600123-01.txt";
    ASSERT_TRUE(files.count(name)) << name;
    ++txt;
    const std::string& body = files.at(name);
    ASSERT_GE(body.size(), 2u);
    EXPECT_NE(body.substr(0, 3), "\xEF\xBB\xBF") << name;
    EXPECT_EQ(body.substr(body.size() - 2), "\r\n") << name;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\n') {
        ASSERT_TRUE(i > 0 && body[i - 1] == '\r') << name;
      }
    }
    const auto lines = Lines(body);
    EXPECT_EQ(lines[0], "H01|010201|600123|2025-12-31|LBBPRK|" + std::string(e.text_code) +
                            "|0|S-01/LBX");
    // Rows as an independent count under the row rules.
    const std::string table(e.table);
    // The filter is written again in SQL instead of being taken from the exporter, so a wrong row
    // rule there shows up as a different count. Tables not named here must export every row.
    std::string where;
    if (table == "lbi_2018_01" || table == "lbi_2018_01_1" || table == "lbi_2018_02" ||
        table == "lbi_2018_09" || table == "lbi_2018_14")
      where = " WHERE COALESCE(sandi_kantor,'') <> '' AND COALESCE(sandi_pos,'') <> ''";
    if (table == "lbi_2018_00_18") where = " WHERE COALESCE(sandi_pos,'') <> ''";
    const int64_t rows = Count("SELECT COUNT(*) FROM " + Rep(p + table) + where);
    // One line is the header, so a table without matching rows must give exactly one line.
    EXPECT_EQ(static_cast<int64_t>(lines.size()) - 1, rows) << name;
    // Columns the test never filled must still appear as empty fields; the table map says how many
    // there are.
    const auto* def = tablemap::ResolveTableDef(table);
    ASSERT_NE(def, nullptr) << table;
    for (size_t i = 1; i < lines.size(); ++i)
      EXPECT_EQ(Fields(lines[i]), def->Columns.size()) << name << ": " << lines[i];
  }
  EXPECT_EQ(txt, 41u);
  // Attachments: the last existing file inside the PDF folder wins; ../, absolute paths and a
  // link out of the folder are left out.
  EXPECT_EQ(files.at("LBBPRK-0013-R-M-20251231-600123-01.pdf"), "%PDF-a");
  EXPECT_EQ(files.at("LBBPRK-0019-R-M-20251231-600123-01.pdf"), "%PDF-b");
  EXPECT_EQ(files.count("LBBPRK-0020-R-M-20251231-600123-01.pdf"), 0u);
  // 41 text files and two attachments; the form with nothing but outside paths adds no entry at
  // all.
  EXPECT_EQ(files.size(), 43u);
  for (const auto& [name, body] : files) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_NE(body, "%PDF-outside") << name;
  }
  // Fixture values: Form 01 keeps the one row with office and position, by id.
  const auto l01 = Lines(files.at("LBBPRK-0100-R-M-20251231-600123-01.txt"));
  ASSERT_EQ(l01.size(), 3u);
  EXPECT_EQ(l01[1], "D01|002|2000000000|4");
  EXPECT_EQ(l01[2], "D01|001|1000000000|9");
  const auto l17 = Lines(files.at("LBBPRK-0017-R-M-20251231-600123-01.txt"));
  ASSERT_EQ(l17.size(), 2u);
  EXPECT_EQ(l17[1].substr(0, 16), "D01|a b c|12.50|") << l17[1];
  EXPECT_FALSE(WorkLeft());
}

// The same rows give the same bytes: lines by `id` (the form's order), whatever order the rows
// were written in, and an archive without time stamps of its own.
TEST_F(LapbulTxtExportTest, TheSameRowsGiveTheSameBytes) {
  // Ids 3, 5 and 7 belong to accounts A, C and B, so order by id reads "ACB". Writing order would
  // read "BAC", and order by account "ABC".
  CreateReport("2025", "12", "0");
  const std::string f06 = Rep("202512_0_lbi_2018_06");
  pool_->Exec("INSERT INTO " + f06 + " (id, flag_detail, sandi_kantor, no_rekening, baki_debet) VALUES "
              "(7, 'D01', '001', 'B', 2), (3, 'D01', '001', 'A', 1), (5, 'D01', '002', 'C', 3)");
  const std::string body = R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"})";
  auto first = Call("POST", "/api/lapbul/generate-txt-folder", body);
  ASSERT_EQ(first.status, 200) << first.raw;
  const auto lines = Lines(Unzip(first.raw).at("LBBPRK-0600-R-M-20251231-600123-01.txt"));
  ASSERT_EQ(lines.size(), 4u);
  const auto* def = tablemap::ResolveTableDef("lbi_2018_06");
  ASSERT_NE(def, nullptr);
  // Looks up the column's position in the table map, so the test does not depend on where
  // no_rekening stands.
  size_t rek = 0;
  while (rek < def->Columns.size() && def->Columns[rek].Name != "no_rekening") ++rek;
  ASSERT_LT(rek, def->Columns.size());
  // Skips rek separators, then cuts up to the next one. If the column is the last, find returns
  // npos and substr takes the rest of the line.
  auto field = [&](const std::string& line) {
    size_t at = 0;
    for (size_t i = 0; i < rek; ++i) at = line.find('|', at) + 1;
    return line.substr(at, line.find('|', at) - at);
  };
  EXPECT_EQ(field(lines[1]) + field(lines[2]) + field(lines[3]), "ACB");
  size_t entries = 0;
  // Walks the zip's local file headers by their signature. Offset 10 holds two bytes of time and
  // two of date, little-endian: 0x0021 is day 1, month 1, year 0 counted from 1980. Offset 28
  // holds the extra field's length, where a zip tool could store further time stamps. The explicit
  // lengths are needed because the expected strings contain NUL bytes.
  for (size_t at = 0; (at = first.raw.find("PK\x03\x04", at)) != std::string::npos; at += 4, ++entries) {
    EXPECT_EQ(first.raw.substr(at + 10, 4), std::string("\0\0\x21\0", 4));  // 1980-01-01 00:00
    EXPECT_EQ(first.raw.substr(at + 28, 2), std::string(2, '\0'));  // no extra field
  }
  EXPECT_GE(entries, 41u);
  // A second full request has to match byte for byte, which covers entry order and compression as
  // well as the lines.
  EXPECT_EQ(Call("POST", "/api/lapbul/generate-txt-folder", body).raw, first.raw);
}

TEST_F(LapbulTxtExportTest, QuarterAndYearEndFormsOutsideTheirMonths) {
  CreateReport("2025", "11", "1");
  const std::string p = "202511_1_";
  // November ends neither a quarter nor a year, so these three forms must come out as a bare
  // header although their tables hold rows.
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_8") + " (flag_detail) VALUES ('D01')");
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_17") + " (flag_detail) VALUES ('D01')");
  // sandi_pos is filled so that the empty-position rule cannot be what drops this row.
  pool_->Exec("INSERT INTO " + Rep(p + "lbi_2018_00_18") + " (flag_detail, sandi_pos) VALUES ('D01', '01')");
  // No letter number in the request: the register row's.
  pool_->Exec("UPDATE " + main_ + ".status_pelaporan SET no_surat='REG-7' WHERE prefix_table='202511_1'");
  auto r = Call("POST", "/api/lapbul/generate-txt-folder",
                R"({"periode":"202511","prefixTable":"202511_1","jenisLaporan":"1"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  const auto files = Unzip(r.raw);
  for (const char* code : {"0008", "0017", "0018"}) {
    const std::string name = std::string("LBBPRK-") + code + "-K-M-20251130-600123-01.txt";
    ASSERT_TRUE(files.count(name)) << name;
    EXPECT_EQ(files.at(name), std::string("H01|010201|600123|2025-11-30|LBBPRK|") + code +
                                  "|1|REG-7\r\n");
  }
  EXPECT_FALSE(WorkLeft());
}

TEST_F(LapbulTxtExportTest, RefusalsMakeNothing) {
  struct Case { const char* body; const char* message; };
  // The cases fail at different checks: wrong length, six characters that are not all digits,
  // month 13, no period, then a bad prefix and a bad report type beside a valid period. A body
  // that is not JSON answers like one without periode. Rejected values are repeated in the message
  // as they came.
  const Case cases[] = {
      {R"({"periode":"../x","prefixTable":"202512_0"})",
       "Gagal generate TXT folder: periode harus YYYYMM (6 digit)"},
      {R"({"periode":"2025AB"})", "Gagal generate TXT folder: format periode tidak valid: 2025AB"},
      {R"({"periode":"202513"})", "Gagal generate TXT folder: format periode tidak valid: 202513"},
      {R"({"prefixTable":"202512_0"})", "Gagal generate TXT folder: periode wajib diisi"},
      {"not json", "Gagal generate TXT folder: periode wajib diisi"},
      {R"({"periode":"202512","prefixTable":"x`; DROP"})",
       "Gagal generate TXT folder: prefix tabel tidak valid: x`; DROP"},
      {R"({"periode":"202512","jenisLaporan":"../4"})",
       "Gagal generate TXT folder: jenis laporan tidak valid: ../4"},
  };
  for (const auto& c : cases) {
    auto r = Call("POST", "/api/lapbul/generate-txt-folder", c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.code(), "99") << c.body;
    EXPECT_EQ(r.message(), c.message) << c.body;
    EXPECT_FALSE(WorkLeft()) << c.body;
  }
}

TEST_F(LapbulTxtExportTest, AReportTheRegisterDoesNotHoldIsNotFound) {
  // Both values are well formed, so the request passes the format checks and fails only on the
  // register, with 404 instead of 400.
  auto r = Call("POST", "/api/lapbul/generate-txt-folder",
                R"({"periode":"209901","prefixTable":"209901_0"})");
  EXPECT_EQ(r.status, 404) << r.raw;
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(r.message(), "Gagal generate TXT folder: Laporan 209901_0 tidak ditemukan");
  EXPECT_FALSE(WorkLeft());
  // A registered report whose form table is gone still gets that form's header line.
  CreateReport("2025", "12", "0");
  pool_->Exec("DROP TABLE " + Rep("202512_0_lbi_2018_01"));
  r = Call("POST", "/api/lapbul/generate-txt-folder",
           R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  const auto files = Unzip(r.raw);
  // No attachment paths were inserted, so only the 41 text files remain, the form of the dropped
  // table included.
  EXPECT_EQ(files.size(), 41u);
  // The request names neither report type nor letter: the type field stays empty, the letter comes
  // from the register row, and the file name still carries R.
  EXPECT_EQ(files.at("LBBPRK-0100-R-M-20251231-600123-01.txt"),
            "H01|010201|600123|2025-12-31|LBBPRK|0100||S-1\r\n");
}

TEST_F(LapbulTxtExportTest, MissingTablesGiveHeadersOnly) {
  // An empty prefix reads the unprefixed tables, which the reporting database lacks.
  auto r = Call("POST", "/api/lapbul/generate-txt-folder", R"({"periode":"202402"})");
  ASSERT_EQ(r.status, 200) << r.raw;
  const auto files = Unzip(r.raw);
  EXPECT_EQ(files.size(), 41u);
  EXPECT_EQ(files.at("LBBPRK-0100-R-M-20240229-600123-01.txt"),
            "H01|010201|600123|2024-02-29|LBBPRK|0100||\r\n");
}

TEST_F(LapbulTxtExportTest, ReviewWorkbookHasOneSheetPerTable) {
  CreateReport("2025", "12", "0");
  // The workbook takes attachment paths as ordinary rows: both must be counted on their sheet,
  // though neither file exists.
  pool_->Exec("INSERT INTO " + Rep("202512_0_lbi_2018_00_13") + " (path) VALUES ('a.pdf'), ('b.pdf')");
  pool_->Exec("DROP TABLE " + Rep("202512_0_lbi_2018_19"));
  auto r = Call("POST", "/api/lapbul/generate-excel-folder?prefixTable=202512_0&periode=202512");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(disposition_, "attachment; filename=\"Laporan_202512.xlsx\"");
  utils::XlsxReader book(r.raw);
  // ExportList gives the sheet names as well as their order. The pop_back relies on lbi_2018_19
  // being its last entry.
  std::vector<std::string> want = lapbul::ExportList();
  want.pop_back();  // lbi_2018_19 was dropped: no sheet for it
  ASSERT_EQ(book.SheetNames(), want);
  for (size_t i = 0; i < want.size(); ++i) {
    size_t rows = 0;
    // The comma expression counts the row and then returns true. The heading row is counted too,
    // hence the minus one below.
    book.ReadRows(i, [&](uint32_t, const std::vector<std::string>&) { return ++rows, true; });
    EXPECT_EQ(static_cast<int64_t>(rows) - 1, Count("SELECT COUNT(*) FROM " + Rep("202512_0_" + want[i])))
        << want[i];
  }
  EXPECT_FALSE(WorkLeft());

  // No period: named by the prefix; a bad prefix or period is refused before any file.
  Call("POST", "/api/lapbul/generate-excel-folder?prefixTable=202512_0");
  EXPECT_EQ(disposition_, "attachment; filename=\"LAPBUL_202512_0.xlsx\"");
  for (const char* target : {"/api/lapbul/generate-excel-folder?prefixTable=x.y",
                             "/api/lapbul/generate-excel-folder?prefixTable=202512_0&periode=../a"}) {
    auto bad = Call("POST", target);
    EXPECT_EQ(bad.status, 400) << target;
    // rfind with position 0 tests only the start of the message, so the reason after the prefix is
    // left open.
    EXPECT_EQ(bad.message().rfind("Gagal generate Excel folder: ", 0), 0u) << bad.raw;
  }
  EXPECT_FALSE(WorkLeft());
}

}  // namespace
}  // namespace rovalt::testing
