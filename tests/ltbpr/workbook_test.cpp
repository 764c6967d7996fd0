// The review workbook over the real server: 29 sheets in catalogue order, each table's columns
// and rows by id (numbers as numbers, decimals as their text, dates as YYYYMMDD), and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <unistd.h>
#include <string>
#include <vector>

#include "ltbpr_host.h"
#include "pkg/utils/excel_builder.h"
#include "upload_body.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {

// Seeds two known values, exports the period over HTTP and reads the returned bytes as a workbook.
// Sheet names, headers and ids are compared with the catalogue and the live database, not with a
// fixed list, so a column added to a form table needs no edit here.
TEST_F(LtbprServer, WorkbookHoldsEveryFormTableByIdInCatalogueOrder) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  // Relies on the period just created already holding a row for component 611. If none matched,
  // the UPDATE would change nothing and the later lookup of 611 would not give "3".
  host_->pool->Exec("UPDATE " + Table("202512_0", "ltbpr_E0500") +
                    " SET jml_direksi = 3, nom_direksi = 1500000 WHERE kode_komponen = '611'");
  host_->pool->Exec("INSERT INTO " + Table("202512_0", "ltbpr_E0701") +
                    " (flag_detail, tgl_rapat, jml_peserta) VALUES ('D01', '2025-12-31', 7)");
  auto r = Post("/api/ltbpr/generate-excel-folder", R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  // The date in the name is the last day of period 202512. Of the thirteen digits after it, just
  // the count is checked.
  EXPECT_TRUE(std::regex_match(r->get_header_value("Content-Disposition"),
                               std::regex(R"(attachment; filename="ltbpr_20251231_\d{13}\.xlsx")")))
      << r->get_header_value("Content-Disposition");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));

  utils::XlsxReader book(r->body);
  std::vector<std::string> want;
  // Catalogue order becomes the expected sheet order. The comparison that follows is an ASSERT
  // because the loop uses one index both for the name in want and for the sheet in the book.
  for (const ltbpr::LtbprForm& f : ltbpr::kForms) want.emplace_back(f.tmpl);
  ASSERT_EQ(book.SheetNames(), want);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i]);
    const std::string table = Table("202512_0", want[i]);
    // Joins the table's column names with "|" in their defined order, the same form in which the
    // header cells are joined below.
    std::string header = Scalar("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION SEPARATOR '|') "
                                "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                {host_->Rep(), "202512_0_" + want[i]});
    std::string got_header, ids;
    size_t rows = 0;
    // Row numbers start at 1 and row 1 holds the column names. In the other rows the first cell
    // must be the id; at(0) throws on a row without cells instead of reading past its end.
    book.ReadRows(i, [&](uint32_t n, const std::vector<std::string>& cells) {
      if (n == 1) {
        for (size_t c = 0; c < cells.size(); ++c) got_header += (c ? "|" : "") + cells[c];
      } else {
        ids += cells.at(0) + ",";
        ++rows;
      }
      return true;
    });
    EXPECT_EQ(got_header, header);
    // Builds the same text as the loop above, with a comma after each id, so ids 1 and 2 give
    // "1,2,". IFNULL turns the NULL that GROUP_CONCAT returns for an empty table into "", which
    // equals an ids string that was never appended to.
    const std::string db_ids = Scalar("SELECT IFNULL(GROUP_CONCAT(CONCAT(id, ',') ORDER BY id SEPARATOR ''), '') FROM " + table);
    EXPECT_EQ(ids, db_ids);
  }
  // Values as the import reads them back.
  auto row_of = [&](const std::string& tmpl, const std::string& col, const std::string& where) {
    // The search has no end check, so tmpl must be the name of a sheet in the book.
    size_t sheet = 0;
    while (book.SheetNames()[sheet] != tmpl) ++sheet;
    std::vector<std::string> head, found;
    book.ReadRows(sheet, [&](uint32_t n, const std::vector<std::string>& cells) {
      // A row matches when any of its cells equals where, whatever the column, and a later match
      // replaces an earlier one. The value looked for should therefore occur in one row of the
      // sheet.
      if (n == 1) head = cells;
      else if (std::find(cells.begin(), cells.end(), where) != cells.end()) found = cells;
      return true;
    });
    const size_t at = std::find(head.begin(), head.end(), col) - head.begin();
    return at < found.size() ? found[at] : std::string("<none>");
  };
  EXPECT_EQ(row_of("ltbpr_E0500", "jml_direksi", "611"), "3");
  EXPECT_EQ(row_of("ltbpr_E0701", "tgl_rapat", "D01"), "20251231");
  EXPECT_EQ(row_of("ltbpr_E0701", "jml_peserta", "D01"), "7");

  struct Case {
    std::string body, message;
  };
  // Covers a period left out, a period of the wrong length, and a prefix with a backtick, the
  // character that would end a quoted MySQL identifier. The last two replies repeat the refused
  // value.
  const std::vector<Case> cases = {
      {R"({"prefixTable":"202512_0"})", "Periode wajib disertakan"},
      {R"({"periode":"2025","prefixTable":"202512_0"})", "Periode tidak valid: 2025"},
      {R"({"periode":"202512","prefixTable":"x`y"})", "prefixTable tidak valid: x`y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto bad = Post("/api/ltbpr/generate-excel-folder", c.body);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    EXPECT_EQ(Body(bad)["message"], c.message);
  }
}


// Every form table's rows by id, an empty text read as NULL (what a round trip through cells
// gives back).
class LtbprWorkbook : public LtbprServer {
 protected:
  // Turns each form table into one text, keyed by the template name without the prefix. Columns
  // end in "|" and rows in a newline, so a row (5, '', 'a') becomes "5|<null>|a|". SELECT * brings
  // the id in as well, and ORDER BY id makes two snapshots comparable as plain strings.
  std::map<std::string, std::string> FormRows(const std::string& prefix) {
  std::map<std::string, std::string> out;
  for (const ltbpr::LtbprForm& f : ltbpr::kForms) {
    std::string all;
    auto rs = host_->pool->Query("SELECT * FROM " + db::QuoteIdent(host_->Rep(), prefix + "_" + std::string(f.tmpl)) +
                                    " ORDER BY id");
    for (const auto& row : rs.rows) {
      for (const auto& v : row) all += (v && !v->empty() ? *v : "<null>") + "|";
      all += "\n";
    }
    out[std::string(f.tmpl)] = all;
  }
  return out;
  }
};

// Exports, disturbs one table, imports the same bytes and compares full snapshots. The row added
// first has an empty topik, which the snapshot treats like NULL, so either result of the round
// trip is accepted there.
TEST_F(LtbprWorkbook, WorkbookImportedBackRestoresEveryTableWithItsIds) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  host_->pool->Exec("INSERT INTO " + Table("202512_0", "ltbpr_E0701") +
                    " (flag_detail, tgl_rapat, jml_peserta, topik) VALUES ('D01', '2025-12-31', 7, '')");
  // A remark of two lines with a tab, and a literal that looks like the workbook's escape.
  const std::string remark = "Rapat umum\r\nbaris kedua\tkolom _x000D_ tetap";
  // The text goes in as a parameter, so its CR, LF and tab need no SQL escaping. ORDER BY id LIMIT
  // 1 picks the row that the check after the import reads again.
  host_->pool->Exec("UPDATE " + Table("202512_0", "ltbpr_E0500") + " SET keterangan = ? ORDER BY id LIMIT 1",
                    {remark});
  // Must come after the remark is stored and before the stray 'X' row is added, since this is the
  // state the import has to bring back.
  const auto before = FormRows("202512_0");
  auto r = Post("/api/ltbpr/generate-excel-folder", R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_TRUE(r && r->status == 200);
  // Rows the import must replace, not add to.
  host_->pool->Exec("INSERT INTO " + Table("202512_0", "ltbpr_E0701") + " (flag_detail) VALUES ('X')");
  auto in = Post("/api/ltbpr/import-excel-folder",
                 UploadBody("ltbpr.xlsx", r->body, {{"prefixTable", "202512_0"}}));
  ASSERT_TRUE(in);
  ASSERT_EQ(in->status, 200) << in->body;
  auto j = Body(in);
  EXPECT_EQ(j["success"], true);
  EXPECT_EQ(j["message"], "Import Excel berhasil.");
  // An ASSERT, because the next check indexes into the array. Position 22, counted from 0, is
  // ltbpr_E0701, and its count is 1 because the workbook was made before the 'X' row existed.
  ASSERT_EQ(j["sheets"].size(), 29u) << in->body;
  EXPECT_EQ(j["sheets"][22], json::Json({{"sheet", "ltbpr_E0701"}, {"table", "202512_0_ltbpr_E0701"},
                                         {"rows", 1}, {"skipped", false}}));
  EXPECT_EQ(FormRows("202512_0"), before);
  EXPECT_EQ(Scalar("SELECT keterangan FROM " + Table("202512_0", "ltbpr_E0500") + " ORDER BY id LIMIT 1"), remark);
  // The text files made after the import carry the text, never the workbook's escapes.
  auto txt = Post("/api/ltbpr/generate-txt-folder",
                  R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"})");
  ASSERT_TRUE(txt && txt->status == 200) << (txt ? txt->body : "no reply");
  auto zip = utils::ZipReader::FromBytes(txt->body);
  for (size_t i = 0; i < zip.entries().size(); ++i) {
    if (!zip.entries()[i].name.ends_with(".txt")) continue;
    const std::string f = zip.Read(i);
    const bool e0500 = zip.entries()[i].name.find("-E0500-") != std::string::npos;
    // The one "_x000" allowed is the literal inside the remark, in the E0500 file. An escape left
    // over from the remark's CR would stand before that literal, make the first find return a
    // smaller offset and fail the comparison. In the other text files both sides are npos.
    EXPECT_EQ(f.find("_x000"), e0500 ? f.find("_x000D_ tetap") : std::string::npos) << zip.entries()[i].name;
    if (e0500) {
      EXPECT_NE(f.find("baris kedua"), std::string::npos) << f;
    }
  }
}

// Builds a workbook whose first sheet can be stored and whose last sheet holds a refused row, then
// sends it along with three requests that fail earlier. The checksums taken before the first
// request must still hold after the last one.
TEST_F(LtbprWorkbook, RefusedWorkbookRowRollsEverySheetBack) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  const auto sums = Checksums();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("ltbpr_import_test_" + std::to_string(::getpid()) + ".xlsx")).string();
  {
    utils::XlsxWorkbook wb(path);
    lxw_worksheet* e0500 = wb.Sheet("ltbpr_E0500");  // a good sheet first: it must be undone
    worksheet_write_string(e0500, 0, 0, "kode_komponen", nullptr);
    worksheet_write_string(e0500, 1, 0, "999", nullptr);
    // Neither this sheet, which names no form, nor the next one with its unknown column ends the
    // import: the error expected below is about the sheet after them.
    lxw_worksheet* other = wb.Sheet("Sheet1");
    worksheet_write_string(other, 0, 0, "x", nullptr);
    lxw_worksheet* unknown = wb.Sheet("ltbpr_E0600");
    worksheet_write_string(unknown, 0, 0, "no_such_column", nullptr);
    worksheet_write_string(unknown, 1, 0, "1", nullptr);
    // Spaces and capitals in the name do not stop it from being matched to its form. The message
    // quotes the name as the file has it, which is why the expected text has two spaces on each
    // side. The refused value is the empty no_akta_pendirian in row index 1, reported as "baris 2"
    // because the message counts from 1.
    lxw_worksheet* a0301 = wb.Sheet(" LTBPR_A0301 ");
    worksheet_write_string(a0301, 0, 0, "id", nullptr);
    worksheet_write_string(a0301, 0, 1, "no_akta_pendirian", nullptr);
    worksheet_write_string(a0301, 1, 0, "1", nullptr);
    worksheet_write_string(a0301, 1, 1, "", nullptr);
    wb.Save();
  }
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);

  struct Case {
    std::string body;
    int status;
    std::string message;
  };
  // An empty message marks the case where just the start of the reply's text is compared, since
  // the rest comes from whatever failed while opening the file.
  const std::vector<Case> cases = {
      {UploadBody("x.xlsx", bytes, {{"prefixTable", "202512_0"}}), 400,
       "Import Excel gagal: sheet  LTBPR_A0301  baris 2: database menolak nilai (kode 1048)"},
      {UploadBody("x.xlsx", bytes), 400, "prefixTable wajib diisi"},
      {UploadBody("x.xlsx", bytes, {{"prefixTable", "x`y"}}), 400, "prefixTable tidak valid: x`y"},
      {UploadBody("x.xlsx", "not a workbook", {{"prefixTable", "202512_0"}}), 400, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto r = Post("/api/ltbpr/import-excel-folder", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    auto j = Body(r);
    EXPECT_EQ(j["success"], false);
    EXPECT_EQ(j["responseCode"], "99");
    if (c.message.empty())
      EXPECT_EQ(j["message"].get<std::string>().rfind("File Excel tidak valid: ", 0), 0u) << r->body;
    else
      EXPECT_EQ(j["message"], c.message);
  }
  EXPECT_EQ(Checksums(), sums);
}

}  // namespace
}  // namespace rovalt::testing
