// The combined office "000" of Forms 01, 01_1 and 02 and the eliminations, on a small report,
// checked against independent SQL over the same tables.

#include <string>
#include <vector>

#include "update_data_reconcile_fixture.h"

namespace rovalt::testing {
namespace {

namespace ud = lapbul::update_data;

// Checks how the "000" rows are built from the offices' rows and how inter-office and internal
// income and expense positions are then eliminated. Each test inserts a few rows, runs one step
// and compares amounts as text, so both a wrong sum and a stray second row show up. The steps
// differ on purpose in what they do with positions that no office has, with unequal pairs and with
// missing tables, and the tests pin those differences. Tests that loop over cases empty the table
// first, because a step may itself add "000" rows.
class UdCombined : public UdReport {
 protected:
  void Row(const std::string& form, const std::string& kantor, const std::string& pos,
           const std::string& jumlah, const std::string& deskripsi = "x") {
    // The text "NULL" is turned into an SQL NULL, so a test can store a missing description; other
    // descriptions are quoted.
    Exec(
        "INSERT INTO " + T(form) +
        " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_nomin) VALUES ('D01', '" +
        kantor + "', '" + pos + "', " + (deskripsi == "NULL" ? "NULL" : "'" + deskripsi + "'") +
        ", " + jumlah + ", 0)");
  }
  // Positions whose "000" jumlah differs from the sum over the individual offices.
  std::vector<std::string> Unmatched(const std::string& form) {
    // The LEFT JOIN keeps positions without a "000" row, caught by c.s IS NULL, and n <> 1 catches
    // duplicates whose sum happens to be right. Positions held by "000" alone are not reported, so
    // tests check those separately.
    return Col("SELECT o.sandi_pos FROM (SELECT sandi_pos, SUM(jumlah) s FROM " + T(form) +
               " WHERE sandi_kantor NOT IN ('000', '') GROUP BY sandi_pos) o LEFT JOIN (SELECT "
               "sandi_pos, SUM(jumlah) s, COUNT(*) n FROM " +
               T(form) +
               " WHERE sandi_kantor = '000' GROUP BY sandi_pos) c ON c.sandi_pos = o.sandi_pos "
               "WHERE c.s IS NULL OR c.s <> o.s OR c.n <> 1");
  }
  std::string Jumlah(const std::string& form, const std::string& kantor, const std::string& pos) {
    // Duplicates come back as a comma-separated list in id order, so an expected single amount
    // also proves there is a single row. Without a row the result is NULL, read back as "NULL".
    return One("SELECT GROUP_CONCAT(jumlah ORDER BY id) FROM " + T(form) +
               " WHERE sandi_kantor = '" + kantor + "' AND sandi_pos = '" + pos + "'");
  }
};

TEST_F(UdCombined, RebuildMakesEveryCombinedRowTheOfficeSumAndKeepsTheOldestDuplicate) {
  for (const std::string form : {"01", "01_1", "02"}) {
    Row(form, "001", "1101010000", "100.10");
    Row(form, "002", "1101010000", "200.20");
    // There is no "000" row for this position, so the rebuild has to add one with 5.00.
    Row(form, "002", "1102000000", "5.00");
    Row(form, "", "1101010000", "999.00");  // a template row is no office
    Row(form, "000", "1101010000", "1.00");
    Row(form, "000", "1101010000", "2.00");   // a younger duplicate
    Row(form, "000", "1900000000", "77.00");  // only the combined office has it
  }
  // Taken before the run, so the later check proves that the older row was updated in place and
  // the younger one removed, not both replaced by a new row.
  const std::string oldest = One("SELECT MIN(id) FROM " + T("01") +
                                 " WHERE sandi_kantor = '000' AND sandi_pos = '1101010000'");
  Run(ud::SetKantorGabungan);
  for (const std::string form : {"01", "01_1", "02"}) {
    SCOPED_TRACE(form);
    EXPECT_TRUE(Unmatched(form).empty());
    EXPECT_EQ(Jumlah(form, "000", "1101010000"), "300.30");
    EXPECT_EQ(Jumlah(form, "000", "1102000000"), "5.00");
    EXPECT_EQ(Jumlah(form, "000", "1900000000"), "77.00");
  }
  EXPECT_EQ(
      One("SELECT id FROM " + T("01") + " WHERE sandi_kantor = '000' AND sandi_pos = '1101010000'"),
      oldest);
  // Run twice: nothing grows.
  const std::string rows = One("SELECT COUNT(*) FROM " + T("01"));
  Run(ud::SetKantorGabungan);
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + T("01")), rows);
  EXPECT_TRUE(Warnings().empty());
}

// With no office rows there is nothing to sum, so 10.00 must survive and no row may be added.
TEST_F(UdCombined, AFormWithOnlyTheCombinedOfficeIsLeftAlone) {
  Row("01", "000", "1101010000", "10.00");
  Run(ud::SetKantorGabungan);
  EXPECT_EQ(Jumlah("01", "000", "1101010000"), "10.00");
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + T("01")), "1");
}

TEST_F(UdCombined, AMissingFormEndsTheRebuildAtItsResum) {
  Row("02", "001", "4101010100", "10.00");
  Exec("DROP TABLE " + T("01_1"));
  EXPECT_THROW(Run(ud::SetKantorGabungan), std::exception);
  // Form 01_1's first two statements were passed over with a line; Form 02 was not reached.
  const std::vector<std::string> w = Warnings();
  ASSERT_FALSE(w.empty());
  // Form 01 comes before Form 01_1, so a line about any other form would mean that an intact form
  // failed too.
  for (const std::string& line : w) EXPECT_NE(line.find("Form 01_1: "), std::string::npos) << line;
  // "NULL" here means that no "000" row was added to Form 02.
  EXPECT_EQ(Jumlah("02", "000", "4101010100"), "NULL");
}

// Amounts are rounded to whole rupiah first. If both sides round to zero, nothing is written and
// even the 0.30 stays. Otherwise both "000" positions become 0.00, equal or not, and the offices
// keep their rounded amounts: 4999999.60 becomes 5000000.00 and 4000000.40 becomes 4000000.00.
TEST_F(UdCombined, InterOfficeEliminationZeroesTheCombinedOfficeOnlyWhenAPositionRounds) {
  struct Case {
    const char* name;
    const char* assets_001;
    const char* liab_002;
    const char* combined_after;  // both positions at "000"
    const char* assets_001_after;
    const char* liab_002_after;
  };
  const Case cases[] = {
      {"both round to zero", "0.30", "0.00", "0.30,0.00", "0.30", "0.00"},
      {"unequal but non-zero", "4999999.60", "4000000.40", "0.00,0.00", "5000000.00", "4000000.00"},
      {"half a rupiah rounds away from zero", "0.50", "0.00", "0.00,0.00", "1.00", "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leftover "000" rows from the previous case would otherwise enter this one.
    Exec("DELETE FROM " + T("01"));
    Row("01", "001", "1204000000", c.assets_001);
    Row("01", "002", "2203000000", c.liab_002);
    Run(ud::RekapEliminasiLbi01);
    // CONCAT yields NULL if either "000" row is missing, so the comparison also proves that the
    // run created both.
    EXPECT_EQ(One("SELECT CONCAT(jumlah, ',', (SELECT jumlah FROM " + T("01") +
                  " WHERE sandi_kantor = '000' AND sandi_pos = '2203000000')) FROM " + T("01") +
                  " WHERE sandi_kantor = '000' AND sandi_pos = '1204000000'"),
              c.combined_after);
    EXPECT_EQ(Jumlah("01", "001", "1204000000"), c.assets_001_after);
    EXPECT_EQ(Jumlah("01", "002", "2203000000"), c.liab_002_after);
  }
}

TEST_F(UdCombined, RekapEliminasiSetsOtherAssetsControlAndRollsUpTheHeads) {
  Row("01", "001", "1101010000", "500.00");
  Row("01", "001", "1102000000", "300.00");
  // The "-/-" in the description makes the amount count as minus: 500.00 + 300.00 - 50.00 = 750.00
  // for the asset head.
  Row("01", "001", "1105000000", "50.00", "Penyisihan -/- kerugian");
  Row("01", "001", "1299000000", "0.00");
  Row("01", "002", "1299000000", "0.00");
  Row("01", "002", "2101000000", "40.00", "NULL");  // a missing text counts plus
  // This stale head is overwritten with 0.00, because the office has a row of the group,
  // 1299000000, and that row is zero.
  Row("01", "002", "1000000000", "9.00");
  // With no rows of its group to add up, this head keeps its 9.00 instead of being cleared.
  Row("01", "003", "3000000000", "9.00");  // a head without rows of its group
  // Office 002 has no Form 09 rows, so its control balance must stay 12.34, while office 001 gets
  // 7.25 + 1.00 = 8.25.
  Exec("UPDATE " + T("01") + " SET saldo_nomin = 12.34 WHERE sandi_kantor = '002'");
  Row("09", "001", "1299010100", "7.25");
  Row("09", "001", "", "1.00");  // every Form 09 row of the office counts
  Run(ud::RekapEliminasiLbi01);
  EXPECT_EQ(One("SELECT saldo_nomin FROM " + T("01") +
                " WHERE sandi_kantor = '001' AND sandi_pos = '1299000000'"),
            "8.25");
  EXPECT_EQ(One("SELECT saldo_nomin FROM " + T("01") +
                " WHERE sandi_kantor = '002' AND sandi_pos = '1299000000'"),
            "12.34");
  EXPECT_EQ(Jumlah("01", "001", "1000000000"), "750.00");
  EXPECT_EQ(One("SELECT deskripsi FROM " + T("01") +
                " WHERE sandi_kantor = '001' AND sandi_pos = '1000000000'"),
            "JUMLAH ASET");
  EXPECT_EQ(Jumlah("01", "002", "1000000000"), "0.00");
  EXPECT_EQ(Jumlah("01", "002", "2000000000"), "40.00");
  EXPECT_EQ(Jumlah("01", "003", "3000000000"), "9.00");
  EXPECT_EQ(Jumlah("01", "003", "1000000000"), "0.00");
  // The combined office's heads come from its own rows, the offices' sums.
  EXPECT_EQ(Jumlah("01", "000", "1000000000"), "750.00");
  EXPECT_EQ(Jumlah("01", "000", "2000000000"), "40.00");
  EXPECT_EQ(Jumlah("01", "000", "3000000000"), "9.00");
  // Three offices and "000" hold one equity head each, so missing heads are added and existing
  // ones are not doubled.
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + T("01") + " WHERE sandi_pos = '3000000000'"), "4");
}

// The two steps use different conditions on the same pair. The aggregate step zeroes it when the
// sides match within 1, as 1000.40 and 1000.00 do; the other step also zeroes 1000.00 against
// 2000.00. Neither acts when the amounts round to zero, although 0.40 and 0.00 are within 1 of
// each other.
TEST_F(UdCombined, ProfitAndLossEliminationOfTheCombinedOffice) {
  struct Case {
    const char* name;
    const char* income;
    const char* expense;
    bool aggregate_zeroes;
    bool eliminate_zeroes;
  };
  const Case cases[] = {
      {"match within 1", "1000.40", "1000.00", true, true},
      {"no match", "1000.00", "2000.00", false, true},
      {"income rounds to zero", "0.40", "0.00", false, false},
  };
  for (const Case& c : cases) {
    for (const bool aggregate : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (aggregate ? " aggregate" : " eliminate"));
      Exec("DELETE FROM " + T("02"));
      // The office rows carry the same amounts as "000", because the aggregate step first rebuilds
      // "000" from them.
      Row("02", "001", "4204000000", c.income);
      Row("02", "002", "5203000000", c.expense);
      Row("02", "000", "4204000000", c.income);
      Row("02", "000", "5203000000", c.expense);
      Run(aggregate ? ud::Lbi201802AggregateElimination : ud::EliminasiPendapatanBeban,
          "Langkah Uji", "000");
      const bool zeroed = aggregate ? c.aggregate_zeroes : c.eliminate_zeroes;
      EXPECT_EQ(Jumlah("02", "000", "4204000000"), zeroed ? "0.00" : c.income);
      EXPECT_EQ(Jumlah("02", "000", "5203000000"), zeroed ? "0.00" : c.expense);
    }
  }
}

// Run for "001" the step changes nothing. Run for "000" it gives 10.00, not 15.00, as the template
// row is left out. Unlike SetKantorGabungan, which keeps such a row's amount, it clears a position
// that no office has.
TEST_F(UdCombined, AggregateActsOnlyForTheCombinedOfficeAndZeroesPositionsNoOfficeHas) {
  Row("02", "001", "4101010100", "10.00");
  Row("02", "", "4101010100", "5.00");
  Row("02", "000", "4101010100", "1.00");
  Row("02", "000", "4900000000", "3.00");
  Run(ud::Lbi201802AggregateElimination, "Langkah Uji", "001");
  EXPECT_EQ(Jumlah("02", "000", "4101010100"), "1.00");
  Run(ud::Lbi201802AggregateElimination, "Langkah Uji", "000");
  EXPECT_EQ(Jumlah("02", "000", "4101010100"), "10.00");
  EXPECT_EQ(Jumlah("02", "000", "4900000000"), "0.00");
}

// Income is 100.00 + 20.50 = 120.50 and expense 30.00 + 10.25 = 40.25, leaving 120.50 - 40.25 =
// 80.25 on 3104040200. The 999.00, 444.00 and 555.00 positions must stay out of the totals, and
// are large enough to show if one slips in.
TEST_F(UdCombined, EliminationRebuildsTheNonOperatingLinesOfTheCombinedOffice) {
  for (const auto& [pos, v] :
       std::vector<std::pair<std::string, std::string>>{{"4201010000", "100.00"},
                                                        {"4299000000", "20.50"},
                                                        {"4201020000", "999.00"},
                                                        {"5201010000", "30.00"},
                                                        {"5201020000", "444.00"},
                                                        {"5202020000", "555.00"},
                                                        {"5299000000", "10.25"},
                                                        {"4200000000", "0"},
                                                        {"5200000000", "0"},
                                                        {"3104040200", "0"}})
    Row("02", "000", pos, v);
  Row("02", "001", "4201010000", "7777.00");  // another office never counts
  Run(ud::EliminasiPendapatanBeban);
  EXPECT_EQ(Jumlah("02", "000", "4200000000"), "120.50");
  EXPECT_EQ(Jumlah("02", "000", "5200000000"), "40.25");
  EXPECT_EQ(Jumlah("02", "000", "3104040200"), "80.25");
}

// A missing Form 09 costs just the control balance: the step warns once and still rolls up the
// heads, unlike the rebuild, which throws when Form 01_1 is gone.
TEST_F(UdCombined, AMissingDetailFormIsPassedOverWithAWarning) {
  Row("01", "001", "1101010000", "500.00");
  Exec("DROP TABLE " + T("09"));
  Run(ud::RekapEliminasiLbi01, "Rekap & Eliminasi LBI_2018_01 (Optimized)");
  const std::vector<std::string> w = Warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("⚠️ [Rekap & Eliminasi LBI_2018_01 (Optimized)] Form 09: "),
            std::string::npos)
      << w[0];
  EXPECT_EQ(Jumlah("01", "000", "1000000000"), "500.00");
}

}  // namespace
}  // namespace rovalt::testing
