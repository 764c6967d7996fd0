// The LSF portal files built from a report as the store answers it: which forms are due, the
// header of a routine and a correction report, the data lines and their number formats.
#include <gtest/gtest.h>

#include "modules/events/lsf.h"
#include "pkg/utils/error.h"

namespace rovalt::events {
namespace {

// Builds a routine report, with `R` as its kind of submission. The letter number is padded with
// spaces on purpose: the correction test expects it trimmed to `S-9`, while the routine headers
// leave that field empty. The report code and period code are parameters because form choice and
// file names depend on them.
Row Report(const std::string& kode, const std::string& period_code) {
  return Row{{"id", "l1"},          {"kode_laporan", kode},        {"periode_data", "2025-12-31"},
             {"period_code", period_code}, {"sandi_ljk", "600123"}, {"kode_sektor", "010201"},
             {"kode_jenis_usaha", "01"}, {"jenis_penyampaian", "R"}, {"nomor_surat", " S-9 "}};
}

TEST(LsfText, RakbWithThreeR01Rows) {
  Row r = Report("RAKB", "A");
  // Each row sets one amount only, so its place in the data line shows which column it feeds. The
  // columns left out print as 0.
  r["items_r01"] = Row::array({Row{{"kode_komponen", "A1"}, {"posisi_tahun1", 1500000.5}},
                               Row{{"kode_komponen", "A2"}, {"target_thn3", 2.5}},
                               Row{{"kode_komponen", "A3"}, {"realisasi_thn2", 7.0}}});
  // Rows for two more forms are present, yet the preview count below stays at one: having rows is
  // not enough to make a form due.
  r["items_r02"] = Row::array({Row{{"kode_komponen", "X"}}});
  r["items_r05"] = Row::array({Row{{"kode_komponen", "Y"}}});
  const auto n = LsfNamesOf(r, "600000");
  const auto p = LsfPreviews(r, n);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].kode_form, "R01");
  EXPECT_EQ(p[0].nama_form, "Form R01 - Pencapaian RAKB");
  EXPECT_EQ(p[0].expected_file, "RAKBA-R01-R-A-20251231-600123-01.txt");
  // The count includes the header line: three data rows plus H01 give 4.
  EXPECT_EQ(p[0].jumlah_baris, 4);
  // Lines are joined by CRLF with none after the last. Amounts lose their decimals and ties go to
  // the even neighbour, so 1500000.5 becomes 1500000 and 2.5 becomes 2.
  EXPECT_EQ(p[0].file_content,
            "H01|010201|600123|2025-12-31|RAKBA|R01|0|\r\n"
            "D01|A1|1500000|0|0|0\r\n"
            "D01|A2|0|0|0|2\r\n"
            "D01|A3|0|7|0|0");
  EXPECT_EQ(LsfZipName(n), "RAKBA_600123_20251231.zip");
  // R06 has no preview here. The entry name is built from the names and the given form code alone,
  // and the extension is passed with its dot.
  EXPECT_EQ(LsfDocEntryName(n, "R06", ".pdf"), "RAKBA-R06-R-A-20251231-600123-01.pdf");
}

TEST(LsfText, LsfqWithoutRowsGetsHeaderOnlyT1AndT2) {
  // The report code is given in lower case and comes out as LSFQ in both the file names and the
  // header.
  const Row r = Report("lsfq", "Q");
  const auto n = LsfNamesOf(r, "600000");
  const auto p = LsfPreviews(r, n);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].expected_file, "LSFQ-T1-R-Q-20251231-600123-01.txt");
  EXPECT_EQ(p[0].file_content, "H01|010201|600123|2025-12-31|LSFQ|T1|0|");
  EXPECT_EQ(p[0].jumlah_baris, 1);
  EXPECT_EQ(p[1].kode_form, "T2");
  EXPECT_EQ(p[1].jumlah_baris, 1);
  EXPECT_EQ(LsfZipName(n), "LSFQ_600123_20251231.zip");
}

TEST(LsfText, CorrectionHeaderAndFormOrder) {
  Row r = Report("LAKB", "A");
  // A lower-case `k` must still count as a correction: the header flag turns to 1, the letter
  // number appears, and the file name carries K.
  r["jenis_penyampaian"] = "k";
  // The forms are filled as L03, L02, T2, U01 but expected as T2, U01, L02, L03. That is also not
  // the order of the LsfForms() table, so sorting by either would break this test.
  r["items_l03"] = Row::array({Row{{"kode_komponen", "C1"}, {"aspek", "x"}, {"jumlah_thn1", 12}}});
  r["items_l02"] = Row::array({Row{{"kode_komponen", "B1"}, {"aspek", "tidak ditulis"},
                                   {"penjelasan", "a|b\r\nc"}}});
  r["items_t2"] = Row::array({Row{{"sektor_usaha_potensial", "S1"}, {"suku_bunga_tertinggi", 9.5},
                                  {"jumlah_npl", 2.5}}});
  r["items_u01"] = Row::array({Row{{"kode_komponen", "U"}, {"tanggal_efektif", "2025/01/02"},
                                   {"nominal", 3.5}}});
  const auto p = LsfPreviews(r, LsfNamesOf(r, "600000"));
  // Fatal on purpose, since the loop and the lines below index four previews.
  ASSERT_EQ(p.size(), 4u);
  const char* forms[] = {"T2", "U01", "L02", "L03"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p[i].kode_form, forms[i]);
  // Rates print with two decimals, so a missing one is 0.00, while a missing count is a plain 0.
  EXPECT_EQ(p[0].file_content,
            "H01|010201|600123|2025-12-31|LAKBA|T2|1|S-9\r\nD01|S1||0.00|9.50|0.00|0|0|2");
  EXPECT_EQ(p[1].file_content, "H01|010201|600123|2025-12-31|LAKBA|U01|1|S-9\r\nD01|U||||||20250102|4");
  // The `aspek` text is accepted in the row but not written. In the explanation the pipe, the CR
  // and the LF become one space apiece, so `a|b\r\nc` gives two spaces before the c and cannot
  // split a field or a line.
  EXPECT_EQ(p[2].file_content, "H01|010201|600123|2025-12-31|LAKBA|L02|1|S-9\r\nD01|B1|a b  c");
  EXPECT_EQ(p[3].file_content, "H01|010201|600123|2025-12-31|LAKBA|L03|1|S-9\r\nD01|C1|12|0|0");
  EXPECT_EQ(p[3].expected_file, "LAKBA-L03-K-A-20251231-600123-01.txt");
}

TEST(LsfText, T1LineHasTwentyFields) {
  Row r = Report("LSFQ", "Q");
  r["items_t1"] = Row::array({Row{{"nomor_rekening", "001"}, {"nama_debitur", "Budi|S\nX"},
                                  {"tanggal_mulai", "2024-01-01"}, {"plafon", 1500000.5},
                                  {"suku_bunga", 9.5}, {"jumlah_emisi_dihasilkan", 1.005}}});
  const auto p = LsfPreviews(r, LsfNamesOf(r, "600000"));
  ASSERT_EQ(p.size(), 2u);
  // Skips the header line: find() stops at the CR, and adding 2 steps over the CRLF pair.
  const std::string line = p[0].file_content.substr(p[0].file_content.find("\r\n") + 2);
  // 1.005 prints as 1.00 because the nearest double lies slightly below 1.005, so it is no tie and
  // rounds down.
  EXPECT_EQ(line, "D01|001|Budi S X||||20240101||||||||||1500000|0|9.50||1.00");
  // D01 is followed by twenty columns, and one pipe stands before each of them, so the twenty
  // pipes match the column count of T1.
  EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 20);
}

// The digits go into file names and the header date into H01. Day-first input is turned round, so
// 31/12/2025 gives 20251231. A period of year and month only has no day to show, and both values
// stay 202512.
TEST(LsfText, PeriodDigitsAndHeaderDate) {
  struct Case {
    const char* period;
    const char* digits;
    const char* header;
  } cases[] = {
      {"2025-12-31", "20251231", "2025-12-31"},
      {"2025/12/31", "20251231", "2025-12-31"},
      {"20251231", "20251231", "2025-12-31"},
      {"31/12/2025", "20251231", "2025-12-31"},
      {" 31-12-2025 ", "20251231", "2025-12-31"},
      {"2025-12", "202512", "202512"},
  };
  for (const auto& c : cases) {
    Row r = Report("RAKB", "A");
    r["periode_data"] = c.period;
    const auto n = LsfNamesOf(r, "600000");
    EXPECT_EQ(n.digits, c.digits) << c.period;
    EXPECT_EQ(n.header_date, c.header) << c.period;
  }
}

TEST(LsfText, NameComponentsAreChecked) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"kode_jenis_usaha", "0 1", "nama berkas tidak valid: kode_jenis_usaha 0 1"},
      {"period_code", "", "nama berkas tidak valid: period_code "},
      {"kode_laporan", "RA.KB", "nama berkas tidak valid: kode_laporan RA.KB"},
  };
  for (const auto& c : cases) {
    Row r = Report("RAKB", "A");
    r[c.key] = c.value;
    // Reaching ADD_FAILURE means nothing was thrown. An exception of a type other than Error is
    // not caught here and fails the test through the framework.
    try {
      LsfNamesOf(r, "600000");
      ADD_FAILURE() << c.key;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(EventRows, CleanersAndTwoDecimals) {
  EXPECT_EQ(CleanPipe(" a|b\r\nc "), "a b  c");
  EXPECT_EQ(CleanDate(" 2024-01-15 "), "20240115");
  EXPECT_EQ(CleanDate("31/12/2024"), "20241231");
  EXPECT_EQ(CleanDate("31-12-2024"), "20241231");
  EXPECT_EQ(CleanDate("31/02/2024"), "31022024");  // no such day: only the separators go
  EXPECT_EQ(Amount2(9.5), "9.50");
}

TEST(EventRows, RowKindsRefuseTextForNumbers) {
  // Forms are picked by position, so the name is asserted first. A reordered table then stops the
  // test here instead of checking the wrong columns.
  const auto& t1 = LsfForms()[9];
  ASSERT_EQ(t1.form, "T1");
  EXPECT_NO_THROW(CheckRowKinds(Row{{"plafon", 1.5}, {"nomor_rekening", "1"}}, "items_t1", t1.columns));
  EXPECT_THROW(CheckRowKinds(Row{{"plafon", "1.5"}}, "items_t1", t1.columns), InvalidInput);
  // The check works both ways: a text column refuses a number just as an amount column refuses
  // text.
  EXPECT_THROW(CheckRowKinds(Row{{"nomor_rekening", 1}}, "items_t1", t1.columns), InvalidInput);
  const auto& l03 = LsfForms()[7];
  // This column takes whole numbers only, unlike `plafon` above, which accepts 1.5.
  EXPECT_THROW(CheckRowKinds(Row{{"jumlah_thn1", 1.5}}, "items_l03", l03.columns), InvalidInput);
  EXPECT_EQ(LsfForms().size(), 11u);
}

}  // namespace
}  // namespace rovalt::events

namespace rovalt::events {
namespace {

TEST(ReportTables, LsfColumnsPerForm) {
  EXPECT_EQ(LsfHeaderColumns().size(), 11u);
  // The order is part of the expectation, since the previous test reaches T1 and L03 by index. A
  // count may exceed the fields written: L02 has three columns, but its `aspek` stays out of the
  // data line.
  const std::pair<std::string_view, size_t> forms[] = {{"R01", 6}, {"R02", 3}, {"R03", 14}, {"R04", 3},
                                                       {"R05", 6}, {"L01", 6}, {"L02", 3},  {"L03", 5},
                                                       {"U01", 8}, {"T1", 20}, {"T2", 8}};
  // Must be fatal, because the loop indexes eleven entries.
  ASSERT_EQ(LsfForms().size(), 11u);
  for (size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(LsfForms()[i].form, forms[i].first);
    EXPECT_EQ(LsfForms()[i].columns.size(), forms[i].second) << forms[i].first;
  }
}

}  // namespace
}  // namespace rovalt::events
