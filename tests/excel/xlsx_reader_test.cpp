// The workbook reader: stored values, not displayed ones, row by row.

#include <gtest/gtest.h>

#include <xlsxwriter.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "pkg/utils/error.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/xlsx_reader.h"
#include "test_support.h"

namespace rovalt::utils {
namespace {

// Binary mode keeps the archive's bytes unchanged. A file that can't be opened gives an empty
// string, not an error.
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
  // One number format is a date and one is not. Only the date format may change what is read:
  // 1500000.75 comes back in full although "#,##0" would show it without decimals.
  lxw_format* thousands = workbook_add_format(wb);
  format_set_num_format(thousands, "#,##0");
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "dd/mm/yyyy");
  lxw_worksheet* first = workbook_add_worksheet(wb, "Data Satu");
  worksheet_write_string(first, 0, 0, "no_rekening", nullptr);
  worksheet_write_string(first, 0, 1, "plafon", nullptr);
  worksheet_write_number(first, 1, 1, 1500000.75, thousands);
  worksheet_write_number(first, 1, 2, 45991, date);
  // Serial 1 is 1900-01-01, counted from 1899-12-31, while 45991 is 2025-11-30, counted from
  // 1899-12-30. The numbering contains a 29 February 1900 that never was, so dates after it need a
  // base one day earlier.
  worksheet_write_number(first, 1, 3, 1, date);
  worksheet_write_boolean(first, 1, 4, 1, nullptr);
  // The formula is stored together with its result, 2, and the result is what the reader must
  // give.
  worksheet_write_formula_num(first, 1, 5, "=1+1", nullptr, 2);
  worksheet_write_string(first, 1, 6, "a & <b> \xC3\xA9", nullptr);
  // The library counts rows from 0, so this is row 4 of the sheet. Row 3 is never written, and the
  // reader passes over it without a call.
  worksheet_write_string(first, 3, 0, "last", nullptr);
  workbook_add_worksheet(wb, "SLIK_A01");
  // The file is complete only after the close, so the bytes must be read after it.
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
  // A2 was not written, yet it takes an empty place so that the later cells keep their columns.
  // After a row's last cell nothing is filled in, which is why the other rows are shorter.
  EXPECT_EQ(rows[1].second, (std::vector<std::string>{"", "1500000.75", "2025-11-30", "1900-01-01",
                                                      "1", "2", "a & <b> \xC3\xA9"}));
  EXPECT_EQ(rows[2].first, 4u);
  EXPECT_EQ(rows[2].second, (std::vector<std::string>{"last"}));

  // Stopping early, and an empty sheet.
  int seen = 0;
  // The first call returns false (1 < 1), and no second row may follow. The same reader has
  // already read this sheet once, so reading it again must work.
  reader.ReadRows(0, [&](uint32_t, const std::vector<std::string>&) { return ++seen < 1; });
  EXPECT_EQ(seen, 1);
  seen = 0;
  reader.ReadRows(1, [&](uint32_t, const std::vector<std::string>&) { return ++seen > 0; });
  EXPECT_EQ(seen, 0);
}

TEST(XlsxReader, DecodesTheFormatsEscapes) {
  using namespace std::string_literals;
  // An escape is _x, four hex digits and an underscore. What is decoded is not scanned again: in
  // _x005F_x000D_ the first seven characters become "_", and the x000D_ after it stays text. D83D
  // and DE00 combine to U+1F600, while a lone half or a zero becomes U+FFFD. The literals split
  // after \x1F and \xBD because a following hex digit would be taken into the escape.
  const struct {
    std::string stored, shown;
  } cases[] = {
      {"baris 1_x000D_\nbaris 2", "baris 1\r\nbaris 2"},
      {"a_x0009_b_x001F_c", "a\tb\x1F" "c"},
      {"_x005F_x000D_", "_x000D_"},            // an escaped underscore keeps the literal
      {"_X000d_", "\r"},                       // hex digits and the x in either case
      {"_x00E9_", "\xC3\xA9"},
      {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
      {"_xD83D_x", "\xEF\xBF\xBD" "x"},         // a lone surrogate
      {"_xDE00_", "\xEF\xBF\xBD"},
      {"JL. KENANGA_x0000_ NO. 7", "JL. KENANGA\xEF\xBF\xBD NO. 7"},
      {"_x12_ _x00G0_ _x0041 _x_ _", "_x12_ _x00G0_ _x0041 _x_ _"},  // no escapes
      {"a_x0041__x0042_", "aAB"},
      {"_x0041_", "A"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeCellEscapes(c.stored), c.shown) << c.stored;
}

// Every text a writer puts in a cell is read back as it was, in both ways the library stores a
// text (shared strings, and inline in a streamed sheet); a NUL comes back as U+FFFD.
TEST(XlsxReader, EveryCharacterOfAWrittenTextReadsBack) {
  using namespace std::string_literals;
  // The s suffix keeps the text after the embedded NUL; a plain literal would end there. Texts
  // that merely look like escapes must come back as they are.
  const struct {
    std::string text, read;
  } cases[] = {
      {"uraian baris 1\r\nbaris 2\tkolom", "uraian baris 1\r\nbaris 2\tkolom"},
      {"JL. KENANGA\0 NO. 7"s, "JL. KENANGA\xEF\xBF\xBD NO. 7"},
      {"kode _x000D_ apa adanya", "kode _x000D_ apa adanya"},
      {"_x005F_ dan _X00ab_", "_x005F_ dan _X00ab_"},
      {"\x01\x07\x1B\x7F", "\x01\x07\x1B\x7F"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"byte \xFF liar", "byte \xEF\xBF\xBD liar"},
      {"_x_ _x12_ __x0041__", "_x_ _x12_ __x0041__"},
  };
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed sheet" : "shared strings");
    testing::TempDir dir;
    const std::string path = dir.str() + "/t.xlsx";
    {
      // Exactly one of the two workbooks is set, and ws belongs to it. The block ends before the
      // file is read, so the streamed workbook is destroyed by then.
      lxw_workbook* plain = nullptr;
      std::unique_ptr<XlsxWorkbook> stream;
      lxw_worksheet* ws;
      if (streamed) {
        stream = std::make_unique<XlsxWorkbook>(path);
        ws = stream->Sheet("Sheet1");
      } else {
        plain = workbook_new(path.c_str());
        ws = workbook_add_worksheet(plain, nullptr);
      }
      for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(WriteCellText(ws, static_cast<lxw_row_t>(i), 0, cases[i].text, nullptr),
                  LXW_NO_ERROR);
      if (stream) stream->Save();
      if (plain) {
        ASSERT_EQ(workbook_close(plain), LXW_NO_ERROR);
      }
    }
    const std::string bytes = Bytes(path);
    XlsxReader reader(bytes);
    size_t i = 0;
    reader.ReadRows(0, [&](uint32_t, const std::vector<std::string>& cells) {
      // EXPECT and a bounds check, since an ASSERT can't return from a lambda that gives a bool,
      // and a surplus row must not index past the cases.
      EXPECT_LT(i, std::size(cases));
      if (i < std::size(cases)) {
        EXPECT_EQ(cells.at(0), cases[i].read) << "baris " << i;
      }
      ++i;
      return true;
    });
    // Without this count, rows that never arrived would go unnoticed.
    EXPECT_EQ(i, std::size(cases));
  }
}

TEST(XlsxReader, RefusesWhatIsNoWorkbook) {
  // The constructor itself refuses, before any sheet is asked for.
  EXPECT_THROW(XlsxReader(std::string_view("not a zip")), rovalt::Error);
}

}  // namespace
}  // namespace rovalt::utils
