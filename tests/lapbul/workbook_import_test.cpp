// The review workbook of a filled demo month loaded back through
// POST /api/lapbul/import-excel-folder into a correction report of the regulator (kind "2"):
// the display headers name the columns, the sheets' rows arrive exactly, and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "import_fixture.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {

class LapbulWorkbookImportTest : public LapbulImportDemo {};

// The cell's text equals the stored value: numbers by value, dates by their day.
bool SameValue(const std::string& cell, const std::optional<std::string>& stored) {
  if (!stored) return false;
  if (*stored == cell || stored->rfind(cell, 0) == 0) return true;
  char* e1 = nullptr;
  char* e2 = nullptr;
  const double a = std::strtod(cell.c_str(), &e1), b = std::strtod(stored->c_str(), &e2);
  return *e1 == '\0' && *e2 == '\0' && std::fabs(a - b) < 0.005;
}

TEST_F(LapbulWorkbookImportTest, ReviewWorkbookFillsAKindTwoReportExactly) {
  // A text of two lines with a tab, which the workbook carries through its escapes.
  pool_->Exec("UPDATE " + F("lbi_2018_06") + " SET sumber_dana_pelunasan = 'REK\\r\\n01\\t02' ORDER BY id LIMIT 1");
  auto book = Call("POST", "/api/lapbul/generate-excel-folder?periode=202512&prefixTable=202512_0");
  ASSERT_EQ(book.status, 200) << book.raw;
  CreateReport("2025", "12", "2");
  const auto counts_before = RowCounts("202512_2");

  auto r = Upload("/api/lapbul/import-excel-folder?prefixTable=202512_2", {{"file", "Laporan_202512.xlsx", book.raw}});
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(r.message(), "Import excel berhasil");
  ASSERT_TRUE(r.body["data"].is_array());
  EXPECT_EQ(r.body["data"].size(), 45u);

  utils::XlsxReader reader(book.raw);
  for (const std::string table : {"lbi_2018_06", "lbi_2018_11"}) {
    SCOPED_TRACE(table);
    // The fresh report had none of these rows.
    ASSERT_EQ(counts_before.at(table), 0);
    size_t index = 0;
    while (reader.SheetNames()[index] != table) ++index;
    auto rs = pool_->Query("SELECT * FROM " + F(table, "202512_2") + " ORDER BY id");
    std::map<std::string, size_t> by_id;
    const int id_col = rs.ColumnIndex("id");
    ASSERT_GE(id_col, 0);
    for (size_t i = 0; i < rs.rows.size(); ++i) by_id[rs.rows[i][id_col].value_or("")] = i;
    std::vector<std::string> header;
    size_t rows = 0;
    reader.ReadRows(index, [&](uint32_t n, const std::vector<std::string>& cells) {
      if (n == 1) return header = cells, true;
      ++rows;
      const auto found = by_id.find(cells.at(0));
      EXPECT_NE(found, by_id.end()) << "id " << cells.at(0);
      if (found == by_id.end()) return true;
      for (size_t c = 0; c < cells.size() && c < header.size(); ++c) {
        if (cells[c].empty()) continue;
        std::string col = header[c];
        for (char& ch : col) ch = ch == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const int at = rs.ColumnIndex(col);
        EXPECT_GE(at, 0) << col;
        if (at >= 0) {
          EXPECT_TRUE(SameValue(cells[c], rs.rows[found->second][at])) << col << ": " << cells[c];
        }
      }
      return true;
    });
    EXPECT_GT(rows, 0u);
    EXPECT_EQ(rs.rows.size(), rows);
    for (const auto& s : r.body["data"])
      if (s["sheet"] == table) {
        EXPECT_EQ(s["inserted"], static_cast<int64_t>(rows));
        EXPECT_EQ(s["skipped"], 0);
      }
  }
  // The text of two lines arrived whole.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("lbi_2018_06", "202512_2") +
                  " WHERE sumber_dana_pelunasan = 'REK\\r\\n01\\t02'"),
            1);
  // The routine report the workbook came from is as it was.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("lbi_2018_06")), Count("SELECT COUNT(*) FROM " + F("lbi_2018_06", "202512_2")));
}

TEST_F(LapbulWorkbookImportTest, RefusalsAndNothingStored) {
  auto book = Call("POST", "/api/lapbul/generate-excel-folder?periode=202512&prefixTable=202512_0");
  ASSERT_EQ(book.status, 200);
  struct Case {
    std::string target;
    std::vector<UploadPart> parts;
    std::string code, message;
  };
  const std::vector<Case> cases = {
      {"/api/lapbul/import-excel-folder?prefixTable=202512_0", {{"x", "", "1"}}, "99",
       "File tidak ditemukan: berkas upload tidak ditemukan pada request"},
      {"/api/lapbul/import-excel-folder?prefixTable=x`y", {{"file", "a.xlsx", book.raw}}, "99",
       "Gagal import excel: prefix tabel tidak valid: x`y"},
      {"/api/lapbul/import-excel-folder?prefixTable=202512_0", {{"file", "a.xlsx", "not a workbook"}}, "99",
       "Gagal membaca excel: "},
      // Rows came, yet no report 209912_2 exists to take them.
      {"/api/lapbul/import-excel-folder?prefixTable=209912_2", {{"file", "a.xlsx", book.raw}}, "99",
       "Gagal import excel: tidak ada baris yang tersimpan"},
  };
  const std::string before = Content("lbi_2018_06");
  for (const auto& c : cases) {
    auto r = Upload(c.target, c.parts);
    EXPECT_EQ(r.code(), c.code) << c.target;
    EXPECT_EQ(r.message().substr(0, c.message.size()), c.message) << r.raw;
  }
  EXPECT_EQ(Content("lbi_2018_06"), before);
}

}  // namespace
}  // namespace rovalt::testing
