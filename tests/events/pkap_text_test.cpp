// The PKAP/EKAP portal files built from a report as the store answers it: names, header, the
// order of form 0101's lines, the row forms and the cleaning of every kind of field.
#include <gtest/gtest.h>

#include "crlf_lines.h"
#include "modules/events/pkap.h"
#include "pkg/utils/error.h"

namespace rovalt::events {
namespace {

// The letter number and the issuer code are filled although the report is routine and its issuer
// flag is 0. A header that shows either of them has therefore ignored the kind or the flag.
Row Report(const std::string& kind) {
  return Row{{"id", "r1"},           {"jenis_laporan", kind},   {"periode", "2024-12-31"},
             {"sektor_ljk", "010201"}, {"sandi_ljk", "600123"}, {"jenis_penyampaian", "R"},
             {"nomor_surat_koreksi", "S-1"}, {"flag_emiten", "0"}, {"kode_emiten", "BPRX"},
             {"total_aset", 150000000000.0}};
}

TEST(PkapText, RoutinePkapNamesHeaderAndForm0101Order) {
  Row r = Report("PKAP");
  r["pkap_form_0101"] = Row{{"tujuan_penunjukan", "1"}, {"posisi_audit", "31/12/2024"},
                            {"nama_kap", "KAP A|B\nC "}, {"tahun_penugasan_kap", 2},
                            {"imbalan_jasa_audit", 2.5}, {"tahun_penugasan_ap", 1}};
  // The second argument is the fallback bank code. The report has its own, so 600000 must not turn
  // up in the names.
  const auto n = PkapNamesOf(r, "600000");
  const auto p = PkapPreviews(r, n);
  // Form 0103 is due although it has no rows; its file then holds the header alone.
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].expected_file, "PKAP-0101-R-I-20241231-600123-01.txt");
  EXPECT_EQ(p[1].expected_file, "PKAP-0103-R-I-20241231-600123-01.txt");
  EXPECT_EQ(p[0].nama_form, "Form 01.01 - Laporan Penunjukan AP dan KAP (Lembaga)");
  // Form 0101 writes one line per component, 22 of them plus the header, even though only six
  // fields were given.
  EXPECT_EQ(p[0].jumlah_baris, 23);
  EXPECT_EQ(p[1].jumlah_baris, 1);
  const auto l = testing::CrLfLines(p[0].file_content);
  ASSERT_EQ(l.size(), 23u);
  // A routine report keeps the correction number out, flag "0" keeps the issuer code out.
  EXPECT_EQ(l[0], "H01|010201|600123|20241231|PKAP|0101||0||150000000000");
  EXPECT_EQ(l[3], "D01|0102|20241231");
  // Pipe and line feed turn into spaces and the outer space is trimmed, so a name cannot break the
  // line.
  EXPECT_EQ(l[4], "D01|0103|KAP A B C");
  EXPECT_EQ(l[7], "D01|0106|2");
  EXPECT_EQ(l[11], "D01|0110|");
  // Components 0120 and 0121 stand between 0110 and 0111. The order is fixed by the form and is
  // not numeric, so sorting the codes would break the file.
  EXPECT_EQ(l[12], "D01|0120|");
  EXPECT_EQ(l[13], "D01|0121|");
  EXPECT_EQ(l[14], "D01|0111|1");
  EXPECT_EQ(l[21], "D01|0118|2");
  EXPECT_EQ(l[22], "D01|0119|");
  // The last nine characters are the whole last line, which shows that no CRLF follows it.
  EXPECT_EQ(p[0].file_content.substr(p[0].file_content.size() - 9), "D01|0119|");
  EXPECT_EQ(p[1].file_content, "H01|010201|600123|20241231|PKAP|0103||0||150000000000");
  EXPECT_EQ(PkapZipName(n), "PKAP_600123_20241231.zip");
  EXPECT_EQ(PkapDocEntryName(n, "0102", ".pdf"), "PKAP-0102-R-I-20241231-600123-01.pdf");
}

TEST(PkapText, DerivedValuesTable) {
  struct Case {
    const char* key;
    // Row also holds single values here, so one table can mix texts with the number -3.5.
    Row value;
    const char* header;
    const char* file;
  } cases[] = {
      {"jenis_penyampaian", "k", "H01|010201|600123|20241231|PKAP|0101|S-1|0||150000000000",
       "PKAP-0101-K-I-20241231-600123-01.txt"},
      {"flag_emiten", "1", "H01|010201|600123|20241231|PKAP|0101||1|BPRX|150000000000",
       "PKAP-0101-R-I-20241231-600123-01.txt"},
      {"sektor_ljk", "010202", "H01|010202|600123|20241231|PKAP|0101||0||150000000000",
       "PKAP-0101-R-I-20241231-600123-02.txt"},
      {"sektor_ljk", "010102", "H01|010102|600123|20241231|PKAP|0101||0||150000000000",
       "PKAP-0101-R-I-20241231-600123-02.txt"},
      {"periode", "20241231", "H01|010201|600123|20241231|PKAP|0101||0||150000000000",
       "PKAP-0101-R-I-20241231-600123-01.txt"},
      {"periode", "31/12/2024", "H01|010201|600123|20241231|PKAP|0101||0||150000000000",
       "PKAP-0101-R-I-20241231-600123-01.txt"},
      {"total_aset", -3.5, "H01|010201|600123|20241231|PKAP|0101||0||-4",
       "PKAP-0101-R-I-20241231-600123-01.txt"},
      {"sandi_ljk", "", "H01|010201|600999|20241231|PKAP|0101||0||150000000000",
       "PKAP-0101-R-I-20241231-600999-01.txt"},
  };
  for (const auto& c : cases) {
    Row r = Report("PKAP");
    // These reports carry no pkap_form_0101 at all, so the first file is just its header and can
    // be compared whole. The last two digits of the sector become the end of the file name: 010202
    // and 010102 both give 02. The total of -3.5 is a tie and goes to the even -4, and an empty
    // bank code is replaced by the fallback 600999.
    r[c.key] = c.value;
    const auto p = PkapPreviews(r, PkapNamesOf(r, "600999"));
    EXPECT_EQ(p[0].file_content, c.header) << c.key << " " << c.value;
    EXPECT_EQ(p[0].expected_file, c.file) << c.key << " " << c.value;
  }
}

TEST(PkapText, EkapFormsFrequencyAndRowOrder) {
  Row r = Report("EKAP");
  // The row forms take an array, one line per entry, unlike form 0101 of PKAP, which is a single
  // object spread over many lines.
  r["ekap_form_0101"] = Row::array({Row{{"kode_komponen", "0101"}, {"kode_produk", "P1"},
                                        {"nama_produk", "Tab"}, {"tahun_penugasan_kap", 3},
                                        {"tanggal_ttd_lai", "2025-03-01"},
                                        {"hasil_opini_audit", "1"}, {"pihak_evaluasi_audit", "01"}}});
  r["ekap_form_0103"] = Row::array(
      {Row{{"id_sipo_kap", "S9"}, {"nomor_kontrak", "K|1"}, {"tanggal_kontrak", "2025-01-02"},
           {"tanggal_pembayaran", "02-02-2025"}, {"triwulan", "1"}, {"jumlah_pembayaran_kontrak", 3.5}},
       Row{{"id_sipo_kap", "S8"}, {"jumlah_pembayaran_kontrak", 1000000.0}}});
  // A PKAP form left in an EKAP report is not written.
  r["pkap_form_0101"] = Row{{"tujuan_penunjukan", "1"}};
  const auto p = PkapPreviews(r, PkapNamesOf(r, "600000"));
  // EKAP names carry A where PKAP names carry I, with the rest of the pattern unchanged.
  EXPECT_EQ(p[0].expected_file, "EKAP-0101-R-A-20241231-600123-01.txt");
  EXPECT_EQ(p[0].nama_form, "Form 01.01 - Hasil Evaluasi Komite Audit terhadap KAP/AP");
  EXPECT_EQ(p[1].nama_form, "Form 01.03 - Informasi Transaksi Penggunaan Jasa KAP");
  EXPECT_EQ(p[0].file_content,
            "H01|010201|600123|20241231|EKAP|0101||0||150000000000\r\n"
            "D01|0101|P1|Tab|3||||||||0|1|20250301|01");
  // S9 stays ahead of S8, so rows keep the order they were given in. The component code 0103 is
  // written although neither row has it, and 3.5 rounds to 4.
  EXPECT_EQ(p[1].file_content,
            "H01|010201|600123|20241231|EKAP|0103||0||150000000000\r\n"
            "D01|0103|S9|K 1|20250102|20250202|1|4\r\n"
            "D01|0103|S8|||||1000000");
  EXPECT_EQ(p[1].jumlah_baris, 3);
}

TEST(PkapText, Form0103HasTwentyTwoFields) {
  Row r = Report("PKAP");
  r["pkap_form_0103"] = Row::array({Row{{"kode_komponen", "9999"}, {"kode_produk", "KR"},
                                        {"imbalan_jasa_audit", 2.5}, {"pihak_rekomendasi", "02"}}});
  const auto l = testing::CrLfLines(PkapPreviews(r, PkapNamesOf(r, "600000"))[1].file_content);
  ASSERT_EQ(l.size(), 2u);
  // The row asks for component 9999, but the line must say 0301: the code comes from the form and
  // not from the data. Missing numbers are written as 0 and missing texts as nothing.
  EXPECT_EQ(l[1], "D01|0301|KR|||||||0|||||0|||||||2|02");
  // One pipe stands before each column after D01, so 22 pipes match the 22 columns of the table.
  EXPECT_EQ(std::count(l[1].begin(), l[1].end(), '|'), 22);
}

TEST(PkapText, NameComponentsAreChecked) {
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"periode", "2024.12.31", "nama berkas tidak valid: periode 2024.12."},
      {"sandi_ljk", "60/123", "nama berkas tidak valid: sandi_ljk 60/123"},
      {"jenis_penyampaian", "R-", "nama berkas tidak valid: jenis_penyampaian R-"},
  };
  // The period shows up in the message as `2024.12.`, cut to eight characters, because dots are
  // not taken out as date separators.
  for (const auto& c : cases) {
    Row r = Report("PKAP");
    r[c.key] = c.value;
    try {
      // The return value does not matter here; the call has to throw before the failure line below
      // it is reached.
      PkapNamesOf(r, "600000");
      ADD_FAILURE() << c.key;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  const auto n = PkapNamesOf(Report("PKAP"), "600000");
  // The form code of a document is checked when its entry name is built, since PkapNamesOf has not
  // seen it. The names themselves come from a good report, so only the code can cause the error.
  EXPECT_THROW(PkapDocEntryName(n, "../x", ".pdf"), Error);
}

}  // namespace
}  // namespace rovalt::events

namespace rovalt::events {
namespace {

// The tables are transcribed as data: their column counts show a slip.
TEST(ReportTables, ColumnsPerTable) {
  EXPECT_EQ(PkapHeaderColumns().size(), 13u);
  // Equals the number of data lines in a form 0101 file, since each column gives one line there.
  // In the row forms below, a column is a field of the line.
  EXPECT_EQ(PkapForm0101().columns.size(), 22u);
  const std::pair<std::string_view, size_t> pkap[] = {{"pkap_form_0103", 22}, {"ekap_form_0101", 15}, {"ekap_form_0103", 7}};
  // Fatal because the loop indexes three forms; their order is checked along with the counts.
  ASSERT_EQ(PkapRowForms().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(PkapRowForms()[i].key, pkap[i].first);
    EXPECT_EQ(PkapRowForms()[i].columns.size(), pkap[i].second) << pkap[i].first;
  }
  EXPECT_EQ(DocColumns().size(), 8u);
}

}  // namespace
}  // namespace rovalt::events
