// The reconciliations of Forms 01 and 09 with the detail forms, each on a small report that
// holds only its own figures, checked against independent SQL and the audit table.

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "modules/lapbul/update_data/ud_steps.h"
#include "update_data_reconcile_fixture.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

namespace ud = lapbul::update_data;

// Replaces each occurrence and goes on behind the inserted text. This matters when `to` contains
// `from`, as in turning "(" into "('002', ", which would otherwise match itself forever. `from`
// must not be empty, since that matches at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size())
    text.replace(p, from.size(), to);
  return text;
}

// The step under test runs the reconciliations of many forms at once. A test therefore fills just
// the tables of its own case, and a position it inserts may also be the reference of another
// form's reconciliation.
class UdPlug : public UdReport {
 protected:
  // The amount goes into the SQL unquoted, so it must be a numeric literal. Columns not named here
  // stay NULL.
  void Position(const std::string& form, const std::string& kantor, const std::string& pos,
                const std::string& jumlah) {
    Exec("INSERT INTO " + T(form) + " (sandi_kantor, sandi_pos, jumlah) VALUES ('" + kantor +
         "', '" + pos + "', " + jumlah + ")");
  }
  // GROUP_CONCAT skips NULL, so COALESCE writes the word instead and each row keeps its place in
  // the list. Order by id is the order of insertion, and an empty table gives "NULL".
  std::string Values(const std::string& form, const std::string& column) {
    return One("SELECT GROUP_CONCAT(COALESCE(" + column + ", 'NULL') ORDER BY id) FROM " + T(form));
  }
  void Step() { Run(ud::PerbaikanDataSelisih, "Perbaikan Data Selisih"); }
};

// Pins the order as well as the kinds, because a later reconciliation reads rows an earlier one
// may have changed. The kinds other than "update" add up to the 29: 3 + 2 + 16 + 3 + 3 + 1 + 1.
// The five updates are counted apart.
TEST(UdReconciliationTable, TwentyNineReconciliationsInOrderAndFiveUpdates) {
  std::vector<int> order;
  for (int i = 1; i <= 29; ++i) order.push_back(i);
  EXPECT_EQ(ud::ReconciliationOrder(), order);
  EXPECT_EQ(ud::ReconciliationCensus(), (std::map<std::string, int>{{"position", 3},
                                                                     {"head-office", 2},
                                                                     {"largest", 16},
                                                                     {"guarded", 3},
                                                                     {"loan", 3},
                                                                     {"spread", 1},
                                                                     {"capital", 1},
                                                                     {"update", 5}}));
}

TEST_F(UdPlug, SavingsDifferenceGoesToTheLargestAccountWithOneEntry) {
  Position("01", "002", "2102010100", "1200.00");
  Position("01", "000", "2102010100", "5555.00");  // the combined office never takes part
  // Office 002 holds 300 + 500 + 200 = 1000 against 1200, so the gap is +200 and T2, its largest
  // account, takes it whole. Office 001 has no row for this position in Form 01, so T9 stays at
  // 900.
  Exec("INSERT INTO " + T("11") +
       " (sandi_kantor, no_rekening, nominal, biaya_transaksi) VALUES ('002', 'T1', 300, 0), "
       "('002', 'T2', 500, 0), ('002', 'T3', 200, 0), ('001', 'T9', 900, 0)");
  Step();
  EXPECT_EQ(Values("11", "nominal"), "300.00,700.00,200.00,900.00");
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "form1100|lbi_2018_11|rek:T2, ktr:002|nominal|500.00|700.00|Perbaikan "
                           "Tabungan nominal (2102010100): selisih Form 01 vs Form 11 (+200.00)"}));
  // The independent check: the office's detail total now equals its reference.
  EXPECT_EQ(One("SELECT SUM(nominal) FROM " + T("11") + " WHERE sandi_kantor = '002'"), "1200.00");
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(UdPlug, ExactCentsMakeNoCorrectionAndOneCentIsPlacedWhole) {
  // Office 001 compares 0.10 + 0.20 with 0.30, a sum that binary floating point would miss by a
  // tiny amount and report as a gap. Office 002 is really 0.01 short, and D4 goes from 0.20 to
  // 0.21.
  Position("01", "001", "2102020100", "0.30");
  Position("01", "002", "2102020100", "0.31");
  Exec("INSERT INTO " + T("12") +
       " (sandi_kantor, no_rekening, nominal) VALUES ('001', 'D1', 0.10), ('001', 'D2', 0.20), "
       "('002', 'D3', 0.10), ('002', 'D4', 0.20)");
  Step();
  EXPECT_EQ(Values("12", "nominal"), "0.10,0.20,0.10,0.21");
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 1u);
  // Compares up to the description, whose wording other tests pin.
  EXPECT_EQ(e[0].substr(0, e[0].find("|Perbaikan")),
            "form1200|lbi_2018_12|rek:D4, ktr:002|nominal|0.20|0.21");
}

TEST_F(UdPlug, LoanReductionIsDrainedLargestFirstWithAnEntryPerRow) {
  Position("01", "002", "1104010100", "60.00");   // 210 in Form 06: d = -150
  Position("01", "003", "1104010100", "-40.00");  // 10 in Form 06: d = -50 over 25, 25 left
  Exec("INSERT INTO " + T("06") +
       " (sandi_kantor, no_rekening, baki_debet, plafond_awal) VALUES ('002', 'K1', 100, 100), "
       "('002', 'K2', 80, 100), ('002', 'K3', 30, 100), ('003', 'K4', 25, 100), ('003', 'K5', "
       "-15, 100)");
  Step();
  // At office 002 the 150 takes all 100 of K1 and 50 of K2's 80, and K3 is not reached. At office
  // 003 K4 gives its 25, while K5 is already below zero and has nothing to give.
  EXPECT_EQ(Values("06", "baki_debet"), "0.00,30.00,30.00,0.00,-15.00");
  const std::string text = "Perbaikan Kredit baki debet (1104010100): selisih Form 01 vs Form 06";
  EXPECT_EQ(
      Entries(),
      (std::vector<std::string>{
          "form0600|lbi_2018_06|rek:K1, ktr:002|baki_debet|100.00|0.00|" + text + " (-100.00)",
          "form0600|lbi_2018_06|rek:K2, ktr:002|baki_debet|80.00|30.00|" + text + " (-50.00)",
          "form0600|lbi_2018_06|rek:K4, ktr:003|baki_debet|25.00|0.00|" + text + " (-25.00)",
      }));
  // What the drain could not place is reported, not forced onto a row: -50 less the 25 taken from
  // K4 leaves -25. Office 002 was placed in full and adds no line.
  const std::vector<std::string> w = Warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("kantor 003: sisa -25.00"), std::string::npos) << w[0];
}

TEST_F(UdPlug, LoanIncreaseGoesOnlyToAnAccountBelowItsCeiling) {
  Position("01", "002", "1104010100", "250.00");  // +50
  Position("01", "003", "1104010100", "300.00");  // +100, every loan at its ceiling
  // K1 is the larger loan but stands at its ceiling of 150, so the +50 goes to K2, which has room
  // up to 500. K3 is the sole loan of office 003 and is full, so its +100 changes nothing.
  Exec("INSERT INTO " + T("06") +
       " (sandi_kantor, no_rekening, baki_debet, plafond_awal) VALUES ('002', 'K1', 150, 150), "
       "('002', 'K2', 50, 500), ('003', 'K3', 200, 200)");
  Step();
  EXPECT_EQ(Values("06", "baki_debet"), "150.00,100.00,200.00");
  // The one entry is K2's; an increase that finds no account leaves no audit row.
  ASSERT_EQ(Entries().size(), 1u);
}

TEST_F(UdPlug, GuardedPlugNeverTurnsAValueNegative) {
  struct Case {
    const char* name;
    const char* reference;  // Form 01 1104010400 at 002; the accounts hold 40 and 10
    const char* after;
  };
  // The accounts sum to 50, so the references -10, 100 and 20 give gaps of -60, +50 and -30. The
  // whole gap goes to the larger account or nowhere: 40 - 60 would be -20, and it is not shared
  // with the second account.
  const Case cases[] = {
      {"-60 would leave the largest below 0", "-10.00", "40.00,10.00"},
      {"+50 goes to the largest", "100.00", "90.00,10.00"},
      {"-30 fits the largest", "20.00", "10.00,10.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides are cleared for each case, or the previous case's rows would add to the sums.
    Exec("DELETE FROM " + T("01"));
    Exec("DELETE FROM " + T("06"));
    Position("01", "002", "1104010400", c.reference);
    Exec("INSERT INTO " + T("06") +
         " (sandi_kantor, no_rekening, pend_bunga_ditguhkan) VALUES ('002', 'G1', 40), ('002', "
         "'G2', 10)");
    Step();
    EXPECT_EQ(Values("06", "pend_bunga_ditguhkan"), c.after);
  }
}

TEST_F(UdPlug, FiveRowSpreadPlacesTheWholeDifferenceInWholeRupiah) {
  struct Case {
    const char* name;
    int rows;
    const char* reference;  // Form 01 2201020000 at "000"; each row holds 10
    const char* after;      // largest first: the rows are inserted 10.05, 10.04, …
  };
  // Each row gets the gap divided by the row count and rounded down to a whole number, and the
  // largest row also takes the remainder. +7 over five gives 1 each and 2 more to the first. -7
  // gives -2 each, which is -10, so the first gets 3 back and ends at 11.05. +7.50 gives 1 each
  // and 2.50 more to the first, so the odd cents stay in one row.
  const Case cases[] = {
      {"+7 over five", 5, "57.15", "13.05,11.04,11.03,11.02,11.01"},
      {"-7 over five", 5, "43.15", "11.05,8.04,8.03,8.02,8.01"},
      {"+10 over five", 5, "60.15", "12.05,12.04,12.03,12.02,12.01"},
      {"+7 over three", 3, "37.12", "13.05,12.04,12.03"},
      {"+7.50 over five", 5, "57.65", "13.55,11.04,11.03,11.02,11.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM " + T("01"));
    Exec("DELETE FROM " + T("00_7"));
    // Entries() reads the entire audit table, and the count below is for this case alone.
    Exec("DELETE FROM `" + db_->name() + "`.sys_audit_adjustment");
    Position("01", "000", "2201020000", c.reference);
    // to_string prints six decimals, as in "10.040000", and the column keeps two of them, so the
    // binary error of the subtraction does not reach the table.
    for (int i = 0; i < c.rows; ++i)
      Exec("INSERT INTO " + T("00_7") + " (nomor_cif, biaya_trans_belum_diamort) VALUES ('C" +
           std::to_string(i) + "', " + std::to_string(10.05 - 0.01 * i) + ")");
    Step();
    EXPECT_EQ(Values("00_7", "biaya_trans_belum_diamort"), c.after);
    // Rounding the shares must lose nothing: whatever the division leaves over is in the first
    // row.
    EXPECT_EQ(One("SELECT SUM(biaya_trans_belum_diamort) FROM " + T("00_7")), c.reference);
    const std::vector<std::string> e = Entries();
    // One entry for each row that moved, and in these cases every row gets a share other than
    // zero.
    EXPECT_EQ(static_cast<int>(e.size()), c.rows);
    ASSERT_FALSE(e.empty());
    // The 37 characters end inside the column name, enough to show that the first entry belongs to
    // C0, the largest row.
    EXPECT_EQ(e[0].substr(0, 37), "form0007|lbi_2018_00_7|cif:C0|biaya_t");
  }
}

// A correction that would take a row below zero is left out, the form, the row and the
// difference in a warning; the same gap within the row still goes in (an office's largest row,
// the bank's largest row, the five-row spread).
TEST_F(UdPlug, ACorrectionBelowZeroIsLeftOutWithAWarning) {
  struct Case {
    const char* name;
    const char* form;
    const char* column;
    const char* ref_form;
    const char* ref_kantor;
    const char* pos;
    const char* rows;  // the detail rows' values, inserted in this order
    const char* reference;
    const char* after;
    const char* warning;  // "" when the correction goes in
  };
  // The gap is the reference minus the sum of the rows. For the placements it is -5 - 50 = -55,
  // and 40 - 55 = -15 is refused, while 20 - 50 = -30 leaves 10. In the spread -25 makes a share
  // of -5 for each row of 4, so the first row already fails and the whole spread is dropped with
  // one warning, not five.
  const Case cases[] = {
      {"placements: -55 over a row of 40", "05", "jumlah", "01", "002", "1103010000", "40,10",
       "-5.00", "40.00,10.00",
       "⚠️ [Perbaikan Data Selisih] Form 05: koreksi jumlah baris id 1 (bank:B0, jns:10, ktr:002) "
       "tidak diterapkan: selisih -55.00 atas 40.00 menjadi negatif (-15.00)"},
      {"placements: -30 fits the row of 40", "05", "jumlah", "01", "002", "1103010000", "40,10",
       "20.00", "10.00,10.00", ""},
      {"borrowings: -66 over a row of 60", "00_7", "baki_debet", "01", "000", "2201010000", "60,5",
       "-1.00", "60.00,5.00",
       "⚠️ [Perbaikan Data Selisih] Form 00_7: koreksi baki_debet baris id 1 (cif:C0) tidak "
       "diterapkan: selisih -66.00 atas 60.00 menjadi negatif (-6.00)"},
      {"spread: -25 over five rows of 4", "00_7", "biaya_trans_belum_diamort", "01", "000",
       "2201020000", "4,4,4,4,4", "-5.00", "4.00,4.00,4.00,4.00,4.00",
       "⚠️ [Perbaikan Data Selisih] Form 00_7: koreksi biaya_trans_belum_diamort baris id 1 "
       "(cif:C0) tidak diterapkan: selisih -5.00 atas 4.00 menjadi negatif (-1.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TRUNCATE also restarts the ids at 1, which DELETE would not do, and the expected warnings
    // quote "id 1".
    for (const char* t : {"01", "05", "00_7"}) Exec("TRUNCATE TABLE " + T(t));
    Exec("DELETE FROM `" + db_->name() + "`.sys_audit_adjustment");
    Position(c.ref_form, c.ref_kantor, c.pos, c.reference);
    // The values are split at the commas, and their position gives the names B0, B1 or C0, C1 that
    // the warnings show.
    std::stringstream values(c.rows);
    int i = 0;
    for (std::string v; std::getline(values, v, ','); ++i) {
      if (std::string(c.form) == "05")
        Exec("INSERT INTO " + T("05") + " (sandi_kantor, sandi_bank, jenis, jumlah) VALUES ('002', "
             "'B" + std::to_string(i) + "', '10', " + v + ")");
      else
        Exec("INSERT INTO " + T("00_7") + " (nomor_cif, " + c.column + ") VALUES ('C" +
             std::to_string(i) + "', " + v + ")");
    }
    // The progress log keeps the earlier cases' lines, so only those after this point belong to
    // the case.
    const size_t seen = Warnings().size();
    // New for each case, so that findings of an earlier one cannot make this check pass or fail.
    ud::RunNotes notes;
    RunNoted(ud::PerbaikanDataSelisih, "Perbaikan Data Selisih", notes);
    EXPECT_EQ(Values(c.form, c.column), c.after);
    const std::vector<std::string> all = Warnings();
    const std::vector<std::string> added(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    // An empty text marks a case whose correction fits. It must then leave one audit entry and
    // neither a warning nor a finding.
    if (*c.warning) {
      ASSERT_EQ(added.size(), 1u);
      EXPECT_NE(added[0].find(c.warning), std::string::npos) << added[0];  // behind its time
      EXPECT_TRUE(Entries().empty());
      // The run's end message names it, as the warning reads without the step's tag.
      const std::string tag = "⚠️ [Perbaikan Data Selisih] ";
      EXPECT_EQ(notes.findings, std::vector<std::string>{std::string(c.warning).substr(tag.size())});
    } else {
      EXPECT_TRUE(added.empty()) << added.front();
      EXPECT_EQ(Entries().size(), 1u);
      EXPECT_TRUE(notes.findings.empty());
    }
  }
}

TEST_F(UdPlug, SpreadResetsForm007WhenForm01HoldsNothing) {
  Position("01", "000", "2201020000", "0.00");
  Exec("INSERT INTO " + T("00_7") +
       " (nomor_cif, biaya_trans_belum_diamort) VALUES ('C1', 5), ('C2', 7.5), ('C3', 0)");
  // A reference of 0 is not spread. The rounded-down share of -12.50 over three rows would be -5
  // and would take C3 below zero, so every row is set to 0 instead.
  Step();
  EXPECT_EQ(Values("00_7", "biaya_trans_belum_diamort"), "0.00,0.00,0.00");
  // The reset leaves a single entry for "all" rows, with the old sum 5 + 7.5 + 0 as the value
  // before, where the spread writes one per row.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "form0007|lbi_2018_00_7|all|biaya_trans_belum_diamort|12.50|0.00|Reset "
                           "biaya transaksi belum diamortisasi Form 00_7 karena Form 01 bernilai 0 "
                           "(-12.50)"}));
}

TEST_F(UdPlug, InterOfficePositionsBalanceOnTheHeadOfficeAndTheCombinedOffice) {
  Position("01", "002", "1204000000", "900.00");
  Position("01", "001", "2203000000", "600.00");
  Position("01", "003", "2203000000", "400.00");
  Position("01", "000", "2203000000", "1000.00");
  Position("01", "", "1204000000", "100.00");  // a template row is no office
  // The offices hold 900 on 1204000000 and 600 + 400 on 2203000000, a gap of -100 that goes to
  // office 001. If the template row counted, both sides would be 1000 and nothing would move.
  Step();
  // Listed by id, so offices 001, 003 and 000. The combined office is brought to 900, the new sum
  // of the other two.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(jumlah ORDER BY id) FROM " + T("01") +
                " WHERE sandi_pos = '2203000000'"),
            "500.00,400.00,900.00");
  // The combined office's row changed too, but the correction of office 001 is what gets an entry.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "form0100|lbi_2018_01|pos:2203000000, ktr:001|jumlah|600.00|500.00|"
                           "Perbaikan Neraca Antar Kantor: selisih Pos 1204000000 vs Pos "
                           "2203000000 (-100.00)"}));
}

TEST_F(UdPlug, OtherAssetsPlugRowAndItsLainnyaRowMoveTogether) {
  Position("01", "002", "1299000000", "100.00");
  Position("01", "003", "1299000000", "50.00");  // no plug row: nothing placed, a line
  // Office 002 counts 60 + 10 = 70 against 100, so its plug row 1299990000 takes +30. With the
  // blank row included the sum would be 1070 and the gap would turn negative.
  Position("09", "002", "1299010100", "60.00");
  Position("09", "002", "1299990000", "10.00");
  Position("09", "002", "", "1000.00");  // rows without a position never count
  Position("09", "003", "1299010100", "10.00");
  Exec("INSERT INTO " + T("09_1") +
       " (sandi_kantor, uraian, jumlah) VALUES ('002', 'Lainnya', 10), "
       "('002', 'Sewa', 5)");
  Step();
  EXPECT_EQ(One("SELECT jumlah FROM " + T("09") +
                " WHERE sandi_kantor = '002' AND sandi_pos = '1299990000'"),
            "40.00");
  // The "Lainnya" detail row follows the plug row from 10 to 40, and "Sewa" is left alone.
  EXPECT_EQ(Values("09_1", "jumlah"), "40.00,5.00");
  const std::vector<std::string> e = Entries();
  // The pair counts as one correction: the entry names the Form 09 row, and the detail row gets
  // none.
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].substr(0, e[0].find("|Perbaikan")),
            "form0900|lbi_2018_09|pos:1299990000, ktr:002|jumlah|10.00|40.00");
  EXPECT_EQ(One("SELECT jumlah FROM " + T("09") + " WHERE sandi_kantor = '003'"), "10.00");
  // The 1299010100 rows are also the reference for Form 05's pbyad. Form 05 is empty here, and
  // that reconciliation passes without a line of its own.
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("kantor 003 tidak punya pos 1299990000"), std::string::npos);
}

TEST_F(UdPlug, CapitalPlugWritesItsEntryOnlyWhenARowTookTheDifference) {
  Position("01", "000", "3101010000", "1000.00");
  Position("01", "000", "3101020000", "200.00");
  // The reference is a difference of two positions, 1000 - 200 = 800, against 500 + 250 = 750 for
  // kind '01'. The larger of these rows takes the +50, and the '02' row takes no part although its
  // amount is the highest.
  Exec("INSERT INTO " + T("00_6") +
       " (jenis_modal, jumlah) VALUES ('01', 500), ('01', 250), ('02', 999)");
  Step();
  EXPECT_EQ(Values("00_6", "jumlah"), "550.00,250.00,999.00");
  // Unlike a largest-row entry, this one shows the total before and after, 750 and 800, and not
  // the 500 and 550 of the row that changed.
  EXPECT_EQ(Entries(), (std::vector<std::string>{
                           "form0006|lbi_2018_00_6|jenis_modal:01|jumlah|750.00|800.00|Perbaikan "
                           "Modal Dasar dikurangi Modal Belum Disetor (Form 01 vs Form 00_6) "
                           "(+50.00)"}));

  // A difference no row can take: nothing changes and no entry is written.
  Exec("DELETE FROM `" + db_->name() + "`.sys_audit_adjustment");
  // The reference of 800 still stands, but no row of kind '01' is left to carry it.
  Exec("DELETE FROM " + T("00_6") + " WHERE jenis_modal = '01'");
  Step();
  EXPECT_EQ(Values("00_6", "jumlah"), "999.00");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(UdPlug, PlacementsAndAccruedInterestAddressTheChosenRow) {
  Position("09", "002", "1299010100", "35.00");  // Form 05 pbyad 10 + 20: +5
  // Both rows share office and bank and differ by kind. A correction addressed by those two names
  // would change both, so the 10 that stays shows that one row alone was updated.
  Exec("INSERT INTO " + T("05") +
       " (sandi_kantor, sandi_bank, jenis, jumlah, pbyad) VALUES ('002', 'B1', '10', 0, 10), "
       "('002', 'B1', '20', 0, 20)");
  Step();
  EXPECT_EQ(Values("05", "pbyad"), "10.00,25.00");
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 1u);
  // The record text names bank and office without the kind, so the values 20 and 25 are what tells
  // the two rows apart here.
  EXPECT_EQ(e[0].substr(0, e[0].find("|Perbaikan")),
            "form0500|lbi_2018_05|bank:B1, ktr:002|pbyad|20.00|25.00");
}

TEST_F(UdPlug, ForeclosedCollateralAndFixedAssetsWithTheirUnconditionalUpdates) {
  Position("01", "002", "1201000000", "150.00");   // Form 07 100 + 30: +20 to A1
  Position("01", "002", "1202010000", "1000.00");  // group 1: 700 + 200: +100
  Position("01", "002", "1203010000", "50.00");    // group 2: 60: -10
  Exec("INSERT INTO " + T("07") +
       " (sandi_kantor, jenis_agunan, alamat_agunan, jumlah, nilai_bersih_yg_direalisasikan) "
       "VALUES ('002', 'A1', 'Jl. 1', 100, 0), ('002', 'A2', 'Jl. 2', 30, 0), ('003', 'A3', "
       "'Jl. 3', 0, 0)");
  // The first digit of jenis_aset puts a row in its group, so 101 and 102 are compared together
  // and 201 by itself. In each group the largest cost takes the gap.
  Exec("INSERT INTO " + T("08") +
       " (sandi_kantor, jenis_aset, biaya_perolehan, akum_penyusutan) VALUES ('002', '101', 700, "
       "100), ('002', '102', 200, 50), ('002', '201', 60, 10)");
  // Office 009 has no row in Form 01, so what changes in these Form 13 and Form 06 rows comes from
  // the updates that need no difference.
  Exec("INSERT INTO " + T("13") +
       " (sandi_kantor, no_rekening, nominal, biaya_transaksi) VALUES ('009', 'X', 100, 3)");
  Exec("INSERT INTO " + T("06") +
       " (sandi_kantor, no_rekening, baki_debet, plafond_awal) VALUES ('009', 'P1', 70, 0), "
       "('009', 'P2', 70, 90)");
  Step();
  EXPECT_EQ(Values("07", "jumlah"), "120.00,30.00");  // the row at 0 is deleted
  // The net value is copied from the corrected amount: A1 shows 120, not the 100 it was inserted
  // with.
  EXPECT_EQ(Values("07", "nilai_bersih_yg_direalisasikan"), "120.00,30.00");
  EXPECT_EQ(Values("08", "biaya_perolehan"), "800.00,200.00,50.00");
  // Cost less depreciation, taken after the plug: 800 - 100, 200 - 50 and 50 - 10.
  EXPECT_EQ(Values("08", "nilai_tercatat"), "700.00,150.00,40.00");
  EXPECT_EQ(Values("13", "jumlah"), "97.00");
  // P1 has an empty ceiling and gets its balance of 70. P2 keeps its 90, which is already set.
  EXPECT_EQ(Values("06", "plafond_awal"), "70.00,90.00");
  const std::vector<std::string> e = Entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].substr(0, e[0].find("|Perbaikan")),
            "form0700|lbi_2018_07|agunan:A1, ktr:002|jumlah|100.00|120.00");
  EXPECT_EQ(e[1].substr(0, e[1].find("|Perbaikan")),
            "form0800|lbi_2018_08|aset:101, ktr:002|biaya_perolehan|700.00|800.00");
  EXPECT_EQ(e[2].substr(0, e[2].find("|Perbaikan")),
            "form0800|lbi_2018_08|aset:201, ktr:002|biaya_perolehan|60.00|50.00");
}

TEST_F(UdPlug, CollateralTotalsAreTheSumsOverForm061ByAccount) {
  Exec("INSERT INTO " + T("06") +
       " (sandi_kantor, no_rekening, baki_debet, plafond_awal, nilai_agun_liquid, "
       "nilai_agun_non_liquid) VALUES ('001', 'R1', 1, 1, 9, 9), ('002', 'R2', 1, 1, 9, 9), "
       "('001', 'R3', 1, 1, 9, 9)");
  // R1 has collateral rows under two offices, and they are matched by account alone: 10 + 5
  // liquid, and NULL counted as 0 plus 2 for the rest. R2's values are all NULL and sum to 0,
  // while R3 has no rows here.
  Exec("INSERT INTO " + T("06_1") +
       " (sandi_kantor, no_rekening, nilai_yg_diperhtngkan_liq, nilai_yg_dperhtngkan_non_liq) "
       "VALUES ('001', 'R1', 10, NULL), ('005', 'R1', 5, 2), ('002', 'R2', NULL, NULL)");
  Step();
  // Independent: every Form 06 row with Form 06_1 rows holds their sums, the others keep theirs.
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + T("06") +
                " f LEFT JOIN (SELECT no_rekening, "
                "SUM(IFNULL(nilai_yg_diperhtngkan_liq, 0)) l, SUM(IFNULL("
                "nilai_yg_dperhtngkan_non_liq, 0)) n FROM " +
                T("06_1") +
                " GROUP BY no_rekening) a USING (no_rekening) WHERE (a.l IS NULL AND "
                "(f.nilai_agun_liquid <> 9 OR f.nilai_agun_non_liquid <> 9)) OR (a.l IS NOT NULL "
                "AND (f.nilai_agun_liquid <> a.l OR f.nilai_agun_non_liquid <> a.n))"),
            "0");
  EXPECT_EQ(Values("06", "nilai_agun_liquid"), "15.00,0.00,9.00");
  EXPECT_EQ(Values("06", "nilai_agun_non_liquid"), "2.00,0.00,9.00");
}

TEST_F(UdPlug, AMissingTablePassesOverAndTheOtherReconciliationsStillRun) {
  // More than one reconciliation reads this form, so the check below asks that each warning names
  // it and leaves their number open.
  Exec("DROP TABLE " + T("00_7"));
  Position("01", "002", "2102010100", "1200.00");
  Exec("INSERT INTO " + T("11") +
       " (sandi_kantor, no_rekening, nominal) VALUES ('002', 'T1', 1000)");
  Step();
  EXPECT_EQ(Values("11", "nominal"), "1200.00");
  const std::vector<std::string> w = Warnings();
  ASSERT_FALSE(w.empty());
  for (const std::string& line : w)
    EXPECT_NE(line.find("⚠️ [Perbaikan Data Selisih] Form 00_7: "), std::string::npos) << line;
  EXPECT_EQ(Entries().size(), 1u);
}

// The loan reconciliations sum Form 06 together; each still sees the rows as the ones before it
// left them, and a column this template lacks passes over only its own reconciliation.
TEST_F(UdPlug, LoanColumnsAreReconciledInTurnAndAMissingOneIsPassedOverAlone) {
  Exec("ALTER TABLE " + T("06") + " DROP COLUMN pend_bunga_ditguhkan");
  Position("01", "002", "1104010100", "120.00");  // -30: the drain takes it from L1
  Position("01", "002", "1104010200", "9.00");    // +4 on provisi, to the largest
  Position("01", "002", "1104010400", "5.00");    // its column is missing
  Position("01", "002", "1104010500", "2.00");    // +2 on the restructuring allowance
  // L1 holds the highest provisi, so the +4 lands there. For the allowance L1 is NULL and L2 is 0,
  // and the row with a value counts as larger, so L2 takes the +2.
  Exec("INSERT INTO " + T("06") +
       " (sandi_kantor, no_rekening, baki_debet, plafond_awal, provisi_belum_diamor, "
       "cad_kerugian_restruk) VALUES ('002', 'L1', 100, 100, 5, NULL), ('002', 'L2', 50, 50, 0, 0)");
  Step();
  EXPECT_EQ(Values("06", "baki_debet"), "70.00,50.00");
  EXPECT_EQ(Values("06", "provisi_belum_diamor"), "9.00,0.00");
  EXPECT_EQ(Values("06", "cad_kerugian_restruk"), "NULL,2.00");
  const std::vector<std::string> w = Warnings();
  // The missing column costs one line, and the other three reconciliations each leave their entry.
  ASSERT_EQ(w.size(), 1u) << ::testing::PrintToString(w);
  EXPECT_NE(w[0].find("⚠️ [Perbaikan Data Selisih] Form 06: "), std::string::npos) << w[0];
  EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(UdPlug, ACorrectionThatWouldChangeMoreThanItsRowIsTakenBackWhole) {
  // A template whose ids are not unique: the plug row shares its id with another row.
  Exec("ALTER TABLE " + T("09") + " MODIFY id INT NULL, DROP PRIMARY KEY");
  Position("01", "002", "1299000000", "100.00");
  Position("09", "002", "1299990000", "10.00");
  Position("09", "002", "1299010100", "20.00");
  // Both rows answer to id 7, so an update of the plug row by its id would reach two rows.
  Exec("UPDATE " + T("09") + " SET id = 7");
  Exec("INSERT INTO " + T("09_1") +
       " (sandi_kantor, uraian, jumlah) VALUES ('002', 'Lainnya', 10)");
  Step();
  // The gap was 100 - 30 = 70. Neither Form 09 row keeps any of it, and the "Lainnya" row and the
  // audit table are unchanged as well. The rows are ordered by position because their ids are
  // equal.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(jumlah ORDER BY sandi_pos) FROM " + T("09")), "20.00,10.00");
  EXPECT_EQ(Values("09_1", "jumlah"), "10.00");
  EXPECT_TRUE(Entries().empty());
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("Form 09: id 7 tidak unik"), std::string::npos) << Warnings()[0];
}

// The row a largest-row plug takes is the oldest holding its office's largest value, the value
// that the sums' pass also finds, or the next one when only rows without an id hold it.
TEST_F(UdPlug, TheLargestRowIsTheOldestAtItsOfficesLargestValue) {
  const struct {
    const char* name;
    const char* rows;       // Form 11 rows of office 002: (id, no_rekening, nominal)
    const char* reference;  // Form 01's 2102010100 of office 002
    const char* after;      // Form 11's nominal by id afterwards
    const char* record;     // the entry's record
  } cases[] = {
      {"tie", "(1, 'T1', 500), (2, 'T2', 700), (3, 'T3', 700)", "2100.00",
       "500.00,900.00,700.00", "rek:T2, ktr:002"},
      {"cents below zero", "(1, 'T1', -0.50), (2, 'T2', -0.25)", "0.25", "-0.50,0.75",
       "rek:T2, ktr:002"},
      {"all NULL", "(1, 'T1', NULL), (2, 'T2', NULL)", "5.00", "5.00,NULL", "rek:T1, ktr:002"},
      {"largest without id", "(NULL, 'T0', 900), (1, 'T1', 300), (2, 'T2', 500)", "1900.00",
       "900.00,300.00,700.00", "rek:T2, ktr:002"},
  };
  // Without the key a row can have a NULL id, which the last case needs.
  Exec("ALTER TABLE " + T("11") + " MODIFY id INT NULL, DROP PRIMARY KEY");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM " + T("01"));
    Exec("DELETE FROM " + T("11"));
    Exec("DELETE FROM `" + db_->name() + "`.sys_audit_adjustment");
    Position("01", "002", "2102010100", c.reference);
    // Puts office 002 in front of each tuple's values, in line with the column list.
    Exec("INSERT INTO " + T("11") + " (sandi_kantor, id, no_rekening, nominal) VALUES " +
         Replace(c.rows, "(", "('002', "));
    Step();
    EXPECT_EQ(Values("11", "nominal"), c.after);
    const std::vector<std::string> e = Entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].substr(0, e[0].find("|nominal|")), std::string("form1100|lbi_2018_11|") + c.record);
  }
  // A NULL id cannot be part of a primary key, so those rows go before the key is put back.
  // AUTO_INCREMENT needs a key on the column, hence one statement for both.
  Exec("DELETE FROM " + T("11") + " WHERE id IS NULL");
  Exec("ALTER TABLE " + T("11") + " ADD PRIMARY KEY (id), MODIFY id INT NOT NULL AUTO_INCREMENT");
}

// Form 11's rows behind are updated by id even when their ids overrun the list length a server
// allows by default (1024 bytes, here some 300 ids of one office), not by a pass over the form.
TEST_F(UdPlug, SavingsBehindPastTheDefaultListLengthAreUpdatedById) {
  std::string rows;
  // Each row should hold 10 - 1 = 9 and holds 0, so all 300 are behind. The row of office 001
  // below is already right at 4.
  for (int i = 0; i < 300; ++i) rows += std::string(i ? ", " : "") + "('002', 10, 1, 0)";
  Exec("INSERT INTO " + T("11") + " (sandi_kantor, nominal, biaya_transaksi, jumlah) VALUES " + rows);
  Exec("INSERT INTO " + T("11") + " (sandi_kantor, nominal, biaya_transaksi, jumlah) VALUES ('001', 5, 1, 4)");
  // Set on the step's own connection, since the limit belongs to a session. The ids 1 to 300
  // joined by commas take 792 digits and 299 commas, 1091 bytes, so the list would be cut at 1024.
  conn_->Exec("SET SESSION group_concat_max_len = 1024");
  // The process id keeps test processes that run side by side from sharing a trace file.
  const std::string path = ::testing::TempDir() + "ud_trace_" + std::to_string(::getpid()) + ".txt";
  std::remove(path.c_str());
  ::setenv("ROVALT_UD_TRACE", path.c_str(), 1);
  {
    // The block ends the trace before the file is read back.
    const auto trace = ud::StatementTrace::FromEnv(*conn_);
    ::unsetenv("ROVALT_UD_TRACE");
    ASSERT_NE(trace, nullptr);
    Run(ud::BulkUpdateSaldoNominForm01All, "Bulk");
  }
  // The NULL-safe comparison also counts a row whose jumlah is still NULL, which a plain = would
  // let slip through.
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + T("11") + " WHERE NOT (jumlah <=> nominal - biaya_transaksi)"), "0");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  const std::string update = "UPDATE " + T("11") + " SET jumlah = nominal - biaya_transaksi WHERE ";
  // The result is the same with either statement, so the test reads the trace: the update by id
  // must be there, and the one that starts with NOT, a pass over the whole form, must not.
  EXPECT_NE(text.str().find(update + "id IN ("), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(update + "NOT"), std::string::npos) << text.str();
}

TEST_F(UdPlug, ALockWaitEndsTheStepInsteadOfBeingPassedOver) {
  Position("01", "002", "2102010100", "1200.00");
  Exec("INSERT INTO " + T("11") +
       " (sandi_kantor, no_rekening, nominal) VALUES ('002', 'T1', 1000)");
  db::Conn holder = db_->pool()->Acquire();
  // The row locks of FOR UPDATE last until the transaction ends. Without Begin they would be gone
  // once the SELECT had finished.
  holder.Begin();
  holder.Query("SELECT id FROM " + T("11") + " FOR UPDATE");
  // Shortens the wait on the step's connection to one second, where the server's default is 50.
  conn_->Exec("SET SESSION innodb_lock_wait_timeout = 1");
  // A missing table is passed over with a warning, but this error must reach the caller, and with
  // its own code, which EXPECT_THROW would not check.
  try {
    Step();
    ADD_FAILURE() << "the step passed over a lock wait";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.code(), db::kErrLockWaitTimeout);
  }
  holder.Rollback();
  EXPECT_EQ(Values("11", "nominal"), "1000.00");
  EXPECT_TRUE(Entries().empty());
}

TEST_F(UdPlug, AStoppedJobEndsTheStepWithTheCancellation) {
  Position("01", "002", "2102010100", "1200.00");
  Exec("INSERT INTO " + T("11") +
       " (sandi_kantor, no_rekening, nominal) VALUES ('002', 'T1', 1000)");
  std::stop_source stop;
  // The job gets the token before the stop is requested, and the step starts with the stop already
  // set. It must throw before it writes the +200 that is due to T1.
  job_.ctx = Context(stop.get_token());
  stop.request_stop();
  EXPECT_THROW(Step(), Error);
  EXPECT_EQ(Values("11", "nominal"), "1000.00");
}

TEST_F(UdPlug, ARunWithoutDifferencesChangesNothing) {
  // Both references equal their detail sums, so the gaps are 0. A gap of 0 must cause no update,
  // no entry and no line.
  Position("01", "002", "2102010100", "1000.00");
  Position("01", "002", "1104010100", "100.00");
  Exec("INSERT INTO " + T("11") +
       " (sandi_kantor, no_rekening, nominal) VALUES ('002', 'T1', 1000)");
  Exec("INSERT INTO " + T("06") +
       " (sandi_kantor, no_rekening, baki_debet, plafond_awal) VALUES ('002', 'K1', 100, 100)");
  Step();
  EXPECT_EQ(Values("11", "nominal"), "1000.00");
  EXPECT_EQ(Values("06", "baki_debet"), "100.00");
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(Warnings().empty());
}

// The run's notes carry Form 11's sums and rows behind and Form 06's changed loans from the
// reconciliations to the roll-up: a savings plug, a loan drain and a row already behind must end
// exactly as when every step reads for itself; the loans' update of an empty ceiling is left out
// only when the pass saw none.
TEST_F(UdPlug, RunNotesEndAsTheStepsOwnReads) {
  // With 100 no loan has an empty ceiling; with 0 K3 does, and the update that fills it has to
  // run.
  for (const std::string ceiling : {"100", "0"}) {
    SCOPED_TRACE("plafond_awal K3 " + ceiling);
    // The order matters: the reconciliations fill the notes that the roll-up at the end reads.
    const std::vector<std::pair<ud::UdOperation, const char*>> steps = {
        {ud::ApplyPenyesuaian, "Apply Penyesuaian"},
        {ud::PerbaikanDataSelisih, "Perbaikan Data Selisih"},
        {ud::EliminasiLainnya, "Eliminasi Lainnya"},
        {ud::BulkUpdateSaldoNominForm01All, "Bulk Update saldo_nomin ke Form 01"},
    };
    const auto run = [&](ud::RunNotes* notes) {
      // TRUNCATE restarts the ids, and the comparison below includes them. After a DELETE the
      // second run's rows would differ by id alone.
      for (const char* form : {"01", "06", "11"}) Exec("TRUNCATE TABLE " + T(form));
      Exec("DELETE FROM `" + db_->name() + "`.sys_audit_adjustment");
      for (const char* p : {"2102010100", "2102010200", "1104010100", "1104010200"}) {
        Position("01", "001", p, "0");
        Position("01", "000", p, "0");
      }
      Position("01", "002", "2102010100", "1200.00");  // Form 11: 1000, +200 to T2
      Position("01", "002", "2102010200", "30.00");    // as in Form 11
      Position("01", "002", "1104010100", "60.00");    // Form 06: 210, -150 over K1 and K2
      Position("01", "002", "1104010200", "0");
      // T3 is the row already behind: its jumlah is 7 where 200 - 0 is due. T2 falls behind during
      // the run, when the plug lifts it to 700.
      Exec("INSERT INTO " + T("11") +
           " (sandi_kantor, no_rekening, nominal, biaya_transaksi, jumlah) VALUES "
           "('002', 'T1', 300, 10, 290), ('002', 'T2', 500, 20, 480), ('002', 'T3', 200, 0, 7), "
           "('001', 'T9', 0, 0, 0), ('', 'T0', 5, 0, 5)");
      Exec("INSERT INTO " + T("06") +
           " (sandi_kantor, no_rekening, baki_debet, plafond_awal, provisi_belum_diamor, "
           "baki_debet_netto) VALUES ('002', 'K1', 100, 100, 0, 1), ('002', 'K2', 80, 100, 0, 2), "
           "('002', 'K3', 30, " +
           ceiling + ", 0, 3), ('001', 'K4', 0, 100, 0, 4)");
      const size_t warned = Warnings().size();
      for (const auto& [op, name] : steps) {
        name_ = name;
        // Built here and not through RunNoted because the notes may be null, in which case each
        // step reads for itself.
        ud::UdStep s{job_, *conn_, stem_, kantor01_, registered_, name_, "", notes};
        op(s);
      }
      std::vector<std::string> out = Entries();
      // Whole rows are compared, so a difference in a column that no check below names still
      // shows.
      for (const char* form : {"01", "06", "11"})
        for (const db::Row& r :
             db_->pool()->Query("SELECT * FROM " + T(form) + " ORDER BY id").rows) {
          std::string line = form;
          for (const auto& v : r) line += utils::Cat({"|", v.value_or("NULL")});
          out.push_back(line);
        }
      const std::vector<std::string> w = Warnings();
      // Without the time each line is stamped with: the two runs may fall in different seconds.
      for (auto it = w.begin() + static_cast<std::ptrdiff_t>(warned); it != w.end(); ++it)
        out.push_back(it->size() > 11 && (*it)[0] == '[' && (*it)[9] == ']' ? it->substr(11) : *it);
      return out;
    };
    ud::RunNotes notes;
    const std::vector<std::string> noted = run(&notes);
    // The second run leaves its own rows in the tables, so the checks below read those. They hold
    // for the run with notes through this comparison.
    EXPECT_EQ(noted, run(nullptr));
    // What the notes must have carried: the plugged and the behind rows caught up, the drained
    // loans' net amounts, the offices' sums in Form 01.
    EXPECT_EQ(Values("11", "jumlah"), "290.00,680.00,200.00,0.00,5.00");
    // The inserted 1, 2, 3 and 4 are all replaced. K1 and K2 follow their drained balances of 0
    // and 30, and K3 and K4 their unchanged ones.
    EXPECT_EQ(Values("06", "baki_debet_netto"), "0.00,30.00,30.00,0.00");
    EXPECT_EQ(One("SELECT saldo_nomin FROM " + T("01") +
                  " WHERE sandi_kantor = '002' AND sandi_pos = '2102010100'"),
              "1200.00");
    EXPECT_EQ(One("SELECT saldo_nomin FROM " + T("01") +
                  " WHERE sandi_kantor = '000' AND sandi_pos = '1104010100'"),
              "60.00");
    // The empty ceiling takes K3's balance of 30; the other loans keep their 100.
    EXPECT_EQ(Values("06", "plafond_awal"),
              "100.00,100.00," + std::string(ceiling == "0" ? "30.00" : "100.00") + ",100.00");
  }
}

}  // namespace
}  // namespace rovalt::testing
