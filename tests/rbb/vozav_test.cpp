// The upload text files' records byte for byte and the report checks, as case tables over the
// real form catalogue and code lists.
#include "modules/rbb/rbb_vozav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_refs.h"
#include "pkg/utils/error.h"

namespace rovalt::rbb {
namespace {

// Builds upload names, text records and whole files from rows held in memory, and runs the report
// checks on them, with no database involved. The text cases take a form's column layout from the
// real catalogue through Rbb, which throws on an unknown code so that a wrong case fails instead
// of using a null pointer. The check cases build rows with R, wrap them in a report with Plan, run
// them through Findings and compare the outcome as a list of rule names from Rules. Capital on
// either side of kModalIntiThreshold decides how the two later projection years are treated.
const FormMeta& Rbb(const char* code) {
  const FormMeta* f = FindForm(kKodeRbb, code);
  if (!f) throw std::runtime_error(std::string("no form ") + code);
  return *f;
}

// The count is in pieces, not bytes: 2000 times the two-byte é is 4000 bytes but 2000 characters.
std::string Repeat(std::string_view piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

TEST(VozavText, Cleaning) {
  struct Case {
    std::string in, out;
  };
  // A CR LF pair becomes one space and a lone CR or LF one space each, so "a\r\r\nb" gives two:
  // one for the first CR and one for the pair. The text is trimmed afterwards, and <nil> is
  // emptied only when it is all that remains. Tabs and quotes stay.
  for (const Case& c : std::vector<Case>{{"a|b\r\nc", "a b c"},
                                         {"  <nil> ", ""},
                                         {"x\ry\nz", "x y z"},
                                         {"\r\n\r\n", ""},
                                         {"a\r\r\nb", "a  b"},
                                         {"  a\tb \"q\"  ", "a\tb \"q\""},
                                         {"<nil>x", "<nil>x"},
                                         {"", ""}})
    EXPECT_EQ(sanitizeVozavText(c.in), c.out) << c.in;
}

TEST(VozavText, FileNames) {
  struct Case {
    std::string kode, form, jenis, date;
    bool pdf;
    std::string bank, want;
  };
  // A blank report code falls back to RBBPRK27. Report types 1 and 2 give the same name, and a
  // blank type the same letters as 0. Code, form, type and bank are trimmed, and the code is put
  // in capitals.
  for (const Case& c : std::vector<Case>{
           {"RBBPRK27", "0310", "0", "20251231", false, "600000", "RBBPRK27-0310-R-A-20251231-600000-01.txt"},
           {"rebprk27", " 0200 ", "2", "20250630", false, " 600000 ", "REBPRK27-0200-K-S-20250630-600000-01.txt"},
           {"REBPRK27", "0200", "1", "20250630", false, "600000", "REBPRK27-0200-K-S-20250630-600000-01.txt"},
           {"", "0910", "", "20261231", true, "600123", "RBBPRK27-0910-R-A-20261231-600123-01.pdf"},
           {" rbbprk27 ", "9901", " 0 ", "20261231", true, "600123", "RBBPRK27-9901-R-A-20261231-600123-01.pdf"},
       })
    EXPECT_EQ(BuildVozavFilename(c.kode, c.form, c.jenis, c.date, c.pdf, c.bank), c.want) << c.want;
}

TEST(VozavText, NameValuesAreCheckedBeforeUse) {
  // Good values come back trimmed, with the code in capitals and a blank report type turned into
  // 0. The period keeps its dash as written.
  const VozavNameValues v = CheckVozavNameValues(" rebprk27 ", " 600123 ", "2026-06", "");
  EXPECT_EQ(v.kode_laporan, "REBPRK27");
  EXPECT_EQ(v.sandi_bank, "600123");
  EXPECT_EQ(v.periode, "2026-06");
  EXPECT_EQ(v.jenis_laporan, "0");
  struct Bad {
    std::string kode, bank, periode, jenis, message;
  };
  // These values become parts of file names, so a slash in the bank code or period is refused. An
  // 11-digit bank code is too long, and 10 is refused although it begins with a valid type. The
  // message repeats the refused value.
  for (const Bad& b : std::vector<Bad>{
           {"RBBPRK28", "600123", "202612", "0", "kodeLaporan tidak valid: RBBPRK28"},
           {"RBBPRK27", "../600", "202612", "0", "sandi bank tidak valid: ../600"},
           {"RBBPRK27", "60012345678", "202612", "0", "sandi bank tidak valid: 60012345678"},
           {"RBBPRK27", "", "202612", "0", "sandi bank tidak valid: "},
           {"RBBPRK27", "600123", "2026/12", "0", "periode tidak valid: 2026/12"},
           {"RBBPRK27", "600123", "", "0", "periode tidak valid: "},
           {"RBBPRK27", "600123", "202612", "10", "jenisLaporan tidak valid: 10"},
           {"RBBPRK27", "600123", "202612", "K", "jenisLaporan tidak valid: K"},
       }) {
    // Reaching the line after the call means that nothing was thrown. Only InvalidInput is caught,
    // so an error of another type fails the test as well.
    try {
      CheckVozavNameValues(b.kode, b.bank, b.periode, b.jenis);
      ADD_FAILURE() << b.message;
    } catch (const InvalidInput& e) {
      EXPECT_EQ(e.what(), b.message);
    }
  }
}

TEST(VozavText, ArchiveNames) {
  EXPECT_EQ(BuildVozavZipName("rbbprk27", "20261231", "20261228_181500"), "RBBPRK27_20261231_20261228_181500.zip");
  EXPECT_TRUE(IsVozavZipName("RBBPRK27_20261231_20261228_181500.zip"));
  EXPECT_TRUE(IsVozavZipName("REBPRK27_20260630_20261228_181500.zip"));
  // The match is exact, including capitals. The fourth name has one digit too few in the date and
  // one too many in the time, so its total length is right and a mere length check would accept
  // it.
  for (const char* bad : {"../x.zip", "x.txt", "rbbprk27_20261231_20261228_181500.zip",
                          "RBBPRK27_2026123_20261228_1815000.zip", "RBBPRK27_20261231_20261228_181500.zip.txt",
                          "RBBPRK27_20261231_20261228_18150a.zip", "TKSBPRKS_20261231_20261228_181500.zip", ""})
    EXPECT_FALSE(IsVozavZipName(bad)) << bad;
}

TEST(VozavText, HeaderRecords) {
  struct Case {
    std::string kode, jenis, surat;
    int64_t modal;
    std::string want;
  };
  // The letter is the last field and is cleaned like other free text: " S-12|a\r\nb " becomes
  // "S-12 a b", since a bar inside would add a field. An empty letter still leaves the closing
  // bar. A blank code and a blank type become RBBPRK27 and 0.
  for (const Case& c : std::vector<Case>{
           {"RBBPRK27", "0", "", 0, "H01|010201|600123|2026-12-31|RBBPRK27|0310|0|0|"},
           {"rbbprk27", "", "S-1/X", 50000000000, "H01|010201|600123|2026-12-31|RBBPRK27|0310|50000000000|0|"},
           {"", "2", " S-12|a\r\nb ", 7, "H01|010201|600123|2026-12-31|RBBPRK27|0310|7|2|S-12 a b"},
           {"REBPRK27", " 1 ", "<nil>", 0, "H01|010201|600123|2026-12-31|REBPRK27|0310|0|1|"},
       })
    EXPECT_EQ(BuildVozavHeaderLine(" 600123 ", "2026-12-31", c.kode, " 0310 ", c.modal, c.jenis, c.surat), c.want)
        << c.want;
}

TEST(VozavText, DetailRecords) {
  // The threshold itself already counts as large capital; one rupiah less does not.
  const int64_t big = kModalIntiThreshold, small = kModalIntiThreshold - 1;
  // Codes are taken from the real lists, so the cases do not rest on one particular entry.
  const std::string ratio = RatioRowSandi0400().front();
  const std::string sektor = RefList("sektorEkonomi").front().code;
  const std::string long_text = Repeat("\xC3\xA9", 2500);  // é, two bytes each
  struct Case {
    const char* form;
    VozavRow row;
    int64_t modal;
    std::string want;
  };
  // The pos_pos cell never shows up in a record, because only the form's text columns are written.
  // The <nil> flag counts as blank and gives D01.
  const VozavRow plan_row{{"flag_detail", "<nil>"},        {"sandi", "1101010000"},     {"saldo_nov", "1500.00"},
                          {"proyeksi_des_prev", "1600"},   {"proyeksi_jun", "1700"},    {"proyeksi_des", "1800"},
                          {"proyeksi_des_next1", "1900"},  {"proyeksi_des_next2", "2000"}, {"pos_pos", "Kas"}};
  // One later projection is missing and the other is <nil>; both must read as having no value.
  VozavRow no_next = plan_row;
  no_next.erase("proyeksi_des_next1");
  no_next["proyeksi_des_next2"] = "<nil>";
  // Below the threshold the two later projections print as empty fields, at or above it as
  // numbers, with 0 for a missing one. Other missing amounts print 0, while missing text stays
  // empty, as the third field of the 0700 record shows. In the 0320 case 2.5 becomes 3, -2.5
  // becomes -3, "Rp 1.234.567,89" is 1234567.89 and rounds to 1234568, and the unreadable x
  // becomes 0. In 0630 only the share columns keep two decimals, so 33.333 prints as 33.33.
  for (const Case& c : std::vector<Case>{
           {"0310", plan_row, 0, "D01|1101010000|1500|1600|1700|1800||"},
           {"0310", plan_row, small, "D01|1101010000|1500|1600|1700|1800||"},
           {"0310", plan_row, big, "D01|1101010000|1500|1600|1700|1800|1900|2000"},
           {"0310", no_next, big, "D01|1101010000|1500|1600|1700|1800|0|0"},
           {"0330", no_next, small, "D01|1101010000|1500|1600|1700|1800||"},
           // Halves away from zero; blank flag reads D01, any other flag is kept trimmed.
           {"0320",
            {{"flag_detail", "  "}, {"sandi", "1"}, {"saldo_nov", "2.5"}, {"proyeksi_des_prev", "-2.5"},
             {"proyeksi_jun", "Rp 1.234.567,89"}, {"proyeksi_des", "x"}},
            0,
            "D01|1|3|-3|1234568|0||"},
           {"0320", {{"flag_detail", " D02 "}, {"sandi", "2"}}, big, "D02|2|0|0|0|0|0|0"},
           // Percent rows of 0400 print two decimals; X+1/X+2 below the threshold stay empty.
           {"0400",
            {{"sandi", ratio}, {"saldo_nov", "7"}, {"proyeksi_des_prev", "-1.5"}, {"proyeksi_jun", "12,5%"}},
            small,
            "D01|" + ratio + "|7.00|-1.50|12.50|0.00||"},
           {"0400", {{"sandi", ratio}}, big, "D01|" + ratio + "|0.00|0.00|0.00|0.00|0.00|0.00"},
           // 0700 keeps X+1/X+2 at any capital.
           {"0700",
            {{"sandi", "0701"}, {"nama_pemegang_saham", "PT A|B"}, {"kinerja_posisi_terakhir", "10"},
             {"proyeksi_jun", "20"}},
            0,
            "D01|0701||PT A B|10|0|20|0|0|0"},
           {"0610",
            {{"sandi", "0611"}, {"sektor_ekonomi", sektor + " - Label"}, {"baki_debet_nov", "1000000.00"}},
            0,
            "D01|0611|" + sektor + "|1000000|0|0|0"},
           {"0630",
            {{"sandi", "0631"}, {"baki_debet_nov", "10"}, {"baki_debet_nov_persen", "33.333"},
             {"proyeksi_des_persen", ""}},
            0,
            "D01|0631|10|33.33|0|0|0|0.00"},
           // Narrative text is cleaned and cut at 2000 code points, never inside a character.
           {"0100", {{"sandi", "0110"}, {"uraian", "a|b\r\nc"}}, 0, "D01|0110|a b c"},
           {"0100", {{"sandi", "0110"}, {"uraian", long_text}}, 0, "D01|0110|" + Repeat("\xC3\xA9", 2000)},
       })
    EXPECT_EQ(BuildVozavDetailLine(c.row, c.modal, Rbb(c.form)), c.want) << c.form << " " << c.want;
}

TEST(VozavText, KantorIndukOnlyForSkkNetworks) {
  const FormMeta& f = Rbb("1000");
  // The position is looked up in the catalogue, so the test still reads the right field when
  // columns are added before it.
  const auto at = std::find(f.txt_cols.begin(), f.txt_cols.end(), "kantor_induk") - f.txt_cols.begin();
  // Codes 21, 23 and 26 keep the head office, reduced from "001 - Pusat" to 001. For 11 or a blank
  // network the field is emptied although the row has a value.
  for (const auto& [jaringan, want] : std::vector<std::pair<std::string, std::string>>{
           {"21 - Kantor Cabang", "001"}, {"23", "001"}, {"26", "001"}, {"11", ""}, {"", ""}}) {
    const std::string line =
        BuildVozavDetailLine({{"sandi", "1001"}, {"jaringan_kantor", jaringan}, {"kantor_induk", "001 - Pusat"}}, 0, f);
    std::vector<std::string> cells;
    size_t b = 0;
    // Splits at each bar and keeps empty fields; the text after the last bar is added separately,
    // since no bar closes it.
    for (size_t e; (e = line.find('|', b)) != std::string::npos; b = e + 1) cells.push_back(line.substr(b, e - b));
    cells.push_back(line.substr(b));
    // The D01 flag is one of the text columns, so fields and columns must match one to one. This
    // has to hold before a field is picked by its position.
    ASSERT_EQ(cells.size(), f.txt_cols.size());
    EXPECT_EQ(cells[at], want) << jaringan;
  }
}

TEST(VozavText, FooterRecords) {
  const std::string long_text = Repeat("x", 2500);
  // Blank or <nil> footers are replaced by a fixed sentence, so a form with footers always writes
  // its F records.
  EXPECT_EQ(BuildVozavFooterLines("", "", Rbb("0310")), std::vector<std::string>{"F01|Tidak ada pertimbangan khusus"});
  EXPECT_EQ(BuildVozavFooterLines(" a|b ", "<nil>", Rbb("0610")),
            (std::vector<std::string>{"F01|a b", "F02|Tidak ada strategi khusus"}));
  // Form 0700 has a first footer only, so the given strategy is dropped, while 0810 has none and
  // writes nothing.
  EXPECT_EQ(BuildVozavFooterLines("", "s", Rbb("0700")), std::vector<std::string>{"F01|Tidak ada pertimbangan khusus"});
  EXPECT_TRUE(BuildVozavFooterLines("a", "b", Rbb("0810")).empty());
  // The limit of 2000 applies to the text alone; the tag F01 and its bar come on top.
  EXPECT_EQ(BuildVozavFooterLines(long_text, long_text, Rbb("0620")),
            (std::vector<std::string>{"F01|" + Repeat("x", 2000), "F02|" + Repeat("x", 2000)}));
}

TEST(VozavText, OptionalNarrativeItems) {
  struct Case {
    std::string kode, form, sandi;
    bool want;
  };
  // Report, form and item must all match, after trimming and in either case for the report code.
  // The same form and item under REBPRK27 are not optional.
  for (const Case& c : std::vector<Case>{{"RBBPRK27", "0200", "0252", true},
                                         {"rbbprk27", " 0200 ", " 0252 ", true},
                                         {"RBBPRK27", "0200", "0251", false},
                                         {"RBBPRK27", "0100", "0252", false},
                                         {"REBPRK27", "0200", "0252", false},
                                         {"RBBPRK27", "0310", "0252", false}})
    EXPECT_EQ(isOptionalNarrativeSandi(c.kode, c.form, c.sandi), c.want) << c.kode << c.form << c.sandi;
}

TEST(VozavText, WholeFilesEndEveryRecordWithCrLf) {
  const VozavHeaderValues h{"600000", "2025-12-31", "RBBPRK27", "0", "", 0};
  // No footer text is passed, yet the file ends with an F01 record carrying the default sentence.
  const std::string f0310 =
      BuildVozavFile(h, Rbb("0310"),
                     {{{"sandi", "1101010000"}, {"saldo_nov", "1500"}, {"proyeksi_des_prev", "1600"},
                       {"proyeksi_jun", "1700"}, {"proyeksi_des", "1800"}}},
                     {});
  EXPECT_EQ(f0310,
            "H01|010201|600000|2025-12-31|RBBPRK27|0310|0|0|\r\n"
            "D01|1101010000|1500|1600|1700|1800||\r\n"
            "F01|Tidak ada pertimbangan khusus\r\n");

  // The optional item 0252 without text is left out; with text it is written. Free text never
  // brings a bare CR or LF.
  const std::string f0200 = BuildVozavFile(h, Rbb("0200"),
                                           {{{"sandi", "0251"}, {"uraian", "satu\rdua\ntiga"}},
                                            {{"sandi", "0252"}, {"uraian", " \r\n "}},
                                            {{"sandi", "0253"}, {"uraian", ""}}},
                                           {});
  // Item 0253 is just as empty but not optional, so its record is written with an empty text. A
  // text of blanks and line breaks counts as no text for 0252. This form has no footers, so the
  // file ends after the details.
  EXPECT_EQ(f0200,
            "H01|010201|600000|2025-12-31|RBBPRK27|0200|0|0|\r\n"
            "D01|0251|satu dua tiga\r\n"
            "D01|0253|\r\n");
  EXPECT_NE(BuildVozavFile(h, Rbb("0200"), {{{"sandi", "0252"}, {"uraian", "ada"}}}, {}).find("D01|0252|ada\r\n"),
            std::string::npos);
  // The files must start directly with the header record, without a byte order mark.
  for (const std::string& file : {f0310, f0200}) {
    EXPECT_FALSE(file.starts_with("\xEF\xBB\xBF"));
    // Each CR needs its LF and each LF its CR. Reading one past the end is defined for std::string
    // and yields a null character, so a CR at the very end fails the check instead of reading
    // foreign memory.
    for (size_t i = 0; i < file.size(); ++i) {
      if (file[i] == '\r') {
        EXPECT_EQ(file[i + 1], '\n') << i;
      }
      if (file[i] == '\n') {
        EXPECT_EQ(file[i - 1], '\r') << i;
      }
    }
    EXPECT_TRUE(file.ends_with("\r\n"));
  }
}

// ---- The checks ----

// A plan with the given rows and otherwise nothing, for a real bank code.
VozavReportData Plan(std::map<std::string, VozavRows> rows = {}, int64_t modal = 0) {
  // The values are chosen to raise no header finding: the bank code is not a placeholder and
  // report type 0 needs no supervisor's letter. With the default capital of 0 the later projection
  // years are not demanded either.
  VozavReportData d;
  d.kode_laporan = "RBBPRK27";
  d.sandi_bank = "600123";
  d.jenis_laporan = "0";
  d.modal_inti = modal;
  d.rows = std::move(rows);
  return d;
}

// The findings but those every empty plan gives (narratives, footers, attachments).
std::vector<ValidationItem> Findings(const VozavReportData& d) {
  // The filter goes by rule name on any form, so a case using Findings cannot see these four
  // rules; the tests further down call ValidateReportData directly for them.
  static const std::set<std::string> kNoise{"NARRATIVE_REQUIRED", "FOOTER_F01_EMPTY", "FOOTER_F02_EMPTY",
                                            "PDF_NOT_UPLOADED"};
  std::vector<ValidationItem> out;
  for (auto& i : ValidateReportData(d))
    if (!kNoise.count(i.rule)) out.push_back(i);
  return out;
}

// Order and repeats are kept, so a comparison also pins how often a rule fires and in which
// sequence.
std::vector<std::string> Rules(const std::vector<ValidationItem>& items) {
  std::vector<std::string> r;
  for (const auto& i : items) r.push_back(i.rule);
  return r;
}

// The item code is set last and therefore wins over one given among the cells. The const key in
// the pair type lets the list initialise the map directly.
VozavRow R(const std::string& sandi, std::initializer_list<std::pair<const std::string, std::string>> cells) {
  VozavRow r(cells);
  r["sandi"] = sandi;
  return r;
}

TEST(VozavChecks, BalanceCountsOnlyMoreThanOneRupiah) {
  // Two rows are enough for a balance: 1000000000 carries total assets and 4000000000 the total of
  // liabilities and equity.
  auto plan = [](const char* aset, const char* pasiva) {
    return Plan({{"0310", {R("1000000000", {{"proyeksi_jun", aset}}), R("4000000000", {{"proyeksi_jun", pasiva}})}}});
  };
  // The gap is 1.01, just over the tolerance of one rupiah. The message rounds its amounts, so the
  // gap it shows is only 1.
  const auto off = Findings(plan("5000000001.01", "5000000000"));
  ASSERT_EQ(Rules(off), std::vector<std::string>{"NERACA_UNBALANCED"});
  EXPECT_EQ(off[0].level, "error");
  EXPECT_EQ(off[0].form_code, "0310");
  EXPECT_EQ(off[0].message,
            "Kolom proyeksi_jun Form 0310 tidak seimbang: Total Aset (5000000001) != Total Liabilitas+Ekuitas "
            "(5000000000).");
  // A gap of exactly one rupiah passes.
  EXPECT_TRUE(Findings(plan("5000000001", "5000000000")).empty());
  // When one of the two total rows is missing there is nothing to compare, so no imbalance is
  // reported.
  EXPECT_TRUE(Findings(Plan({{"0310", {R("1000000000", {{"proyeksi_jun", "9"}})}}})).empty());
  // X+1/X+2 join the balance only at or above the threshold.
  auto next = [](int64_t modal) {
    // Only the first later year is off, 5 against 0; the second balances at 0, so exactly one
    // finding is due at the threshold.
    return Plan({{"0310",
                  {R("1000000000", {{"proyeksi_des_next1", "5"}, {"proyeksi_des_next2", "0"}}),
                   R("4000000000", {{"proyeksi_des_next1", "0"}, {"proyeksi_des_next2", "0"}})}}},
                modal);
  };
  EXPECT_TRUE(Findings(next(kModalIntiThreshold - 1)).empty());
  const auto at = Findings(next(kModalIntiThreshold));
  ASSERT_EQ(Rules(at), std::vector<std::string>{"NERACA_UNBALANCED"});
  EXPECT_TRUE(at[0].message.starts_with("Kolom proyeksi_des_next1 "));
}

TEST(VozavChecks, HeaderBankCodeAndLetter) {
  struct Case {
    std::string bank, jenis, surat;
    std::vector<std::string> rules;
    std::string first_message;
  };
  // Bank codes 600000 and 609999 and a blank one are reported. The message repeats the raw value,
  // so two blanks appear between its quotes. Type 2 needs a letter number and a blank one counts
  // as missing, while type 1 needs none. The bank finding comes before the letter finding.
  for (const Case& c : std::vector<Case>{
           {"600000", "0", "", {"SANDI_BANK"},
            "Sandi LJK menggunakan nilai '600000'. Pastikan parameter LBI_SANDI_BANK sesuai sandi BPR resmi."},
           {"609999", "0", "", {"SANDI_BANK"}, ""},
           {"  ", "2", " ", {"SANDI_BANK", "NOMOR_SURAT_OJK"}, "Sandi LJK menggunakan nilai '  '. Pastikan "
                                                               "parameter LBI_SANDI_BANK sesuai sandi BPR resmi."},
           {"600123", "2", "", {"NOMOR_SURAT_OJK"},
            "Nomor surat instruksi OJK wajib diisi untuk pelaporan Koreksi Permintaan Pengawas (kode 2)."},
           {"600123", "2", "S-1", {}, ""},
           {"600123", "1", "", {}, ""},
       }) {
    VozavReportData d = Plan();
    d.sandi_bank = c.bank;
    d.jenis_laporan = c.jenis;
    d.kode_surat = c.surat;
    const auto items = Findings(d);
    EXPECT_EQ(Rules(items), c.rules) << c.bank;
    for (const auto& i : items) EXPECT_EQ(i.form_code, "HEADER");
    // An empty expected message means that only the rules are compared for that entry.
    if (!c.first_message.empty() && !items.empty()) {
      EXPECT_EQ(items[0].message, c.first_message);
    }
  }
}

TEST(VozavChecks, CreditAndSectorForms) {
  const std::string sektor = RefList("sektorEkonomi").front().code;
  const std::string dati = RefList("datiII").front().code;
  // Each entry is meant to trip its named rules and no others, so the remaining figures have to
  // agree. In the credit entry, for example, the November amounts are both 100 and the total and
  // component of 0620 are both 48, which leaves only 48 against 50 in form 0310.
  struct Case {
    const char* name;
    std::map<std::string, VozavRows> rows;
    std::vector<std::string> rules;
    std::vector<std::string> messages;  // of the first items
  };
  VozavRows six;
  // Every row has a valid sector, so only the sixth row, one over the limit of five, can cause a
  // finding.
  for (int i = 0; i < 6; ++i) six.push_back(R("061" + std::to_string(i), {{"sektor_ekonomi", sektor}}));
  // Row numbers in messages start at 1 and count valid rows too, so the blank sector is row 3. In
  // 0620 the total is 10 and the counted components are 4 and 4; item 0623 with 2 is left out of
  // the sum, otherwise it would reach 10 and pass. In 0630 a share sum of 99.4 is reported and
  // 99.5 is still accepted.
  for (const Case& c : std::vector<Case>{
           {"bad sector",
            {{"0610", {R("0611", {{"sektor_ekonomi", "561010"}}), R("0612", {{"sektor_ekonomi", sektor}}),
                       R("0613", {})}}},
            {"INVALID_SEKTOR_EKONOMI", "INVALID_SEKTOR_EKONOMI"},
            {"Baris 1 Form 0610 memiliki kode Sektor Ekonomi tidak valid: '561010'.",
             "Baris 3 Form 0610 memiliki kode Sektor Ekonomi tidak valid: ''."}},
           {"six rows", {{"0610", six}}, {"MAX_5_ROWS"},
            {"Form 0610 memiliki 6 baris, maksimal hanya 5 sektor ekonomi terbesar sesuai ketentuan VOZAV."}},
           {"0620 sum",
            {{"0620", {R("0620", {{"proyeksi_des", "10"}}), R("0621", {{"proyeksi_des", "4"}}),
                       R("0627", {{"proyeksi_des", "4"}}), R("0623", {{"proyeksi_des", "2"}})}}},
            {"SUM_0620_MISMATCH"},
            {"Kolom proyeksi_des Form 0620: penjumlahan komponen 0621-0627 (8) != baris Jumlah 0620 (10)."}},
           {"credit tie-out",
            {{"0310", {R("1104010100", {{"saldo_nov", "100"}, {"proyeksi_des", "50"}})}},
             {"0620", {R("0620", {{"baki_debet_nov", "100"}, {"proyeksi_des", "48"}}),
                       R("0621", {{"baki_debet_nov", "100"}, {"proyeksi_des", "48"}})}}},
            {"TIEOUT_KREDIT_0310"},
            {"Total Kredit Form 0620 kolom proyeksi_des (48) belum sama dengan Kredit Baki Debet 1104010100 Form 0310 "
             "(50)."}},
           {"0630 sums and shares",
            {{"0630", {R("0630", {{"baki_debet_nov", "10"}, {"proyeksi_des", "10"}}),
                       R("0631", {{"baki_debet_nov", "10"}, {"baki_debet_nov_persen", "99.4"},
                                  {"proyeksi_des", "10"}, {"proyeksi_des_persen", "99.5"}})}}},
            {"PCT_SUM_100"},
            {"Jumlah persentase baki debet Nov (X-1) pada Form 0630 sebesar 99.40% (seharusnya 100.00%)."}},
           {"0630 mismatch", {{"0630", {R("0630", {{"baki_debet_des_prev", "3"}})}}}, {"SUM_0630_MISMATCH"},
            {"Kolom baki_debet_des_prev Form 0630: penjumlahan 0631-0634 (0) != baris Jumlah 0630 (3)."}},
           {"profit tie-out",
            {{"0310", {R("3105020000", {{"saldo_nov", "7"}})}}, {"0320", {R("3104040400", {{"saldo_nov", "9"}})}}},
            {"LABA_RUGI_TIEOUT"},
            {"Kolom saldo_nov Laba/Rugi Tahun Berjalan Form 0320 (9) berbeda dengan pos 3105020000 Form 0310 (7)."}},
           {"office network",
            {{"1000", {R("1001", {{"lokasi_kab_kota", dati + " - Kota"}, {"jaringan_kantor", "23 - SKK"}}),
                       R("1002", {{"lokasi_kab_kota", "zz"}, {"jaringan_kantor", "21"}, {"kantor_induk", "001"}})}}},
            {"KANTOR_INDUK_REQUIRED", "INVALID_DATI_II"},
            {"Baris 1 Form 1000 (Jaringan Kantor '23' terkait SKK) wajib mengisi kolom Kantor Induk.",
             "Baris 2 Form 1000 memiliki kode Lokasi Kab/Kota (Dati II) tidak valid: 'zz'."}},
       }) {
    // In the office entry the first location is valid once its label is cut off, but network 23
    // lacks a head office. The second row has a head office and an unknown location, so the
    // findings follow the row order.
    const auto items = Findings(Plan(c.rows));
    EXPECT_EQ(Rules(items), c.rules) << c.name;
    for (size_t i = 0; i < c.messages.size() && i < items.size(); ++i) EXPECT_EQ(items[i].message, c.messages[i]);
  }
}

TEST(VozavChecks, ProjectionsRequiredFromTheThreshold) {
  // Row 1 of 0320 lacks the second later year and row 2 lacks both, yet the form gives a single
  // finding. Form 0400 is complete, and 0700 is not reported although its row has neither value.
  const std::map<std::string, VozavRows> rows{
      {"0320", {R("1", {{"proyeksi_des_next1", "1"}, {"proyeksi_des_next2", " "}}), R("2", {})}},
      {"0400", {R("1", {{"proyeksi_des_next1", "1"}, {"proyeksi_des_next2", "1"}})}},
      {"0700", {R("1", {})}}};
  EXPECT_TRUE(Findings(Plan(rows, kModalIntiThreshold - 1)).empty());
  const auto items = Findings(Plan(rows, kModalIntiThreshold));
  ASSERT_EQ(Rules(items), std::vector<std::string>{"PROJECTION_50M_REQUIRED"});
  EXPECT_EQ(items[0].form_code, "0320");
  EXPECT_EQ(items[0].message,
            "Modal Inti >= Rp 50 Miliar: beberapa baris Form 0320 memiliki proyeksi Des X+1/X+2 kosong (dieskpor 0).");
}

TEST(VozavChecks, NarrativesFootersAndAttachmentsOfAnEmptyPlan) {
  // Calls the checks directly, since Findings would filter out exactly the rules looked at here.
  const auto items = ValidateReportData(Plan());
  std::set<std::string> rules;
  for (const auto& i : items) rules.insert(i.rule);
  EXPECT_EQ(rules, (std::set<std::string>{"NARRATIVE_REQUIRED", "FOOTER_F01_EMPTY", "FOOTER_F02_EMPTY",
                                          "PDF_NOT_UPLOADED"}));
  // 0252 is optional: never required.
  for (const auto& i : items) EXPECT_EQ(i.message.find("Sandi 0252 "), std::string::npos) << i.message;
  // Returns a pointer into items, valid as long as that list is unchanged, or null when the form
  // has no such finding.
  auto find = [&](const std::string& rule, const std::string& form) -> const ValidationItem* {
    for (const auto& i : items)
      if (i.rule == rule && i.form_code == form) return &i;
    return nullptr;
  };
  const ValidationItem* f02 = find("FOOTER_F02_EMPTY", "0610");
  ASSERT_NE(f02, nullptr);
  EXPECT_EQ(f02->message, "Footer F02 (Strategi) pada Form 0610 masih kosong (akan diisi placeholder default di TXT).");
  ASSERT_NE(find("FOOTER_F01_EMPTY", "0700"), nullptr);
  // Form 0700 has no strategy footer, so a missing strategy must not be reported for it.
  EXPECT_EQ(find("FOOTER_F02_EMPTY", "0700"), nullptr);
  const ValidationItem* p9901 = find("PDF_NOT_UPLOADED", "9901");
  ASSERT_NE(p9901, nullptr);
  EXPECT_EQ(p9901->level, "warning");
  EXPECT_EQ(p9901->message, "Lampiran PDF Form 9901 (Lembar Persetujuan Dewan Komisaris) belum diunggah.");
  const ValidationItem* p0910 = find("PDF_NOT_UPLOADED", "0910");
  ASSERT_NE(p0910, nullptr);
  // Attachments differ in weight: 9901 missing is a warning, whereas 0910 is only needed when
  // there is a matching plan and gives an info.
  EXPECT_EQ(p0910->level, "info");
  EXPECT_EQ(p0910->message, "Lampiran PDF Form 0910 belum diunggah (opsional jika tidak ada rencana terkait).");
  // The last four items are the attachments in their order.
  ASSERT_GE(items.size(), 4u);
  std::vector<std::string> last;
  for (size_t i = items.size() - 4; i < items.size(); ++i) last.push_back(items[i].form_code);
  EXPECT_EQ(last, (std::vector<std::string>{"0910", "0920", "9900", "9901"}));

  // Filled footers and attachments silence their items; a 20 MiB + 1 attachment is too big.
  VozavReportData d = Plan();
  for (const FormMeta& f : RbbForms())
    if (f.has_footer) d.footers[f.code] = {"alasan", "strategi"};
  // A file of exactly the limit passes and one byte more does not. Size 0 for 9901 still counts as
  // uploaded; only a form without an entry, or with a negative size as in the realisation test,
  // counts as missing.
  d.pdf_sizes = {{"0910", 1}, {"0920", kMaxPdfBytes}, {"9900", kMaxPdfBytes + 1}, {"9901", 0}};
  const auto filled = ValidateReportData(d);
  std::vector<std::string> not_narrative;
  for (const auto& i : filled)
    if (i.rule != "NARRATIVE_REQUIRED") not_narrative.push_back(i.rule + " " + i.form_code);
  EXPECT_EQ(not_narrative, std::vector<std::string>{"PDF_MAX_20MB 9900"});
  // An empty list of findings becomes null in JSON, not an empty array.
  EXPECT_TRUE(ToJson(std::vector<ValidationItem>{}).is_null());
  // The level has to be the first key of each finding, so the order of keys is part of the output.
  EXPECT_EQ(ToJson(filled)[0].dump().substr(0, 10), "{\"level\":\"");
}

TEST(VozavChecks, NarrativeLengthAndSingleItems) {
  const auto& items0200 = NarrativeReb0200();
  // Takes the first item that allows one row only, whichever it is, and stops the test if the list
  // has none.
  const auto single = std::find_if(items0200.begin(), items0200.end(), [](const auto& i) { return !i.multi; });
  ASSERT_NE(single, items0200.end());
  std::vector<ValidationItem> out;
  // Two rows for the same item break the single rule, and the first one is also too long. Its 2500
  // characters take 5000 bytes, so the 2500 in the message shows that characters are counted.
  // Findings are appended to out.
  validateNarrativeForm("rebprk27", "0200",
                        {R(single->sandi, {{"uraian", Repeat("\xC3\xA9", 2500)}}), R(single->sandi, {{"uraian", "b"}})},
                        out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0].rule, "NARRATIVE_MAX_2000");
  EXPECT_EQ(out[0].message, "Form 0200 Sandi " + single->sandi +
                                " melebihi batas 2000 karakter (2500 karakter; akan terpotong di TXT).");
  // Searched for rather than read by index, because other findings may come between the two.
  const auto it = std::find_if(out.begin(), out.end(), [](const auto& i) { return i.rule == "NARRATIVE_SINGLE_ONLY"; });
  ASSERT_NE(it, out.end());
  EXPECT_EQ(it->message, "Form 0200 Sandi " + single->sandi + " (" + single->label + ") bersifat Single (ditemukan 2 baris).");
  for (const auto& i : out)  // filled, so never required
    EXPECT_FALSE(i.rule == "NARRATIVE_REQUIRED" && i.message.find("Sandi " + single->sandi + " ") != std::string::npos);
}

TEST(VozavChecks, RealisationWithoutAttachments) {
  VozavReportData d = Plan();
  d.kode_laporan = "rebprk27";
  // Assets of 5 against 0 would be unbalanced in a plan; in a realisation report these rows must
  // be ignored.
  d.rows["0310"] = {R("1000000000", {{"saldo_nov", "5"}}), R("4000000000", {})};  // not a realisation form
  auto items = ValidateReportData(d);
  std::vector<std::string> other;
  for (const auto& i : items)
    if (i.rule != "NARRATIVE_REQUIRED") other.push_back(i.rule + " " + i.form_code + " " + i.message);
  // No footer findings are expected either, only the two missing attachments in form order.
  EXPECT_EQ(other, (std::vector<std::string>{"PDF_MISSING 0100 Dokumen PDF Form 0100 belum diunggah.",
                                             "PDF_MISSING 0210 Dokumen PDF Form 0210 belum diunggah."}));
  for (const auto& i : items)
    if (i.rule == "NARRATIVE_REQUIRED") {
      // Forms 0100 and 0210 are attachments in this report, so 0200 is the only one that can lack
      // a narrative.
      EXPECT_EQ(i.form_code, "0200");
    }
  // A negative size means no file, so 0210 stays missing while 0100 is too big. Both findings
  // still close the list in form order.
  d.pdf_sizes = {{"0100", kMaxPdfBytes + 1}, {"0210", -1}};
  items = ValidateReportData(d);
  EXPECT_EQ(items[items.size() - 2].rule, "PDF_MAX_20MB");
  EXPECT_EQ(items.back().rule, "PDF_MISSING");
}

}  // namespace
}  // namespace rovalt::rbb
