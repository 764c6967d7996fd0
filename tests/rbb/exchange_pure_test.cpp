// The workbook and narrative rules that need no database: which sheet holds a form, which report
// a workbook is, how a sheet's rows become records and footers, and the text rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_exchange.h"
#include "modules/rbb/rbb_values.h"

namespace rovalt::rbb {
namespace {

// Runs the sheet matcher, the SheetExtractor and the text helpers on literal inputs, with a null
// pointer as the first argument of detectImportKodeLaporan. The extractor is used in a fixed
// order: FindHeader over the rows until it reports the header, Row with a 1-based row number, then
// Take for the collected result. Accepted and refused spellings stand side by side in case tables,
// so a change to a matching or parsing rule shows up as one named case.
TEST(RbbWorkbookSheets, FormSheetByNameAndReportByItsSheets) {
  const struct {
    const char* sheet;
    bool found;
  } names[] = {{"RBB.0310", true},          {" rbb.0310 ", true},  {"0310", true},
               {"Form 0310", true},         {"form 0310 - Proyeksi", true},
               {"Form 0310-Neraca", true},  {"0310 Neraca", true}, {"FORM0310", false},
               {"0310-Neraca", false},      {"REB.0310", false}};
  // No match comes back as the empty string, so one comparison covers both outcomes. A match must
  // return the name as the workbook spells it: " rbb.0310 " keeps its spaces.
  for (const auto& n : names)
    EXPECT_EQ(findMatchingExcelSheet({"Header", n.sheet}, "0310", false), n.found ? n.sheet : "")
        << n.sheet;
  // The workbook's own sheet wins over a template-named one.
  EXPECT_EQ(findMatchingExcelSheet({"Form 0310", "0310", "RBB.0310"}, "0310", false), "RBB.0310");
  EXPECT_EQ(findMatchingExcelSheet({"REB.0200"}, "0200", true), "REB.0200");

  const Context ctx;
  // A known code wins over the sheets, whatever its case or spaces: " rebprk27 " beats RBB.0310.
  // An empty or unknown code falls back to the sheet names, and to RBBPRK27 when these say
  // nothing.
  const struct {
    const char* kode;
    std::vector<std::string> sheets;
    const char* want;
  } kinds[] = {{"", {"0100", "0200"}, "REBPRK27"},
               {"", {"0200", "0310"}, "RBBPRK27"},
               {"", {"Lain"}, "RBBPRK27"},
               {" rebprk27 ", {"RBB.0310"}, "REBPRK27"},
               {"XX", {"REB.0200"}, "REBPRK27"}};
  for (const auto& k : kinds)
    EXPECT_EQ(detectImportKodeLaporan(nullptr, ctx, "202612_0", k.kode, k.sheets), k.want) << k.kode;
}

TEST(RbbWorkbookSheets, RowsBecomeRecordsAndFooters) {
  const FormMeta* form = FindForm("RBBPRK27", "0310");
  ASSERT_NE(form, nullptr);
  using Cells = std::vector<std::string>;
  const std::vector<Cells> rows = {
      {"Form 0310 - Proyeksi"},
      {"Flag", "Pos-Pos", "+/-", "Sandi", "Nov (X-1)", "", "", "", "Des (X+1)"},
      {"Kolom 1", "", "", "Kolom 2", "Kolom 3", "", "", "", "Kolom 7"},
      {"d01", "Kas", "+", " 1101010000 ", "1.234.567,5", "", "", "", ""},
      {"D01", "Lain", "+", "1102000000", "(2.500.000)", "", "", "", "9"},
      {"x", "", "", "", ""},
      {"Flag Footer", "Nama Komponen", "", "Isian"},
      {"F01", "Alasan/Pertimbangan", "", "Tumbuh wajar"},
  };
  SheetExtractor ex(*form);
  bool found = false;
  // The short circuit stops the calls to FindHeader at the first hit, so later rows cannot replace
  // the header that was found.
  for (const Cells& r : rows) found = found || ex.FindHeader(r, false);
  ASSERT_TRUE(found);
  // Title, header and stray rows are fed in as well and must give no record. Row i gets the number
  // i + 1, so the first data row, at index 3, reports sheet row 4.
  for (size_t i = 0; i < rows.size(); ++i) ex.Row(static_cast<uint32_t>(i + 1), rows[i]);
  const SheetImportData d = ex.Take();
  EXPECT_EQ(d.mapped, (std::vector<std::string>{"sandi", "saldo_nov", "proyeksi_des_next1"}));
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_EQ(d.records[0].sheet_row, 4u);
  EXPECT_EQ(d.records[0].cells.at("sandi").text, "1101010000");
  // Dots group thousands and the comma starts the fraction, so "1.234.567,5" is 1234567.5;
  // parentheses make a figure negative, as in the second record.
  EXPECT_DOUBLE_EQ(d.records[0].cells.at("saldo_nov").f, 1234567.5);
  // A blank X+1 cell of the balance sheet is no figure, not a zero.
  EXPECT_EQ(d.records[0].cells.at("proyeksi_des_next1").kind, ImportCell::Kind::kNull);
  EXPECT_DOUBLE_EQ(d.records[1].cells.at("saldo_nov").f, -2500000);
  EXPECT_DOUBLE_EQ(d.records[1].cells.at("proyeksi_des_next1").f, 9);
  EXPECT_TRUE(d.has_f01);
  EXPECT_EQ(d.f01, "Tumbuh wajar");
  EXPECT_FALSE(d.has_f02);

  // Footers without a known Isian column: the last cell when two follow the flag, else empty;
  // a "Flag Footer F01" cell carries its text in the next one.
  const struct {
    Cells row;
    bool f01;
    const char* text;
  } footers[] = {{{"F01", "Label", "Teks"}, true, "Teks"},
                 {{"F01", "Teks"}, true, ""},
                 {{"Flag Footer F01", " Teks satu "}, true, "Teks satu"},
                 {{"F02", "Label", "", "Strategi"}, false, "Strategi"}};
  for (const auto& f : footers) {
    // A fresh extractor that has seen no header knows no columns, and no footer carries over from
    // the case before.
    SheetExtractor one(*form);
    one.Row(1, f.row);
    const SheetImportData got = one.Take();
    EXPECT_EQ(f.f01 ? got.has_f01 : got.has_f02, true) << f.row[0];
    EXPECT_EQ(f.f01 ? got.f01 : got.f02, f.text) << f.row[0];
  }
}

TEST(RbbNarrativeText, CutsAtCodePointsAndGrowsByTheRule) {
  const std::string e = "\xC3\xA9";  // one code point, two bytes
  const struct {
    std::string in;
    size_t max;
    std::string out;
  } cuts[] = {{"abc", 2, "ab"}, {e + e + e, 2, e + e}, {"ab", 5, "ab"}, {"", 3, ""}};
  // Cutting "ééé" to 2 leaves four bytes; a cut by bytes would leave a single letter.
  for (const auto& c : cuts) EXPECT_EQ(CutCodePoints(c.in, c.max), c.out) << c.in;
  // A previous value of 0 gives 100 for growth and 0 for no change instead of a division by zero.
  // From 1000000 to 1234567 is 23.4567 percent, rounded to 23.46.
  const struct {
    double prev, cur, want;
  } growths[] = {{0, 5e9, 100}, {0, 0, 0}, {1e6, 1234567, 23.46}, {-1, 0, 0}};
  for (const auto& g : growths) EXPECT_DOUBLE_EQ(calcGrowth(g.prev, g.cur), g.want);
  EXPECT_EQ(lookupNarrativeLabel("RBBPRK27", "0100", " 0111 "), "Visi BPR");
  EXPECT_EQ(lookupNarrativeLabel("RBBPRK27", "0100", "9999"), "");
  // A known code gets its label, an unknown one comes back bare, and a column without a reference
  // list is just trimmed.
  EXPECT_EQ(formatRefForForm("0610", "sektor_ekonomi", " 011110 "), "011110 - PERTANIAN JAGUNG");
  EXPECT_EQ(formatRefForForm("0610", "sektor_ekonomi", "999999"), "999999");
  EXPECT_EQ(formatRefForForm("0610", "sandi", " x "), "x");
}

}  // namespace
}  // namespace rovalt::rbb
