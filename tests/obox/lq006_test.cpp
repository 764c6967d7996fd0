// LQ006 on a small core of both generations: the form against the test's own SQL (module and
// ledger modes, the borrowings list with either separator), the funding settings, core capital
// with its foreclosed-asset deductions and the current year's result as tables of cases, and the
// form left as it was after a stop, a failure or a missing snapshot.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/obox/obox_workers.h"
#include "obox_ratio_bank.h"

namespace rovalt::testing {
namespace {

// Same order as the values joined in Expected. The fixed 0.00 there stands in the place of
// pinjaman_dr_bi, so the two lists must change together.
constexpr const char* kCols =
    "periode_data, kredit_kpd_bank_lain, kredit_kpd_pihak_ketiga, jml_kredit_yg_diberikan, "
    "simp_pihak_ketiga, pinjaman_dr_bi, dep_dr_bank_lain, pinjaman_dr_bank_lain, "
    "pinjaman_yg_diterima, pinjaman_yg_diperhitungkan, modal_inti, jml_komponen_dana, ldr";

// The small helpers return whole numbers that have already been rounded in SQL, and Expected and
// PlainCapital add them up in C++. Rounding therefore happens per component, before the sums, and
// the totals must be built from rounded parts. ModalInti reads the one figure that the capital
// cases compare.
class Lq006Bank : public RatioBank {
 protected:
  std::string Run(const obox::ObxJob& job) { return RunOf(obox::RunLq006, job); }
  std::string Run() { return Run(Job("lq006")); }

  // Reads the leading whole number and ignores decimals, so "12.00" gives 12. Text without a
  // number throws, which is why the queries use IFNULL to return 0 for an empty sum.
  int64_t N(const std::string& s) { return std::stoll(s); }
  // The test's own weighted, rounded consolidated balance.
  int64_t Weighted(const std::string& perk, const std::string& day, int bobot) {
    // The second generation selects the day by a condition on its history table, the first by the
    // table's name. Both use the alias h, so the rest of the query is shared.
    const std::string src =
        gen2() ? bank_.M("acc_history") + " h" : Re("acc_" + Yymmdd(day)) + " h";
    // Sums the offices first, then applies the weight in percent, then rounds: 600 and 401 at
    // weight 50 give 500.5 and so 501. Offices with an empty sandi_cabang are left out of the sum.
    return N(bank_.One("SELECT IFNULL(ROUND(SUM(h.saldo_akhir) * ? / 100), 0) FROM " + src +
                           " JOIN " + bank_.M("app_kode_kantor") +
                           " k ON k.kode_kantor = h.kode_kantor WHERE k.sandi_cabang <> '' AND "
                           "h.kode_perk = ?" +
                           (gen2() ? " AND h.tanggal = '" + day + "'" : std::string()),
                       {int64_t{bobot}, perk}));
  }
  int64_t L(const std::string& perk, const std::string& day) { return N(LedgerRounded(perk, day)); }
  // Net module sum of `col` over `trans` of the accounts passing `where`, up to `day`.
  int64_t Net(const std::string& trans, const std::string& acc, const std::string& col,
              const std::string& where, const std::string& day) {
    // Codes 100 to 199 add and 200 to 299 subtract; others count as zero. A transaction on the day
    // itself is included. The net is rounded once, and an account filter that matches nothing
    // gives 0.
    return N(bank_.One("SELECT IFNULL(ROUND(SUM(IF(t.my_kode_trans BETWEEN 100 AND 199, t." + col +
                           ", 0)) - SUM(IF(t.my_kode_trans BETWEEN 200 AND 299, t." + col +
                           ", 0))), 0) FROM " + bank_.M(trans) + " t JOIN " + bank_.M(acc) +
                           " b ON b.no_rekening = t.no_rekening WHERE " + where +
                           " AND t.tgl_trans <= ?",
                       {day}));
  }
  int64_t Sum(const std::string& base, const std::string& col, const std::string& day) {
    return N(
        bank_.One("SELECT IFNULL(ROUND(SUM(" + col + ")), 0) FROM " + BalanceSource(base, day)));
  }
  // Core capital of the seed mapping with no foreclosed assets: the equity accounts at full
  // weight and the current year's profit.
  int64_t PlainCapital(const std::string& day) {
    int64_t s = 0;
    // Each account is rounded separately before it is added. The result for the current year,
    // account 30402, isn't in the list; callers add it themselves because its weighting follows
    // another rule.
    for (const char* p : {"301", "30103", "30107", "30105", "30301", "30302", "3040102", "30303"})
      s += Weighted(p, day, 100);
    return s;
  }

  // The row the form must hold for `day` in module mode with the default settings, the
  // borrowings counted being `borrowed`.
  std::string Expected(const std::string& day, int64_t borrowed) {
    // The term must be longer than 3, so a placement of exactly 3 is left out. The same limit
    // applies to the three borrowed amounts below.
    const int64_t bank =
        Net("abatrans", "aba", "kre_pokok", "b.jenis IN (50, 55) AND b.jkw > 3", day);
    const int64_t kredit = Sum("kredit", "saldo_bank", day);
    // Savings and deposits are rounded separately: 10.50 and 20.50 give 11 + 21 = 32, not 31.
    const int64_t simp = Sum("tabung", "saldo_akhir", day) + Sum("deposito", "saldo_akhir", day);
    const int64_t dep =
        Net("abptrans", "abp", "dep_pokok", "b.jenis IN (30, 35) AND b.jkw > 3", day);
    const int64_t pinj =
        Net("abptrans", "abp", "kre_pokok", "b.jenis IN (50, 55) AND b.jkw > 3", day);
    // Type 59 goes to a column of its own, pinjaman_yg_diterima, apart from types 50 and 55 above.
    const int64_t dit = Net("abptrans", "abp", "kre_pokok", "b.jenis = 59 AND b.jkw > 3", day);
    const int64_t modal = PlainCapital(day) + L("30402", day);
    // Core capital is shown but isn't part of the funding total, which is how the default settings
    // work. The ratio divides the two loan amounts by that total and is 0.00 when there is no
    // funding. The parameters follow the order of the question marks: the date, then a, b, s, d,
    // p, t, r and m.
    return bank_.One(
        "SELECT CONCAT_WS('|', ?, a, b, a + b, s, 0.00, d, p, t, r, m, s + d + p + t + r, "
        "IF(s + d + p + t + r > 0, ROUND((a + b) / (s + d + p + t + r) * 100, 2), 0.00)) FROM "
        "(SELECT CAST(? AS DECIMAL(15,2)) a, CAST(? AS DECIMAL(15,2)) b, CAST(? AS DECIMAL(15,2)) "
        "s, CAST(? AS DECIMAL(15,2)) d, CAST(? AS DECIMAL(15,2)) p, CAST(? AS DECIMAL(15,2)) t, "
        "CAST(? AS DECIMAL(15,2)) r, CAST(? AS DECIMAL(15,2)) m) v",
        {day, bank, kredit, simp, dep, pinj, dit, borrowed, modal});
  }
  // modal_inti of the one row of a report-date-only run.
  int64_t ModalInti() {
    // An ASSERT can't be used in a function that returns a value, so a wrong row count is recorded
    // with EXPECT and an empty result returns 0 instead of reading rows[0].
    const std::vector<std::string> rows = Rows("obx_lq_006", "ROUND(modal_inti)");
    EXPECT_EQ(rows.size(), 1u);
    return rows.empty() ? 0 : N(rows[0]);
  }
};

TEST_P(Lq006Bank, RowsMatchTheirOwnSql) {
  // The installer's older seed joined the borrowings with commas: read as the same list.
  Mapping(6, "20701,20703,210");
  ASSERT_EQ(Run(), "");
  std::vector<std::string> want;
  // The report date goes first, because the form holds its rows in that order and the vectors are
  // compared element by element.
  for (const char* day : {"2025-12-31", "2025-12-24"})
    want.push_back(Expected(day, L("20701", day) + L("20703", day) + L("210", day)));
  EXPECT_EQ(Rows("obx_lq_006", kCols), want);
  EXPECT_EQ(messages_.back(), "✅ Form LQ006 selesai.");
  // Every component has something to count in the fixture.
  EXPECT_EQ(
      Rows("obx_lq_006",
           "kredit_kpd_bank_lain <> 0 AND kredit_kpd_pihak_ketiga > 0 AND simp_pihak_ketiga > "
           "0 AND dep_dr_bank_lain <> 0 AND pinjaman_dr_bank_lain <> 0 AND "
           "pinjaman_yg_diterima <> 0 AND pinjaman_yg_diperhitungkan > 0 AND modal_inti > 0 "
           "AND ldr > 0"),
      (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(percents_, (std::vector<int>{10, 12, 15, 40, 70, 80, 90, 100}));

  // The second list uses a semicolon, a space and a minus sign. Account 20703 must now be
  // subtracted, and 210 is no longer counted.
  Mapping(6, "20701; -20703");
  ASSERT_EQ(Run(), "");
  want.clear();
  for (const char* day : {"2025-12-31", "2025-12-24"})
    want.push_back(Expected(day, L("20701", day) - L("20703", day)));
  EXPECT_EQ(Rows("obx_lq_006", kCols), want);
  // Taken while the form is still in module mode; the repeated run must rebuild exactly the same
  // table.
  const std::string c = Checksum("obx_lq_006");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Checksum("obx_lq_006"), c);

  // Ledger mode: the distinct non-empty accounts of the interbank register, terms above three
  // months, each balance rounded.
  Setting("OBX_SETTING_ABA_ABP_NON_MODUL", "YA");
  ASSERT_EQ(Run(), "");
  const std::string day = "2025-12-31";
  // In this mode the interbank amounts are ledger balances of the accounts named in the register:
  // 10601 for the placements and 21001 to 21003 for the three kinds of funding. Index 0 is the
  // report date.
  EXPECT_EQ(Rows("obx_lq_006",
                 "ROUND(kredit_kpd_bank_lain), ROUND(dep_dr_bank_lain), "
                 "ROUND(pinjaman_dr_bank_lain), ROUND(pinjaman_yg_diterima)")[0],
            std::to_string(L("10601", day)) + "|" + std::to_string(L("21001", day)) + "|" +
                std::to_string(L("21002", day)) + "|" + std::to_string(L("21003", day)));
}

// Checks relations between the columns of one row instead of fixed amounts, so the cases stay
// valid if the fixture's balances change, as long as the components named as non-zero stay so.
TEST_P(Lq006Bank, FundingSettings) {
  struct Case {
    const char* name;
    // An empty value keeps the default, and for the first setting the default is to count
    // interbank deposits; LQ005 leaves them out when its own setting is empty. " tidak " clears
    // dep_dr_bank_lain and pinjaman_dr_bank_lain but not pinjaman_yg_diterima. The third setting
    // overrides the fourth: with both on, funding equals customers' deposits and core capital
    // isn't added.
    const char *hitung_dep, *dengan_modal, *sama_simp, *tambah_modal;
    // Deletes the report date's savings and deposits and doesn't put them back, so a case with
    // this flag has to be the last in the table.
    bool no_deposits;
    std::vector<const char*> holds;  // conditions on the row, each must be true
  } cases[] = {
      // clang-format off
      // name                        HITUNG_DEP  DENGAN_MODAL SAMA_SIMP TAMBAH_MODAL no deposits
      {"the defaults",               "",         "",          "",       "",          false,
       {"dep_dr_bank_lain <> 0", "pinjaman_dr_bank_lain <> 0", "modal_inti <> 0",
        "jml_komponen_dana = simp_pihak_ketiga + dep_dr_bank_lain + pinjaman_dr_bank_lain + "
        "pinjaman_yg_diterima + pinjaman_yg_diperhitungkan"}},
      {"no interbank deposits",      " tidak ",  "",          "",       "",          false,
       {"dep_dr_bank_lain = 0", "pinjaman_dr_bank_lain = 0", "pinjaman_yg_diterima <> 0",
        "jml_komponen_dana = simp_pihak_ketiga + pinjaman_yg_diterima + pinjaman_yg_diperhitungkan"}},
      {"core capital added",         "",         "",          "",       "YA",        false,
       {"modal_inti <> 0",
        "jml_komponen_dana = simp_pihak_ketiga + dep_dr_bank_lain + pinjaman_dr_bank_lain + "
        "pinjaman_yg_diterima + pinjaman_yg_diperhitungkan + modal_inti"}},
      {"no core capital, added",     "",         "TIDAK",     "",       "YA",        false,
       {"modal_inti = 0",
        "jml_komponen_dana = simp_pihak_ketiga + dep_dr_bank_lain + pinjaman_dr_bank_lain + "
        "pinjaman_yg_diterima + pinjaman_yg_diperhitungkan"}},
      {"customers' deposits alone",  "",         "",          "ya",     "YA",        false,
       {"jml_komponen_dana = simp_pihak_ketiga", "modal_inti <> 0"}},
      {"no funding",                 "",         "",          "YA",     "",          true,
       {"simp_pihak_ketiga = 0", "jml_komponen_dana = 0", "ldr = 0"}},
      // clang-format on
  };
  // Leaves one row in the form, so each condition below yields exactly one answer.
  Setting("OBX_LQ005_LQ006_HANYA_TGL_PELAPORAN", "YA");
  for (const Case& c : cases) {
    // All four settings are written for every case, empty ones too, so a value from the case
    // before can't remain in force.
    Setting("OBX_SETTING_LQ006_HITUNG_DEPOSITO_ABP", c.hitung_dep);
    Setting("OBX_SETTING_LQ006_DENGAN_MODAL_INTI", c.dengan_modal);
    Setting("OBX_LQ006_JML_KOMPONEN_DANA_SAMA_DGN_SIMP_KETIGA", c.sama_simp);
    Setting("OBX_SETTING_LQ006_KOMPONEN_DANA_TAMBAH_MODAL_INTI", c.tambah_modal);
    if (c.no_deposits)
      for (const char* base : {"tabung", "deposito"})
        bank_.Exec(gen2() ? "DELETE FROM " + bank_.M(std::string(base) + "_history") +
                                " WHERE tanggal = '2025-12-31'"
                          : "DELETE FROM " + Re(std::string(base) + "_251231"));
    ASSERT_EQ(Run(), "") << c.name;
    // The case is const, so its list is copied before the three conditions that hold under every
    // setting are added.
    std::vector<const char*> holds = c.holds;
    holds.push_back("pinjaman_dr_bi = 0");
    holds.push_back("jml_kredit_yg_diberikan = kredit_kpd_bank_lain + kredit_kpd_pihak_ketiga");
    holds.push_back(
        "ldr = IF(jml_komponen_dana > 0, ROUND(jml_kredit_yg_diberikan / jml_komponen_dana * 100, "
        "2), 0)");
    // A condition that comes out as NULL gives 'no', so a missing value in the form fails the
    // check instead of passing unseen.
    for (const char* h : holds)
      EXPECT_EQ(Rows("obx_lq_006", std::string("IF(") + h + ", 'yes', 'no')"),
                std::vector<std::string>{"yes"})
          << c.name << ": " << h;
  }
}

// Fixes every part of core capital but one, first the foreclosed assets and then the current
// year's result, so a difference in modal_inti can be traced to the part being varied.
TEST_P(Lq006Bank, CoreCapital) {
  Setting("OBX_LQ005_LQ006_HANYA_TGL_PELAPORAN", "YA");
  const std::string day = "2025-12-31";
  // Distinct weights for the five deductions; rows 21 and 22 both match the second's pattern,
  // and the first of them by id decides.
  for (const auto& [id, bobot] :
       std::vector<std::pair<int, int>>{{20, 10}, {21, 20}, {22, 30}, {24, 40}, {25, 50}, {8, 50}})
    bank_.Exec("UPDATE " + bank_.M("obx_mapping") + " SET bobot = ? WHERE id = ?",
               {int64_t{bobot}, int64_t{id}});
  // Mapping row 8 was just set to 50, so account 30103 is taken out at full weight and put back at
  // half.
  const int64_t plain =
      PlainCapital(day) - Weighted("30103", day, 100) + Weighted("30103", day, 50);
  ASSERT_EQ(Run(), "");
  // The starting point for the asset cases: the equity accounts and the full result of 30402, with
  // nothing deducted yet.
  const int64_t base = plain + L("30402", day);
  EXPECT_EQ(ModalInti(), base);

  // With 1000000 held for 2000 days, all five weights apply: 100000 + 200000 + 300000 + 400000 +
  // 500000 = 1500000. If row 22 decided the second deduction in place of row 21, the sum would be
  // 1600000.
  struct Asset {
    const char* name;
    // Days between taking the asset over and the report date. More deductions apply as it grows:
    // none at 359, weights 10 and 40 at 400, also 20 and 50 at 1100, and also 30 at 2000.
    int days_held;
    const char* pokok;
    // A release lowers the amount the weights apply to. After a 710 release of 100000, the land
    // weights 10, 20 and 30 apply to 900000, which gives 540000, and the vehicle weights drop out.
    // After a 711 release of 250000.50, 749999.50 remains, and its four shares round to 75000,
    // 150000, 300000 and 375000. A release larger than the asset gives 0, not an addition to
    // capital, and one dated after the report date is ignored.
    std::vector<std::tuple<int, const char*, const char*>> releases;  // code, date, amount
    int64_t deduction;
  } assets[] = {
      // clang-format off
      {"held 400 days: the first of each rule",   400,  "1000000", {},                                 100000 + 400000},
      {"held 359 days: none",                     359,  "1000000", {},                                 0},
      {"held 2,000 days: every deduction",        2000, "1000000", {},                                 1500000},
      {"a 710 release: land reduced, no vehicle", 2000, "1000000", {{710, "2025-06-01", "100000"}},    540000},
      {"a 711 release, halves away from zero",    1100, "1000000", {{711, "2025-06-01", "250000.50"}}, 75000 + 150000 + 300000 + 375000},
      {"releases past the asset",                 400,  "100",     {{711, "2025-06-01", "500"}},       0},
      {"a release after the report date",         400,  "1000000", {{711, "2026-01-05", "1000000"}},   500000},
      // clang-format on
  };
  for (const Asset& a : assets) {
    bank_.Exec("DELETE FROM " + bank_.M("kretrans"));
    // Code 700 marks the asset being taken over. The 777 under code 100 must have no effect on the
    // deduction, and every expected amount would be off if it were counted.
    bank_.Exec("INSERT INTO " + bank_.M("kretrans") +
                   " VALUES ('AY1', 700, DATE_SUB('2025-12-31', INTERVAL ? DAY), ?), ('AY1', 100, "
                   "'2025-01-01', 777)",
               {int64_t{a.days_held}, std::string(a.pokok)});
    for (const auto& [code, date, amount] : a.releases)
      bank_.Exec("INSERT INTO " + bank_.M("kretrans") + " VALUES ('AY1', ?, ?, ?)",
                 {int64_t{code}, std::string(date), std::string(amount)});
    ASSERT_EQ(Run(), "") << a.name;
    EXPECT_EQ(ModalInti(), base - a.deduction) << a.name;
  }
  // Without this, the last asset's 500000 would still be deducted in the result cases below.
  bank_.Exec("DELETE FROM " + bank_.M("kretrans"));

  // The current year's result: a profit weighted, a loss whole, the row's codes one account.
  bank_.Exec("UPDATE " + bank_.M("obx_mapping") + " SET bobot = 50 WHERE id = 14");
  // Removes the day's 30402 balance of all offices before writing one for office 01, so the amount
  // given is the whole consolidated balance.
  const auto result = [&](const std::string& amount) {
    if (gen2())
      bank_.Exec("DELETE FROM " + bank_.M("acc_history") +
                 " WHERE kode_perk = '30402' AND tanggal = '2025-12-31'");
    else
      bank_.Exec("DELETE FROM " + Re("acc_251231") + " WHERE kode_perk = '30402'");
    Ledger(day, "01", "30402", amount);
  };
  // At weight 50 a profit of 1000000 adds 500000, but a loss of 1000000 is deducted in full. The
  // minus sign in " -30402 " is applied before that choice, so the profit counts as a loss and
  // isn't halved. "30402;30103" isn't split here as it would be for borrowings; it names no
  // existing account and adds 0.
  struct Result {
    const char *amount, *kode_perk;
    int64_t added;
  } results[] = {{"1000000.00", "30402", 500000},
                 {"-1000000.00", "30402", -1000000},
                 {"1000000.00", " -30402 ", -1000000},
                 {"1000000.00", "30402;30103", 0},
                 {"1000000.00", "", 0}};
  for (const Result& r : results) {
    result(r.amount);
    Mapping(14, r.kode_perk);
    ASSERT_EQ(Run(), "") << r.kode_perk;
    // Compared with plain, not base, because base already contains the full balance of 30402.
    EXPECT_EQ(ModalInti(), plain + r.added) << r.amount << " " << r.kode_perk;
  }
}

// The form must keep the checksum of the first run through stops, broken tables and missing days.
// The last run then shows that the changed ledger would have altered it all along, so the equal
// checksums before it mean something.
TEST_P(Lq006Bank, StopFailureAndMissingSnapshotLeaveTheForm) {
  ASSERT_EQ(Run(), "");
  const std::string c = Checksum("obx_lq_006");
  Ledger("2025-12-31", "01", "20701", "5000.00");

  // The first point comes when one date is already calculated, the second at the ratio step, after
  // both dates.
  for (const char* at : {"🔄 Menghitung periode 2 dari 2...", "🔄 Menghitung LDR..."}) {
    EXPECT_EQ(StopAt(obox::RunLq006, "lq006", at), "dibatalkan") << at;
    EXPECT_EQ(Checksum("obx_lq_006"), c) << at;
  }
  EXPECT_EQ(StopWhileLocked(obox::RunLq006, "lq006", "kretrans"), "dibatalkan");
  EXPECT_EQ(Checksum("obx_lq_006"), c);

  const std::string kredit = gen2() ? bank_.M("kredit_history") : Re("kredit_251231");
  // These faults hit different sources of one run: placements, foreclosed assets, loan balances
  // and mapping weights. Each must be reported with its own message, and the dated table name
  // after "kredit_" is left open.
  ExpectBreaks(
      obox::RunLq006, "lq006", "obx_lq_006",
      {TableGone("the placements", bank_.M("abatrans"), "gagal membaca abatrans: "),
       TableGone("the foreclosed assets", bank_.M("kretrans"),
                 "gagal membaca aset yang diambil alih (kretrans): "),
       ColumnGone("the loan balances", kredit, "saldo_bank", "DECIMAL(20,2)",
                  "gagal membaca kredit_"),
       ColumnGone("the weights", bank_.M("obx_mapping"), "bobot", "DECIMAL(5,2)",
                  "gagal membaca obx_mapping: ")});
  EXPECT_EQ(Checksum("obx_lq_006"), c);
  // The register of the ledger mode.
  Setting("OBX_SETTING_ABA_ABP_NON_MODUL", "YA");
  // The ledger mode has to be on for this fault to matter, since the default mode takes interbank
  // amounts from the transaction tables instead.
  ExpectBreaks(obox::RunLq006, "lq006", "obx_lq_006",
               {TableGone("the interbank register", bank_.M("lbi_antarbank"),
                          "gagal membaca lbi_antarbank: ")});
  EXPECT_EQ(Checksum("obx_lq_006"), c);
  // Back to module mode before the final run. Otherwise the last checksum could differ because of
  // the mode and would no longer prove that the ledger change was read.
  Setting("OBX_SETTING_ABA_ABP_NON_MODUL", "");

  // One missing table belongs to the earlier date and one to the report date, so both dates are
  // covered. This applies to the generation that keeps a table per day.
  if (!gen2())
    ExpectBreaks(obox::RunLq006, "lq006", "obx_lq_006",
                 MissingSnapshots({"kredit_251224", "acc_251231"}));
  EXPECT_EQ(Checksum("obx_lq_006"), c);
  ASSERT_EQ(Run(), "");
  EXPECT_NE(Checksum("obx_lq_006"), c);
}

// Both generations run the same tests; the name function makes a failure show which one it came
// from.
INSTANTIATE_TEST_SUITE_P(Generations, Lq006Bank, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
