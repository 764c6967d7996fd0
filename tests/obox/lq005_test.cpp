// LQ005 on a small core of both generations: the form against the test's own SQL over the
// ledger, the interbank module and the day's balances; the form's rules as a table of cases;
// the form left as it was after a stop and after a failure; a missing snapshot.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "modules/obox/obox_workers.h"
#include "obox_ratio_bank.h"

namespace rovalt::testing {
namespace {

// Thirteen columns, in the same order as the values Expected joins with '|', so a form row and an
// expected row compare as plain text. A column added, dropped or moved here needs the same change
// in Expected.
constexpr const char* kCols =
    "periode_data, kas, giro, selisih_lebih_tab_antar_bank, tab_pada_bank_lain, tab_bank_umum, "
    "tab_bpr, jml_alat_liquid, kewajiban_segera, tabungan, deposito_berjangka, "
    "jml_kewajiban_lancar, cash_ratio";

// Runs the form on a prepared core and rebuilds each expected row with separate SQL, so the two
// sides share no calculation. Expected reads the core when it is called: after a test changes the
// ledger, calling it again gives the new figure, while a string kept from before the change would
// be stale.
class Lq005Bank : public RatioBank {
 protected:
  std::string Run(const obox::ObxJob& job) { return RunOf(obox::RunLq005, job); }
  // An empty string means the run succeeded, which is why the tests compare the result with ""
  // before they look at the form.
  std::string Run() { return Run(Job("lq005")); }

  // The row the form must hold for `day`, from the test's own reading of the core.
  std::string Expected(const std::string& day) {
    // Net savings held at banks of one jenis_bank: codes 100 to 199 add, 200 to 299 subtract, and
    // other codes count as zero. The difference is rounded once, after the subtraction, and IFNULL
    // turns the NULL of an empty match into 0.
    const auto savings = [&](const char* kind) {
      return bank_.One(
          "SELECT IFNULL(ROUND(SUM(IF(t.my_kode_trans BETWEEN 100 AND 199, t.tab_pokok, 0)) - "
          "SUM(IF(t.my_kode_trans BETWEEN 200 AND 299, t.tab_pokok, 0))), 0) FROM " +
              bank_.M("abptrans") + " t JOIN " + bank_.M("abp") +
              " b ON b.no_rekening = t.no_rekening WHERE b.jenis_bank = ? AND b.jenis IN (20, 25) "
              "AND t.tgl_trans <= ?",
          {std::string(kind), day});
    };
    // Rounds the total of the day's balances, not each account: 10.40 and 10.40 give 21, where
    // rounding first would give 20.
    const auto sum = [&](const char* base) {
      return bank_.One("SELECT IFNULL(ROUND(SUM(saldo_akhir)), 0) FROM " +
                       BalanceSource(base, day));
    };
    // The excess is the savings balance less both kinds of interbank savings, never below zero:
    // 100 - 30 - 80 gives 0, not -10. The DECIMAL(15,2) casts make the values print with two
    // decimals, as the form's columns do. The ratio is 0.00 when there are no liabilities, which
    // avoids a division by zero. The nine parameters must stay in the order of the question marks,
    // the date first.
    return bank_.One(
        "SELECT CONCAT_WS('|', ?, kas, giro, sel, tab, umum, bpr, kas + giro + sel, kew, tabg, "
        "dep, "
        "kew + tabg + dep, IF(kew + tabg + dep > 0, ROUND((kas + giro + sel) / (kew + tabg + dep) "
        "* 100, 2), 0.00)) FROM (SELECT v.*, GREATEST(tab - umum - bpr, 0) AS sel FROM (SELECT "
        "CAST(? AS DECIMAL(15,2)) kas, CAST(? AS DECIMAL(15,2)) giro, CAST(? AS DECIMAL(15,2)) "
        "tab, CAST(? AS DECIMAL(15,2)) umum, CAST(? AS DECIMAL(15,2)) bpr, CAST(? AS "
        "DECIMAL(15,2)) kew, CAST(? AS DECIMAL(15,2)) tabg, CAST(? AS DECIMAL(15,2)) dep) v) w",
        {day, LedgerRounded("101", day), LedgerRounded("10501", day), LedgerRounded("10502", day),
         savings("700"), savings("600"), LedgerRounded("201", day), sum("tabung"),
         sum("deposito")});
  }
};

// Goes from a plain run to a repeated run to a run after a ledger change. The order matters,
// because the checksum taken after the first run is the reference for the other two.
TEST_P(Lq005Bank, RowsMatchTheirOwnSql) {
  ASSERT_EQ(Run(), "");
  // The report date comes first and the date seven days earlier second. Later checks rely on this
  // order when they read rows[0] and rows[1].
  EXPECT_EQ(Rows("obx_lq_005", kCols),
            (std::vector<std::string>{Expected("2025-12-31"), Expected("2025-12-24")}));
  EXPECT_EQ(Rows("obx_lq_005", "id, flag_detail"), (std::vector<std::string>{"1|D", "2|D"}));
  // Every component has something to count in the fixture.
  EXPECT_EQ(
      Rows("obx_lq_005",
           "kas > 0 AND giro > 0 AND tab_pada_bank_lain > 0 AND tab_bank_umum <> 0 AND "
           "tab_bpr <> 0 AND kewajiban_segera > 0 AND tabungan > 0 AND deposito_berjangka > 0 "
           "AND cash_ratio > 0"),
      (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(messages_.front(), "🔄 Menyiapkan tabel...");
  EXPECT_EQ(messages_.back(), "✅ Form LQ005 selesai.");
  // The whole progress sequence is compared, so a step added to the worker or moved within it also
  // needs a change here.
  EXPECT_EQ(percents_, (std::vector<int>{10, 15, 20, 45, 75, 85, 100}));

  // The same data gives the same table.
  const std::string c = Checksum("obx_lq_005");
  // Running again must replace the two rows, not add to them, or the checksum would differ.
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Checksum("obx_lq_005"), c);

  // A corrected ledger is read by the next run, though the dates were loaded before.
  Ledger("2025-12-24", "02", "101", "1000.00");
  ASSERT_EQ(Run(), "");
  const std::vector<std::string> rows = Rows("obx_lq_005", kCols);
  // An ASSERT, because rows[1] below would be read out of bounds if a row were missing.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], Expected("2025-12-24"));
  // The row already matches the test's own SQL; this shows in addition that the ledger change
  // really reached the form.
  EXPECT_NE(Checksum("obx_lq_005"), c);
}

TEST_P(Lq005Bank, RulesOfTheForm) {
  // Interbank savings of the case: `umum` net for the commercial bank, `bpr` for the rural one,
  // `dep` as deposits of any bank; a transaction after the report date never counts.
  const auto interbank = [&](const std::string& umum, const std::string& bpr,
                             const std::string& dep) {
    // The fixture's own interbank accounts go first, so that the case's three accounts are the
    // whole register and the expected sums can be exact.
    bank_.Exec("DELETE FROM " + bank_.M("abp"));
    bank_.Exec("DELETE FROM " + bank_.M("abptrans"));
    bank_.Exec("INSERT INTO " + bank_.M("abp") +
               " VALUES ('U', '700', 20, 12), ('R', '600', 25, 12), ('DP', '999', 35, 12)");
    // With umum 30, account U takes in 40 and pays out 10, which nets to 30; the 999 dated
    // 2026-01-01 would make it 1029 if it counted. Account R tests the edges: code 199 is the last
    // that adds, its date is the report date itself, and the 77 under code 300 belongs to neither
    // range.
    bank_.Exec("INSERT INTO " + bank_.M("abptrans") +
                   " VALUES ('U', 100, '2025-12-20', ? + 10, 0, 0), ('U', 201, '2025-12-21', 10, "
                   "0, 0), ('U', 100, '2026-01-01', 999, 0, 0), ('R', 199, '2025-12-31', ?, 0, "
                   "0), ('R', 300, '2025-12-31', 77, 0, 0), ('DP', 100, '2025-12-02', 0, ?, 0)",
               {umum, bpr, dep});
  };
  // One line is one full setup with its expected first row. Every field is applied again for each
  // case, so a case doesn't depend on the one before it. The checks after the loop do depend on
  // the last case, though.
  struct Case {
    const char* name;
    // The value is accepted with spaces around it and in either case: " ya " gives one row. An
    // empty value gives both dates.
    const char* hanya_tgl;         // OBX_LQ005_LQ006_HANYA_TGL_PELAPORAN
    // When set, the rural banks' savings stay out of the excess: 100 - 30 = 70 instead of 100 - 30
    // - 50 = 20. If both kinds together exceed the balance, the table still expects 0.00: with 30
    // and 80 the result is 0, not 70. The columns tab_bank_umum and tab_bpr show both amounts
    // either way.
    const char* hanya_umum;        // OBX_SETTING_ABP_LQ005_HANYA_TAB_BANK_UMUM
    const char* dep_abp;           // OBX_SETTING_LQ005_HITUNG_DEPOSITO_ABP
    // A field may list several accounts, split by comma or semicolon, with a minus sign to
    // subtract one. The list is summed before rounding: 1234.50 taken twice is 2469, where
    // rounding each would give 2470.
    const char *kas, *giro, *tab;  // kode_perk of mapping rows 2, 3, 4
    // Codes are matched as text after trimming: " 001 " replaces the cash row, while "01" and
    // "0001" change nothing. In the case where the last row wins, 001 and 003 both move to account
    // 9001, so cash is 1235 and the excess 1235 - 80 = 1155. The empty entries in "9001;;" are
    // skipped.
    std::vector<std::pair<const char*, const char*>> more;  // further rows: kode_sandi, kode_perk
    const char *umum, *bpr, *dep;
    size_t rows;
    const char *want_kas, *want_giro, *want_selisih;
    // What interbank deposits add to deposito_berjangka, in whole units: 500.50 becomes 501 when
    // the setting is on and 0 when it is empty.
    int64_t dep_added;
  } cases[] = {
      // clang-format off
      // name                                 dates  umum   dep    kas           giro          tab     more rows                                       umum  bpr   dep       rows kas        giro        excess     dep+
      {"one date",                             " ya ", "",    "",    "9002",       "9002",       "9002", {},                                             "30", "50", "0",      1,   "100.00",  "100.00",   "20.00",   0},
      {"halves away from zero",                "",     "",    "",    "9001",       "-9001",      "9002", {},                                             "30", "50", "0",      2,   "1235.00", "-1235.00", "20.00",   0},
      {"only the commercial banks' savings",   "YA",   "YA",  "",    "9002",       "9002",       "9002", {},                                             "30", "50", "0",      1,   "100.00",  "100.00",   "70.00",   0},
      {"savings held past the excess",         "YA",   "",    "",    "9002",       "9002",       "9002", {},                                             "30", "80", "0",      1,   "100.00",  "100.00",   "0.00",    0},
      {"past the excess, only commercial",     "YA",   "Ya",  "",    "9002",       "9002",       "9002", {},                                             "30", "80", "0",      1,   "100.00",  "100.00",   "0.00",    0},
      {"a list rounded once, both separators", "YA",   "",    "",    "9001, 9001", "9002;-9001", "9002", {},                                             "30", "50", "0",      1,   "2469.00", "-1135.00", "20.00",   0},
      {"other position codes",                 "YA",   "",    "",    "9002",       "9002",       "9002", {{"005", "9001"}, {"01", "9001"}, {"0001", "9001"}}, "30", "50", "0", 1,   "100.00",  "100.00",   "20.00",   0},
      {"the last row of a code wins",          "YA",   "",    "",    "9002",       "9002",       "9002", {{" 001 ", "9001;;"}, {"003", "9001"}},         "30", "50", "0",      1,   "1235.00", "100.00",   "1155.00", 0},
      {"interbank deposits held",              "YA",   "",    "ya",  "9002",       "9002",       "9002", {},                                             "30", "50", "500.50", 1,   "100.00",  "100.00",   "20.00",   501},
      {"interbank deposits left out",          "YA",   "",    "",    "9002",       "9002",       "9002", {},                                             "30", "50", "500.50", 1,   "100.00",  "100.00",   "20.00",   0},
      // clang-format on
  };
  // The customers' deposits alone. Subtracting them from the form's column leaves the interbank
  // part, so the cases needn't know the fixture's total.
  const std::string deposits =
      bank_.One("SELECT ROUND(SUM(saldo_akhir)) FROM " + BalanceSource("deposito", "2025-12-31"));
  for (const Case& c : cases) {
    Setting("OBX_LQ005_LQ006_HANYA_TGL_PELAPORAN", c.hanya_tgl);
    Setting("OBX_SETTING_ABP_LQ005_HANYA_TAB_BANK_UMUM", c.hanya_umum);
    Setting("OBX_SETTING_LQ005_HITUNG_DEPOSITO_ABP", c.dep_abp);
    Mapping(2, c.kas);
    Mapping(3, c.giro);
    Mapping(4, c.tab);
    // Removes the rows an earlier case added; otherwise its 001 and 003 would go on overriding the
    // mapping.
    bank_.Exec("DELETE FROM " + bank_.M("obx_mapping") + " WHERE id >= 100");
    // Ids rise from 100 in the order of the list, which places the added rows after mapping rows 2
    // to 4 that they may override.
    int id = 100;
    for (const auto& [sandi, perk] : c.more)
      bank_.Exec("INSERT INTO " + bank_.M("obx_mapping") +
                     " (id, kode_group, kode_sandi, deskripsi, kode_perk, bobot) VALUES (?, "
                     "'LQ005', ?, 'tambahan', ?, 0)",
                 {id++, std::string(sandi), std::string(perk)});
    interbank(c.umum, c.bpr, c.dep);
    ASSERT_EQ(Run(), "") << c.name;
    const std::vector<std::string> rows =
        Rows("obx_lq_005",
             "periode_data, kas, giro, selisih_lebih_tab_antar_bank, tab_bank_umum, tab_bpr, "
             "ROUND(deposito_berjangka - " +
                 deposits + ")");
    ASSERT_EQ(rows.size(), c.rows) << c.name;
    // The amounts umum and bpr are whole numbers in every case, so adding ".00" gives the text of
    // the column.
    EXPECT_EQ(rows[0], std::string("2025-12-31|") + c.want_kas + "|" + c.want_giro + "|" +
                           c.want_selisih + "|" + c.umum + ".00|" + c.bpr + ".00|" +
                           std::to_string(c.dep_added))
        << c.name;
    if (c.rows == 2) {
      EXPECT_EQ(rows[1].substr(0, 10), "2025-12-24") << c.name;
    }
  }

  // No current liabilities: no ratio.
  Mapping(5, "");
  for (const char* base : {"tabung", "deposito"})
    bank_.Exec(gen2() ? "DELETE FROM " + bank_.M(std::string(base) + "_history") +
                            " WHERE tanggal = '2025-12-31'"
                      : "DELETE FROM " + Re(std::string(base) + "_251231"));
  // Relies on what the last case left behind: the report date alone, so one row is expected, and
  // interbank deposits switched off, so the 500.50 still in the register doesn't count as a
  // liability.
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Rows("obx_lq_005", "kewajiban_segera, tabungan, jml_kewajiban_lancar, cash_ratio"),
            std::vector<std::string>{"0.00|0.00|0.00|0.00"});
  // Liabilities of one rupiah: the ratio is kept at what its column holds, the form saved.
  Ledger("2025-12-31", "01", "9004", "1.00");
  Mapping(5, "9004");
  ASSERT_EQ(Run(), "");
  // Cash 100, giro 100 and excess 20 are left from the last case, so the ratio would be 220 / 1 *
  // 100 = 22000, more than the column's limit of 9999.99.
  EXPECT_EQ(Rows("obx_lq_005", "jml_kewajiban_lancar, cash_ratio"),
            std::vector<std::string>{"1.00|9999.99"});
}

// Every stop and every failure is followed by a comparison with one checksum, taken before the
// ledger change. A form that was emptied, half written or saved early would differ from it.
TEST_P(Lq005Bank, StopAndFailureLeaveTheFormAsItWas) {
  ASSERT_EQ(Run(), "");
  const std::string c = Checksum("obx_lq_005");
  // A run to its end would now change the form.
  Ledger("2025-12-31", "01", "101", "5000.00");

  // These points lie before and between the two dates and at the excess step, after the balances
  // have been calculated. A stop there must still leave the old rows.
  for (const char* at : {"🔄 Menghitung periode 1 dari 2...", "🔄 Menghitung periode 2 dari 2...",
                         "🔄 Menghitung selisih tabungan antar bank..."}) {
    EXPECT_EQ(StopAt(obox::RunLq005, "lq005", at), "dibatalkan") << at;
    EXPECT_EQ(Checksum("obx_lq_005"), c) << at;
  }
  // Here the stop comes while abptrans is locked, so the run must give up with the same result as
  // at a progress message.
  EXPECT_EQ(StopWhileLocked(obox::RunLq005, "lq005", "abptrans"), "dibatalkan");
  EXPECT_EQ(Checksum("obx_lq_005"), c);

  const std::string tabung = gen2() ? bank_.M("tabung_history") : Re("tabung_251231");
  const std::string acc = gen2() ? bank_.M("acc_history") : Re("acc_251231");
  // An entry pairs a fault with its repair and the start of the expected error. The text after
  // "tabung_" is left open. In the last entry, a NOT NULL column without a default makes an insert
  // that doesn't name it fail in strict mode, which tests a failure at saving, after all the
  // reading has succeeded.
  ExpectBreaks(
      obox::RunLq005, "lq005", "obx_lq_005",
      {TableGone("the interbank transactions", bank_.M("abptrans"), "gagal membaca abptrans: "),
       TableGone("the mapping", bank_.M("obx_mapping"), "gagal membaca obx_mapping: "),
       ColumnGone("the savings balances", tabung, "saldo_akhir", "DECIMAL(20,2)",
                  "gagal membaca tabung_"),
       ColumnGone("the ledger", acc, "saldo_akhir", "DECIMAL(20,2)",
                  "gagal memuat saldo buku besar: "),
       {"the form refuses the rows",
        "ALTER TABLE " + Form("obx_lq_005") + " ADD COLUMN wajib INT NOT NULL",
        "ALTER TABLE " + Form("obx_lq_005") + " DROP COLUMN wajib", "gagal menyimpan Form LQ005: "}});
  EXPECT_EQ(Checksum("obx_lq_005"), c);
  // With the faults repaired, a full run must succeed and pick up the 5000.00 added to the ledger
  // before the stops, so nothing left by the broken runs blocks a later one.
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Rows("obx_lq_005", kCols)[0], Expected("2025-12-31"));
}

TEST_P(Lq005Bank, MissingSnapshotEndsInError) {
  // The first generation keeps one table per day, so a day can be missing as a table. The second
  // holds its days as rows of a history table.
  if (gen2()) GTEST_SKIP() << "the second generation keeps daily history";
  ASSERT_EQ(Run(), "");
  const std::string c = Checksum("obx_lq_005");
  ExpectBreaks(obox::RunLq005, "lq005", "obx_lq_005",
               MissingSnapshots({"tabung_251224", "deposito_251231", "acc_251224"}));
  EXPECT_EQ(Checksum("obx_lq_005"), c);
  // With only the report date asked for, the week before is not needed.
  bank_.Exec("DROP TABLE " + Re("tabung_251224"));
  // The table dropped just before isn't restored, so this part must stay at the end of the test.
  Setting("OBX_LQ005_LQ006_HANYA_TGL_PELAPORAN", "YA");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(Rows("obx_lq_005", kCols), std::vector<std::string>{Expected("2025-12-31")});
}

// Each test runs once per generation, and the name function gives the runs the endings Gen2 and
// Gen1 in place of an index.
INSTANTIATE_TEST_SUITE_P(Generations, Lq005Bank, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
