// The review workbook over the real server: 29 sheets in catalogue order, each table's columns
// and rows by id (numbers as numbers, decimals as their text, dates as YYYYMMDD), and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "ltbpr_host.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {

TEST_F(LtbprServer, WorkbookHoldsEveryFormTableByIdInCatalogueOrder) {
  CreateOk(R"({"tahun":2025,"bulan":12})");
  host_->pool->Exec("UPDATE " + Table("202512_0", "ltbpr_E0500") +
                    " SET jml_direksi = 3, nom_direksi = 1500000 WHERE kode_komponen = '611'");
  host_->pool->Exec("INSERT INTO " + Table("202512_0", "ltbpr_E0701") +
                    " (flag_detail, tgl_rapat, jml_peserta) VALUES ('D01', '2025-12-31', 7)");
  auto r = Post("/api/ltbpr/generate-excel-folder", R"({"periode":"202512","prefixTable":"202512_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(r->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_TRUE(std::regex_match(r->get_header_value("Content-Disposition"),
                               std::regex(R"(attachment; filename="ltbpr_20251231_\d{13}\.xlsx")")))
      << r->get_header_value("Content-Disposition");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));

  utils::XlsxReader book(r->body);
  std::vector<std::string> want;
  for (const ltbpr::LtbprForm& f : ltbpr::kForms) want.emplace_back(f.tmpl);
  ASSERT_EQ(book.SheetNames(), want);
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i]);
    const std::string table = Table("202512_0", want[i]);
    std::string header = Scalar("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION SEPARATOR '|') "
                                "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                {host_->Rep(), "202512_0_" + want[i]});
    std::string got_header, ids;
    size_t rows = 0;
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
    const std::string db_ids = Scalar("SELECT IFNULL(GROUP_CONCAT(CONCAT(id, ',') ORDER BY id SEPARATOR ''), '') FROM " + table);
    EXPECT_EQ(ids, db_ids);
  }
  // Values as the import reads them back.
  auto row_of = [&](const std::string& tmpl, const std::string& col, const std::string& where) {
    size_t sheet = 0;
    while (book.SheetNames()[sheet] != tmpl) ++sheet;
    std::vector<std::string> head, found;
    book.ReadRows(sheet, [&](uint32_t n, const std::vector<std::string>& cells) {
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

}  // namespace
}  // namespace rovalt::testing
