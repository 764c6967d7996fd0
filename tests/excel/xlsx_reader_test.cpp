// The workbook reader: stored values, not displayed ones, row by row.

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <fstream>
#include <sstream>

#include "pkg/utils/error.h"
#include "pkg/utils/xlsx_reader.h"
#include "test_support.h"

namespace rovalt::utils {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(XlsxReader, CellsAsStoredValues) {
  testing::TempDir dir;
  const std::string path = dir.str() + "/t.xlsx";
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_format* thousands = workbook_add_format(wb);
  format_set_num_format(thousands, "#,##0");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd/mm/yyyy");
  lxw_worksheet* first = workbook_add_worksheet(wb, "Data Satu");
  worksheet_write_string(first, 0, 0, "no_rekening", nullptr);
  worksheet_write_string(first, 0, 1, "plafon", nullptr);
  worksheet_write_number(first, 1, 1, 1500000.75, thousands);
  worksheet_write_number(first, 1, 2, 45991, date);
  worksheet_write_number(first, 1, 3, 1, date);
  worksheet_write_boolean(first, 1, 4, 1, nullptr);
  worksheet_write_formula_num(first, 1, 5, "=1+1", nullptr, 2);
  worksheet_write_string(first, 1, 6, "a & <b> \xC3\xA9", nullptr);
  worksheet_write_string(first, 3, 0, "last", nullptr);
  workbook_add_worksheet(wb, "SLIK_A01");
  workbook_close(wb);

  const std::string bytes = Bytes(path);
  XlsxReader reader(bytes);
  EXPECT_EQ(reader.SheetNames(), (std::vector<std::string>{"Data Satu", "SLIK_A01"}));
  std::vector<std::pair<uint32_t, std::vector<std::string>>> rows;
  reader.ReadRows(0, [&](uint32_t n, const std::vector<std::string>& cells) {
    rows.emplace_back(n, cells);
    return true;
  });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].second, (std::vector<std::string>{"no_rekening", "plafon"}));
  EXPECT_EQ(rows[1].first, 2u);
  EXPECT_EQ(rows[1].second, (std::vector<std::string>{"", "1500000.75", "2025-11-30", "1900-01-01",
                                                      "1", "2", "a & <b> \xC3\xA9"}));
  EXPECT_EQ(rows[2].first, 4u);
  EXPECT_EQ(rows[2].second, (std::vector<std::string>{"last"}));

  // Stopping early, and an empty sheet.
  int seen = 0;
  reader.ReadRows(0, [&](uint32_t, const std::vector<std::string>&) { return ++seen < 1; });
  EXPECT_EQ(seen, 1);
  seen = 0;
  reader.ReadRows(1, [&](uint32_t, const std::vector<std::string>&) { return ++seen > 0; });
  EXPECT_EQ(seen, 0);
}

TEST(XlsxReader, RefusesWhatIsNoWorkbook) {
  EXPECT_THROW(XlsxReader(std::string_view("not a zip")), rovalt::Error);
}

}  // namespace
}  // namespace rovalt::utils
