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
            utils::WriteCellText(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                 s.rows[r][c], nullptr);
    }
    wb.Save();
  }
  std::ifstream f(path, std::ios::binary);
  std::ostringstream b;
  b << f.rdbuf();
  std::filesystem::remove_all(dir);
  return b.str();
}

// Padded standard Base64, for the JSON upload form the page also sends workbooks in.
inline std::string Base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += k[(v >> s) & 63];
  }
  if (i < in.size()) {
    unsigned v = uint8_t(in[i]) << 16;
    if (i + 1 < in.size()) v |= uint8_t(in[i + 1]) << 8;
    out += k[(v >> 18) & 63];
    out += k[(v >> 12) & 63];
    out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace rovalt::testing
