// The balance check's booking with its audit entries, and the review columns, on a small report.

#include <string>
#include <vector>

#include "update_data_reconcile_fixture.h"

namespace rovalt::testing {
namespace {

namespace ud = lapbul::update_data;

// Checks two steps on a small report: the balance check, which books an office's gap on a
// profit-and-loss row, and the refresh of the review columns. Each test inserts its rows, runs one
// step and reads tables, audit entries or warnings back as text, so amounts are compared to the
// last digit. The helpers lay down the Form 01 heads and read the Form 02 row that takes the
// booking. The failure tests fix which missing schema parts stop a step and which merely leave a
// warning.
class UdBalance : public UdReport {
 protected:
  void Row(const std::string& form, const std::string& kantor, const std::string& pos,
           const std::string& jumlah, const std::string& saldo_nomin = "0") {
    Exec("INSERT INTO " + T(form) + " (sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES ('" +
         kantor + "', '" + pos + "', " + jumlah + ", " + saldo_nomin + ")");
  }
  void Heads(const std::string& kantor, const std::string& aset, const std::string& liab,
             const std::string& ekuitas) {
    Row("01", kantor, "1000000000", aset);
    Row("01", kantor, "2000000000", liab);
    Row("01", kantor, "3000000000", ekuitas);
  }
  std::string Booking(const std::string& kantor) {
    return One("SELECT jumlah FROM " + T("02") + " WHERE sandi_kantor = '" + kantor +
               "' AND sandi_pos = '4102990000'");
  }
};

TEST_F(UdBalance, AGapIsBookedOnItsOfficeWithOneEntryAndALineFromOneRupiah) {
  Heads("001", "1000.00", "600.00", "400.00");       // balanced
  // The gap is assets less the sum of liabilities and equity: 1000000.00 - (1000000.00 + 2.00) =
  // -2.00, which turns the 100.00 already on the booking row into 98.00.
  Heads("002", "1000000.00", "1000000.00", "2.00");  // -2
  Heads("003", "500.00", "499.99", "0.00");          // +0.01: booked, no line
  Heads("000", "1500.00", "1000.00", "250.00");      // +250, the combined office too
  // Reading just this later row would give equity 0.00 and hide the gap; the sum 2.00 + 0.00 keeps
  // it at -2.00.
  Row("01", "002", "3000000000", "0.00");            // two head rows are added together
  Heads("004", "10.00", "0.00", "0.00");             // no 4102990000 row: nothing booked
  for (const char* k : {"001", "002", "003", "000"}) Row("02", k, "4102990000", "100.00");
  Run(ud::CekSelisihNeraca, "Cek Selisih Neraca");

  EXPECT_EQ(Booking("001"), "100.00");
  EXPECT_EQ(Booking("002"), "98.00");
  EXPECT_EQ(Booking("003"), "100.01");
  EXPECT_EQ(Booking("000"), "350.00");
  const std::string text =
      "Penyesuaian Selisih Pembulatan Neraca Aset vs (Liabilitas+Ekuitas) pada Laba Rugi Pos "
      "4102990000";
  // An entry shows the booked gap as a change from 0.00, not the row's move from 100.00 to 350.00.
  // Office 004 has a gap but no entry, since nothing was booked there.
  EXPECT_EQ(
      Entries(),
      (std::vector<std::string>{
          "form0200|lbi_2018_02|pos:4102990000, ktr:000|jumlah|0.00|250.00|" + text + " (+250.00)",
          "form0200|lbi_2018_02|pos:4102990000, ktr:002|jumlah|0.00|-2.00|" + text + " (-2.00)",
          "form0200|lbi_2018_02|pos:4102990000, ktr:003|jumlah|0.00|0.01|" + text + " (+0.01)",
      }));
  const std::vector<std::string> w = Warnings();
  const auto has = [&](const std::string& part) {
    for (const std::string& line : w)
      if (line.find(part) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("⚠️ [Cek Selisih Neraca] selisih neraca kantor 002: -2.00"));
  EXPECT_TRUE(has("⚠️ [Cek Selisih Neraca] selisih neraca kantor 000: +250.00"));
  EXPECT_TRUE(has("selisih neraca kantor 004: +10.00"));
  EXPECT_TRUE(has("Form 02: kantor 004 tidak punya pos 4102990000"));
  EXPECT_FALSE(has("kantor 003"));
  EXPECT_FALSE(has("kantor 001"));
}

// The audit entry is optional, the booking is not: with a null service the gap 10.00 - 5.00 is
// still added to the row's 0.00.
TEST_F(UdBalance, WithoutAuditServiceTheBookingStillHappens) {
  Heads("002", "10.00", "5.00", "0.00");
  Row("02", "002", "4102990000", "0.00");
  job_.audit_service = nullptr;
  Run(ud::CekSelisihNeraca);
  EXPECT_EQ(Booking("002"), "5.00");
  EXPECT_TRUE(Entries().empty());
}

// Without the heads no gap can be worked out, so the error must reach the caller instead of ending
// as a warning.
TEST_F(UdBalance, UnreadableHeadTotalsFailTheStep) {
  Exec("DROP TABLE " + T("01"));
  EXPECT_THROW(Run(ud::CekSelisihNeraca), std::exception);
}

TEST_F(UdBalance, ReviewColumnsAgreeWithTheirDefinitions) {
  // Form 01: "000"'s control balance becomes the offices' sum (template rows left out) before
  // its difference is taken.
  Row("01", "001", "1101010000", "100.00", "70.00");  // an excluded position keeps its selisih
  Row("01", "001", "2102010100", "100.00", "130.00");
  Row("01", "002", "2102010100", "50.00", "20.00");
  Row("01", "", "2102010100", "0.00", "999.00");
  // The offices give 130.00 + 20.00 = 150.00, equal to jumlah, so selisih is 0.00. Taking the
  // difference before replacing the 1.00 would leave 149.00.
  Row("01", "000", "2102010100", "150.00", "1.00");
  // This position is not recomputed, which would give 100.00 - 70.00 = 30.00, but its sign is
  // still dropped: -5 ends as 5.00.
  Exec("UPDATE " + T("01") + " SET selisih = -5 WHERE sandi_pos = '1101010000'");
  Row("01_1", "001", "6102010000", "10.00", "25.00");
  Row("01_1", "001", "6202000000", "10.00", "25.00");
  Row("09", "001", "1299010100", "3.00", "9.00");
  Row("09", "001", "1299990000", "3.00", "9.00");
  for (const char* f : {"02", "10", "14"}) Row(f, "001", "4101010100", "8.00", "2.00");
  // The preset 6 must be reset to 0 on this form, even though jumlah and saldo_nomin differ by 6.
  Exec("UPDATE " + T("02") + " SET selisih = 6");
  Exec("INSERT INTO " + T("06") +
       " (no_rekening, baki_debet, provisi_belum_diamor, biaya_trans_blm_diamor) VALUES ('A', "
       "500, NULL, NULL), ('B', 1000, 10, 5)");
  // For 'B' the net balance is 1000 - 10 + 5 - 1 - 2 = 992.00. For 'A' the NULL amounts count as
  // zero, so 500.00 stays instead of turning NULL.
  Exec("UPDATE " + T("06") +
       " SET pend_bunga_ditguhkan = 1, cad_kerugian_restruk = 2 WHERE "
       "no_rekening = 'B'");
  Run(ud::UpdateSelisihSaldoTemp);

  EXPECT_EQ(One("SELECT saldo_nomin FROM " + T("01") +
                " WHERE sandi_kantor = '000' AND sandi_pos = '2102010100'"),
            "150.00");
  EXPECT_EQ(One("SELECT selisih FROM " + T("01") +
                " WHERE sandi_kantor = '000' AND sandi_pos = '2102010100'"),
            "0.00");
  EXPECT_EQ(One("SELECT selisih FROM " + T("01") +
                " WHERE sandi_kantor = '001' AND sandi_pos = '2102010100'"),
            "30.00");
  EXPECT_EQ(One("SELECT selisih FROM " + T("01") + " WHERE sandi_pos = '1101010000'"), "5.00");
  // GROUP_CONCAT skips NULLs, so COALESCE is needed to show that the second position has no
  // selisih at all, not a zero.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(COALESCE(selisih, 'NULL') ORDER BY id) FROM " + T("01_1")),
            "15.00,NULL");
  EXPECT_EQ(One("SELECT GROUP_CONCAT(selisih ORDER BY id) FROM " + T("09")), "6.00,0.00");
  for (const char* f : {"01", "01_1", "09"})
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + T(f) + " WHERE selisih < 0"), "0") << f;
  // The null-safe <=> also counts a NULL selisih as a mismatch; a plain <> would pass over it.
  for (const char* f : {"02", "10", "14"})
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + T(f) + " WHERE NOT selisih <=> 0"), "0") << f;
  for (const char* f : {"01", "01_1", "02", "09", "10", "14"})
    EXPECT_EQ(One("SELECT COUNT(*) FROM " + T(f) + " WHERE NOT saldo_temp <=> jumlah"), "0") << f;
  EXPECT_EQ(One("SELECT GROUP_CONCAT(baki_debet_netto ORDER BY id) FROM " + T("06")),
            "500.00,992.00");
  EXPECT_TRUE(Warnings().empty());
}

// One form's failure costs one warning and no more: Form 10 still gets its saldo_temp.
TEST_F(UdBalance, AMissingColumnIsPassedOverAndTheRestIsDone) {
  Exec("ALTER TABLE " + T("01_1") + " DROP COLUMN saldo_temp");
  Row("10", "001", "2101010000", "8.00", "2.00");
  Run(ud::UpdateSelisihSaldoTemp, "Update Selisih dan Saldo Temp");
  const std::vector<std::string> w = Warnings();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_NE(w[0].find("⚠️ [Update Selisih dan Saldo Temp] Form 01_1: "), std::string::npos)
      << w[0];
  EXPECT_EQ(One("SELECT saldo_temp FROM " + T("10")), "8.00");
}

}  // namespace
}  // namespace rovalt::testing
