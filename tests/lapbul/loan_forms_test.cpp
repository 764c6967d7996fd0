// Form 06, the loans: the row rules as case tables over one loan, and whole runs over a small
// core of the test's own, checked against SQL written independently of the calculator.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "lapbul_demo_fixture.h"
#include "lapbul_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/lapbul/calc/form06.h"
#include "modules/lapbul/calc/form061.h"
#include "modules/lapbul/calc/form07.h"
#include "modules/lapbul/calc/form15.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;
namespace calc = lapbul::calc;

// The value of column `name` in a derived row, as text ("<null>" for NULL).
std::string Col(const std::vector<db::Value>& row, const std::string& name) {
  // The value is found by position, so a derived row must keep exactly the order of
  // Form06ColumnNames.
  const auto& cols = calc::Form06ColumnNames();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == name) {
      const db::Value& v = row.at(i);
      if (std::holds_alternative<db::Null>(v)) return "<null>";
      if (const auto* s = std::get_if<std::string>(&v)) return *s;
      if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
      // A value of any other type comes back as a question mark, which no expectation uses, so a
      // column that changes its type fails its case instead of being converted quietly.
      return "?";
    }
  ADD_FAILURE() << "no column " << name;
  return "";
}

// A plain performing loan: quality 1, started before the month end and maturing after it, not
// restructured, and with a zero bank balance so that the outstanding comes from baki_debet. The
// values are text. Each call returns a fresh row, so a case changes only the fields it is about.
calc::LoanRow BaseLoan() {
  return {{"no_rekening", "001.K01-7"}, {"nasabah_id", "C-1"}, {"no_id", "3201.01"},
          {"kolek", "1"},              {"tgl_realisasi", "2024-03-15"},
          {"tgl_jatuh_tempo", "2027-03-15"}, {"baki_debet", "1000000.00"}, {"saldo_bank", "0.00"},
          {"jml_pinjaman", "2000000.00"}, {"suku_bunga_per_tahun", "18.5"}, {"reschedulling", "0"}};
}

// The report is November 2025, office 001. Accruals, transaction summary, restructuring data and
// flat difference stay at their defaults; a test that needs them points the struct at its own
// local objects, which must outlive the derivation.
calc::Form06Inputs BaseInputs() {
  calc::Form06Inputs in;
  in.office = "001";
  in.periode = "202511";
  in.prefix = "202511_0";
  in.month_end_ymd = "20251130";
  return in;
}

TEST(LapbulForm06Rows, QualityAndCodes) {
  struct Case {
    const char* field;
    const char* value;
    const char* column;
    const char* want;
  };
  // Quality letters are trimmed but not folded: " KL " is 3 and "DPK" is 2, while "dpk" is not
  // recognised. Whatever is not recognised, including "6" and an empty value, becomes 5, the worst
  // quality. One-digit codes of bi_sifat are padded, so 2 becomes 02, a code such as A1 passes
  // unchanged, and an empty one becomes 03. A rate of 120 is held at 99.99 to fit the form.
  const Case cases[] = {
      {"kolek", "M", "kualitas", "5"},        {"kolek", "dpk", "kualitas", "5"},
      {"kolek", "02", "kualitas", "2"},       {"kolek", "DPK", "kualitas", "2"},
      {"kolek", "6", "kualitas", "5"},        {"kolek", "", "kualitas", "5"},
      {"kolek", " KL ", "kualitas", "3"},     {"bi_sifat", "6", "jenis", "99"},
      {"bi_sifat", "A1", "jenis", "A1"},      {"bi_sifat", "", "jenis", "03"},
      {"bi_sifat", "2", "jenis", "02"},       {"bi_gol_debitur", "", "gol_debitur", "875"},
      {"bi_gol_debitur", "871", "gol_debitur", "870"},
      {"suku_bunga_per_tahun", "120", "suku_bunga", "99.99"},
      {"kode_keterkaitan", "1", "hub_dengan_bank", "12"},
      {"kode_keterkaitan", "3", "hub_dengan_bank", "11"},
      {"periode_pembayaran", "12", "periode_pemb_pokok", "3"},
      {"periode_pembayaran", " 1 ", "periode_pemb_pokok", "1"},
      {"slik_kode_jenis_penggunaan", "1", "jenis_penggunaan", "10"},
      {"bi_jenis_penggunaan", "35", "jenis_penggunaan", "35"},
      {"no_id", "", "no_identitas", "000000000000"},
      {"reschedulling", "10", "status_restrukturisasi", "10"},
  };
  for (const Case& c : cases) {
    calc::LoanRow r = BaseLoan();
    r[c.field] = c.value;
    const auto row = calc::DeriveForm06Row(r, {}, BaseInputs(), nullptr);
    // The width is checked first, because Col reads by position and a row that is too short would
    // otherwise throw from at() inside a case.
    ASSERT_EQ(row.size(), 61u);
    EXPECT_EQ(Col(row, c.column), c.want) << c.field << "=" << c.value;
  }
  // The same code 6 that gives 99 under the default settings gives 03 with this flag, so the pair
  // of expectations pins the setting rather than the code.
  calc::Form06Settings sifat;
  sifat.sifat6_03 = true;
  calc::LoanRow r = BaseLoan();
  r["bi_sifat"] = "6";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, sifat, BaseInputs(), nullptr), "jenis"), "03");
  // Here the cap on the rate is lifted: 120 is reported as 120.00 instead of 99.99. The loan goes
  // on to the next block with this rate still in it.
  calc::Form06Settings master;
  master.suku_bunga_master = "tidak";
  r["suku_bunga_per_tahun"] = "120";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, master, BaseInputs(), nullptr), "suku_bunga"), "120.00");
  // With this flag the rate is the monthly eir times twelve, 1.5 * 12 = 18.00. The row still holds
  // 120 as its yearly rate, so the result also shows that the yearly rate is not looked at.
  calc::Form06Settings eir;
  eir.rate_from_eir = true;
  r["eir"] = "1.5";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, eir, BaseInputs(), nullptr), "suku_bunga"), "18.00");
}

TEST(LapbulForm06Rows, MethodGuarantorAndAmounts) {
  struct Method {
    const char* type_kolek;
    const char* cara;
    const char* want;
  };
  // For type 004 the digit after the first is raised by one and written back behind it: 11 gives
  // 12, and 19 gives 1 followed by 10, thus 110 and not 20. A code that is not a number, 1A,
  // stays. An empty one under 004 ends as 12, just as 11 does, and type 001 leaves the code alone.
  for (const Method& m : {Method{"004", "11", "12"}, Method{"004", "19", "110"},
                          Method{"004", "1A", "1A"}, Method{"001", "11", "11"},
                          Method{"004", "", "12"}}) {
    calc::LoanRow r = BaseLoan();
    r["type_kolek"] = m.type_kolek;
    r["suku_bunga_cara"] = m.cara;
    EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, BaseInputs(), nullptr), "suku_bunga_cara"), m.want)
        << m.type_kolek << "/" << m.cara;
  }
  struct Guarantor {
    const char* gol;
    const char* persen;
    const char* gol_want;
    const char* part;
  };
  // A guarantor class with a zero share counts as fully guaranteed, 100. A fraction is cut, so
  // 55.9 gives 55 and not 56. Without a class the code is 000 and the share is NULL even though 50
  // percent was given, so the class decides and the percentage only follows it.
  for (const Guarantor& g : {Guarantor{"010", "0", "010", "100"}, Guarantor{"010", "55.9", "010", "55"},
                             Guarantor{"", "50", "000", "<null>"}}) {
    calc::LoanRow r = BaseLoan();
    r["bi_gol_penjamin"] = g.gol;
    r["persen_penjamin"] = g.persen;
    const auto row = calc::DeriveForm06Row(r, {}, BaseInputs(), nullptr);
    EXPECT_EQ(Col(row, "gol_penjamin"), g.gol_want);
    EXPECT_EQ(Col(row, "bagian_dijamin"), g.part) << g.persen;
  }
  // Outstanding: the bank balance, else the loan balance plus the flat difference.
  calc::Form06Inputs in = BaseInputs();
  // The difference is kept in cents: 25000000 is 250000 rupiah, so the outstanding is 1000000 +
  // 250000 = 1250000. Once the bank balance is above zero it is taken alone, 900000, with neither
  // the loan balance nor the difference added.
  in.selisih_cents = 25000000;
  calc::LoanRow r = BaseLoan();
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, in, nullptr), "baki_debet"), "1250000");
  r["saldo_bank"] = "900000.00";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, in, nullptr), "baki_debet"), "900000");
  // Arrears capped by the outstanding; the net amount subtracts the accruals.
  r = BaseLoan();
  // Principal arrears of 5000000 are cut to the outstanding of 1000000 and keep their 40 days.
  // Negative interest arrears become 0, and the 9 days that belonged to them go to 0 as well, so
  // that no days are reported without an amount.
  r["tunggakan_pokok"] = "5000000.00";
  r["hari_pokok"] = "40";
  r["tunggakan_bunga"] = "-3.00";
  r["hari_bunga"] = "9";
  // The accrual figures are whole rupiah, unlike the cents of the flat difference. The net amount
  // takes off the first and adds back the second: 1000000 - 30000 + 5000 = 975000.
  calc::AccrualData acc{30000, 5000};
  in = BaseInputs();
  in.accrual = &acc;
  auto row = calc::DeriveForm06Row(r, {}, in, nullptr);
  EXPECT_EQ(Col(row, "tgk_pokok"), "1000000");
  EXPECT_EQ(Col(row, "jml_hari_tgk_pokok"), "40");
  EXPECT_EQ(Col(row, "tgk_bunga"), "0");
  EXPECT_EQ(Col(row, "jml_hari_tgk_bunga"), "0");
  EXPECT_EQ(Col(row, "baki_debet_netto"), "975000");
  EXPECT_EQ(Col(row, "plafond_awal"), "2000000");
  EXPECT_EQ(Col(row, "plafond_efektif"), "1000000");
  EXPECT_EQ(Col(row, "pbyad"), "0");
  EXPECT_EQ(Col(row, "pend_bunga_dlm_p"), "<null>");
  EXPECT_EQ(Col(row, "jenis_ckpn"), "2");
  // The reported number loses its punctuation, 001.K01-7 becoming 001K017, while no_rekening_cbs
  // keeps the core's spelling. The second column is the one later steps can match with the core.
  EXPECT_EQ(Col(row, "no_rekening"), "001K017");
  EXPECT_EQ(Col(row, "no_rekening_cbs"), "001.K01-7");
  // A maturity on or before the month end leaves no effective limit, whatever the type.
  r["tgl_jatuh_tempo"] = "2025-11-30";
  r["type_kredit"] = "510";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, BaseInputs(), nullptr), "plafond_efektif"), "0");
}

TEST(LapbulForm06Rows, DatesAndRestructuring) {
  struct Case {
    const char* start;
    const char* maturity;
    const char* want_maturity;
  };
  // A maturity before the start is replaced by the start plus one year. From 29 February 2024 that
  // day does not exist in 2025, and the result moves on to 1 March instead of back to 28 February.
  // An empty maturity stays NULL; it is not made up from the start.
  for (const Case& c : {Case{"2024-03-15", "2024-01-01", "2025-03-15"},
                        Case{"2024-02-29", "2024-01-01", "2025-03-01"},
                        Case{"2024-03-15", "", "<null>"}}) {
    calc::LoanRow r = BaseLoan();
    r["tgl_realisasi"] = c.start;
    r["tgl_jatuh_tempo"] = c.maturity;
    EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, BaseInputs(), nullptr), "tanggal_jatuh_tempo"),
              c.want_maturity)
        << c.start;
  }
  // This loan is restructured and in loss at once, because several dates depend on each other. The
  // last rescheduling, 2025-01-10, becomes the start of the loan. A first instalment after the
  // maturity is brought back to the maturity, and a loss date before the new start is moved up to
  // that start. The original contract date stays 2024-03-15.
  calc::KretransSummary ks;
  ks.first_angsuran_date = "2028-01-01";  // after the maturity
  ks.restruk_count = 3;
  ks.last_reschedule_date = "2025-01-10";
  calc::RestrukData rd{700, 300};
  calc::Form06Inputs in = BaseInputs();
  in.kretrans = &ks;
  in.restruk = &rd;
  calc::LoanRow r = BaseLoan();
  r["reschedulling"] = "1";
  r["kolek"] = "5";
  r["tgl_mulai_macet"] = "2020-01-01";  // before the start: the start stands
  auto row = calc::DeriveForm06Row(r, {}, in, nullptr);
  // The flag 1 alone does not settle the status: with three restructurings in the summary it
  // becomes 22, and with the transaction code 90 further down it becomes 10. In quality 5 pbyad is
  // NULL, where the performing loan of the amounts test has 0.
  EXPECT_EQ(Col(row, "status_restrukturisasi"), "22");
  EXPECT_EQ(Col(row, "tanggal_mulai"), "2025-01-10");
  EXPECT_EQ(Col(row, "angsuran_pokok_pertama"), "2027-03-15");
  EXPECT_EQ(Col(row, "tanggal_mulai_macet"), "2025-01-10");
  EXPECT_EQ(Col(row, "cad_kerugian_restruk"), "700");
  EXPECT_EQ(Col(row, "pend_bunga_ditguhkan"), "300");
  EXPECT_EQ(Col(row, "pbyad"), "<null>");
  EXPECT_EQ(Col(row, "tanggal_akad_awal"), "2024-03-15");
  EXPECT_EQ(Col(row, "tanggal_akad_akhir"), "2025-01-10");  // no earlier date: the start
  // The inputs hold a pointer to this summary, so changing it here reaches the next derivation
  // without setting in.kretrans again. The loss provision of 700 falls to 0 together with the
  // status change.
  ks.last_restruk_kode_trans = "90";
  row = calc::DeriveForm06Row(r, {}, in, nullptr);
  EXPECT_EQ(Col(row, "status_restrukturisasi"), "10");
  EXPECT_EQ(Col(row, "cad_kerugian_restruk"), "0");
  // A date handed in with the inputs wins over the one derived from the start, which is how a
  // caller can keep an end-of-contract date that was set elsewhere.
  in.akad_akhir = "2031-12-31";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, in, nullptr), "tanggal_akad_akhir"), "2031-12-31");
  // The loss date belongs to quality 5 only. In quality 4 it is NULL although tgl_mulai_macet is
  // still filled.
  r["kolek"] = "4";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, in, nullptr), "tanggal_mulai_macet"), "<null>");
}

TEST(LapbulForm06Rows, PurposeAndSectorCorrectionIsAudited) {
  struct Case {
    const char* purpose;  // slik_kode_jenis_penggunaan ("" → 39)
    const char* sector;
    const char* want_purpose;
    const char* want_sector;
    size_t entries;
  };
  // In the first case purpose 1 reads as 10, sector 000500 is out of range, and the purpose
  // becomes 39; only then does the sector rule for 39 apply and turn the sector into 009000, hence
  // two entries. Sector 001110 is within the range of the first rule but is not kept for purpose
  // 39, so that case has one entry. 004500 and 009000 are kept for 39 and leave none.
  const Case cases[] = {{"1", "000500", "39", "009000", 2},
                        {"2", "004110", "20", "004110", 0},
                        {"", "001110", "39", "009000", 1},
                        {"", "009000", "39", "009000", 0},
                        {"", "004500", "39", "004500", 0}};
  calc::Form06Settings s;
  s.manipulasi = true;
  for (const Case& c : cases) {
    calc::LoanRow r = BaseLoan();
    r["slik_kode_jenis_penggunaan"] = c.purpose;
    r["kode_slik"] = c.sector;
    // The list is new for each case, so its size counts the changes of one loan. The derivation
    // appends to it and does not write to a database here.
    std::vector<service::AuditAdjustmentEntry> audit;
    const auto row = calc::DeriveForm06Row(r, s, BaseInputs(), &audit);
    EXPECT_EQ(Col(row, "jenis_penggunaan"), c.want_purpose) << c.sector;
    EXPECT_EQ(Col(row, "sektor_ekonomi"), c.want_sector) << c.sector;
    ASSERT_EQ(audit.size(), c.entries) << c.sector;
    // The indexes rely on the order of the two rules: the purpose is corrected first, and its
    // entry shows 10 -> 39 before the entry for the sector that follows from it.
    if (c.entries == 2) {
      EXPECT_EQ(audit[0].keterangan,
                "Penyesuaian jenis penggunaan (10 -> 39) karena sektor ekonomi 000500 diluar range "
                "(1110-9000)");
      EXPECT_EQ(audit[1].keterangan,
                "Penyesuaian sektor ekonomi (000500 -> 009000) untuk jenis penggunaan konsumsi (39)");
      EXPECT_EQ(audit[0].form_code, "0600");
      EXPECT_EQ(audit[0].record_id, "001.K01-7");
      EXPECT_EQ(audit[1].tipe_penyesuaian, "KODE_DEFAULT");
    }
  }
  // Without the flag nothing changes.
  calc::LoanRow r = BaseLoan();
  r["slik_kode_jenis_penggunaan"] = "1";
  r["kode_slik"] = "000500";
  EXPECT_EQ(Col(calc::DeriveForm06Row(r, {}, BaseInputs(), nullptr), "sektor_ekonomi"), "000500");
}

// The value of column `name` in a Form 06_1 row, as text.
std::string Col61(const std::vector<db::Value>& row, const std::string& name) {
  // Form 06_1 has its own column list, and the same rule of position holds: the derived row and
  // Form061ColumnNames must be in the same order.
  const auto& cols = calc::Form061ColumnNames();
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i] == name) {
      const db::Value& v = row.at(i);
      if (std::holds_alternative<db::Null>(v)) return "<null>";
      if (const auto* t = std::get_if<std::string>(&v)) return *t;
      if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
      return "?";
    }
  ADD_FAILURE() << "no column " << name;
  return "";
}

// Every field keeps its own text whatever the lengths around it; a column the record does not
// keep is refused rather than dropped.
TEST(LapbulForm061Rows, CollateralRecordKeepsEachFieldApart) {
  // Field f gets f copies of one letter, and each third field is empty: "", "b", "cc", "", "eeee"
  // and so on. No two filled fields share a length and empty ones lie between them, so a wrong
  // offset in the record would hand a field some of its neighbour's text.
  std::vector<std::string> texts;
  for (int f = 0; f < calc::CollateralRow::kFieldCount; ++f)
    texts.push_back(f % 3 == 0 ? std::string() : std::string(static_cast<size_t>(f), static_cast<char>('a' + f % 26)));
  // This form of construction names a few columns and leaves the rest unset; an unset field reads
  // as empty text, as checked for the last one. The multi-byte quotation mark in kend_alamat shows
  // that lengths are counted in bytes and that no character is cut.
  calc::CollateralRow row(
      {{"agunan_id", texts[0]}, {"agunan_id_slik", texts[1]}, {"sandi_ojk", texts[2]},
       {"alamat_agunan", texts[3]}, {"tgl_register", "2024-01-02"}, {"kend_alamat", "JL \xE2\x80\x9C"}});
  EXPECT_EQ(row.Get(calc::CollateralRow::kAgunanId), "");
  EXPECT_EQ(row.Get(calc::CollateralRow::kAgunanIdSlik), texts[1]);
  EXPECT_EQ(row.Get(calc::CollateralRow::kSandiOjk), texts[2]);
  EXPECT_EQ(row.Get(calc::CollateralRow::kTglRegister), "2024-01-02");
  EXPECT_EQ(row.Get(calc::CollateralRow::kKendAlamat), "JL \xE2\x80\x9C");
  EXPECT_EQ(row.Get(calc::CollateralRow::kSlikTglPenilianLjk), "");
  // The second form of construction takes all fields by index as views. The texts they point to
  // stay alive to the end of the test, so the comparison does not depend on who owns the bytes.
  std::array<std::string_view, calc::CollateralRow::kFieldCount> all{};
  for (int f = 0; f < calc::CollateralRow::kFieldCount; ++f) all[f] = texts[f];
  const calc::CollateralRow full(all);
  for (int f = 0; f < calc::CollateralRow::kFieldCount; ++f) {
    // Name and FieldOf must be inverses for each field; otherwise a column read by name would land
    // in another slot than the one it is later read from.
    const auto field = static_cast<calc::CollateralRow::Field>(f);
    EXPECT_EQ(full.Get(field), texts[f]) << calc::CollateralRow::Name(field);
    EXPECT_EQ(calc::CollateralRow::FieldOf(calc::CollateralRow::Name(field)), field);
  }
  EXPECT_FALSE(calc::CollateralRow::FieldOf("nilai_agunan").has_value());
  EXPECT_THROW(calc::CollateralRow({{"nilai_agunan", "1"}}), Error);
}

TEST(LapbulForm061Rows, TypeValueAndCountedValue) {
  // Percentages are looked up by the letter of the tie. The letter is trimmed and folded first:
  // "C" finds c at 80, so an amount of 1000 counts as 800. The letter j of a later case is not in
  // the map at all.
  const calc::AccountMap<double> persen = {{"a", 100}, {"c", 80}, {"h", 50}, {"k", 0}};
  struct Case {
    calc::CollateralRow item;
    const char* column;
    const char* want;
  };
  // For values the first filled source wins: a blocked deposit of 0 is passed over for the savings
  // of 2500000, and the estimate of 9 is not reached. An item with nothing filled still gets 1,
  // not 0. Half a rupiah rounds up, 1200.5 to 1201. The date 1899-12-30 counts as no date, so the
  // other appraisal date is used. Address parts go before alamat_agunan.
  const Case cases[] = {
      {{{"jenis_agunan_detail", "5"}, {"ikatan_agunan_detail", ""}}, "jenis_agunan", "213"},
      {{{"jenis_agunan_detail", "7"}}, "jenis_agunan", "299"},
      {{{"jenis_agunan_detail", "6"}, {"ikatan_agunan_detail", " Z "}, {"sandi_ojk", "201"}},
       "jenis_agunan", "205"},
      {{{"jenis_agunan_detail", "6"}, {"ikatan_agunan_detail", "C"}, {"nilai_apht_detail", "1000"}},
       "nilai_yg_dperhtngkan_non_liq", "800"},
      {{{"ikatan_agunan_detail", "a"}, {"saldo_blokir_dep_agunan", "0"},
        {"saldo_blokir_tab_agunan", "2500000"}, {"nilai_taksasi_detail", "9"}},
       "nilai_diagunkan", "2500000"},
      {{{"ikatan_agunan_detail", "j"}, {"sandi_ojk", "102"}}, "nilai_yg_diperhtngkan_liq", "4000"},
      {{{"ikatan_agunan_detail", "a"}, {"sandi_ojk", "101A"}, {"nilai_taksasi_detail", "10"}},
       "nilai_yg_diperhtngkan_liq", "0"},
      {{}, "nilai_diagunkan", "1"},
      {{}, "nilai_agunan_nominal", "1"},
      {{{"slik_nilai_agunan_independen", "1200.5"}}, "nilai_agunan_nominal", "1201"},
      {{{"slik_nilai_agunan_independen", "1200.5"}}, "nilai_agunan_penilai", "1"},
      {{{"slik_nilai_agunan_pelapor", "700"}}, "nilai_agunan_penilai", "2"},
      {{{"slik_tgl_penilaian_independen", "1899-12-30"}, {"slik_tgl_penilian_ljk", "2024-05-06"}},
       "nilai_agunan_tgl_penilaian", "2024-05-06"},
      {{{"jenis_agunan_detail", "6"}, {"tanah_desa", " Desa "}, {"tanah_kabupaten", "Kab"},
        {"alamat_agunan", "x"}},
       "alamat_agunan", "Desa  Kab"},
      {{{"agunan_id", "AG-01/x"}}, "kode_register_agunan", "AG01x"},
  };
  calc::KreItem loan;
  loan.norek_lapbul = "R1";
  // This outstanding is what the case with tie j expects back: its counted value is the loan's own
  // 4000, as that item carries no amount of its own.
  loan.baki_debet = 4000;
  loan.kolek = "1";
  for (const Case& c : cases) {
    auto row = calc::DeriveForm061Row(loan, c.item, {}, persen, "20251130", "202511", "202511_0",
                                      "001", nullptr);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(Col61(*row, c.column), c.want) << c.column;
  }
  // "Tidak Dilaporkan" leaves a z item out.
  calc::Form061Settings z;
  // By default an item tied with z is reported, as type 205 in the table above. Only this setting
  // makes the derivation return no row, so a caller has to test the optional before using it.
  z.ikatan_z_dropped = true;
  EXPECT_FALSE(calc::DeriveForm061Row(loan, {{"ikatan_agunan_detail", " Z "}}, z, persen, "20251130",
                                      "202511", "202511_0", "001", nullptr)
                   .has_value());
}

TEST(LapbulForm061Rows, LossLoanHaircutIsAudited) {
  const calc::AccountMap<double> persen = {{"c", 100}, {"h", 100}};
  struct Case {
    const char* macet;
    const char* ikatan;
    const char* appraised;  // independent appraisal date
    const char* want;
    const char* months;  // "" = no entry
  };
  // Months are counted with the starting month included: from 2023-05-15 to 2025-11-30 there are
  // 30 full months, reported as 31. Tie c counts half at 31 months and nothing at 50; tie h is
  // already at half after 14 and at nothing after 26. A recent independent appraisal restores the
  // full value for c but does not help h.
  const Case cases[] = {
      {"2023-05-15", "c", "", "500000", "31"},
      {"2023-05-15", "c", "2024-12-20", "1000000", ""},  // fresh appraisal: in full
      {"2021-10-15", "c", "", "0", "50"},
      {"2024-10-15", "h", "", "500000", "14"},
      {"2023-10-15", "h", "2025-06-01", "0", "26"},
      {"2025-06", "c", "", "1000000", ""},  // too short: no haircut
  };
  calc::KreItem loan;
  loan.norek_lapbul = "R9";
  loan.kolek = "M";
  for (const Case& c : cases) {
    loan.tgl_mulai_macet = c.macet;
    // Both the mortgage and the fiduciary amount are 1000000, so the tie letter chooses the source
    // without changing the figure, and a difference in the result can come only from the haircut.
    calc::CollateralRow item = {{"ikatan_agunan_detail", c.ikatan},
                                {"jenis_agunan_detail", "6"},
                                {"agunan_id", "A1"},
                                {"nilai_apht_detail", "1000000"},
                                {"nilai_fidusia_detail", "1000000"},
                                {"slik_tgl_penilaian_independen", c.appraised}};
    std::vector<service::AuditAdjustmentEntry> audit;
    auto row = calc::DeriveForm061Row(loan, item, {}, persen, "20251130", "202511", "202511_0",
                                      "001", &audit);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(Col61(*row, "nilai_yg_dperhtngkan_non_liq"), c.want) << c.macet << c.ikatan;
    // An entry is expected only when the value was reduced. An empty text in the table means the
    // item counted in full, and then the list must be empty, so an unchanged item leaves no trace
    // in the audit.
    if (*c.months) {
      ASSERT_EQ(audit.size(), 1u) << c.macet;
      EXPECT_EQ(audit[0].keterangan, std::string("Penyesuaian jaminan diperhitungkan Kolek M (macet ") +
                                         c.months + " bulan, ikatan " + c.ikatan + ")");
      EXPECT_EQ(audit[0].record_id, "rek:R9, ag:A1");
      EXPECT_EQ(audit[0].tipe_penyesuaian, "KOLEK_M");
    } else {
      EXPECT_TRUE(audit.empty()) << c.macet;
    }
  }
  // A loss day after the period end's day counts one month less.
  loan.tgl_mulai_macet = "2023-06-30";
  // From 2023-06-30 the day of the month is reached on 30 November: 29 full months, reported as
  // 30. From 2023-07-31 it is not: 27 full months, reported as 28. One month later at the start
  // thus costs two months here.
  std::vector<service::AuditAdjustmentEntry> a30, a31;
  calc::CollateralRow item = {{"ikatan_agunan_detail", "c"}, {"nilai_apht_detail", "10"}};
  calc::DeriveForm061Row(loan, item, {}, persen, "20251130", "p", "x", "001", &a30);
  loan.tgl_mulai_macet = "2023-07-31";
  calc::DeriveForm061Row(loan, item, {}, persen, "20251130", "p", "x", "001", &a31);
  ASSERT_EQ(a30.size(), 1u);
  ASSERT_EQ(a31.size(), 1u);
  EXPECT_NE(a30[0].keterangan.find("macet 30 bulan"), std::string::npos) << a30[0].keterangan;
  EXPECT_NE(a31[0].keterangan.find("macet 28 bulan"), std::string::npos) << a31[0].keterangan;
}

// A small first-generation core: offices, customers, loans and the month's snapshot, the
// accruals and the flat differences, and the report's full Form 06 table.
class LoanForms : public LapbulBank {
 protected:
  // The base fixture goes first, since the worker is built on its target_. The handler keeps using
  // the worker, so the worker is made before it. The router is replaced by one that carries the
  // report routes and the calculation routes in one group, and the report is created through it
  // before the core tables are rebuilt.
  void SetUp() override {
    LapbulBank::SetUp();
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    CreateReport("2025", "11", "0");
    form_ = "`" + rep_ + "`.`202511_0_lbi_2018_06`";
    const std::string m = main_ + ".";
    // The tables of the base fixture are dropped because the loan forms read more columns than
    // they have; they are made again below with just the columns these tests need.
    Exec("DROP TABLE " + m + "kredit");
    Exec("DROP TABLE " + m + "nasabah");
    Exec("CREATE TABLE " + m + "app_kode_kantor (kode_kantor VARCHAR(5), sandi_cabang VARCHAR(5))");
    Exec("INSERT INTO " + m + "app_kode_kantor VALUES ('01', '001'), ('02', '002')");
    Exec("CREATE TABLE " + m + "nasabah (nasabah_id VARCHAR(20), no_cif_slik VARCHAR(20), no_id "
         "VARCHAR(40), npwp VARCHAR(30), jenis_debitur VARCHAR(5), gol_debitur VARCHAR(10), kota_kab "
         "VARCHAR(10))");
    // C1 has an identity number and no tax number, C2 the reverse. The form must fall back to the
    // tax number for C2 and strip its punctuation, giving 0123456789.
    Exec("INSERT INTO " + m + "nasabah VALUES ('C1', '', '3201.0101', '', '0', '', '0191'), "
         "('C2', '', '', '01.234.567-8/9', '1', '', '0192')");
    Exec("CREATE TABLE " + m + "kredit (no_rekening VARCHAR(25), nasabah_id VARCHAR(20), kode_kantor "
         "VARCHAR(5), kode_produk VARCHAR(5), status INT, baki_debet DECIMAL(20,2), saldo_bank "
         "DECIMAL(20,2), jml_pinjaman DECIMAL(20,2), tgl_realisasi DATE, tgl_jatuh_tempo DATE, "
         "type_kredit VARCHAR(5), suku_bunga_per_tahun DECIMAL(7,4), bi_sifat VARCHAR(5), "
         "slik_kode_jenis_penggunaan VARCHAR(5), sektor_ekonomi VARCHAR(60), reschedulling INT, "
         "flag_lunas INT)");
    // All balances here are 0, so a calculation that took them from this table instead of the
    // month's snapshot would show at once. L5 is closed and has no balance in the snapshot either,
    // so it must stay out. The other four make three pairs of office and product: 001 with K01 and
    // K02, and 002 with K01.
    Exec("INSERT INTO " + m + "kredit VALUES "
         "('L1', 'C1', '01', 'K01', 1, 0, 0, 2000000, '2024-03-15', '2027-03-15', '100', 18, '1', "
         "'1', 'S1', 0, 0), "
         "('L2', 'C2', '01', 'K01', 1, 0, 0, 500000, '2025-01-02', '2026-01-02', '100', 12, '1', '3', "
         "'S2', 0, 0), "
         "('L3', 'C1', '01', 'K02', 1, 0, 0, 800000, '2025-02-01', '2026-02-01', '510', 20, '6', '1', "
         "'S1', 0, 0), "
         "('L4', 'C2', '02', 'K01', 1, 0, 0, 900000, '2025-05-01', '2027-05-01', '100', 15, '1', '1', "
         "'S1', 0, 0), "
         "('L5', 'C2', '02', 'K01', 0, 0, 0, 100000, '2020-01-01', '2021-01-01', '100', 15, '1', '1', "
         "'S1', 0, 1)");
    Exec("CREATE TABLE " + m + "sid_ref_sektor_ekonomi (desc1 VARCHAR(60), kode_slik VARCHAR(10))");
    Exec("INSERT INTO " + m + "sid_ref_sektor_ekonomi VALUES ('S1', '004110'), ('S2', '000500')");
    Exec("CREATE TABLE " + m + "kre_kode_type (kode_type_kredit VARCHAR(5), sandi_ojk VARCHAR(5))");
    Exec("INSERT INTO " + m + "kre_kode_type VALUES ('100', '11'), ('510', '21')");
    Exec("CREATE TABLE " + m + "kredit_251130 (no_rekening VARCHAR(25), baki_debet DECIMAL(20,2), "
         "saldo_bank DECIMAL(20,2), kolektibilitas CHAR(3), tunggakan_pokok DECIMAL(20,2), "
         "tunggakan_bunga DECIMAL(20,2), jml_hari_pokok INT, jml_hari_bunga INT, tgl_mulai_macet DATE, "
         "nilai_ckpn DECIMAL(20,2))");
    // The qualities mix digits and letters, and L3 has a lower-case dpk, which must read as 5. L1
    // ends on half a rupiah to fix the order of rounding and adding. L1 and L4 have no bank
    // balance and therefore take the loan balance plus the flat difference.
    Exec("INSERT INTO " + m + "kredit_251130 VALUES "
         "('L1', 1000000.50, 0, 'L', 0, 0, 0, 0, NULL, 0), "
         "('L2', 400000, 400000, 'M', 100000, 2000, 95, 95, '2025-06-15', 1500.5), "
         "('L3', 700000, 700000, 'dpk', 0, 0, 0, 0, NULL, 0), "
         "('L4', 850000, 0, '2', 50000, 0, 31, 0, NULL, 0), "
         "('L5', 0, 0, '1', 0, 0, 0, 0, NULL, 0)");
    Exec("CREATE TABLE " + m + "kre_accru_kyd (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans "
         "INT, provisi DECIMAL(20,2), adm_lainnya DECIMAL(20,2), adm_lainnya1 DECIMAL(20,2), biaya "
         "DECIMAL(20,2))");
    // Only L1 has accruals. The opening entry gives 30000 + 1000, the release of October takes off
    // 10000, and the entry of December lies after the month end and must not count, which leaves
    // 21000.
    Exec("INSERT INTO " + m + "kre_accru_kyd VALUES ('L1', '2024-03-15', 100, 30000, 1000, 0, 4000), "
         "('L1', '2025-10-31', 200, 10000, 0, 0, 1000), ('L1', '2025-12-31', 200, 9999, 0, 0, 0)");
    Exec("CREATE TABLE " + m + "kre_selisih_flat (no_rekening VARCHAR(25), my_kode_trans INT, selisih "
         "DECIMAL(20,2))");
    // The account is stored with blanks around it, so a lookup without trimming would miss the
    // 250000 that bring L1 from 1000001 to 1250001.
    Exec("INSERT INTO " + m + "kre_selisih_flat VALUES (' L1 ', 100, 250000), ('L4', 100, 10)");
    Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_00_4` (sandi_kantor) VALUES ('001'), ('002')");
    // The report's Form 06 with all its columns.
    std::string ddl = "CREATE TABLE " + form_ + " (id INT AUTO_INCREMENT PRIMARY KEY";
    // The table is built from the calculation's own column list, so a new column is covered
    // without touching this fixture. Types are picked by name, and the first match wins: dates and
    // day counts come before the amounts, and whatever matches nothing stays text.
    for (const std::string& c : calc::Form06ColumnNames()) {
      std::string type = "VARCHAR(255)";
      if (c.rfind("tanggal_", 0) == 0 || c == "angsuran_pokok_pertama") type = "DATE";
      else if (c.rfind("jml_hari", 0) == 0) type = "INT";
      else if (c == "suku_bunga" || c == "bagian_dijamin") type = "DECIMAL(10,2)";
      else if (c.find("tgk_") == 0 || c.find("nilai_") == 0 || c.find("plafond") == 0 ||
               c.find("baki") == 0 || c.find("provisi") == 0 || c.find("biaya") == 0 ||
               c.find("pend_") == 0 || c.find("cad_") == 0 || c.find("ckpn_") == 0 ||
               c.find("ppap") != std::string::npos || c == "longgar_tarik" || c == "pbyad")
        type = "DECIMAL(20,2)";
      ddl += ", " + c + " " + type;
    }
    Exec("DROP TABLE " + form_);
    Exec(ddl + ")");
  }
  // Taken down in the reverse order of use: the handler refers to the worker and the worker holds
  // a plain pointer to the audit service, so each goes before the thing it uses. The base fixture,
  // which owns the database, comes last.
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    audit_.reset();
    LapbulBank::TearDown();
  }
  // Starts a calculation and waits for its end. A final status alone is not enough: the worker
  // must also have left the run, or a following Run of the same form could find it still busy.
  // After 60 seconds the last progress is reported as a failure and returned.
  json::Json Run(const std::string& code) {
    LReply r = Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=202511&prefixTable=202511_0");
    EXPECT_EQ(r.raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    const auto until = std::chrono::steady_clock::now() + 60s;
    json::Json p;
    while (std::chrono::steady_clock::now() < until) {
      p = Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
      const std::string s = p.value("status", "");
      if ((s == "done" || s == "error" || s == "stopped") && !worker_->IsRunning(code)) return p;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << p.dump();
    return p;
  }
  // The server computes this over the values of all rows, the generated id among them. An equal
  // checksum after a rerun therefore means the same rows under the same ids, not merely the same
  // totals.
  std::string Checksum() {
    return pool_->Query("CHECKSUM TABLE " + form_).rows.at(0).at(1).value_or("<null>");
  }

  std::string form_;
  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

TEST_F(LoanForms, Form06MatchesTheCoreAndRerunsAlike) {
  json::Json p = Run("06");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  // Independent: active loans of the snapshot per office and quality, the outstanding being the
  // bank balance, else the loan balance plus the flat difference.
  const std::string m = main_ + ".";
  // BINARY makes the comparison of the letters case-sensitive, as the row rule is. The result has
  // three groups: office 001 quality 1 with L1 at 1250001, quality 5 with L2 and L3 at 1100000,
  // and office 002 quality 2 with L4 at 850010.
  const std::string expected =
      "SELECT d.sandi_cabang, CASE BINARY TRIM(a.kolektibilitas) WHEN 'L' THEN 1 WHEN '1' THEN 1 WHEN '2' "
      "THEN 2 WHEN 'DPK' THEN 2 WHEN 'KL' THEN 3 WHEN 'D' THEN 4 ELSE 5 END AS q, COUNT(*), "
      "SUM(CASE WHEN a.saldo_bank > 0 THEN ROUND(a.saldo_bank) ELSE ROUND(a.baki_debet) + "
      "COALESCE((SELECT ROUND(SUM(s.selisih)) FROM " + m + "kre_selisih_flat s WHERE "
      "TRIM(s.no_rekening) = a.no_rekening), 0) END) FROM " + m + "kredit_251130 a JOIN " + m +
      "kredit b ON a.no_rekening = b.no_rekening JOIN " + m + "app_kode_kantor d ON b.kode_kantor = "
      "d.kode_kantor WHERE a.saldo_bank > 0 OR a.baki_debet > 0 OR b.status = 1 GROUP BY 1, 2 "
      "ORDER BY 1, 2";
  const std::string got =
      "SELECT sandi_kantor, CAST(kualitas AS UNSIGNED), COUNT(*), SUM(baki_debet) FROM " + form_ +
      " GROUP BY 1, 2 ORDER BY 1, 2";
  auto rows = [&](const std::string& sql) {
    std::string out;
    for (const auto& r : pool_->Query(sql).rows) {
      for (const auto& v : r) out += v.value_or("<null>") + "|";
      out += "\n";
    }
    return out;
  };
  const std::string want = rows(expected);
  // Both sides are compared as text, and the independent query yields whole numbers, so ".00|" is
  // cut to "|" in the form's rows. An amount with real cents would keep them and fail the
  // comparison.
  std::string have = rows(got);
  // The form holds whole rupiah as DECIMAL(20,2).
  for (size_t at; (at = have.find(".00|")) != std::string::npos;) have.replace(at, 4, 1, '|');
  EXPECT_EQ(have, want);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + form_), 4);  // L5 is neither active nor open
  // Row rules on the stored rows.
  EXPECT_EQ(Scalar("SELECT baki_debet FROM " + form_ + " WHERE no_rekening_cbs = 'L1'"), "1250001.00");
  EXPECT_EQ(Scalar("SELECT provisi_belum_diamor FROM " + form_ + " WHERE no_rekening_cbs = 'L1'"),
            "21000.00");
  EXPECT_EQ(Scalar("SELECT no_identitas FROM " + form_ + " WHERE no_rekening_cbs = 'L2'"), "0123456789");
  EXPECT_EQ(Scalar("SELECT kualitas FROM " + form_ + " WHERE no_rekening_cbs = 'L3'"), "5");
  EXPECT_EQ(Scalar("SELECT jenis FROM " + form_ + " WHERE no_rekening_cbs = 'L3'"), "99");
  EXPECT_EQ(Scalar("SELECT suku_bunga_cara FROM " + form_ + " WHERE no_rekening_cbs = 'L3'"), "21");
  EXPECT_EQ(Scalar("SELECT tanggal_mulai_macet FROM " + form_ + " WHERE no_rekening_cbs = 'L2'"),
            "2025-06-15");
  // An allowance of 1500.5 is stored as whole rupiah, half rounded up.
  EXPECT_EQ(Scalar("SELECT cad_kerugian_penurunan FROM " + form_ + " WHERE no_rekening_cbs = 'L2'"),
            "1501.00");
  // The pairs of office and product are computed separately, yet the stored ids must follow the
  // account order whichever pair ends first. The equal checksums of the reruns below depend on
  // this as well.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(no_rekening_cbs ORDER BY id) FROM " + form_), "L1,L2,L3,L4");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                  "' AND TABLE_NAME LIKE '%kalk%'"),
            0);

  // An edited end-of-contract date survives a recalculation; otherwise a rerun is identical.
  const std::string first = Checksum();
  EXPECT_EQ(Run("06").value("status", ""), "done");
  EXPECT_EQ(Checksum(), first);
  Exec("UPDATE " + form_ + " SET tanggal_akad_akhir = '2031-12-31' WHERE no_rekening_cbs = 'L4'");
  EXPECT_EQ(Run("06").value("status", ""), "done");
  EXPECT_EQ(Scalar("SELECT tanggal_akad_akhir FROM " + form_ + " WHERE no_rekening_cbs = 'L4'"),
            "2031-12-31");
}

TEST_F(LoanForms, AMissingSnapshotFailsEveryPairAndKeepsTheForm) {
  // A first good run gives the form rows worth keeping; with an empty form the comparison at the
  // end would prove nothing.
  EXPECT_EQ(Run("06").value("status", ""), "done");
  const std::string before = Checksum();
  Exec("DROP TABLE " + main_ + ".kredit_251130");
  json::Json p = Run("06");
  EXPECT_EQ(p.value("status", ""), "error");
  // The cause, not only the count, reaches the page.
  const std::string msg = p.value("message", "");
  // The three pairs are those of the active loans: 001 with K01, 001 with K02 and 002 with K01.
  // The message counts them and carries the first error, which has to name the table that is gone.
  EXPECT_EQ(msg.rfind("❌ Error: semua 3 kombinasi gagal; pertama: ", 0), 0u) << msg;
  EXPECT_NE(msg.find("kredit_251130"), std::string::npos) << msg;
  EXPECT_EQ(Checksum(), before);
}

TEST_F(LoanForms, Form061CoversEachLoanItemOnceWithTheHaircut) {
  // The audit table must exist before a job writes to it. The worker gets only a pointer, so the
  // fixture keeps the service alive until the worker is gone.
  audit_ = std::make_unique<service::AuditService>(pool_, rep_);
  audit_->EnsureTable(Context::Background());
  worker_->SetAuditService(audit_.get());
  const std::string m = main_ + ".";
  // The loss date is moved back before Form 06 runs, because L2's date from the snapshot, June
  // 2025, would give no haircut. From 2023-05-15 to the month end it is 31 months, which counts
  // half for tie c.
  Exec("UPDATE " + m + "kredit_251130 SET tgl_mulai_macet = '2023-05-15' WHERE no_rekening = 'L2'");
  Exec("ALTER TABLE " + m + "kredit ADD COLUMN agunan_id1 VARCHAR(25), ADD COLUMN agunan_id2 VARCHAR(25)");
  // The links are laid out to overlap. A1 belongs to L2 both by the loan's field and by the
  // relation table and must give one row; A3 is shared by L1 and L4 and gives a row for each; L1
  // also has A2 by relation only, and L3 has its item in the second field. That makes five rows.
  Exec("UPDATE " + m + "kredit SET agunan_id1 = 'A1' WHERE no_rekening = 'L2'");
  Exec("UPDATE " + m + "kredit SET agunan_id1 = 'A3', agunan_id2 = '' WHERE no_rekening IN ('L1', 'L4')");
  Exec("UPDATE " + m + "kredit SET agunan_id2 = 'A4' WHERE no_rekening = 'L3'");
  Exec("CREATE TABLE " + m + "kre_agunan (agunan_id VARCHAR(25), jenis_agunan_detail VARCHAR(10), "
       "ikatan_agunan_detail VARCHAR(5), nilai_apht_detail DECIMAL(20,2), nilai_pasar_detail "
       "DECIMAL(20,2), nilai_fidusia_detail DECIMAL(20,2), saldo_blokir_tab_agunan DECIMAL(20,2), "
       "nilai_taksasi_detail DECIMAL(20,2), alamat_agunan VARCHAR(200), slik_tgl_penilaian_independen DATE)");
  // Each item tests one way to a value: A1 a mortgage amount, A2 a market value with a tie written
  // " H ", A3 blocked savings, A4 a tie z that counts for nothing although it has an estimate.
  Exec("INSERT INTO " + m + "kre_agunan VALUES "
       "('A1', '6', 'c', 1000000, 0, 0, 0, 0, 'Sawah', NULL), "
       "('A2', '5', ' H ', 0, 300000, 0, 0, 0, 'Motor', NULL), "
       "('A3', '1', 'a', 0, 0, 0, 2500000, 0, 'Tabungan', NULL), "
       "('A4', '6', 'z', 0, 0, 0, 0, 400000, 'Kebun', NULL)");
  Exec("CREATE TABLE " + m + "kre_agunan_relasi (agunan_id VARCHAR(25), no_rekening VARCHAR(25))");
  Exec("INSERT INTO " + m + "kre_agunan_relasi VALUES ('A1', 'L2'), ('A2', 'L1')");
  Exec("CREATE TABLE " + m + "kre_kode_jenis_agunan (kode_jenis_agunan VARCHAR(10), sandi_ojk VARCHAR(5))");
  Exec("INSERT INTO " + m + "kre_kode_jenis_agunan VALUES ('1', '101'), ('6', '201')");
  Exec("CREATE TABLE " + m + "kre_kode_ikatan_hukum_agunan (kode_ikatan_hukum VARCHAR(5), "
       "persen_default DECIMAL(7,2))");
  // The tie code C is upper case here while the item has c, so the percentage must be found
  // without regard to case. There is no entry for z.
  Exec("INSERT INTO " + m + "kre_kode_ikatan_hukum_agunan VALUES ('C', 100), ('h', 50), ('a', 100), "
       "('k', 70)");
  const std::string f061 = "`" + rep_ + "`.`202511_0_lbi_2018_06_1`";
  Exec("DROP TABLE " + f061);
  Exec("CREATE TABLE " + f061 + " (id INT AUTO_INCREMENT PRIMARY KEY, flag_detail VARCHAR(3), "
       "sandi_kantor VARCHAR(3), kode_register_agunan VARCHAR(30), no_rekening VARCHAR(30), "
       "jenis_agunan VARCHAR(255), alamat_agunan VARCHAR(255), nilai_diagunkan DECIMAL(20,2), "
       "nilai_agunan_nominal DECIMAL(20,2), nilai_agunan_penilai DECIMAL(20,2), "
       "nilai_agunan_tgl_penilaian DATE, nilai_yg_diperhtngkan_liq DECIMAL(20,2), "
       "nilai_yg_dperhtngkan_non_liq DECIMAL(20,2), ikatan_agunan_detail VARCHAR(5))");
  // Form 06 has to be there first, since the collateral form covers exactly the loans it lists.
  ASSERT_EQ(Run("06").value("status", ""), "done");
  json::Json p = Run("061");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  // Independent: distinct (loan, item) over the loan fields and the link table, for Form 06's loans.
  const std::string want =
      "SELECT COUNT(*) FROM (SELECT no_rekening, agunan_id1 AS ag FROM " + m + "kredit WHERE "
      "agunan_id1 <> '' UNION SELECT no_rekening, agunan_id2 FROM " + m + "kredit WHERE agunan_id2 <> '' "
      "UNION SELECT no_rekening, agunan_id FROM " + m + "kre_agunan_relasi) u JOIN " + form_ +
      " f ON f.no_rekening_cbs = u.no_rekening";
  // The count is checked twice: against the query, which would hide an error in the test data, and
  // against the plain number 5 known from the data above.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f061), Count(want));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f061), 5);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(no_rekening, ':', kode_register_agunan) ORDER BY id) FROM " +
                   f061),
            "L1:A2,L1:A3,L2:A1,L3:A4,L4:A3");
  // 1000000 at 100 percent, halved for the loss loan, is 500000. The type is no longer the 201 of
  // the reference table: the tie c turns it into 202.
  EXPECT_EQ(Scalar("SELECT CONCAT(jenis_agunan, '/', nilai_yg_dperhtngkan_non_liq) FROM " + f061 +
                   " WHERE kode_register_agunan = 'A1'"),
            "202/500000.00");
  // With no fiduciary amount the market value is used: 300000 at 50 percent is 150000. The tie is
  // stored trimmed and in lower case.
  EXPECT_EQ(Scalar("SELECT CONCAT(jenis_agunan, '/', nilai_yg_dperhtngkan_non_liq, '/', ikatan_agunan_detail) "
                   "FROM " + f061 + " WHERE kode_register_agunan = 'A2'"),
            "212/150000.00/h");
  EXPECT_EQ(Scalar("SELECT CONCAT(jenis_agunan, '/', nilai_yg_diperhtngkan_liq) FROM " + f061 +
                   " WHERE no_rekening = 'L4'"),
            "101/2500000.00");
  EXPECT_EQ(Scalar("SELECT CONCAT(jenis_agunan, '/', nilai_yg_dperhtngkan_non_liq) FROM " + f061 +
                   " WHERE kode_register_agunan = 'A4'"),
            "205/0.00");
  const std::string entries = "SELECT COUNT(*) FROM " + rep_ + ".sys_audit_adjustment WHERE form_code = "
                              "'0601' AND record_id = 'rek:L2, ag:A1' AND keterangan = 'Penyesuaian "
                              "jaminan diperhitungkan Kolek M (macet 31 bulan, ikatan c)'";
  EXPECT_EQ(Count(entries), 1);
  const std::string first = Scalar("SELECT CONCAT(COUNT(*), SUM(nilai_diagunkan)) FROM " + f061);
  EXPECT_EQ(Run("061").value("status", ""), "done");
  EXPECT_EQ(Count(entries), 1);  // a rerun replaces its entries
  EXPECT_EQ(Scalar("SELECT CONCAT(COUNT(*), SUM(nilai_diagunkan)) FROM " + f061), first);
}

TEST(LapbulForm07Rows, SharesAreWholeWithTheRemainderFirst) {
  // Each share is the quotient cut toward zero and the first share takes what is left: 100 over 3
  // is 34, 33, 33, and -5 over 2 is -3, -2. The shares therefore always add up to the amount, so
  // the form's total cannot drift from the core's.
  EXPECT_EQ(calc::Shares(100, 3), (std::vector<int64_t>{34, 33, 33}));
  EXPECT_EQ(calc::Shares(90000000, 2), (std::vector<int64_t>{45000000, 45000000}));
  EXPECT_EQ(calc::Shares(7, 1), (std::vector<int64_t>{7}));
  EXPECT_EQ(calc::Shares(-5, 2), (std::vector<int64_t>{-3, -2}));
}

TEST_F(LoanForms, Form07SharesEachTakeoverOverItsRecordsInOneTransaction) {
  const std::string m = main_ + ".";
  Exec("ALTER TABLE " + m + "nasabah ADD COLUMN alamat VARCHAR(200)");
  Exec("UPDATE " + m + "nasabah SET alamat = ''");
  Exec("CREATE TABLE " + m + "kretrans (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "kode_trans VARCHAR(5), pokok DECIMAL(20,2))");
  // L1 nets 100000000 + 20000000 - 30000000 = 90000000, which its two records share at 45000000
  // each. L2 has a takeover but no record. L3 is repaid in full by a transaction that shows it
  // only in kode_trans, 750, so both codes have to be read. L4's takeover lies after the month
  // end.
  Exec("INSERT INTO " + m + "kretrans VALUES ('L1', '2025-03-01', 700, '700', 100000000), "
       "('L1', '2025-04-01', 700, '700', 20000000), ('L1', '2025-05-01', 710, '710', 30000000), "
       "('L2', '2025-02-01', 700, '700', 50000000), ('L3', '2025-01-01', 700, '700', 10000000), "
       "('L3', '2025-02-01', 200, '750', 10000000), ('L4', '2025-12-05', 700, '700', 5000000)");
  Exec("CREATE TABLE " + m + "kre_agunan (agunan_id VARCHAR(60), alamat_agunan VARCHAR(200), "
       "deskripsi_ringkas VARCHAR(200), ikatan_agunan_detail VARCHAR(5))");
  // The address is longer than the form takes; it must be cut to 150 characters, not fail the
  // insert.
  const std::string longer(200, 'x');
  Exec("INSERT INTO " + m + "kre_agunan VALUES ('A1', '" + longer + "', 'Sawah', 'c'), "
       "('A2', '', 'Rumah', 'c')");
  Exec("CREATE TABLE " + m + "kre_agunan_relasi (agunan_id VARCHAR(60), no_rekening VARCHAR(25))");
  Exec("INSERT INTO " + m + "kre_agunan_relasi VALUES ('A1', 'L1'), ('A2', 'L1')");
  const std::string f07 = "`" + rep_ + "`.`202511_0_lbi_2018_07`";
  Exec("DROP TABLE " + f07);
  Exec("CREATE TABLE " + f07 + " (id INT AUTO_INCREMENT PRIMARY KEY, flag_detail VARCHAR(3), "
       "sandi_kantor VARCHAR(3), jenis_agunan VARCHAR(255), alamat_agunan VARCHAR(255), "
       "tanggal_pengambilalihan DATE, nilai_pengakuan_awal DECIMAL(20,2), akumulasi_kerugian "
       "DECIMAL(20,2), jumlah DECIMAL(20,2), nilai_bersih_yg_direalisasikan DECIMAL(20,2), "
       "no_rekening_internal VARCHAR(30), agunan_id_internal VARCHAR(30))");
  // A row left from an earlier calculation. The new run must replace it, which is checked with L3
  // and L4 further down.
  Exec("INSERT INTO " + f07 + " (flag_detail, no_rekening_internal) VALUES ('D01', 'OLD')");
  json::Json p = Run("07");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 07 selesai dihitung dan disimpan.");
  // Independent: per foreclosed account up to the month end, takeovers minus repayments.
  const std::string want =
      "SELECT no_rekening, SUM(CASE WHEN my_kode_trans = 700 THEN pokok ELSE 0 END) - SUM(CASE WHEN "
      "my_kode_trans BETWEEN 701 AND 799 OR kode_trans BETWEEN '701' AND '799' THEN pokok ELSE 0 END) "
      "AS net FROM " + m + "kretrans WHERE tgl_trans <= '2025-11-30' AND no_rekening IN (SELECT "
      "no_rekening FROM " + m + "kretrans WHERE my_kode_trans = 700 AND tgl_trans <= '2025-11-30') "
      "GROUP BY no_rekening HAVING net > 0 ORDER BY no_rekening";
  auto rows = [&](const std::string& sql) {
    std::string out;
    for (const auto& r : pool_->Query(sql).rows) out += r[0].value_or("") + "=" + r[1].value_or("") + ";";
    return out;
  };
  EXPECT_EQ(rows("SELECT no_rekening_internal, SUM(jumlah) FROM " + f07 +
                 " GROUP BY 1 ORDER BY 1"),
            rows(want));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f07 + " WHERE no_rekening_internal = 'L1'"), 2);
  // Of the two takeovers of L1 the earlier one gives the date, while the amount is the record's
  // share of the net sum.
  EXPECT_EQ(Scalar("SELECT CONCAT(tanggal_pengambilalihan, '/', nilai_pengakuan_awal, '/', "
                   "akumulasi_kerugian, '/', LENGTH(alamat_agunan), '/', jenis_agunan) FROM " + f07 +
                   " WHERE agunan_id_internal = 'A1'"),
            "2025-03-01/45000000.00/0.00/150/02");
  // A2 has no address, so its short description stands in; L2 has no record at all and still gets
  // one row, with a fixed text as its address.
  EXPECT_EQ(Scalar("SELECT alamat_agunan FROM " + f07 + " WHERE agunan_id_internal = 'A2'"), "Rumah");
  EXPECT_EQ(Scalar("SELECT CONCAT(alamat_agunan, '/', sandi_kantor) FROM " + f07 +
                   " WHERE no_rekening_internal = 'L2'"),
            "TIDAK ADA DATA ALAMAT/001");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f07 + " WHERE no_rekening_internal IN ('OLD', 'L3', 'L4')"), 0);

  // Over an integer key spread wide the takeovers are looked for in ranges of it at once: L1's
  // two fall in the first and the last range, L2's only one is the highest key; the rows are the
  // very same.
  const std::string form_rows = "SELECT flag_detail, sandi_kantor, jenis_agunan, alamat_agunan, "
                                "tanggal_pengambilalihan, nilai_pengakuan_awal, akumulasi_kerugian, "
                                "jumlah, no_rekening_internal, agunan_id_internal FROM " + f07 + " ORDER BY id";
  auto all_rows = [&] {
    std::string out;
    for (const auto& r : pool_->Query(form_rows).rows) {
      for (const auto& v : r) out += v.value_or("<null>") + "|";
      out += ";";
    }
    return out;
  };
  const std::string whole = all_rows();
  Exec("ALTER TABLE " + m + "kretrans ADD COLUMN kretrans_id BIGINT AUTO_INCREMENT PRIMARY KEY FIRST");
  // The keys are raised from the highest down, so that a new value cannot hit a key that is still
  // waiting for its own update. Afterwards they run from 1000 to 7000, and the next two statements
  // move single rows to 9000 and 10000 to place them at the end of the key range.
  Exec("UPDATE " + m + "kretrans SET kretrans_id = kretrans_id * 1000 ORDER BY kretrans_id DESC");
  Exec("UPDATE " + m + "kretrans SET kretrans_id = 9000 WHERE no_rekening = 'L1' AND tgl_trans = '2025-04-01'");
  Exec("UPDATE " + m + "kretrans SET kretrans_id = 10000 WHERE no_rekening = 'L2'");
  p = Run("07");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(all_rows(), whole);

  // A failed write leaves the form as it was.
  const std::string before = pool_->Query("CHECKSUM TABLE " + f07).rows.at(0).at(1).value_or("");
  // The core's column holds 60 characters and takes this id, but agunan_id_internal in the form
  // holds 30, so the failure comes only when the row is written. The item and its relation are
  // renamed alike, or the record would no longer be found and nothing would fail.
  Exec("UPDATE " + m + "kre_agunan SET agunan_id = 'A2-this-id-is-far-too-long-for-its-column' "
       "WHERE agunan_id = 'A2'");
  Exec("UPDATE " + m + "kre_agunan_relasi SET agunan_id = 'A2-this-id-is-far-too-long-for-its-column' "
       "WHERE agunan_id = 'A2'");
  p = Run("07");
  EXPECT_EQ(p.value("status", ""), "error") << p.dump();
  // The message names the writing step, which shows that the run got past its calculation. The
  // checksum then proves that the removal of the old rows was undone with the failed insert.
  EXPECT_NE(p.value("message", "").find("flushBatchForm07 error: "), std::string::npos);
  EXPECT_EQ(pool_->Query("CHECKSUM TABLE " + f07).rows.at(0).at(1).value_or(""), before);
}

// A record belongs to the account of its relation, or to its own account field when it has no
// related account: never to both, whatever the other field says.
TEST_F(LoanForms, Form07KeysEachRecordByItsRelationElseItsOwnAccount) {
  const std::string m = main_ + ".";
  Exec("ALTER TABLE " + m + "nasabah ADD COLUMN alamat VARCHAR(200)");
  Exec("CREATE TABLE " + m + "kretrans (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "kode_trans VARCHAR(5), pokok DECIMAL(20,2))");
  // L3 has a transaction but no takeover, so a record that belongs to L3 must vanish from the
  // form.
  Exec("INSERT INTO " + m + "kretrans VALUES ('L1', '2025-03-01', 700, '700', 50000000), "
       "('L2', '2025-04-01', 700, '700', 30000000), ('L3', '2025-04-01', 100, '100', 1000)");
  Exec("CREATE TABLE " + m + "kre_agunan (agunan_id VARCHAR(60), no_rekening_agunan VARCHAR(25), "
       "alamat_agunan VARCHAR(200))");
  Exec("INSERT INTO " + m + "kre_agunan VALUES ('A1', 'L1', 'a1'), ('A2', 'L1', 'a2'), "
       "('A3', 'L3', 'a3'), ('A4', 'L2', 'a4'), ('A5', '', 'a5')");
  Exec("CREATE TABLE " + m + "kre_agunan_relasi (agunan_id VARCHAR(60), no_rekening VARCHAR(25))");
  // A2 is moved from L1 to L3 by its relation, A3 from L3 to L2. A4's relation has an empty
  // account, which counts as none, so its own field L2 holds. A5 has no account of its own and
  // belongs to L1 by relation. A1 has no relation and stays with L1.
  Exec("INSERT INTO " + m + "kre_agunan_relasi VALUES ('A2', 'L3'), ('A3', 'L2'), ('A4', ''), ('A5', 'L1')");
  const std::string f07 = "`" + rep_ + "`.`202511_0_lbi_2018_07`";
  std::string ddl = "CREATE TABLE " + f07 + " (id INT AUTO_INCREMENT PRIMARY KEY";
  for (const std::string& c : calc::Form07ColumnNames())
    ddl += ", " + c + (c == "tanggal_pengambilalihan" ? " DATE" : c.rfind("nilai_", 0) == 0 ||
                       c == "akumulasi_kerugian" || c == "jumlah" ? " DECIMAL(20,2)" : " VARCHAR(255)");
  Exec("DROP TABLE " + f07);
  Exec(ddl + ")");
  const json::Json p = Run("07");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  // The amounts confirm the count of records per account: 50000000 over two for L1 and 30000000
  // over two for L2. A record counted for both of its accounts would change the shares, not only
  // add a line.
  std::string got;
  for (const auto& r : pool_->Query("SELECT no_rekening_internal, agunan_id_internal, jumlah FROM " +
                                    f07 + " ORDER BY 1, 2").rows)
    got += r[0].value_or("") + ":" + r[1].value_or("") + "=" + r[2].value_or("") + ";";
  // L1: its own A1 and, by relation, A5; A2 is L3's. L2: A3 by relation, A4 by its own field.
  EXPECT_EQ(got, "L1:A1=25000000.00;L1:A5=25000000.00;L2:A3=15000000.00;L2:A4=15000000.00;");
}

// A Form 15 table of the form's own columns, under an integer id.
std::string Form15Ddl(const std::string& f15) {
  // Types follow the column names: one date, amounts for the balances, arrears and collateral
  // value, and text for everything else, so the table keeps pace with the calculation's list.
  std::string ddl = "CREATE TABLE " + f15 + " (id INT AUTO_INCREMENT PRIMARY KEY";
  for (const std::string& c : calc::Form15ColumnNames())
    ddl += ", " + c + (c == "tgl_hapus_buku" ? " DATE" :
                       c.rfind("saldo_", 0) == 0 || c.rfind("tgk_", 0) == 0 || c == "agunan_nilai"
                           ? " DECIMAL(20,2)"
                           : " VARCHAR(255)");
  return ddl + ")";
}

TEST_F(LoanForms, Form15ListsWriteOffsWithTheirBalancesAndCollateral) {
  const std::string m = main_ + ".";
  Exec("CREATE TABLE " + m + "kretrans (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "kode_trans VARCHAR(5), pokok DECIMAL(20,2), bunga DECIMAL(20,2))");
  // L1 still owes 1000000 - 300000 = 700000; its payment of December is after the month end. L3 is
  // paid off and must be missing. L4 has no principal but 90000 of interest, which is enough to be
  // listed. L2 was written off under 810 only.
  Exec("INSERT INTO " + m + "kretrans VALUES "
       "('L1', '2025-03-01', 800, '800', 1000000, 200000), ('L1', '2025-06-01', 900, '900', 300000, 250000), "
       "('L2', '2025-04-01', 810, '810', 500000, 0), "
       "('L3', '2025-04-01', 800, '800', 400000, 0), ('L3', '2025-05-01', 900, '900', 400000, 0), "
       "('L4', '2025-01-01', 800, '800', 0, 90000), "
       "('L1', '2025-12-15', 900, '900', 1000000, 0)");
  Exec("ALTER TABLE " + m + "kredit ADD COLUMN agunan_id1 VARCHAR(25), ADD COLUMN bi_gol_debitur VARCHAR(5)");
  Exec("UPDATE " + m + "kredit SET agunan_id1 = 'A9' WHERE no_rekening = 'L1'");
  Exec("CREATE TABLE " + m + "kre_agunan (agunan_id VARCHAR(25), jenis_agunan_detail VARCHAR(10), "
       "alamat_agunan VARCHAR(200), nilai_pasar_detail DECIMAL(20,2))");
  Exec("INSERT INTO " + m + "kre_agunan VALUES ('A9', '6', 'Jl. Sawah', 750000.50)");
  Exec("CREATE TABLE " + m + "kre_kode_jenis_agunan (kode_jenis_agunan VARCHAR(10), sandi_ojk VARCHAR(5))");
  Exec("INSERT INTO " + m + "kre_kode_jenis_agunan VALUES ('6', '201')");
  const std::string f15 = "`" + rep_ + "`.`202511_0_lbi_2018_15`";
  Exec("DROP TABLE " + f15);
  Exec(Form15Ddl(f15));
  json::Json p = Run("15");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  // Independent: per office, the accounts still owing principal (or interest with no principal).
  auto rows = [&](const std::string& sql) {
    std::string out;
    for (const auto& r : pool_->Query(sql).rows) {
      for (const auto& v : r) out += v.value_or("<null>") + "|";
      out += ";";
    }
    return out;
  };
  // The query keeps an account when principal is left, or when none is left but interest is. A
  // negative principal drops it, even with interest open.
  const std::string want = rows(
      "SELECT d.sandi_cabang, COUNT(*), SUM(x.sisa) FROM (SELECT t.no_rekening, SUM(CASE WHEN "
      "t.my_kode_trans BETWEEN 800 AND 899 THEN t.pokok ELSE -t.pokok END) AS sisa, SUM(CASE WHEN "
      "t.my_kode_trans = 800 THEN t.bunga WHEN t.my_kode_trans = 900 THEN -t.bunga ELSE 0 END) AS tgk "
      "FROM " + m + "kretrans t WHERE t.my_kode_trans BETWEEN 800 AND 999 AND t.tgl_trans <= "
      "'2025-11-30' GROUP BY t.no_rekening HAVING sisa > 0 OR (sisa = 0 AND tgk > 0)) x JOIN " + m +
      "kredit k ON k.no_rekening = x.no_rekening JOIN " + m + "app_kode_kantor d ON d.kode_kantor = "
      "k.kode_kantor GROUP BY 1 ORDER BY 1");
  EXPECT_EQ(rows("SELECT sandi_kantor, COUNT(*), SUM(saldo_pokok) FROM " + f15 + " GROUP BY 1 ORDER BY 1"),
            want);
  EXPECT_EQ(rows("SELECT no_rekening, tgl_hapus_buku, saldo_pokok_hapus_buku, saldo_pokok, "
                 "tgk_bunga_hapus_buku, tgk_bunga_akum_tertagih, tgk_bunga, agunan_jenis, agunan_alamat, "
                 "agunan_nilai, gol_debitur, hub_dengan_bank FROM " + f15 + " ORDER BY id"),
            // L1: interest collected beyond the written-off interest never leaves arrears below 0.
            "L1|2025-03-01|1000000.00|700000.00|200000.00|250000.00|0.00|201|Jl. Sawah|750001.00|875|20|;"
            // L2: an "810" write-off alone has no write-off date or amounts.
            "L2|<null>|0.00|500000.00|0.00|0.00|0.00|299|-|0.00|875|20|;"
            "L4|2025-01-01|0.00|0.00|90000.00|0.00|90000.00|299|-|0.00|875|20|;");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f15 + " WHERE tgk_bunga < 0"), 0);

  // Over an integer primary key the transactions are read in ranges of it at once: L1's fall
  // in the first and the last of four, L3's in two; the rows are the very same.
  const std::string whole = rows("SELECT * FROM " + f15 + " ORDER BY id");
  Exec("ALTER TABLE " + m + "kretrans ADD COLUMN kretrans_id BIGINT AUTO_INCREMENT PRIMARY KEY FIRST");
  // The last transaction of L1 must hold the highest key, 7, for its rows to fall in both the
  // first and the last range. If the server numbered the rows otherwise, the comparison below
  // would no longer test that.
  ASSERT_EQ(Count("SELECT MAX(kretrans_id) FROM " + m + "kretrans WHERE no_rekening = 'L1'"), 7);
  p = Run("15");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(rows("SELECT * FROM " + f15 + " ORDER BY id"), whole);
  // Spread wide, the key also splits the scan that finds the pairs: the same rows. With two
  // loans of one office whose products differ in letter case alone, the server's one pair
  // stands: no row twice.
  Exec("UPDATE " + m + "kretrans SET kretrans_id = kretrans_id * 1000 ORDER BY kretrans_id DESC");
  for (const char* product : {"K01", "k01"}) {
    Exec("UPDATE " + m + "kredit SET kode_produk = '" + std::string(product) + "' WHERE no_rekening = 'L2'");
    p = Run("15");
    ASSERT_EQ(p.value("status", ""), "done") << p.dump();
    EXPECT_EQ(rows("SELECT * FROM " + f15 + " ORDER BY id"), whole) << product;
  }
}

// Codes the server compares as one are one: an account spelt with a trailing blank in one of
// its transactions, two products differing in letter case under a case-sensitive collation (two
// pairs for the server, one here), two products equal under the server's accent-blind
// comparison (one pair for the server, two here). Each loan is reported once.
TEST_F(LoanForms, Form15ReportsEachLoanOnceHoweverItsCodesAreSpelt) {
  const std::string m = main_ + ".";
  const std::string f15 = "`" + rep_ + "`.`202511_0_lbi_2018_15`";
  Exec("DROP TABLE " + f15);
  Exec(Form15Ddl(f15));
  // The tail of one query, used with three different select lists to read the column's type,
  // collation and character set.
  const std::string column =
      "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + main_ +
      "' AND TABLE_NAME = 'kredit' AND COLUMN_NAME = 'kode_produk'";
  // Both the column definition and the products are read before the first case changes them. The
  // cases run on the same tables, so each must hand the next one the original state.
  const std::string restore = "ALTER TABLE " + m + "kredit MODIFY kode_produk " +
                              Scalar("SELECT COLUMN_TYPE " + column) + " COLLATE " +
                              Scalar("SELECT COLLATION_NAME " + column);
  const std::string charset = Scalar("SELECT CHARACTER_SET_NAME " + column);
  std::map<std::string, std::string> product;
  for (const char* acc : {"L1", "L2"})
    product[acc] = Scalar("SELECT kode_produk FROM " + m + "kredit WHERE no_rekening = '" + acc + "'");
  struct Case {
    const char* name;
    std::string transactions;
    std::vector<std::string> setup;
    std::string want;
  };
  // In the first case the repayment is spelt "L1 " and must still cancel the write-off, leaving
  // only L2. In the other two the products are meant to be split or joined differently by the
  // server and by the calculation; a loan that was lost or read twice would show in the list.
  const std::vector<Case> cases = {
      {"trailing blank",
       "('L1', '2025-03-01', 800, '800', 1000000, 0), ('L1 ', '2025-06-01', 900, '900', 1000000, 0), "
       "('L2', '2025-04-01', 810, '810', 500000, 0)",
       {},
       "L2:500000.00"},
      {"letter case, case-sensitive",
       "('L1', '2025-03-01', 800, '800', 1000000, 0), ('L2', '2025-04-01', 810, '810', 500000, 0)",
       {"ALTER TABLE " + m + "kredit MODIFY kode_produk VARCHAR(5) CHARACTER SET " + charset +
            " COLLATE " + charset + "_bin",
        "UPDATE " + m + "kredit SET kode_produk = 'K01' WHERE no_rekening = 'L1'",
        "UPDATE " + m + "kredit SET kode_produk = 'k01' WHERE no_rekening = 'L2'"},
       "L1:1000000.00,L2:500000.00"},
      {"accent",
       "('L1', '2025-03-01', 800, '800', 1000000, 0), ('L2', '2025-04-01', 810, '810', 500000, 0)",
       {"UPDATE " + m + "kredit SET kode_produk = 'KÉ1' WHERE no_rekening = 'L1'",
        "UPDATE " + m + "kredit SET kode_produk = 'KE1' WHERE no_rekening = 'L2'"},
       "L1:1000000.00,L2:500000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DROP TABLE IF EXISTS " + m + "kretrans");
    Exec("CREATE TABLE " + m + "kretrans (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
         "kode_trans VARCHAR(5), pokok DECIMAL(20,2), bunga DECIMAL(20,2))");
    Exec("INSERT INTO " + m + "kretrans VALUES " + c.transactions);
    // The setup runs after the transactions are in place. In the case-sensitive one the column is
    // changed first and the products are written next, so that K01 and k01 are truly different
    // values for the server.
    for (const std::string& sql : c.setup) Exec(sql);
    const json::Json p = Run("15");
    EXPECT_EQ(p.value("status", ""), "done") << p.dump();
    // The list has no DISTINCT, so a loan reported twice appears twice and breaks the comparison.
    // An empty form would come back as NULL and not match either.
    EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(no_rekening, ':', saldo_pokok) ORDER BY no_rekening) FROM " +
                     f15),
              c.want);
    Exec(restore);
    for (const auto& [acc, code] : product)
      Exec("UPDATE " + m + "kredit SET kode_produk = '" + code + "' WHERE no_rekening = '" + acc + "'");
  }
}

TEST_F(LoanForms, AStopWhileALoaderWaitsKeepsTheOldRows) {
  ASSERT_EQ(Run("06").value("status", ""), "done");
  const std::string before = Checksum();
  // Another session holds the accrual table: the office loader waits for it.
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + main_ + ".kre_accru_kyd WRITE");
  Call("POST", "/api/lapbul/hitung/06/hitung?periode=202511&prefixTable=202511_0");
  // The query for the process list contains the table's name itself. Asking for a lock state keeps
  // it from counting itself, since it is running and not waiting.
  auto waiting = [&] {
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + main_ +
                 "' AND INFO LIKE '%kre_accru_kyd%' AND STATE LIKE '%lock%'");
  };
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (waiting() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  // The stop is sent only when a statement is known to wait on the lock; sent earlier, it could
  // end the run before the loader was reached, and the test would pass without testing anything.
  ASSERT_GT(waiting(), 0);
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/06/stop").raw,
            "{\"message\":\"Worker Form 06 dihentikan.\",\"success\":true}\n");
  json::Json p;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    p = Call("GET", "/api/lapbul/hitung/06/progress").body;
    if (p.value("message", "") == "🛑 Proses dihentikan" && !worker_->IsRunning("06")) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(p.value("status", ""), "stopped") << p.dump();
  // The lock is still held here, so the waiting statement cannot have finished by itself: it is
  // gone because the stop ended it. Releasing the lock before this check would make the two
  // impossible to tell apart.
  EXPECT_EQ(waiting(), 0);
  locker.Exec("UNLOCK TABLES");
  EXPECT_EQ(Checksum(), before);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                  "' AND TABLE_NAME LIKE '%kalk%'"),
            0);
}

// The run's end is recorded and its work table dropped before its stopped state shows: a page
// that starts the form again as soon as it reads the state is not refused.
TEST_F(LoanForms, AStopCutsAParallelRunThatThenStartsAgainAtOnce) {
  ASSERT_EQ(Run("06").value("status", ""), "done");
  const std::string before = Checksum();
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + main_ + ".kre_accru_kyd WRITE");
  ASSERT_EQ(Call("POST", "/api/lapbul/hitung/06/hitung?periode=202511&prefixTable=202511_0").raw,
            "{\"message\":\"Worker Form 06 dimulai.\",\"success\":true}\n");
  auto waiting = [&] {
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + main_ +
                 "' AND INFO LIKE '%kre_accru_kyd%' AND STATE LIKE '%lock%'");
  };
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (waiting() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  ASSERT_GT(waiting(), 0);
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/06/stop").raw,
            "{\"message\":\"Worker Form 06 dihentikan.\",\"success\":true}\n");
  json::Json p;
  while (std::chrono::steady_clock::now() < until) {
    p = Call("GET", "/api/lapbul/hitung/06/progress").body;
    // Unlike the wait in the test above, this one does not ask IsRunning. It leaves at the first
    // sight of the message, as a page would, and whatever is unfinished at that moment shows in
    // the checks below.
    if (p.value("message", "") == "🛑 Proses dihentikan") break;
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_EQ(p.value("message", ""), "🛑 Proses dihentikan") << p.dump();
  // The moment the end shows: recorded, cleared up.
  EXPECT_EQ(Scalar("SELECT status FROM " + rep_ + ".sys_job_run WHERE modul = 'LAPBUL' AND kode = '06'"),
            "stopped");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                  "' AND TABLE_NAME LIKE '%kalk%'"),
            0);
  EXPECT_EQ(waiting(), 0);
  // Released before the new start, or the second run would block on the same table as the first.
  locker.Exec("UNLOCK TABLES");
  // The answer that the worker has started is the point of the test; a run still held as active
  // would give another text. The run then has to finish and produce the same rows as before the
  // stop.
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/06/hitung?periode=202511&prefixTable=202511_0").raw,
            "{\"message\":\"Worker Form 06 dimulai.\",\"success\":true}\n");
  std::string status;
  while (std::chrono::steady_clock::now() < until) {
    status = Call("GET", "/api/lapbul/hitung/06/progress").body.value("status", "");
    if (status != "processing" && !worker_->IsRunning("06")) break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(status, "done");
  EXPECT_EQ(Checksum(), before);
}

// The demo bank (second generation unless a fixture says otherwise): the loan forms against SQL
// over the core. Settings and the audit log only where a case asks for them.
class DemoLoanForms : public LapbulDemoBank {
 protected:
  // The derived fixtures change only these arguments. It is called from SetUp, when the object is
  // fully built, so the override takes effect, which it would not in a constructor.
  virtual std::string BankArgs() const { return "--scale small --months 13 --generation 2"; }
  void SetUp() override {
    OpenBank(BankArgs());
    // A fatal failure inside OpenBank returns only from OpenBank. Without this line the setup
    // would go on with members that were not made.
    if (HasFatalFailure()) return;
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    ASSERT_GT(CreateReport("2025", "12", "0"), 0);
    form_ = "`" + rep_ + "`.`202512_0_lbi_2018_06`";
    // The tests find loans by the core's number, and the bank's form may come without that column.
    // It is added only when missing, because adding it twice is an error.
    if (Count("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + rep_ +
              "' AND TABLE_NAME = '202512_0_lbi_2018_06' AND COLUMN_NAME = 'no_rekening_cbs'") == 0)
      Exec("ALTER TABLE " + form_ + " ADD COLUMN no_rekening_cbs VARCHAR(30)");
  }
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    audit_.reset();
    LapbulDemoBank::TearDown();
  }
  // The bank's own settings and the report's audit log for the jobs that follow.
  void WithSettings() {
    // The ledger has to be opened first, because it provides the two services passed on in the
    // next line. Set depends on it too, since it clears the cache of the parameter service.
    OpenLedger(pool_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    audit_ = std::make_unique<service::AuditService>(pool_, rep_);
    audit_->EnsureTable(Context::Background());
    worker_->SetAuditService(audit_.get());
  }
  void Set(const std::string& key, const std::string& value) {
    // Deleting before inserting leaves one row per key whether or not the bank had it. The cache
    // is cleared afterwards, or a job could still work with a value read earlier.
    Exec("DELETE FROM " + sys_ + ".sys_mysysid WHERE KEYNAME = '" + key + "'");
    Exec("INSERT INTO " + sys_ + ".sys_mysysid (KEYNAME, KEYVALUE) VALUES ('" + key + "', '" +
         value + "')");
    sysparam_->ClearCache(Context::Background());
  }
  // The period can differ from the report's own, but the prefix cannot; this is what lets a test
  // run a form of the existing report with a month that is not valid.
  json::Json Run(const std::string& code, const std::string& periode = "202512") {
    LReply r = Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=" + periode +
                                "&prefixTable=202512_0");
    EXPECT_EQ(r.raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    return Final(code);
  }
  // Kept apart from Run so that a test which starts or stops a job on its own can wait for it in
  // the same way. The limit is longer than for the small core, as the demo bank has far more rows.
  json::Json Final(const std::string& code) {
    const auto until = std::chrono::steady_clock::now() + 300s;
    json::Json p;
    while (std::chrono::steady_clock::now() < until) {
      p = Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
      const std::string st = p.value("status", "");
      if ((st == "done" || st == "error" || st == "stopped") && !worker_->IsRunning(code)) return p;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << p.dump();
    return p;
  }
  std::string Rows(const std::string& sql) {
    std::string out;
    for (const auto& r : pool_->Query(sql).rows) {
      for (const auto& v : r) out += v.value_or("<null>") + "|";
      out += "\n";
    }
    return out;
  }
  std::string Checksum(const std::string& qualified) {
    return pool_->Query("CHECKSUM TABLE " + qualified).rows.at(0).at(1).value_or("<null>");
  }
  int64_t WorkTables() {
    return Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ +
                 "' AND TABLE_NAME LIKE '202512_0_kalk_%'");
  }

  std::string form_;
  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

class DemoLoanFormsGen1 : public DemoLoanForms {
 protected:
  std::string BankArgs() const override { return "--scale small --months 13 --generation 1"; }
};

// The medium bank, one month of history: the small one has no loan in loss at the month end.
class DemoLoanFormsMedium : public DemoLoanForms {
 protected:
  std::string BankArgs() const override { return "--scale medium --months 1 --generation 2"; }
};

// With ONLY_FULL_GROUP_BY on every session the loan forms use (a pool of their own, each
// connection set at its opening, no other able to open), each form still ends done: no query
// leaves a column outside its GROUP BY to the server.
TEST_F(DemoLoanForms, EveryLoanFormRunsUnderOnlyFullGroupBy) {
  constexpr int kConns = 16;
  // As many idle connections as open ones, and two hours of life for each: the pool has no reason
  // to close one during the test, so it opens no new one, which would lack the mode set below.
  db::PoolOptions o;
  o.max_open = kConns;
  o.max_idle = kConns;
  o.max_lifetime = std::chrono::hours(2);
  o.max_idle_time = std::chrono::hours(2);
  const db::PoolPtr strict = db::Pool::Create(TestDatabase(main_), o);
  {
    // All connections are held at the same time, which forces the pool to open every one of them;
    // taken one by one, the same connection could come back each time. Leaving the block returns
    // them with the session setting in place.
    std::vector<db::Conn> conns;
    for (int i = 0; i < kConns; ++i) {
      conns.push_back(strict->Acquire());
      conns.back().Exec("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')");
    }
  }
  try {
    // First a proof that the mode works: no_rekening is outside the GROUP BY, so the server must
    // refuse the query with 1055. Otherwise the forms below would pass under the ordinary mode.
    strict->Query("SELECT kode_kantor, no_rekening FROM " + main_ + ".kredit GROUP BY kode_kantor");
    ADD_FAILURE() << "ONLY_FULL_GROUP_BY is not in force";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.code(), 1055u) << e.what();
  }
  // From here the jobs take their connections from the strict pool, while the fixture's own
  // queries stay on pool_ and are not bound by the mode.
  target_->SetPool(strict);
  for (const char* code : {"06", "061", "07", "15"}) {
    const json::Json p = Run(code);
    EXPECT_EQ(p.value("status", ""), "done") << code << ": " << p.dump();
  }
  for (const char* form : {"06", "06_1", "15"})
    EXPECT_GT(Count("SELECT COUNT(*) FROM `" + rep_ + "`.`202512_0_lbi_2018_" + form + "`"), 0) << form;
  // Taking all sixteen again shows that each still has the mode, so none was replaced by a fresh
  // connection while the forms ran, and that the jobs gave all of them back.
  std::vector<db::Conn> conns;
  for (int i = 0; i < kConns; ++i) {
    conns.push_back(strict->Acquire());
    EXPECT_NE(conns.back().Query("SELECT @@SESSION.sql_mode").rows.at(0).at(0).value_or("").find("ONLY_FULL_GROUP_BY"),
              std::string::npos);
  }
}

// A bank where the SLIK calculation never ran: the first loan form makes the indexes the forms
// read through, a second run makes nothing more.
TEST_F(DemoLoanForms, FirstFormMakesTheIndexesItReadsThrough) {
  // SHOW INDEX gives one row per indexed column, with the index name in field 2 and the column in
  // field 4, so a key over two columns makes two lines in key order. Only names with the prefix
  // are listed; the bank's own indexes do not matter here.
  auto indexes = [&] {
    std::string out;
    for (const char* table : {"kre_agunan", "kre_agunan_relasi", "kretrans", "tabung"})
      for (const auto& row : pool_->Query("SHOW INDEX FROM `" + main_ + "`.`" + table + "`").rows)
        if (row[2] && row[2]->rfind("idx_kuvo_", 0) == 0)
          out += std::string(table) + "." + *row[2] + "." + row[4].value_or("") + "\n";
    return out;
  };
  ASSERT_EQ(indexes(), "") << "the bank starts without them";
  // Form 07 stands for any first form, and it makes the whole set, including the index on tabung.
  EXPECT_EQ(Run("07").value("status", ""), "done");
  const std::string first = indexes();
  EXPECT_EQ(first,
            "kre_agunan.idx_kuvo_agunan_id.agunan_id\n"
            "kre_agunan_relasi.idx_kuvo_relasi_rek.no_rekening\n"
            "kre_agunan_relasi.idx_kuvo_relasi_id.agunan_id\n"
            "kretrans.idx_kuvo_trans_rek_kode.no_rekening\n"
            "kretrans.idx_kuvo_trans_rek_kode.my_kode_trans\n"
            "tabung.idx_kuvo_tab_kantor_produk.kode_kantor\n"
            "tabung.idx_kuvo_tab_kantor_produk.kode_produk\n");
  EXPECT_EQ(Run("07").value("status", ""), "done");
  EXPECT_EQ(indexes(), first);
}

TEST_F(DemoLoanForms, Form06PerOfficeAndQualityEqualsTheHistory) {
  json::Json p = Run("06");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  const std::string m = main_ + ".";
  // Active loans of the history on the month end, one per account; letters as D1 reads them.
  // The history keeps the bank's balance beside the loan balance: the outstanding is the bank's
  // balance when above 0, else the loan balance plus the flat-rate difference (additions 1xx
  // less releases 2xx, whole rupiah here).
  const std::string want = Rows(
      "SELECT d.sandi_cabang, CASE BINARY TRIM(h.kolektibilitas) WHEN '1' THEN 1 WHEN 'L' THEN 1 "
      "WHEN '2' THEN 2 WHEN 'DP' THEN 2 WHEN 'DPK' THEN 2 WHEN '3' THEN 3 WHEN 'KL' THEN 3 WHEN '4' "
      "THEN 4 WHEN 'D' THEN 4 ELSE 5 END, COUNT(*), CAST(SUM(IF(h.saldo_bank > 0, ROUND(h.saldo_bank), ROUND(h.baki_debet) + "
      "COALESCE(f.selisih, 0))) AS DECIMAL(30,0)) "
      "FROM " + m + "kredit_history h JOIN " + m +
      "kredit b ON h.no_rekening = b.no_rekening JOIN " + m + "nasabah c ON b.nasabah_id = "
      "c.nasabah_id JOIN " + m + "app_kode_kantor d ON b.kode_kantor = d.kode_kantor LEFT JOIN "
      "(SELECT no_rekening, SUM(IF(my_kode_trans BETWEEN 100 AND 199, selisih, 0)) - "
      "SUM(IF(my_kode_trans BETWEEN 200 AND 299, selisih, 0)) AS selisih FROM " + m +
      "kre_selisih_flat GROUP BY no_rekening) f ON f.no_rekening = h.no_rekening WHERE h.tanggal "
      "= '2025-12-31' AND h.baki_debet > 0 GROUP BY 1, 2 ORDER BY 1, 2");
  // Without any flat differences the join above would add nothing, and the comparison would not
  // test that part of the outstanding.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + m + "kre_selisih_flat"), 0);
  std::string have = Rows("SELECT sandi_kantor, CAST(kualitas AS UNSIGNED), COUNT(*), "
                          "CAST(SUM(baki_debet) AS DECIMAL(30,0)) FROM " + form_ +
                          " GROUP BY 1, 2 ORDER BY 1, 2");
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(have, want);
  const std::string first = Rows("CHECKSUM TABLE " + form_);
  ASSERT_EQ(Run("06").value("status", ""), "done");
  EXPECT_EQ(Rows("CHECKSUM TABLE " + form_), first);
}

// Collateral (06_1), written-off loans (15) and foreclosed collateral (07) of the same bank,
// each against SQL over the core written here.
TEST_F(DemoLoanForms, CollateralWriteOffsAndForeclosuresEqualTheCore) {
  const std::string m = main_ + ".";
  ASSERT_EQ(Run("06").value("status", ""), "done");

  json::Json p = Run("061");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  const std::string f061 = "`" + rep_ + "`.`202512_0_lbi_2018_06_1`";
  // Distinct (loan, record) over the loan's own field and the link table, for Form 06's loans.
  const std::string pairs =
      "SELECT u.no_rekening, u.ag FROM (SELECT no_rekening, agunan_id1 AS ag FROM " + m +
      "kredit WHERE agunan_id1 <> '' UNION SELECT no_rekening, agunan_id FROM " + m +
      "kre_agunan_relasi) u JOIN " + m + "kre_agunan g ON g.agunan_id = u.ag JOIN " + form_ +
      " f ON f.no_rekening_cbs = u.no_rekening";
  const int64_t n061 = Count("SELECT COUNT(*) FROM " + f061);
  EXPECT_GT(n061, 0);
  EXPECT_EQ(n061, Count("SELECT COUNT(*) FROM (" + pairs + ") x"));
  // An equal total could still hide one pair missing and another doubled; this second count rules
  // out the doubled one.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM (SELECT DISTINCT sandi_kantor, no_rekening, kode_register_agunan "
                  "FROM " + f061 + ") x"),
            n061);

  p = Run("15");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  const std::string f15 = "`" + rep_ + "`.`202512_0_lbi_2018_15`";
  // Per office, the written-off accounts still owing principal (or interest with none).
  const std::string want15 = Rows(
      "SELECT d.sandi_cabang, COUNT(*), SUM(x.sisa) FROM (SELECT t.no_rekening, SUM(CASE WHEN "
      "t.my_kode_trans BETWEEN 800 AND 899 THEN t.pokok ELSE -t.pokok END) AS sisa, SUM(CASE WHEN "
      "t.my_kode_trans = 800 THEN t.bunga WHEN t.my_kode_trans = 900 THEN -t.bunga ELSE 0 END) AS tgk "
      "FROM " + m + "kretrans t WHERE t.my_kode_trans BETWEEN 800 AND 999 AND t.tgl_trans <= "
      "'2025-12-31' GROUP BY t.no_rekening HAVING sisa > 0 OR (sisa = 0 AND tgk > 0)) x JOIN " + m +
      "kredit k ON k.no_rekening = x.no_rekening JOIN " + m + "app_kode_kantor d ON d.kode_kantor = "
      "k.kode_kantor GROUP BY 1 ORDER BY 1");
  // An empty result on both sides would be equal too, so the bank must really have written-off
  // loans that still owe.
  EXPECT_FALSE(want15.empty());
  EXPECT_EQ(Rows("SELECT sandi_kantor, COUNT(*), SUM(saldo_pokok) FROM " + f15 + " GROUP BY 1 ORDER BY 1"),
            want15);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f15 + " WHERE tgk_bunga < 0"), 0);
  // Both write-off codes are there: 800 with its date and amounts, 810 alone without them.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + f15 + " WHERE tgl_hapus_buku IS NOT NULL AND "
                  "saldo_pokok_hapus_buku > 0"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f15 + " f JOIN (SELECT no_rekening FROM " + m +
                  "kretrans GROUP BY no_rekening HAVING SUM(my_kode_trans = 810) > 0 AND "
                  "SUM(my_kode_trans = 800) = 0) o ON o.no_rekening = f.no_rekening WHERE "
                  "f.tgl_hapus_buku IS NOT NULL OR f.saldo_pokok_hapus_buku <> 0"),
            0);
  // The zero just before would hold for a bank without such accounts as well. This makes sure that
  // accounts with 810 and no 800 are on the form.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + f15 + " f JOIN (SELECT no_rekening FROM " + m +
                  "kretrans GROUP BY no_rekening HAVING SUM(my_kode_trans = 810) > 0 AND "
                  "SUM(my_kode_trans = 800) = 0) o ON o.no_rekening = f.no_rekening"),
            0);

  p = Run("07");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 07 selesai dihitung dan disimpan.");
  const std::string f07 = "`" + rep_ + "`.`202512_0_lbi_2018_07`";
  // Per foreclosed account up to the month end: takeovers less the sales of the assets.
  const std::string want07 = Rows(
      "SELECT no_rekening, SUM(CASE WHEN my_kode_trans = 700 THEN pokok ELSE 0 END) - SUM(CASE WHEN "
      "my_kode_trans BETWEEN 701 AND 799 THEN pokok ELSE 0 END) AS net FROM " + m + "kretrans WHERE "
      "tgl_trans <= '2025-12-31' AND no_rekening IN (SELECT no_rekening FROM " + m + "kretrans WHERE "
      "my_kode_trans = 700 AND kode_trans = '700') GROUP BY no_rekening HAVING net > 0 ORDER BY 1");
  EXPECT_FALSE(want07.empty());
  // The form's rows are summed back per account, so the comparison holds however many records
  // share one takeover.
  EXPECT_EQ(Rows("SELECT no_rekening_internal, SUM(jumlah) FROM " + f07 + " GROUP BY 1 ORDER BY 1"),
            want07);
  // One foreclosure is shared over two collateral records.
  EXPECT_GT(Count("SELECT COUNT(*) FROM (SELECT no_rekening_internal FROM " + f07 +
                  " GROUP BY 1 HAVING COUNT(*) = 2) x"),
            0);
}

// Purpose and sector kept consistent on the bank's one working-capital loan in sector "000500",
// each change audited once however often the form is computed; an end-of-contract date edited
// on the form survives a recalculation while the form reports the bureau's account numbers.
TEST_F(DemoLoanForms, Form06RowRulesAndTheirAuditOnTheBank) {
  WithSettings();
  Set("LBI_MANIPULASI_JENIS_PENGGUNAAN_DAN_SEKTOR_EKONOMI", "YA");
  const std::string m = main_ + ".";
  // The audit text below names the values of one loan, so the bank must have exactly one in this
  // sector; with more, the account picked next would be arbitrary.
  ASSERT_EQ(Count("SELECT COUNT(*) FROM " + m + "kredit WHERE slik_kode_sektor_ekonomi = '000500'"), 1);
  const std::string odd =
      Scalar("SELECT no_rekening FROM " + m + "kredit WHERE slik_kode_sektor_ekonomi = '000500'");
  // The text ends inside an open quotation, and each use adds the wording and the closing mark.
  const std::string audit = "SELECT COUNT(*) FROM " + rep_ + ".sys_audit_adjustment WHERE modul = "
                            "'LAPBUL' AND form_code = '0600' AND prefix_table = '202512_0' AND "
                            "record_id = '" + odd + "' AND keterangan = '";
  const char* const texts[] = {
      "Penyesuaian jenis penggunaan (10 -> 39) karena sektor ekonomi 000500 diluar range (1110-9000)",
      "Penyesuaian sektor ekonomi (000500 -> 009000) untuk jenis penggunaan konsumsi (39)"};
  // The second pass is the real check: the entries of the first run must be replaced and not added
  // to, so the count stays at 1.
  for (int run = 0; run < 2; ++run) {
    json::Json p = Run("06");
    ASSERT_EQ(p.value("status", ""), "done") << p.dump();
    EXPECT_EQ(Rows("SELECT jenis_penggunaan, sektor_ekonomi FROM " + form_ +
                   " WHERE no_rekening_cbs = '" + odd + "'"),
              "39|009000|\n");
    for (const char* t : texts) EXPECT_EQ(Count(audit + t + "'"), 1) << run << ": " << t;
  }

  // With this setting the form's no_rekening can differ from the core's number. The edited date
  // must still find its loan on the next run, which it could miss if the match went by the
  // reported number.
  Set("APP_SETTING_NO_REKENING_MENGACU_SLIK", "YA");
  ASSERT_EQ(Run("06").value("status", ""), "done");
  // A loan the form reports under another number than the core's, when the bank has one.
  std::string acc = Scalar("SELECT MIN(no_rekening_cbs) FROM " + form_ +
                           " WHERE no_rekening <> no_rekening_cbs");
  // MIN over no rows is NULL, which Scalar gives as "<null>". The test then takes any loan, and
  // the edited date is still checked.
  if (acc.empty() || acc == "<null>") acc = Scalar("SELECT MIN(no_rekening_cbs) FROM " + form_);
  Exec("UPDATE " + form_ + " SET tanggal_akad_akhir = '2031-12-31' WHERE no_rekening_cbs = '" + acc + "'");
  ASSERT_EQ(Run("06").value("status", ""), "done");
  EXPECT_EQ(Scalar("SELECT tanggal_akad_akhir FROM " + form_ + " WHERE no_rekening_cbs = '" + acc + "'"),
            "2031-12-31");
}

// The loss loan of the bank (loss since 2023-06-15, no independent appraisal) counts its "c"
// record at half its value; the haircut is audited once, however often 06_1 is computed.
TEST_F(DemoLoanFormsMedium, Form061LossLoanHaircutOnTheBank) {
  WithSettings();
  const std::string m = main_ + ".";
  ASSERT_EQ(Run("06").value("status", ""), "done");
  ASSERT_EQ(Run("061").value("status", ""), "done");
  const std::string f061 = "`" + rep_ + "`.`202512_0_lbi_2018_06_1`";
  // The loss loan's own "c" record, found in the core.
  const std::string item =
      "SELECT h.no_rekening, g.agunan_id, g.nilai_apht_detail * p.persen_default / 100 AS full_value "
      "FROM " + m + "kredit_history h JOIN " + m + "kre_agunan_relasi r ON r.no_rekening = "
      "h.no_rekening JOIN " + m + "kre_agunan g ON g.agunan_id = r.agunan_id JOIN " + m +
      "kre_kode_ikatan_hukum_agunan p ON p.kode_ikatan_hukum = g.ikatan_agunan_detail WHERE "
      "h.tanggal = '2025-12-31' AND h.tgl_mulai_macet = '2023-06-15' AND h.kolektibilitas = 'M' "
      "AND g.ikatan_agunan_detail = 'c'";
  const auto rows = pool_->Query(item).rows;
  ASSERT_EQ(rows.size(), 1u);
  const std::string no = rows[0][0].value_or(""), id = rows[0][1].value_or("");
  const double full = std::stod(rows[0][2].value_or("0"));
  ASSERT_GT(full, 0);
  const std::string norek =
      Scalar("SELECT no_rekening FROM " + form_ + " WHERE no_rekening_cbs = '" + no + "'");
  // The counted value is in one of two columns, depending on the type of collateral. Their sum
  // gives it without the test having to know which, and the expected half is rounded to whole
  // rupiah as the form does.
  EXPECT_EQ(std::stod(Scalar("SELECT nilai_yg_diperhtngkan_liq + nilai_yg_dperhtngkan_non_liq FROM " +
                             f061 + " WHERE no_rekening = '" + norek + "' AND kode_register_agunan = '" +
                             id + "'")),
            std::round(full / 2));
  // From 2023-06-15 to 2025-12-31 there are 30 full months, reported as 31 with the starting
  // month. The record id is made from the number the form reports, not from the core's.
  const std::string entries =
      "SELECT COUNT(*) FROM " + rep_ + ".sys_audit_adjustment WHERE form_code = '0601' AND "
      "record_id = 'rek:" + norek + ", ag:" + id + "' AND keterangan = 'Penyesuaian jaminan "
      "diperhitungkan Kolek M (macet 31 bulan, ikatan c)'";
  EXPECT_EQ(Count(entries), 1);
  const std::string first = Checksum(f061);
  ASSERT_EQ(Run("061").value("status", ""), "done");
  EXPECT_EQ(Count(entries), 1);
  EXPECT_EQ(Checksum(f061), first);
}

// A stop while a loader waits for a table another session holds, and a run for a month that
// does not exist, both leave the forms as they were and nothing of the run behind.
TEST_F(DemoLoanForms, AStopOrABadPeriodLeavesTheFormsAsTheyWere) {
  ASSERT_EQ(Run("06").value("status", ""), "done");
  const std::string before = Checksum(form_);
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + main_ + ".kre_accru_kyd WRITE");
  Call("POST", "/api/lapbul/hitung/06/hitung?periode=202512&prefixTable=202512_0");
  // This version does not ask for the lock state, so it must leave itself out in another way: its
  // own text contains PROCESSLIST, and the job's statements do not.
  auto queries = [&](const std::string& like) {
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + main_ +
                 "' AND INFO LIKE '%" + like + "%' AND INFO NOT LIKE '%PROCESSLIST%'");
  };
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (queries("kre_accru_kyd") == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  ASSERT_GT(queries("kre_accru_kyd"), 0);
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/06/stop").raw,
            "{\"message\":\"Worker Form 06 dihentikan.\",\"success\":true}\n");
  json::Json p = Final("06");
  EXPECT_EQ(p.value("status", ""), "stopped") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🛑 Proses dihentikan");
  EXPECT_EQ(p.value("progress", 0), 100);
  // Nothing of the stopped run still runs on the server while the table is held (a killed
  // statement leaves the server's list a moment after the run has its error).
  const auto gone_by = std::chrono::steady_clock::now() + 10s;
  while (queries("kre_accru_kyd") != 0 && std::chrono::steady_clock::now() < gone_by)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(queries("kre_accru_kyd"), 0);
  locker.Exec("UNLOCK TABLES");
  EXPECT_EQ(Checksum(form_), before);
  EXPECT_EQ(WorkTables(), 0);

  // Form 15 is filled with a valid period first, so that the refused run has rows it could have
  // damaged.
  ASSERT_EQ(Run("15").value("status", ""), "done");
  const std::string f15 = "`" + rep_ + "`.`202512_0_lbi_2018_15`";
  const std::string before15 = Checksum(f15);
  ASSERT_GT(Count("SELECT COUNT(*) FROM " + f15), 0);
  // Month 13 does not exist. The start is still answered as usual, since the period is checked
  // only within the job, and the refusal appears in its progress.
  p = Run("15", "202513");
  EXPECT_EQ(p.value("status", ""), "error") << p.dump();
  EXPECT_EQ(p.value("message", ""), "❌ Error: format periode tidak valid: 202513");
  EXPECT_EQ(Checksum(f15), before15);
  EXPECT_EQ(WorkTables(), 0);
}

// The first generation: Form 06 against the month-end snapshot; without the snapshot every pair
// fails and the form keeps its rows.
TEST_F(DemoLoanFormsGen1, Form06EqualsTheSnapshotAndAMissingSnapshotFailsEveryPair) {
  WithSettings();  // the bank's variant names where its accruals are kept
  json::Json p = Run("06");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  // In this generation the month's balances are a table of their own in a second database, named
  // by the month end as 251231, and not rows of a history table.
  const std::string m = main_ + ".", snap = main_ + "_re.kredit_251231";
  const std::string want = Rows(
      "SELECT d.sandi_cabang, CASE BINARY TRIM(h.kolektibilitas) WHEN '1' THEN 1 WHEN 'L' THEN 1 "
      "WHEN '2' THEN 2 WHEN 'DP' THEN 2 WHEN 'DPK' THEN 2 WHEN '3' THEN 3 WHEN 'KL' THEN 3 WHEN '4' "
      "THEN 4 WHEN 'D' THEN 4 ELSE 5 END, COUNT(*), CAST(SUM(IF(h.saldo_bank > 0, ROUND(h.saldo_bank), ROUND(h.baki_debet) + "
      "COALESCE(f.selisih, 0))) AS DECIMAL(30,0)) "
      "FROM " + snap + " h JOIN " + m + "kredit b ON h.no_rekening = b.no_rekening JOIN " + m +
      "nasabah c ON b.nasabah_id = c.nasabah_id JOIN " + m + "app_kode_kantor d ON b.kode_kantor = "
      "d.kode_kantor LEFT JOIN (SELECT no_rekening, SUM(IF(my_kode_trans BETWEEN 100 AND 199, "
      "selisih, 0)) - SUM(IF(my_kode_trans BETWEEN 200 AND 299, selisih, 0)) AS selisih FROM " + m +
      "kre_selisih_flat GROUP BY no_rekening) f ON f.no_rekening = h.no_rekening WHERE "
      "h.baki_debet > 0 OR b.status = 1 GROUP BY 1, 2 ORDER BY 1, 2");
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(Rows("SELECT sandi_kantor, CAST(kualitas AS UNSIGNED), COUNT(*), CAST(SUM(baki_debet) AS "
                 "DECIMAL(30,0)) FROM " + form_ + " GROUP BY 1, 2 ORDER BY 1, 2"),
            want);
  // This variant keeps its accrued interest in the loan transactions: accruals (4xx) less their
  // settlements (5xx) up to the month end, on the loans not yet non-performing.
  const std::string accrued = Rows(
      "SELECT d.sandi_cabang, COUNT(*), CAST(SUM(GREATEST(COALESCE(t.yad, 0), 0)) AS DECIMAL(30,0)) FROM " +
      snap + " h JOIN " + m + "kredit b ON h.no_rekening = b.no_rekening JOIN " + m +
      "app_kode_kantor d ON b.kode_kantor = d.kode_kantor LEFT JOIN (SELECT no_rekening, "
      "ROUND(SUM(IF(my_kode_trans BETWEEN 400 AND 499, bunga, 0)) - SUM(IF(my_kode_trans BETWEEN 500 "
      "AND 599, bunga, 0))) AS yad FROM " + m + "kretrans WHERE tgl_trans <= '2025-12-31' GROUP BY "
      "no_rekening) t ON t.no_rekening = h.no_rekening WHERE (h.baki_debet > 0 OR b.status = 1) AND "
      "BINARY TRIM(h.kolektibilitas) IN ('1', 'L', '2', 'DP', 'DPK') GROUP BY 1 ORDER BY 1");
  EXPECT_FALSE(accrued.empty());
  EXPECT_EQ(Rows("SELECT sandi_kantor, COUNT(*), CAST(SUM(pbyad) AS DECIMAL(30,0)) FROM " + form_ +
                 " WHERE CAST(kualitas AS UNSIGNED) < 3 GROUP BY 1 ORDER BY 1"),
            accrued);
  // Sums of 0 on both sides would also be equal, so at least one loan must really carry accrued
  // interest.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + form_ + " WHERE pbyad > 0"), 0);
  const std::string first = Checksum(form_);
  ASSERT_EQ(Run("06").value("status", ""), "done");
  EXPECT_EQ(Checksum(form_), first);

  AdminExec("DROP TABLE " + snap);
  p = Run("06");
  EXPECT_EQ(p.value("status", ""), "error") << p.dump();
  const std::string msg = p.value("message", "");
  const std::string head = "❌ Error: semua ", tail = " kombinasi gagal; pertama: ";
  // substr throws when its start is beyond the end, so the length is made sure of before the
  // message is taken apart.
  ASSERT_GT(msg.size(), head.size() + tail.size()) << msg;
  EXPECT_EQ(msg.substr(0, head.size()), head) << msg;
  EXPECT_NE(msg.find(tail), std::string::npos) << msg;
  // stoi reads the number after the head and stops at the blank behind it. The number of pairs
  // depends on the bank, so the test asks only for more than one, which shows that the run went on
  // after the first failure.
  EXPECT_GT(std::stoi(msg.substr(head.size())), 1) << msg;
  EXPECT_EQ(Checksum(form_), first);
  EXPECT_EQ(WorkTables(), 0);
}

}  // namespace
}  // namespace rovalt::testing
