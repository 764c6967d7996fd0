// The workbook reader against workbooks that no spreadsheet program writes: numbers and row
// numbers outside the format, texts past a cell, parts with too many entries, bombs and lying
// archive headers. Each is refused with the sheet and row named, or as too large, quickly and
// in little memory, and nothing of a failed read stays in memory.

#include <gtest/gtest.h>

#include <chrono>

#include "crafted_workbook.h"
#include "pkg/utils/error.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::testing {
namespace {

using utils::WorkbookTooLarge;
using utils::XlsxReader;

using Rows = std::vector<std::pair<uint32_t, std::vector<std::string>>>;

// Every row of sheet 0, or the refusal: "!" + message for a plain error, "+" + message for a
// workbook too large.
std::string ReadAll(const std::string& bytes, Rows* rows = nullptr) {
  // The constructor stands inside the try as well, so a refusal on opening the archive and one
  // raised in the middle of a sheet come back in the same form. Handlers are tried in order, so
  // WorkbookTooLarge is named first and gets its own mark before Error is considered.
  try {
    XlsxReader reader(bytes);
    reader.ReadRows(0, [&](uint32_t n, const std::vector<std::string>& cells) {
      // Rows are appended and never cleared here. What was handed over before a refusal therefore
      // stays visible to the caller, and a caller that uses one Rows twice has to clear it in
      // between.
      if (rows) rows->emplace_back(n, cells);
      return true;
    });
    // Empty means that the sheet was read to its end. It can't be confused with a refusal, since
    // those carry a mark in front even when the message is empty.
    return "";
  } catch (const WorkbookTooLarge& e) {
    return std::string("+") + e.what();
  } catch (const Error& e) {
    return std::string("!") + e.what();
  }
}

// attrs is pasted directly after the closing quote of r, so it must begin with a space: Cell("A2",
// "1e300", " s=\"1\"") gives <c r="A2" s="1"><v>1e300</v></c>. Nothing is escaped, which lets a
// test write broken markup on purpose.
std::string Cell(const std::string& ref, const std::string& value, const std::string& attrs = "") {
  return "<c r=\"" + ref + "\"" + attrs + "><v>" + value + "</v></c>";
}

std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  // Reserving the full length avoids regrowing and copying the larger inputs, such as 17,825,792
  // times the five bytes of "<si/>", about 89 MB.
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(XlsxBounds, RowNumbersAndDatesOutsideTheFormatAreRefusedWithSheetAndRow) {
  // A valid first row puts the refused one at row 2, so the expected message proves that the row
  // is really counted and that rows before it are delivered.
  const std::string ok_row = "<row r=\"1\">" + Cell("A1", "x", " t=\"str\"") + "</row>";
  struct Case {
    std::string rows, want;  // want: the refusal's message
  };
  // Messages quote a row number as it was written ('1048577') but leave a parsed or counted one
  // bare (0, or the 1048577 that follows row 1048576). 4294967297 is 2^32 + 1 and would pass for
  // row 1 if it were cut to 32 bits; the long run of nines does not fit 64 bits either. Style 1
  // makes a cell a date, and 2958466 is one day past 9999-12-31. A row of 16385 cells without
  // references is one column wider than XFD, the 16384th.
  const std::vector<Case> cases = {
      {"<row r=\"x\"/>", "!sheet S1: baris 'x': nomor baris tidak valid"},
      {"<row r=\"0\"/>", "!sheet S1: baris 0: nomor baris tidak valid"},
      {"<row r=\"-1\"/>", "!sheet S1: baris '-1': nomor baris tidak valid"},
      {"<row r=\"1048577\"/>", "!sheet S1: baris '1048577': melebihi batas 1048576 baris"},
      {"<row r=\"4294967297\"/>", "!sheet S1: baris '4294967297': melebihi batas 1048576 baris"},
      {"<row r=\"99999999999999999999999\"/>",
       "!sheet S1: baris '99999999999999999999999': melebihi batas 1048576 baris"},
      {"<row r=\"1048576\"/><row/>", "!sheet S1: baris 1048577: melebihi batas 1048576 baris"},
      {ok_row + "<row r=\"2\">" + Cell("A2", "1e300", " s=\"1\"") + "</row>",
       "!sheet S1: baris 2: tanggal di luar jangkauan '1e300'"},
      {ok_row + "<row r=\"2\">" + Cell("B2", "-9.3e18", " s=\"1\"") + "</row>",
       "!sheet S1: baris 2: tanggal di luar jangkauan '-9.3e18'"},
      {ok_row + "<row r=\"2\">" + Cell("B2", "2958466", " s=\"1\"") + "</row>",
       "!sheet S1: baris 2: tanggal di luar jangkauan '2958466'"},
      {ok_row + "<row r=\"2\">" + Cell("B2", "nan", " s=\"1\"") + "</row>",
       "!sheet S1: baris 2: tanggal di luar jangkauan 'nan'"},
      {ok_row + "<row r=\"2\">" + Cell("B2", "12abc", " s=\"1\"") + "</row>",
       "!sheet S1: baris 2: tanggal di luar jangkauan '12abc'"},
      {"<row r=\"3\">" + Cell("XFE3", "1") + "</row>", "!sheet S1: baris 3: kolom melebihi batas excel"},
      {"<row r=\"3\">" + Repeat("<c><v>1</v></c>", 16385) + "</row>",
       "!sheet S1: baris 3: kolom melebihi batas excel"},
      {"<row r=\"3\">" + Cell("3", "1") + "</row>", "!sheet S1: baris 3: kolom melebihi batas excel"},
  };
  for (const auto& c : cases) {
    // Some cases run to hundreds of kilobytes, so only the start of the rows labels a failure.
    SCOPED_TRACE(c.rows.substr(0, 80));
    Rows rows;
    EXPECT_EQ(ReadAll(ZipParts(OneSheet(c.rows)), &rows), c.want);
    // Rows before the refused one were handed over; never one out of the sheet's range.
    for (const auto& [n, cells] : rows) {
      EXPECT_GE(n, 1u);
      EXPECT_LE(n, XlsxReader::kMaxRows);
    }
  }
}

TEST(XlsxBounds, ValuesAtTheEdgesStillRead) {
  // One character but two bytes in UTF-8: kMaxCellChars of them make 65534 bytes and must still be
  // read, which shows that the limit counts characters.
  const std::string e_acute = "\xC3\xA9";
  // A1 and B1 are the first and last dates that are accepted. C1 has blanks around its number and
  // half a day after it, and both are dropped. E1 points at shared string 7 of a table with one
  // entry and reads as an empty text.
  const std::string rows =
      "<row r=\"1\">" + Cell("A1", "0", " s=\"1\"") + Cell("B1", "2958465", " s=\"1\"") +
      Cell("C1", " 45991.5 ", " s=\"1\"") + Cell("D1", "0", " t=\"s\"") + Cell("E1", "7", " t=\"s\"") +
      "<c r=\"F1\" t=\"inlineStr\"><is><t>" + Repeat(e_acute, XlsxReader::kMaxCellChars) +
      "</t></is></c></row><row/><row r=\"1048576\"><c><v>last</v></c></row>";
  // The text outside the run and the text inside it join to "abc"; the phonetic reading in rPh is
  // left out.
  const std::string shared = "<si><t>ab</t><rPh><t>phonetic</t></rPh><r><t>c</t></r></si>";
  Rows got;
  ASSERT_EQ(ReadAll(ZipParts(OneSheet(rows, shared)), &got), "");
  // Fatal, because the lines below index three rows. The empty <row/> counts as one of them.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].second, (std::vector<std::string>{"1899-12-31", "9999-12-31", "2025-11-30", "abc", "",
                                                     Repeat(e_acute, XlsxReader::kMaxCellChars)}));
  EXPECT_EQ(got[1].first, 2u);  // a row without a number follows the one before
  EXPECT_EQ(got[2].first, XlsxReader::kMaxRows);

  // The 1904 system ends its range 1462 days sooner.
  Parts p1904 = OneSheet("<row>" + Cell("A1", "2957003", " s=\"1\"") + "</row>");
  // The parts are reached by position: 0 is the workbook, 2 the styles and 3 the sheet. A change
  // in the order that OneSheet gives them would make these tests overwrite the wrong part.
  p1904[0].second = WorkbookXml({"S1"}, "<workbookPr date1904=\"1\"/>");
  got.clear();
  ASSERT_EQ(ReadAll(ZipParts(p1904), &got), "");
  // 2957003 + 1462 = 2958465, the last day of the 1900 system, so both numbers mean 9999-12-31.
  // The next number, 2957004, is refused below.
  EXPECT_EQ(got.at(0).second, std::vector<std::string>{"9999-12-31"});
  p1904[3].second = SheetXml("<row>" + Cell("A1", "2957004", " s=\"1\"") + "</row>");
  EXPECT_EQ(ReadAll(ZipParts(p1904)), "!sheet S1: baris 1: tanggal di luar jangkauan '2957004'");

  // Styles that cannot be read cost the dates their format, not the workbook.
  Parts broken = OneSheet("<row>" + Cell("A1", "45991", " s=\"1\"") + "</row>");
  // The part breaks off inside cellXfs. Style 1 then has no date format to offer, and the cell
  // gives its bare number.
  broken[2].second = "<styleSheet><cellXfs><xf numFmtId=\"14\"/>";
  got.clear();
  ASSERT_EQ(ReadAll(ZipParts(broken), &got), "");
  EXPECT_EQ(got.at(0).second, std::vector<std::string>{"45991"});
}

TEST(XlsxBounds, WhatGoesPastABoundIsTooLarge) {
  const std::string big_text = Repeat("a", XlsxReader::kMaxCellChars + 1);
  struct Case {
    std::string what;
    Parts parts;
    std::string want;  // the refusal's message
  };
  // p is taken by value, so base stays as it was for the next case. A part with the same name is
  // replaced, otherwise one is added. In the comma expression the assignment through c, which
  // refers into p, is finished before p is copied out as the result.
  auto with = [](Parts p, const std::string& name, std::string content) {
    for (auto& [n, c] : p)
      if (n == name) return c = std::move(content), p;
    p.emplace_back(name, std::move(content));
    return p;
  };
  const Parts base = OneSheet("<row r=\"1\"><c><v>1</v></c></row>");
  // One sheet more than allowed, all with the same name; the refusal expected is still the one
  // about their number.
  std::vector<std::string> many_sheets(XlsxReader::kMaxSheets + 1, "S");
  const std::string many_rels = RelsXml(XlsxReader::kMaxRelations + 1);
  const std::string styles_head = std::string("<styleSheet xmlns=\"") + kMainNs + "\">";
  // Each case goes just past one limit or keeps clear of the others. The two text runs hold 32767
  // and 2 characters, so only their sum is too long. The wide row refers 600 times to one shared
  // text of 32767 bytes, which makes 19,660,200 bytes against 16,777,216, although the file itself
  // stays small. Shared strings are counted from 1 in the message, so the second item is "ke-2".
  const std::vector<Case> cases = {
      {"inline text over a cell", OneSheet("<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>" + big_text +
                                           "</t></is></c></row>"),
       "+Berkas Excel melebihi batas ukuran: sheet S1: baris 4: isi sel lebih dari 32767 karakter"},
      {"value over a cell", OneSheet("<row r=\"4\"><c><v>" + big_text + "</v></c></row>"),
       "+Berkas Excel melebihi batas ukuran: sheet S1: baris 4: isi sel lebih dari 32767 karakter"},
      {"text runs together over a cell",
       OneSheet("<row r=\"4\"><c t=\"inlineStr\"><is><r><t>" + big_text.substr(1) + "</t></r><r><t>bc</t></r></is></c></row>"),
       "+Berkas Excel melebihi batas ukuran: sheet S1: baris 4: isi sel lebih dari 32767 karakter"},
      {"shared string over a cell", OneSheet("", "<si><t>x</t></si><si><t>" + big_text + "</t></si>"),
       "+Berkas Excel melebihi batas ukuran: xl/sharedStrings.xml: string bersama ke-2 lebih dari 32767 karakter"},
      {"row over its bound",
       OneSheet("<row r=\"1\">" + Repeat("<c t=\"s\"><v>0</v></c>", 600) + "</row>",
                "<si><t>" + Repeat("b", XlsxReader::kMaxCellChars) + "</t></si>"),
       "+Berkas Excel melebihi batas ukuran: sheet S1: baris 1: isi baris lebih dari 16777216 byte"},
      {"too many sheets", with(base, "xl/workbook.xml", WorkbookXml(many_sheets)),
       "+Berkas Excel melebihi batas ukuran: xl/workbook.xml: lebih dari 1000 sheet"},
      {"too many relations", with(base, "xl/_rels/workbook.xml.rels", many_rels),
       "+Berkas Excel melebihi batas ukuran: xl/_rels/workbook.xml.rels: lebih dari 2000 relasi"},
      {"too many cell styles",
       with(base, "xl/styles.xml", styles_head + "<cellXfs>" + Repeat("<xf/>", XlsxReader::kMaxStyles + 1) +
                                       "</cellXfs></styleSheet>"),
       "+Berkas Excel melebihi batas ukuran: xl/styles.xml: lebih dari 65536 gaya sel"},
      {"too many number formats",
       with(base, "xl/styles.xml", [&] {
         std::string f = styles_head + "<numFmts>";
         // The loop includes kMaxStyles itself and so writes one format too many, each with an id
         // of its own, so that a table keyed by id would grow past the limit as well.
         for (size_t i = 0; i <= XlsxReader::kMaxStyles; ++i)
           f += "<numFmt numFmtId=\"" + std::to_string(i) + "\" formatCode=\"0\"/>";
         return f + "</numFmts></styleSheet>";
       }()),
       "+Berkas Excel melebihi batas ukuran: xl/styles.xml: lebih dari 65536 format angka"},
      {"sheet name too long", with(base, "xl/workbook.xml", WorkbookXml({std::string(1025, 'n')})),
       "+Berkas Excel melebihi batas ukuran: xl/workbook.xml: nama sheet lebih dari 1024 byte"},
      {"one tag without end", OneSheet("<row r=\"1\"><c r=\"A1\" x=\"" + std::string(3 << 20, 'q') + "\"/></row>"),
       "+Berkas Excel melebihi batas ukuran: sheet S1: satu tag lebih dari 1048576 byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(ZipParts(c.parts)), c.want);
  }

  // An entry that inflates a thousand times what it packs, beyond the allowance of any entry.
  const std::string blank = std::string(24 << 20, ' ');
  // 24 MB of blanks against a limit of 8 MB. The size in the message is that of the whole part, so
  // the markup SheetXml puts around the blanks has to be counted too.
  EXPECT_EQ(ReadAll(ZipParts(OneSheet(blank))),
            "+Berkas Excel melebihi batas ukuran: sheet S1 berukuran " + std::to_string(SheetXml(blank).size()) +
                " byte, batas 8388608");
}

TEST(XlsxBounds, SizesTheArchiveDeclaresAreNotTrusted) {
  const std::string good = ZipParts(OneSheet("<row r=\"1\"><c><v>1</v></c></row>"));
  // Declared far larger than any allowance: refused before anything is inflated.
  EXPECT_EQ(ReadAll(DeclareSize(good, "xl/workbook.xml", 0xF0000000u)).rfind(
                "+Berkas Excel melebihi batas ukuran: xl/workbook.xml berukuran 4026531840 byte, batas ", 0),
            0u);
  // Two bytes short of 2^32, this size meets the limit on the contents of the archive as a whole,
  // and the message names no part.
  EXPECT_EQ(ReadAll(DeclareSize(good, "xl/workbook.xml", 0xFFFFFFFEu)),
            "+Berkas Excel melebihi batas ukuran: ukuran isi arsip zip melebihi batas 4 GiB");
  // Declared shorter or longer than the content: refused, whatever is read.
  for (uint32_t size : {10u, 100000u}) {
    // The mark is "!": a size that disagrees with the content is a damaged archive, not a workbook
    // too large, in both directions.
    EXPECT_EQ(ReadAll(DeclareSize(good, "xl/worksheets/sheet1.xml", size)),
              "!gagal membaca entri zip xl/worksheets/sheet1.xml: ukuran isi tidak sesuai dengan arsip")
        << size;
  }
  // The zip reader itself allocates what comes out, not what is declared.
  const std::string lying = DeclareSize(good, "xl/workbook.xml", 0xF0000000u);
  auto zip = utils::ZipReader::FromBytes(lying);
  size_t at = 0;
  while (zip.entries()[at].name != "xl/workbook.xml") ++at;
  // entries() reports the declared size as it stands, so a caller must not take it for the length
  // of the content.
  EXPECT_EQ(zip.entries()[at].size, 0xF0000000u);
  // Without a limit the read fails because content and declared size disagree; with a limit of 16
  // bytes the same entry fails as too large.
  EXPECT_THROW(zip.Read(at), Error);
  EXPECT_THROW(zip.Read(at, 16), utils::ZipTooLarge);
}

// ---- Acceptance: time and memory --------------------------------------------------------------

TEST(XlsxBounds, HostileWorkbooksAreRefusedWithinSecondsAndLittleMemory) {
  struct Case {
    std::string what, bytes;
  };
  // All inputs are built before the loop, so neither the time nor the memory spent on making them
  // is charged to the reader.
  const std::vector<Case> cases = {
      {"a gigabyte cell", HugeCellWorkbook("S1", uint64_t{1} << 30)},
      {"workbook.xml declared as 4 GiB",
       DeclareSize(ZipParts(OneSheet("<row><c><v>1</v></c></row>")), "xl/workbook.xml", 0xFFFFFF00u)},
      {"40,000 sheets", ManySheetsWorkbook(40000)},
      {"shared strings without end", ZipParts(OneSheet("", Repeat("<si/>", 17 << 20)))},
      {"styles without end",
       ZipParts([] {
         Parts p = OneSheet("<row><c><v>1</v></c></row>");
         // 1,048,576 styles against the 65,536 allowed. Unreadable styles are forgiven, but too
         // many of them refuse the workbook.
         p[2].second = std::string("<styleSheet><cellXfs>") + Repeat("<xf numFmtId=\"14\"/>", 1 << 20) +
                       "</cellXfs></styleSheet>";
         return p;
       }())},
  };
  // Checked by position, so the gigabyte cell has to stay the first case.
  EXPECT_LT(cases[0].bytes.size(), size_t{8} << 20);  // a thousandth of what it holds, deflated at the fastest level
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The resident size is taken first and already includes the inputs. The peak is then reset,
    // since VmHWM would otherwise still show the highest point reached while they were built.
    const int64_t rss = StatusKb("VmRSS:");
    ResetPeak();
    const auto start = std::chrono::steady_clock::now();
    const std::string got = ReadAll(c.bytes);
    const auto took = std::chrono::steady_clock::now() - start;
    // rfind with position 0 can match only at the start, so this tests the prefix. The rest of the
    // message differs from case to case.
    EXPECT_EQ(got.rfind("+Berkas Excel melebihi batas ukuran: ", 0), 0u) << got;
    EXPECT_LT(took, std::chrono::seconds(5));
    // StatusKb counts in kB, so 256 * 1024 is 256 MB.
    EXPECT_LT(StatusKb("VmHWM:") - rss, 256 * 1024) << "kB above the resident size before";
  }
}

TEST(XlsxBounds, FailedReadsLeaveNoMemoryBehind) {
  // Each fails inside the stream of its sheet: the row number, and the caller's row function.
  const std::string bad_row = ZipParts(OneSheet("<row r=\"1\"><c><v>1</v></c></row><row r=\"x\"/>"));
  const std::string good = ZipParts(OneSheet("<row r=\"1\"><c><v>1</v></c></row>"));
  // Each round fails in two ways: with the reader's own Error for the row number, and with a
  // foreign exception that must pass through ReadRows with its type unchanged.
  auto fail_many = [&](int n) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(ReadAll(bad_row).rfind("!sheet S1: baris 'x'", 0), 0u);
      XlsxReader reader(good);
      // The return type is spelled out because a body that only throws would be deduced as void.
      EXPECT_THROW(reader.ReadRows(0, [](uint32_t, const std::vector<std::string>&) -> bool {
                     throw std::runtime_error("row function");
                   }),
                   std::runtime_error);
    }
  };
  fail_many(50);  // the allocator's own pools settle first
  const int64_t before = StatusKb("VmRSS:");
  fail_many(1000);
  // 16 MB over 1,000 rounds is about 16 kB a round, so a larger buffer left behind by each failure
  // would show.
  EXPECT_LT(StatusKb("VmRSS:") - before, 16 * 1024) << "kB more resident after 1,000 failed reads";
}

}  // namespace
}  // namespace rovalt::testing
