#pragma once
// Workbooks as the import tests hand them over and read them back: sheets of text cells.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/utils/excel_builder.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {

// A sheet as text cells, row by row (what the reader hands over).
struct Sheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

inline std::vector<Sheet> ReadBook(const std::string& bytes) {
  utils::XlsxReader reader(bytes);
  std::vector<Sheet> out;
  for (size_t i = 0; i < reader.SheetNames().size(); ++i) {
    Sheet s{reader.SheetNames()[i], {}};
    reader.ReadRows(i, [&](uint32_t, const std::vector<std::string>& cells) {
      s.rows.push_back(cells);
      return true;
    });
    out.push_back(std::move(s));
  }
  return out;
}

// A workbook of text cells, as a user saving an edited sheet gives one; "" cells are left out.
inline std::string WriteBook(const std::vector<Sheet>& sheets) {
  char dir[] = "/tmp/workbook_io_XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/book.xlsx";
  {
    utils::XlsxWorkbook wb(path);
    for (const Sheet& s : sheets) {
      lxw_worksheet* ws = wb.Sheet(s.name);
      for (size_t r = 0; r < s.rows.size(); ++r)
        for (size_t c = 0; c < s.rows[r].size(); ++c)
          if (!s.rows[r][c].empty())
            worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                   s.rows[r][c].c_str(), nullptr);
    }
    wb.Save();
  }
  std::ifstream f(path, std::ios::binary);
  std::ostringstream b;
  b << f.rdbuf();
  std::filesystem::remove_all(dir);
  return b.str();
}

}  // namespace rovalt::testing
