/*
 * Checks the Excel export helpers from single values up to whole workbooks. The value tests call
 * the conversion functions directly, while the sheet tests write a real .xlsx into a temporary
 * directory and read it back. Reading back goes two ways: Inspect has an outside openpyxl script
 * describe the sheets as JSON, and Member takes the raw XML of one part out of the zip. The
 * streaming tests also need a database server, where each test gets a fresh database, and they
 * point TMPDIR at their own directory so that the exports land there. A workbook has to be saved
 * before either reader opens it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/excel_stream_util.h"
#include "pkg/utils/file_util.h"
#include "test_support.h"

namespace rovalt::utils {
namespace {

namespace fs = std::filesystem;
using json::Json;
using rovalt::testing::EnvGuard;
using rovalt::testing::TempDir;

// Opens the workbook with openpyxl (the way a user's script would read it) and returns the
// helper's summary: one entry per sheet.
Json Inspect(const fs::path& xlsx, const std::string& rows = "") {
  // The command runs through a shell. The path is quoted, but `rows` is left bare so that "1 2 3"
  // reaches the script as three arguments.
  const std::string cmd = std::string(ROVALT_SYSTEM_PYTHON) + " " + ROVALT_WORKBOOK_CHECKER +
                          " '" + xlsx.string() + "' " + rows;
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  // The output is read to its end before pclose, which waits for the script to exit. Closing
  // earlier could cut the script off in the middle of writing.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << cmd << "\n" << out;
  // With exceptions off, output that is not JSON gives a discarded value instead of a throw.
  return Json::parse(out, nullptr, false);
}

// libxlsxwriter stores a width of w characters as w plus the cell padding.
double Width(const Json& sheet, const std::string& col) {
  // A stored 12.71 is returned as 12. A column without a width of its own gives -1, which matches
  // no expected width.
  return sheet["widths"].contains(col) ? sheet["widths"][col].get<double>() - 0.71 : -1;
}

// Reads one member of a saved workbook as text.
std::string Member(const std::string& xlsx, const std::string& name) {
  ZipReader zip = ZipReader::FromFile(xlsx);
  for (size_t i = 0; i < zip.entries().size(); ++i) {
    if (zip.entries()[i].name == name) return zip.Read(i);
  }
  // The failure is recorded but does not stop the caller, which goes on with an empty text. That
  // matters for checks that something is absent, since those would pass on it.
  ADD_FAILURE() << name << " missing";
  return "";
}

DbValue T(std::string s) { return DbValue::Text(std::move(s)); }

TEST(ExcelValues, NumericConversions) {
  struct Case {
    DbValue in;
    CellValue as_int;
    CellValue as_float;
  };
  // The integer form cuts towards zero, so -7.9 gives -7 and not -8. Null and blank text count as
  // 0. Commas are dropped only when the rest is a number: "Budi, S.E." comes back whole, and so do
  // "-" and "inf", although "1e3" is read as 1000. A boolean passes through unchanged.
  const std::vector<Case> cases = {
      {DbValue::Null(), 0.0, 0.0},
      {DbValue::Int(-42), -42.0, -42.0},
      {DbValue::Float(-7.9), -7.0, -7.9},
      {T(" 1,234,567.89 "), 1234567.0, 1234567.89},
      {DbValue::Bytes("1,234,567.89"), 1234567.0, 1234567.89},
      {T("12.5"), 12.0, 12.5},
      {T("-7.9"), -7.0, -7.9},
      {T("+15"), 15.0, 15.0},
      {T("  "), 0.0, 0.0},
      {T("-"), std::string("-"), std::string("-")},
      {T("Budi, S.E."), std::string("Budi, S.E."), std::string("Budi, S.E.")},
      {T("inf"), std::string("inf"), std::string("inf")},
      {T("1e3"), 1000.0, 1000.0},
      {DbValue::Bool(true), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseNumericInt(c.in), c.as_int) << c.in.str;
    EXPECT_EQ(parseNumericFloat(c.in), c.as_float) << c.in.str;
  }
}

TEST(ExcelValues, TextsDatesAndShortCodes) {
  // The time of day is set so that the test shows it being dropped from both text forms.
  CellDateTime jan31{2024, 1, 31, 8, 30, 0, 0};
  // Only text of eight digits is rewritten as a date, after trimming. Other spellings pass as they
  // are, and safeString leaves even the eight digits alone.
  const std::vector<std::tuple<DbValue, std::string, std::string>> cases = {
      // value, formatDateString, safeString
      {DbValue::Null(), "", ""},
      {T("20240131"), "2024-01-31", "20240131"},
      {T(" 20240131 "), "2024-01-31", "20240131"},
      {T("2024/01/31"), "2024/01/31", "2024/01/31"},
      {T("2024-01-31"), "2024-01-31", "2024-01-31"},
      {T("31-01-24"), "31-01-24", "31-01-24"},
      {DbValue::Time(jan31), "2024-01-31", "2024-01-31"},
      {DbValue::Bytes("  kode "), "kode", "kode"},
      {DbValue::Int(7), "7", "7"},
  };
  for (const auto& [v, date, text] : cases) {
    EXPECT_EQ(formatDateString(v), date) << v.str;
    EXPECT_EQ(safeString(v), text) << v.str;
  }
  // Case is ignored, but the whole name must match: "id" is a short code and "ids" is not.
  for (const char* name : {"kode_pos", "KODE_POS", "id", "Sandi_Fintech_P2PL", "flag_detail"}) {
    EXPECT_TRUE(isShortCode(name)) << name;
  }
  for (const char* name : {"no_rekening", "kode_cabang", "ids", ""}) EXPECT_FALSE(isShortCode(name));
}

TEST(ExcelValues, CellTextCleaning) {
  // The literal is split after \x01 because the following b would otherwise be read as another hex
  // digit. Tab, line feed, carriage return and \x7f stay, while \x01 and \x1f go.
  EXPECT_EQ(CleanCellText("a\x01" "b\tc\nd\re\x1f\x7f"), "ab\tc\nd\re\x7f");
  EXPECT_EQ(CleanCellText("caf\xc3\xa9"), "caf\xc3\xa9");
  // A stray \xff and a lead byte with nothing after it each become one U+FFFD.
  EXPECT_EQ(CleanCellText("x\xff" "y\xc3"), "x\xef\xbf\xbdy\xef\xbf\xbd");
  // The cut never splits a character: 32,766 ASCII bytes and a 2-byte letter do not fit.
  std::string long_text(kMaxCellTextBytes - 1, 'a');
  long_text += "\xc3\xa9zz";
  // One byte is still free after the cut, yet no z moves up into it: the result is a plain prefix
  // of the text.
  EXPECT_EQ(CleanCellText(long_text), std::string(kMaxCellTextBytes - 1, 'a'));
  EXPECT_EQ(CleanCellText(std::string(40000, 'b')).size(), kMaxCellTextBytes);
  // The first 31 bytes end just after "Cabang", and the trailing blank is kept. In the next line
  // the limit of 3 falls inside the second letter, so only the first one's 2 bytes remain.
  EXPECT_EQ(CutUtf8("Rekapitulasi Kredit Per Cabang 2024", 31), "Rekapitulasi Kredit Per Cabang ");
  EXPECT_EQ(CutUtf8("\xc3\xa9\xc3\xa9", 3), "\xc3\xa9");
}

TEST(BuildStyledSheet, LookOfASmallSheet) {
  TempDir dir;
  const fs::path file = dir.path() / "small.xlsx";
  // The expected look of each column follows from its name, so this list picks one name for each
  // style checked in `want` below.
  const std::vector<std::string> columns = {"id",   "kode_pos",   "no_rekening", "nama",
                                            "saldo", "suku_bunga", "frekuensi",   "tgl_lahir",
                                            "ket"};
  std::vector<RowMap> rows;
  rows.push_back({{"id", T("1")},
                  {"kode_pos", T("40115")},
                  {"no_rekening", T("0012345")},
                  {"nama", T("Budi\x01 Santoso")},
                  {"saldo", T("1,234,567.89")},
                  {"suku_bunga", T("6.5")},
                  {"frekuensi", T("12.7")},
                  {"tgl_lahir", T("19800115")}});
  rows.push_back({{"id", T("2")}, {"nama", T(std::string(60, 'x'))}});  // the rest absent
  // These are data rows 3 to 101, which puts the row with the long `ket` at data row 102 and sheet
  // row 103, beyond the rows used for widths.
  for (int i = 0; i < 99; ++i) rows.push_back({{"id", T(std::to_string(i + 3))}});
  rows.push_back({{"ket", T(std::string(70, 'y'))}});  // data row 102: not measured
  {
    XlsxWorkbook wb(file.string());
    BuildStyledSheet(wb, std::string(40, 'S'), "xtest", columns, rows);
    // An empty name and no rows must still give a sheet, called Sheet1. The 40 letters of the
    // first name are cut to Excel's limit of 31.
    BuildStyledSheet(wb, "", "xtest", {"a"}, {});
    wb.Save();
  }
  const Json sheets = Inspect(file, "1 2 3 103");
  ASSERT_EQ(sheets.size(), 2u);
  const Json& s = sheets[0];
  EXPECT_EQ(s["name"], std::string(31, 'S'));
  EXPECT_EQ(sheets[1]["name"], "Sheet1");
  EXPECT_EQ(s["freeze"], "A2");
  EXPECT_EQ(s["pane"], Json::parse(R"(["frozen","bottomLeft",1.0,null])"));
  EXPECT_EQ(s["gridlines"], true);
  EXPECT_EQ(s["header_height"], 26.0);
  EXPECT_EQ(s["default_height"], 20.0);
  EXPECT_EQ(s["max_row"], 103);

  // Rows are keyed by their sheet number as text, while the cells within one count from 0, so h[2]
  // is column C.
  const Json& h = s["rows"]["1"];
  EXPECT_EQ(h[2]["value"], "NO REKENING");
  EXPECT_EQ(h[0]["fill"], "1E3A8A");
  EXPECT_EQ(h[0]["font_color"], "FFFFFF");
  EXPECT_EQ(h[0]["bold"], true);
  EXPECT_EQ(h[0]["size"], 10.0);
  EXPECT_EQ(h[0]["halign"], "center");
  EXPECT_EQ(h[0]["border_top"], Json::parse(R"(["thin","3B82F6"])"));
  EXPECT_EQ(h[0]["border_bottom"], Json::parse(R"(["medium","1D4ED8"])"));

  const Json& r2 = s["rows"]["2"];
  const Json& r3 = s["rows"]["3"];
  // Data rows alternate between two fills, starting with the tinted one in sheet row 2.
  EXPECT_EQ(r2[0]["fill"], "F8FAFC");
  EXPECT_EQ(r3[0]["fill"], "FFFFFF");
  EXPECT_EQ(r2[0]["font"], "Calibri");
  EXPECT_EQ(r2[0]["size"], 9.5);
  EXPECT_EQ(r2[0]["font_color"], "1E293B");
  EXPECT_EQ(r2[0]["border_left"], Json::parse(R"(["thin","E2E8F0"])"));
  struct Want {
    Json value;
    const char* type;
    const char* halign;
    const char* format;
  };
  // One entry per column, in the order of `columns`, for the first data row. The empty last cell
  // has type "n" because openpyxl reports that for a cell without a value.
  const std::vector<Want> want = {
      {"1", "s", "center", "@"},                       // id: short code
      {"40115", "s", "center", "@"},                   // kode_pos: short code
      {"0012345", "s", "left", "@"},                   // other codes keep their zeros, left
      {"Budi Santoso", "s", "left", "@"},              // control character gone
      {1234567.89, "n", "right", "#,##0;(#,##0);\"-\""},  // fraction kept, hidden by the format
      {6.5, "n", "right", "#,##0.00"},
      {12, "n", "right", "#,##0"},
      {"1980-01-15", "s", "center", "@"},
      {nullptr, "n", "left", "@"},                     // an absent text: empty cell
  };
  for (size_t c = 0; c < want.size(); ++c) {
    EXPECT_EQ(r2[c]["value"], want[c].value) << columns[c];
    EXPECT_EQ(r2[c]["type"], want[c].type) << columns[c];
    EXPECT_EQ(r2[c]["halign"], want[c].halign) << columns[c];
    EXPECT_EQ(r2[c]["format"], want[c].format) << columns[c];
    EXPECT_EQ(r2[c]["valign"], "center") << columns[c];
  }
  // Absent values: 0 in numeric columns (shown as a dash / 0.00), empty text elsewhere.
  EXPECT_EQ(r3[4]["value"], 0);
  EXPECT_EQ(r3[5]["value"], 0);
  EXPECT_EQ(r3[7]["value"], nullptr);
  EXPECT_EQ(s["rows"]["103"][8]["value"], std::string(70, 'y'));

  // A width is the longest measured text plus 4, held between 12 and 48: "id" would give 6 and is
  // raised, the 60-letter name would give 64 and is capped. Column E counts the converted number,
  // since the text with its commas would give 16.
  EXPECT_NEAR(Width(s, "A"), 12, 0.01);   // short header
  EXPECT_NEAR(Width(s, "C"), 15, 0.01);   // "no_rekening" + 4
  EXPECT_NEAR(Width(s, "D"), 48, 0.01);   // a 60-character name, capped
  EXPECT_NEAR(Width(s, "E"), 14, 0.01);   // "1234567.89" + 4
  EXPECT_NEAR(Width(s, "I"), 12, 0.01);   // the long text came after row 100
}

// One database of its own per test process, dropped at the end.
class ExcelStream : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart. Dropping first clears a
    // database that a killed run with the same id may have left.
    name_ = "rovalt_t_util3_" + std::to_string(::getpid());
    testing::AdminExec("DROP DATABASE IF EXISTS `" + name_ + "`");
    testing::AdminExec("CREATE DATABASE `" + name_ + "`");
    pool_ = db::Pool::Create(testing::TestDatabase(name_));
  }
  void TearDown() override {
    // The fixture lets go of its pool before the database under it is dropped.
    pool_.reset();
    testing::AdminExec("DROP DATABASE IF EXISTS `" + name_ + "`");
  }
  std::string name_;
  db::PoolPtr pool_;
};

long PeakRssKiB() {
  // VmHWM is the highest resident size the process has reached, in KiB. After the 6 characters of
  // the key, stol skips the blanks and stops at the unit. The result is -1 when the line is not
  // found.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST_F(ExcelStream, TwoHundredThousandRowsStayFlatAndOpen) {
  TempDir tmp;
  EnvGuard tmpdir("TMPDIR", tmp.str());
  // Row 1 gets a fixed amount with a fraction and the date 2000-01-02, which the checks on sheet
  // row 2 rely on.
  pool_->Exec(
      "CREATE TABLE t (id INT PRIMARY KEY, saldo DECIMAL(18,2), tgl_lahir DATE, nama VARCHAR(40))");
  // 200,000 rows generated by the server itself (MariaDB's sequence tables).
  pool_->Exec(
      "INSERT INTO t SELECT seq, IF(seq = 1, 1234567.89, seq * 1.5), DATE_ADD('2000-01-01', "
      "INTERVAL seq % 9000 DAY), CONCAT('Nasabah ', seq) FROM seq_1_to_200000");
  // Peaks do not fall when memory is freed, so the difference shows only what the export needed
  // beyond the highest point before it.
  const long before = PeakRssKiB();
  // ORDER BY puts id 1 in sheet row 2 and id 200000 in row 200001, below the header. The bound 0
  // sends a parameter through the streaming query without leaving a row out.
  const std::string path = StreamQueryToXlsx(
      pool_, "SELECT id, saldo, tgl_lahir, nama FROM t WHERE id > ? ORDER BY id", {int64_t{0}},
      "Data Nasabah", "qxb_reports", "scv_t");
  const long grown_mib = (PeakRssKiB() - before) / 1024;
  // Held in memory, 800,000 cells would cost well over 100 MiB.
  EXPECT_LT(grown_mib, 40) << "peak memory grew by " << grown_mib << " MiB";

  const fs::path file(path);
  EXPECT_EQ(file.parent_path(), tmp.path() / "qxb_reports");
  EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(scv_t_\d{13}\.xlsx)")))
      << file;
  const Json sheets = Inspect(file, "1 2");
  ASSERT_EQ(sheets.size(), 1u);
  const Json& s = sheets[0];
  EXPECT_EQ(s["name"], "Data Nasabah");
  EXPECT_EQ(s["header_height"], 26.0);
  EXPECT_EQ(s["freeze"], "A2");
  EXPECT_EQ(s["max_row"], 200001);
  EXPECT_EQ(s["rows"]["1"][1]["value"], "SALDO");
  EXPECT_EQ(s["rows"]["1"][1]["fill"], "1E3A8A");
  const Json& first = s["rows"]["2"];
  EXPECT_EQ(first[0]["value"], "1");  // id: a code, as text
  EXPECT_EQ(first[1]["value"], 1234567.89);
  EXPECT_EQ(first[1]["type"], "n");
  EXPECT_EQ(first[1]["format"], "#,##0;(#,##0);\"-\"");
  EXPECT_EQ(first[2]["value"], "2000-01-02");
  // The last row is looked up in the sheet's own XML, so this also shows that the texts stand in
  // the sheet part itself.
  const std::string xml = Member(path, "xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<row r=\"200001\""), std::string::npos);
  EXPECT_NE(xml.find(">Nasabah 200000<"), std::string::npos);
}

TEST_F(ExcelStream, ErrorsAreWrappedAndNamesChecked) {
  TempDir tmp;
  EnvGuard tmpdir("TMPDIR", tmp.str());
  auto error_of = [&](const std::string& sql, const std::string& sheet, const std::string& folder,
                      const std::string& prefix) -> std::string {
    try {
      StreamQueryToXlsx(pool_, sql, {}, sheet, folder, prefix);
    } catch (const Error& e) {
      return e.what();
    }
    // A call that does not throw gives this text, so the comparison fails and prints it.
    return "<no error>";
  };
  // Only the prefix is compared, because the database server's own wording follows it. The queries
  // of the next three cases are valid, which leaves the names as the cause of the error.
  EXPECT_EQ(error_of("SELECT * FROM missing", "S", "out", "p").rfind("query error: ", 0), 0u);
  EXPECT_EQ(error_of("SELECT 1 AS a", "bad/name", "out", "p"),
            "failed to build styled sheet: nama sheet tidak valid: bad/name (Worksheet name "
            "cannot contain invalid characters: '[ ] : * ? / \\')");
  EXPECT_EQ(error_of("SELECT 1", "S", "..", "p"), "nama folder atau file export tidak valid: ..");
  EXPECT_EQ(error_of("SELECT 1", "S", "out", "../p"),
            "nama folder atau file export tidak valid: ../p");

  // No rows: the header alone, with widths from the header texts; an empty name is Sheet1.
  const std::string path = StreamQueryToXlsx(
      pool_, "SELECT 1 AS kode_pos, 'x' AS keterangan_panjang_sekali FROM DUAL WHERE 1 = 0", {}, "",
      "out", "p");
  const Json s = Inspect(path)[0];
  EXPECT_EQ(s["name"], "Sheet1");
  EXPECT_EQ(s["max_row"], 1);
  EXPECT_EQ(s["rows"]["1"][0]["value"], "KODE POS");
  EXPECT_NEAR(Width(s, "A"), 12, 0.01);
  // "keterangan_panjang_sekali" has 25 letters and underscores, plus 4. "KODE POS" comes to 12 in
  // the same way.
  EXPECT_NEAR(Width(s, "B"), 29, 0.01);
}

TEST(StyledSheetWriter, ContinuesOnANewSheetAtExcelsLastRow) {
  TempDir dir;
  const std::string path = (dir.path() / "big.xlsx").string();
  // The name already fills the 31 characters, so a suffix such as " (3)" fits only after the name
  // is cut to 27.
  const std::string name(31, 'N');
  {
    XlsxWorkbook wb(path);
    wb.Sheet(std::string(27, 'N') + " (2)");  // taken: the continuation must pick (3)
    StyledSheetWriter writer(wb, name, "xtest", {"frekuensi"});
    const std::vector<DbValue> row = {DbValue::Int(1)};
    // Two rows more than one sheet holds: the first sheet is filled to row 1048576 with its header
    // in row 1, and the other two rows land in rows 2 and 3 of the continuation.
    for (size_t i = 0; i < kMaxSheetDataRows + 2; ++i) writer.AddRow(row);
    writer.Finish();
    // The count runs over both sheets and leaves out their headers.
    EXPECT_EQ(writer.rows(), kMaxSheetDataRows + 2);
    wb.Save();
  }
  const std::string book = Member(path, "xl/workbook.xml");
  EXPECT_NE(book.find("name=\"" + name + "\""), std::string::npos) << book;
  EXPECT_NE(book.find("name=\"" + std::string(27, 'N') + " (3)\""), std::string::npos) << book;
  // The sheet added by hand is sheet1.xml, so the writer's first sheet is sheet2.xml and its
  // continuation sheet3.xml.
  const std::string first = Member(path, "xl/worksheets/sheet2.xml");
  EXPECT_NE(first.find("<row r=\"1048576\""), std::string::npos);
  const std::string rest = Member(path, "xl/worksheets/sheet3.xml");
  // The continuation has to repeat the frozen header. Row 3 present and row 4 absent show that no
  // data row was lost or written twice at the change of sheets.
  EXPECT_NE(rest.find("<pane ySplit=\"1\" topLeftCell=\"A2\""), std::string::npos) << rest;
  EXPECT_NE(rest.find(">FREKUENSI<"), std::string::npos) << rest;
  EXPECT_NE(rest.find("<row r=\"3\""), std::string::npos) << rest;
  EXPECT_EQ(rest.find("<row r=\"4\""), std::string::npos) << rest;
}

}  // namespace
}  // namespace rovalt::utils
