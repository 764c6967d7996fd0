// The upload files built from a small report, byte for byte: line rules, names, headers, the
// TKSBPRKS forms, form 0700, the older modules, and a run's folder and archive read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../common/test_support.h"
#include "modules/tks/tks_vozav.h"
#include "pkg/utils/error.h"
#include "pkg/utils/file_util.h"

namespace rovalt::testing {
namespace {

using namespace rovalt::tks;
namespace fs = std::filesystem;

// The golden report: pillar 1 inherent 2, KPMR 1, net 2; indicator 1211 ratio 12.345 score 4;
// kind "1" with a letter number holding a pipe and a line break.
TksFullData Golden() {
  // Many expectations below are worked out by hand from these values, so changing one changes
  // lines in several forms.
  TksFullData d;
  auto& h = d.header;
  h.periode = "20251231";
  // The surrounding spaces must vanish from file names and headers alike.
  h.sandi_bank = " 600123 ";
  h.nama_bank = "PT BPR Demo";
  h.alamat_bank = "Jl. Demo|1";
  h.no_telp_bank = "021-555";
  h.modal_inti = 7000000000;
  h.total_aset = 90000000000;
  h.bobot_bpr = "B";
  h.jenis_laporan = "1";
  // The pipe separates fields and the line break separates records, so both must be replaced; the
  // headers show "001/DIR X Y".
  h.no_surat = "001/DIR|X\r\nY";
  // Prints as 1.88 where a form takes two decimals and as 1.875 where it takes three.
  h.nilai_komposit_gcg = 1.875;
  h.peringkat_komposit_gcg = 2;
  h.peringkat_komposit_risiko = 2;
  h.analisis_umum_risiko = "Risiko\nterkendali";
  RiskPillarResult p;
  p.pillar_num = 1;
  p.tingkat_risiko_inheren = 2;
  p.tingkat_kpmr = 1;
  p.tingkat_risiko_netto = 2;
  p.analisis = "Kredit baik";
  p.inheren_scores = ScoreMap{{"1211", {"1211", 4, 12.345, "catatan"}}};
  d.risk_pillars.push_back(p);
  GcgFactorResult f;
  f.factor_num = 1;
  f.code = "0100";
  f.bobot = 0.2;
  f.total_nilai_faktor = 0.5;
  f.kesimpulan = "baik";
  f.scores = ScoreMap{{"S0101", {"S0101", 2, 0, ""}}};
  d.gcg_factors.push_back(f);
  // An empty object holds no statement rows, so the statement forms fall back to their default
  // rows.
  d.transparansi = json::Json::object();
  return d;
}

VozavPaper Paper() {
  VozavPaper p;
  p.rasio_kpmm = 14.2, p.peringkat_kpmm = 1;
  p.rasio_modal_inti = 10.5, p.peringkat_modal_inti = 1;
  p.roa = 1.3, p.peringkat_roa = 2;
  p.bopo = 88, p.peringkat_bopo = 2;
  // NIM is given without a rating; form 0700 reports it with 2.
  p.nim = 5.1;
  return p;
}

std::vector<std::string> Lines(const std::string& text) {
  // Only complete CR LF pairs end a line. After the loop b stands just past the last pair, so any
  // unterminated rest fails the check below, and empty text gives no lines.
  std::vector<std::string> out;
  size_t b = 0;
  for (size_t e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2) out.push_back(text.substr(b, e - b));
  EXPECT_EQ(b, text.size()) << "text after the last CR LF";
  return out;
}

const GeneratedFileItem& ByForm(const VozavBuild& b, const std::string& form) {
  // The result refers into the build, so the build must outlive it; callers therefore keep it in a
  // named variable. An unknown form records a failure and returns an empty item, which lets the
  // test continue.
  for (const auto& f : b.files)
    if (f.form_code == form) return f;
  ADD_FAILURE() << "no form " << form;
  static GeneratedFileItem none;
  return none;
}

TEST(VozavText, SanitizeAndDate) {
  // CR LF counts as one break and gives one space, while LF CR is two breaks and gives two.
  // Unicode spaces are trimmed at the ends as well, and other multibyte letters must pass through
  // whole.
  struct {
    const char* in;
    const char* out;
  } san[] = {{"a|b", "a b"}, {"a\r\nb", "a b"}, {"a\n\rb", "a  b"}, {"  x \t", "x"},
             {"\xC2\xA0x\xE3\x80\x80", "x"}, {"   ", ""}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}};
  for (const auto& c : san) EXPECT_EQ(SanitizeText(c.in), c.out) << c.in;
  EXPECT_EQ(FormatVozavDate("20260930"), "2026-09-30");
  EXPECT_EQ(FormatVozavDate(" 2026-09-30 "), "2026-09-30");
  // Input that is neither eight digits nor a full dashed date comes back untouched, even with its
  // outer spaces, as the next case shows.
  EXPECT_EQ(FormatVozavDate("202609"), "202609");
  EXPECT_EQ(FormatVozavDate(" 2026-09 "), " 2026-09 ");
}

TEST(VozavFiles, CombinedModuleNamesHeadersAndLines) {
  const VozavBuild b = BuildVozavFiles(Golden(), Paper(), "ALL", {"3201010101010001", "Kota Demo"});
  EXPECT_EQ(b.zip_filename, "TKSBPRKS_600123_20251231.zip");
  std::vector<std::string> forms;
  for (const auto& f : b.files) {
    forms.push_back(f.form_code);
    EXPECT_EQ(f.category, "TKSBPRKS");
    EXPECT_EQ(f.filename, "TKSBPRKS-" + f.form_code + "-K-S-20251231-600123-01.txt");
    // The size counts bytes, not characters, and no byte order mark may come before the first
    // field.
    EXPECT_EQ(f.size, static_cast<int64_t>(f.preview.size()));
    EXPECT_EQ(f.preview.rfind("\xEF\xBB\xBF", 0), std::string::npos);
    // CR LF after every line and no other break.
    std::string bare = f.preview;
    // With the CR LF pairs taken out, any CR or LF that remains is a stray break.
    for (size_t i; (i = bare.find("\r\n")) != std::string::npos;) bare.erase(i, 2);
    EXPECT_EQ(bare.find_first_of("\r\n"), std::string::npos) << f.filename;
    EXPECT_EQ(Lines(f.preview).at(0), "H01|010201|600123|2025-12-31|TKSBPRKS|" + f.form_code +
                                          "|90000000000|B|001/DIR X Y|0");
  }
  // The order is part of the contract, because the archive keeps it: form 0700 comes after 1011,
  // not after 0602.
  const std::vector<std::string> want = {
      "0000", "0100", "0101", "0102", "0200", "0201", "0202", "0300", "0301", "0302", "0400",
      "0401", "0402", "0500", "0501", "0502", "0600", "0601", "0602", "1000", "1001", "1002",
      "1003", "1004", "1005", "1006", "1007", "1008", "1009", "1010", "1011", "0700", "2000",
      "2001", "2002", "2003", "2004", "2005", "3000", "3001", "3002", "3003", "3004"};
  EXPECT_EQ(forms, want);

  const auto f0000 = Lines(ByForm(b, "0000").preview);
  // One header, six pillars, the composite row and the F01 text make nine lines.
  ASSERT_EQ(f0000.size(), 9u);
  // The fields are inherent risk 2, control quality 1 and net risk 2, with the same three written
  // twice.
  EXPECT_EQ(f0000[1], "D01|0001|2|1|2|2|1|2");
  // The report has no pillar 2, so every rating takes the default 3.
  EXPECT_EQ(f0000[2], "D01|0002|3|3|3|3|3|3");
  EXPECT_EQ(f0000[7], "D01|0000|||2|||2");
  EXPECT_EQ(f0000[8], "F01|Risiko terkendali");

  const auto f0100 = Lines(ByForm(b, "0100").preview);
  // Only the last row tells the ratings apart: 1300 carries the control rating 1, while the
  // inherent and net ratings are both 2.
  EXPECT_EQ(std::vector<std::string>(f0100.begin() + 1, f0100.end()),
            (std::vector<std::string>{"D01|1100|2|Kredit baik", "D01|1200|2|Kredit baik", "D01|1300|1|Kredit baik"}));
  const auto f0101 = Lines(ByForm(b, "0101").preview);
  // An indicator without a stored score leaves its ratio empty and is rated 1.
  EXPECT_EQ(f0101[1], "D01|1210||1|");
  EXPECT_EQ(f0101[2], "D01|1211|12.35|4|catatan");
  // The closing row of the form takes the pillar's inherent rating and its analysis text, not an
  // indicator score.
  EXPECT_EQ(f0101.back(), "D01|1292||2|Kredit baik");
  EXPECT_EQ(Lines(ByForm(b, "0102").preview).back(), "D01|1350|1|Kredit baik");
  EXPECT_EQ(Lines(ByForm(b, "0202").preview).back(), "D01|2350|3|");

  const auto f1000 = Lines(ByForm(b, "1000").preview);
  ASSERT_EQ(f1000.size(), 18u);
  // No stored factor feeds the first title, so it shows the default 3. Stored factor numbers are
  // shifted against the titles of this form.
  EXPECT_EQ(f1000[1], "D01|F0100|Faktor 1: Aspek Pemegang Saham|3");
  // Factor 1 (0.5 rounds to 1) belongs to the directors' title.
  EXPECT_EQ(f1000[2], "D01|F0200|Faktor 2: Pelaksanaan tugas, tanggung jawab, dan wewenang Direksi|1");
  EXPECT_EQ(f1000[13], "D01|F1300|Nilai Komposit|1.88");
  EXPECT_EQ(f1000[14], "D01|F1400|Peringkat Komposit|2");
  EXPECT_EQ(f1000[15], "D01|F1500|Kesimpulan Akhir|");

  const auto f1001 = Lines(ByForm(b, "1001").preview);
  EXPECT_EQ(f1001[1].rfind("D01|S0101|Jumlah anggota Direksi paling sedikit 3", 0), 0u);
  // An empty note in the stored score is replaced by this standard sentence.
  EXPECT_TRUE(f1001[1].ends_with("|Kriteria terpenuhi sesuai ketentuan yang berlaku."));

  // The two settings go to different forms: the identity number to 2000 and the city to 2002.
  EXPECT_EQ(Lines(ByForm(b, "2000").preview)[1], "D01|K1300|3201010101010001|PT BPR Demo|110|04|04|20251231");
  EXPECT_TRUE(Lines(ByForm(b, "2002").preview)[1].ends_with("|Pegawai & Pejabat Eksekutif|10|Kota Demo"));
  const auto f3000 = Lines(ByForm(b, "3000").preview);
  ASSERT_EQ(f3000.size(), 3u);
  // The default rows cover the whole report year, from 1 January to the period date.
  EXPECT_TRUE(f3000[1].ends_with("|20250101|20251231"));
}

TEST(VozavFiles, StatementRowsAndFactorRounding) {
  TksFullData d = Golden();
  // An empty list counts as no rows, so 2001 still gets its default row, while the given row of
  // 3002 replaces the default.
  d.transparansi = json::Json::parse(R"({
    "2001": [],
    "3002": [{"kode_komponen": "X", "id": 7, "b": "B|1", "a": 25000000, "c": null, "d": {"k": [1]}}]})");
  struct {
    // The total is rounded first, and a result of 0 then becomes the default: 0.45 rounds to 0 and
    // prints 3, while 0.5 rounds to 1. The half in 2.5 goes up to 3.
    double value;
    int title;  // line of form 1000
    std::string field;
  } rounding[] = {{0.45, 2, "3"}, {0.5, 2, "1"}, {2.5, 2, "3"}, {4.4, 2, "4"}};
  for (const auto& c : rounding) {
    d.gcg_factors[0].total_nilai_faktor = c.value;
    const VozavBuild b = BuildVozavFiles(d, Paper(), "ALL", {});
    const auto l = Lines(ByForm(b, "1000").preview);
    EXPECT_TRUE(l[c.title].ends_with("|" + c.field)) << c.value << " " << l[c.title];
  }
  // Factor 10 (business plan) is the last title, factor 11 the one before.
  GcgFactorResult f10;
  // These two factors break the shift of one: 10 goes to title 12 and 11 stays at title 11. The
  // values 4 and 5 differ so that a swap would show.
  f10.factor_num = 10, f10.total_nilai_faktor = 4;
  GcgFactorResult f11;
  f11.factor_num = 11, f11.total_nilai_faktor = 5;
  d.gcg_factors.push_back(f10);
  d.gcg_factors.push_back(f11);
  const VozavBuild b = BuildVozavFiles(d, Paper(), "ALL", {});
  const auto l1000 = Lines(ByForm(b, "1000").preview);
  EXPECT_EQ(l1000[11], "D01|F1100|Faktor 11: Integritas pelaporan dan sistem teknologi informasi|5");
  EXPECT_EQ(l1000[12], "D01|F1200|Faktor 12: Rencana bisnis|4");

  EXPECT_EQ(Lines(ByForm(b, "2001").preview)[1],
            "D01|K1400|KEBIJAKAN MANAJEMEN RISIKO|01/DIR/SK/2025|20251231|SURAT KEPUTUSAN DIREKSI");
  const auto s3002 = Lines(ByForm(b, "3002").preview);
  ASSERT_EQ(s3002.size(), 2u);
  // The row's own component code X gives way to A2100 and its id is dropped. The other keys follow
  // in alphabetical order: a number without an exponent, the pipe as a space, null as an empty
  // field and a nested object as compact JSON.
  EXPECT_EQ(s3002[1], "D01|A2100|25000000|B 1||{\"k\":[1]}");
  // Unset settings leave their fields empty.
  EXPECT_EQ(Lines(ByForm(b, "2000").preview)[1], "D01|K1300||PT BPR Demo|110|04|04|20251231");
  EXPECT_TRUE(Lines(ByForm(b, "2002").preview)[1].ends_with("|10|"));
}

TEST(VozavFiles, Form0700FromTheStoredPaper) {
  // The body has no header line: eleven D01 rows and five F texts make 16. Each contribution is
  // rating times weight, so 2 * 0.25 + 2 * 0.30 + 2 * 0.15 + 1 * 0.30 = 1.70, which rounds to the
  // final rating 2.
  const auto body = Lines(buildForm0700Body(Golden(), Paper()));
  const std::vector<std::string> want = {
      "D01|7100||2|25|0.50||2|25|0.50", "D01|7200||2|30|0.60||2|30|0.60", "D01|7300||2|15|0.30||2|15|0.30",
      "D01|7310|1.30|2|||1.30|2||",     "D01|7311|88.00|2|||88.00|2||",   "D01|7312|5.10|2|||5.10|2||",
      "D01|7400||1|30|0.30||1|30|0.30", "D01|7410|14.20|1|||14.20|1||",   "D01|7411|10.50|1|||10.50|1||",
      "D01|7500||||1.70||||1.70",       "D01|7600||||2||||2"};
  ASSERT_EQ(body.size(), 16u);
  EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 11), want);
  EXPECT_EQ(body[11].rfind("F01|Berdasarkan evaluasi menyeluruh", 0), 0u);
  EXPECT_EQ(body[12], "F02|Risiko terkendali");
  EXPECT_EQ(body[13],
            "F03|Penerapan tata kelola BPR berada pada Peringkat 2 (Baik) dengan komitmen kepatuhan dan "
            "integritas pengawasan yang memadai.");
  EXPECT_EQ(body[15],
            "F05|Kondisi permodalan BPR sangat memadai dengan rasio KPMM/CAR sebesar 14.20% (Pkt 1) melampaui "
            "ketentuan minimum OJK 12%.");

  // A stored 0 stays 0 with its rating; ratings of 0 take the defaults; spaces-only analysis.
  TksFullData d = Golden();
  // Both header ratings fall back to 3, giving 0.75 and 0.90; with 0.45 for earnings and 0.30 for
  // capital the total is 2.40.
  d.header.peringkat_komposit_risiko = 0;
  d.header.peringkat_komposit_gcg = 0;
  // Spaces count as a supplied text, so the standard paragraph is not used, and trimming then
  // leaves F01 empty.
  d.header.analisis_umum_gcg = "   ";
  VozavPaper z;
  z.peringkat_roa = 5;  // ROA 0 keeps its stored rating
  const auto zero = Lines(buildForm0700Body(d, z));
  EXPECT_EQ(zero[0], "D01|7100||3|25|0.75||3|25|0.75");
  EXPECT_EQ(zero[2], "D01|7300||3|15|0.45||3|15|0.45");  // (5 + 3 + 2) / 3 = 3.33
  EXPECT_EQ(zero[3], "D01|7310|0.00|5|||0.00|5||");
  // With no stored rating the default depends on the ratio: 3 here for BOPO, but 1 for the capital
  // ratio 7410.
  EXPECT_EQ(zero[4], "D01|7311|0.00|3|||0.00|3||");
  EXPECT_EQ(zero[7], "D01|7410|0.00|1|||0.00|1||");
  EXPECT_EQ(zero[9], "D01|7500||||2.40||||2.40");
  EXPECT_EQ(zero[11], "F01|");

  // Composite 3.5 gives 4; capital (1 + 2) / 2 rounds to 2.
  d.header.peringkat_komposit_risiko = 5, d.header.peringkat_komposit_gcg = 4;
  VozavPaper c;
  // Earnings average the two ratings of 1 with the NIM rating 2: 4 / 3 = 1.33, which rounds to 1.
  c.peringkat_roa = 1, c.peringkat_bopo = 1, c.peringkat_kpmm = 1, c.peringkat_modal_inti = 2;
  // 1.25 + 1.20 + 0.15 * 1 + 0.30 * 2 = 3.20 → 3
  EXPECT_EQ(Lines(buildForm0700Body(d, c))[10], "D01|7600||||3||||3");
  EXPECT_EQ(Lines(buildForm0700Body(d, c))[6], "D01|7400||2|30|0.60||2|30|0.60");
}

TEST(VozavFiles, OlderModules) {
  TksFullData d = Golden();
  // Without a report kind the header shows 0 and leaves the letter number empty, even though one
  // is set on the next line.
  d.header.jenis_laporan = "";
  d.header.no_surat = "ignored";
  // Only A0110 and A1200 become files: the lower-case code and the empty list are skipped.
  d.transparansi = json::Json::parse(R"({
    "A0110": [{"kode_komponen": "K1", "id": "x", "tugas": "T", "nama": "Ani|B", "zeta": 25000000, "alpha": 0.1},
              {"nama": "Budi", "jabatan": true}],
    "A1200": [{"kode_komponen": "K2", "uraian": "U", "pihak": "P", "tanggal": "2025-01-01", "nominal": 1.5e7}],
    "a0120": [{"nama": "lower"}],
    "A0900": []})");
  // The older modules do not need the ratio work paper, so its absence is accepted here.
  const VozavBuild g = BuildVozavFiles(d, std::nullopt, "GCG", {});
  EXPECT_EQ(g.zip_filename, "VOZAV_TKS_600123_20251231.zip");
  // Thirteen B files, two disclosure files and the closing A0000 make 16.
  ASSERT_EQ(g.files.size(), 16u);
  EXPECT_EQ(g.files[0].filename, "TKSAS-B0000-R-TA-20251231-600123-01.txt");
  const auto b0000 = Lines(g.files[0].preview);
  EXPECT_EQ(b0000[0], "H01|010201|600123|2025-12-31|TKSAS|B0000|0|");
  EXPECT_EQ(b0000[1], "D01|130100000000|PT BPR Demo|Jl. Demo 1|021-555|7000000000|90000000000|B|0|1.88|2|");
  const auto b0001 = Lines(g.files[1].preview);
  EXPECT_EQ(std::vector<std::string>(b0001.begin() + 1, b0001.end()),
            (std::vector<std::string>{"D01|0100|0.200|0.00|0.00|0.00|0.00|0.500|baik", "D01|1200||||||1.875|",
                                      "D01|1300||||||2|"}));
  EXPECT_EQ(Lines(g.files[2].preview)[1], "D01||S0101|2|");
  EXPECT_EQ(g.files[12].form_code, "B1100");

  EXPECT_EQ(g.files[13].filename, "TKBPRKA-A0110-R-A-20251231-600123-01.txt");
  const auto a0110 = Lines(g.files[13].preview);
  EXPECT_EQ(a0110[0], "H01|010201|600123|2025-12-31|TKBPRKA|A0110||");
  // Known keys come first in a fixed order, with gaps left empty; the unknown alpha and zeta
  // follow alphabetically and the id is left out. In the second row the boolean true prints as 1.
  EXPECT_EQ(a0110[1], "D01|K1|Ani B|||T|0.1|25000000");
  EXPECT_EQ(a0110[2], "D01||Budi||1|");
  // Each form has its own field order: here the date comes before the description and the amount
  // before the party. The amount 1.5e7 is written out in full.
  EXPECT_EQ(Lines(g.files[14].preview)[1], "D01|K2|2025-01-01|U|15000000|P");
  EXPECT_EQ(g.files[15].form_code, "A0000");
  EXPECT_EQ(Lines(g.files[15].preview)[1], "D01|000100000000|Jl. Demo 1|021-555|Laporan Tata Kelola PT BPR Demo 2025");

  const VozavBuild r = BuildVozavFiles(d, std::nullopt, "RISK", {});
  // One summary and three forms for each of the six pillars make 19.
  ASSERT_EQ(r.files.size(), 19u);
  EXPECT_EQ(r.files[0].filename, "PRBPRKS-0000-R-SE-20251231-600123-01.txt");
  const auto p0000 = Lines(r.files[0].preview);
  EXPECT_EQ(p0000[0], "H01|010201|600123|2025-12-31|PRBPRKS|0000|0|");
  EXPECT_EQ(p0000[1], "D01|+ |0001|2|1|2|2|1|2");
  // A missing pillar is written with zeros here, while the combined module writes 3.
  EXPECT_EQ(p0000[3], "D01|+ |0003|0|0|0|0|0|0");
  EXPECT_EQ(Lines(r.files[2].preview)[2], "D01|+ |1211|12.35|4|catatan");
  EXPECT_EQ(Lines(r.files[2].preview).back(), "D01|+ |1292||2|Kredit baik");

  // This mode joins both older sets: 16 + 19 = 35.
  EXPECT_EQ(BuildVozavFiles(d, std::nullopt, "LEGACY", {}).files.size(), 35u);
  // Mode names are case-sensitive. An unknown one is not refused; it gives a build without files
  // under the older archive name.
  const VozavBuild none = BuildVozavFiles(d, std::nullopt, "tksbprks", {});
  EXPECT_TRUE(none.files.empty());
  EXPECT_EQ(none.zip_filename, "VOZAV_TKS_600123_20251231.zip");
}

TEST(VozavFiles, RefusalsBeforeAnythingIsWritten) {
  TksFullData d = Golden();
  // The empty mode is treated like the combined module, so all three need the saved work paper and
  // refuse without it.
  for (const char* mode : {"ALL", "TKSBPRKS", ""}) {
    try {
      BuildVozavFiles(d, std::nullopt, mode, {});
      ADD_FAILURE() << mode;
    } catch (const InvalidInput& e) {
      EXPECT_STREQ(e.what(), "kertas kerja rasio periode 20251231 belum disimpan");
    }
  }
  // The bank code becomes part of every file name, so path characters in it must be refused before
  // any path is built.
  d.header.sandi_bank = "../600";
  try {
    BuildVozavFiles(d, Paper(), "RISK", {});
    ADD_FAILURE();
  } catch (const InvalidInput& e) {
    EXPECT_STREQ(e.what(), "sandi bank tidak valid: ../600");
  }
  d.header.sandi_bank = "600123";
  // Disclosure keys also end up in file names and get the same refusal.
  d.transparansi = json::Json::parse(R"({"A/../x": [{"nama": "n"}]})");
  try {
    BuildVozavFiles(d, Paper(), "GCG", {});
    ADD_FAILURE();
  } catch (const InvalidInput& e) {
    EXPECT_STREQ(e.what(), "kode formulir transparansi tidak valid: A/../x");
  }
  d.transparansi = nullptr;
  // A blank code is not an error: it falls back to 600001, the same code as in the default
  // profile.
  d.header.sandi_bank = "  ";
  EXPECT_EQ(BuildVozavFiles(d, Paper(), "RISK", {}).zip_filename, "VOZAV_TKS_600001_20251231.zip");
  // Asset figure from the paper when the header holds none.
  d.header.total_aset = 0;
  VozavPaper p = Paper();
  // The average loses its fraction, so 1234.5 is written as 1234.
  p.rata_rata_total_aset = 1234.5;
  EXPECT_TRUE(BuildVozavFiles(d, p, "ALL", {}).files[0].preview.starts_with(
      "H01|010201|600001|2025-12-31|TKSBPRKS|0000|1234|B|001/DIR X Y|0\r\n"));
}

class VozavRun : public ::testing::Test {
 protected:
  // tmp_ must be declared before env_, whose initializer reads its path. Pointing TMPDIR there
  // keeps each run's folders inside the test's own directory.
  TempDir tmp_;
  EnvGuard env_{"TMPDIR", tmp_.str()};
};

TEST_F(VozavRun, FolderArchiveAndDownloadLookup) {
  const GenerateVozavTxtResponse r = GenerateVozavTxtFiles(Golden(), Paper(), "ALL", "", {});
  EXPECT_EQ(r.download_url, "/api/v1/tks/download-zip?file=TKSBPRKS_600123_20251231.zip");
  ASSERT_EQ(r.files.size(), 43u);
  const std::string zip = FindVozavZip(r.zip_filename);
  ASSERT_FALSE(zip.empty());
  const fs::path dir = fs::path(zip).parent_path();
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: the folder is open to its owner
  // only, and so are the files in it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((dir / r.files[0].filename).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  utils::ZipReader z = utils::ZipReader::FromFile(zip);
  ASSERT_EQ(z.entries().size(), 43u);
  // Entries must follow the listed order and unpack to exactly the preview text.
  for (size_t i = 0; i < 43; ++i) {
    EXPECT_EQ(z.entries()[i].name, r.files[i].filename);
    EXPECT_EQ(z.Read(i), r.files[i].preview);
  }
  // Deflate and no time of its own in every local header (method at offset 8, then time 0 and
  // the DOS epoch date 1980-01-01).
  std::ifstream in(zip, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  size_t n = 0;
  // Walks the raw bytes from one local header signature to the next; the count afterwards shows
  // that all 43 headers were checked.
  for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4, ++n) {
    EXPECT_EQ(bytes[at + 8], 8);
    // The length is passed explicitly because the expected bytes contain zeros, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.substr(at + 10, 4), std::string("\0\0\x21\0", 4));
    EXPECT_EQ(bytes.substr(at + 28, 2), std::string(2, '\0'));  // no extra field (no time stamps)
  }
  EXPECT_EQ(n, 43u);

  // A later run wins; a planted link and a foreign name are never searched.
  const GenerateVozavTxtResponse r2 = GenerateVozavTxtFiles(Golden(), Paper(), "ALL", "", {});
  const std::string zip2 = FindVozavZip(r2.zip_filename);
  EXPECT_NE(zip2, zip);
  // Folder names must grow from run to run even when compared as text, since the later run has to
  // win the lookup by name.
  EXPECT_GT(zip2, zip);
  std::ifstream in2(zip2, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in2)), {}), bytes);  // the same bytes
  const fs::path elsewhere = fs::path(tmp_.str()) / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "VOZAV_TKS_LINK_20251231.zip") << "x";
  // The link's number is made very large, so it would come first as the newest folder if links
  // were followed.
  fs::create_directory_symlink(elsewhere, fs::path(tmp_.str()) / "tks_vozav_99999999999999999999");
  EXPECT_EQ(FindVozavZip("VOZAV_TKS_LINK_20251231.zip"), "");
  for (const char* bad : {"../x.zip", "a\\b.zip", "x.txt", "TKSBPRKS_600123_2025123.zip", "TKSBPRKS_a/b_20251231.zip"})
    EXPECT_FALSE(IsVozavZipName(bad)) << bad;

  // The empty mode answer: an archive without entries, no files listed.
  const GenerateVozavTxtResponse e = GenerateVozavTxtFiles(Golden(), std::nullopt, "tksbprks", "", {});
  EXPECT_TRUE(e.files.empty());
  // An empty list is answered as null rather than as an empty array, so a client must accept null
  // here.
  EXPECT_TRUE(ToJson(e)["files"].is_null());
  EXPECT_EQ(ToJson(e)["totalFiles"], 0);
  EXPECT_EQ(utils::ZipReader::FromFile(FindVozavZip(e.zip_filename)).entries().size(), 0u);
}

TEST_F(VozavRun, FailedWriteRemovesTheFolderAndOldFoldersAreSwept) {
  const fs::path old = fs::path(tmp_.str()) / "tks_vozav_1";
  fs::create_directory(old);
  // The old folder is put 25 hours back, beyond the age at which a run sweeps it; the young one
  // keeps its fresh time and must survive.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
  const fs::path young = fs::path(tmp_.str()) / "tks_vozav_2";
  fs::create_directory(young);

  int calls = 0;
  // The writer reports failure through a non-empty message and success through an empty one.
  // Failing on call five leaves four files already written, so the cleanup has something to
  // remove.
  auto failing = [&](const std::string& path, std::string_view bytes) -> std::string {
    if (++calls == 5) return "disk penuh";
    return WriteVozavFile(path, bytes);
  };
  try {
    GenerateVozavTxtFiles(Golden(), Paper(), "ALL", "", {}, failing);
    // A write failure must not surface as InvalidInput, which the other tests expect for bad
    // report data, so that type is caught first and fails the test.
    ADD_FAILURE();
  } catch (const InvalidInput&) {
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "disk penuh");
  }
  // The run stops at the first failed write instead of trying the remaining files.
  EXPECT_EQ(calls, 5);
  std::vector<std::string> left;
  for (const auto& ent : fs::directory_iterator(tmp_.str())) left.push_back(ent.path().filename().string());
  // One comparison covers three results: the old folder was swept, the failed run's folder was
  // removed and the young folder was kept.
  EXPECT_EQ(left, std::vector<std::string>{"tks_vozav_2"});
}

}  // namespace
}  // namespace rovalt::testing
