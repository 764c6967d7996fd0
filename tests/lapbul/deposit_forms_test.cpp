// Forms 05, 13, 11 and 12 (placements, interbank funds, savings, deposits): the date and code
// rules as case tables, and whole runs over a small core of the test's own with its settings and
// ledger, checked against SQL written independently of the calculators.
#include <optional>
#include <string>

#include "calc_forms_fixture.h"
#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/form13.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::testing {
namespace {

namespace calc = lapbul::calc;

// The term length is the number of whole months between start and due. When the start lies after
// the month end, both dates go back by that length: 20240215 to 20240515 is three months, so at
// month end 20240131 the term in force is 20231115 to 20240215.
TEST(LapbulDepositRules, RenewedTermsMoveBackToTheMonthInForce) {
  struct Case {
    const char* start;
    const char* due;
    // Month end being reported. It alone decides whether a term is shifted: a start on or before
    // it leaves both dates as they are.
    const char* eom;
    const char* want_start;
    const char* want_due;
  };
  const Case cases[] = {
      {"20240331", "20240430", "20240229", "20240229", "20240330"},  // clamped, not rolled on
      {"20240215", "20240515", "20240131", "20231115", "20240215"},
      {"20240210", "20240810", "20240131", "20230810", "20240210"},
      {"20240115", "20240515", "20240131", "20240115", "20240515"},  // not after the month end
      {"20240215", "20240220", "20240131", "20240215", "20240220"},  // no whole month
      {"20250131", "20260331", "20241130", "20231130", "20250131"},
  };
  // In the last row the term is 14 whole months, so the shift crosses two year ends and the start
  // is clamped from day 31 to 30 November 2023, while the due date keeps its day 31 because
  // January has one.
  for (const Case& c : cases) {
    std::string s = c.start, d = c.due;
    // Both strings are changed in place, which is why each case works on its own copies of the
    // table's literals.
    calc::ShiftRenewedTerm(s, d, c.eom);
    EXPECT_EQ(s + "/" + d, std::string(c.want_start) + "/" + c.want_due) << c.start << " " << c.due;
  }
  // A day that the target month lacks becomes that month's last day, so 31 March gives 29 February
  // in a leap year and 28 February otherwise. It never spills into the next month.
  EXPECT_EQ(calc::ShiftMonthsBack("20240331", 1), "20240229");
  EXPECT_EQ(calc::ShiftMonthsBack("20230331", 1), "20230228");
  // Thirteen months is one year and one month, so January 2024 has to borrow a year twice over and
  // land in December 2022.
  EXPECT_EQ(calc::ShiftMonthsBack("20240115", 13), "20221215");
  // Text after the first ten characters is ignored, so a timestamp reads as its date, and the
  // result comes back in the compact form that the shift functions take.
  EXPECT_EQ(calc::IsoPrefixDate("2024-03-31 00:00:00").value_or("-"), "20240331");
  // Refused are a day the month lacks, a date without dashes, a one-digit month, empty text and
  // month 13. The result is then an empty optional, not a corrected date.
  for (const char* bad : {"2024-02-30", "20240301", "2024-3-01", "", "2024-13-01"})
    EXPECT_FALSE(calc::IsoPrefixDate(bad)) << bad;
}

// The code rules are pure functions, so they are pinned here without a database. The form runs
// further down meet the same rules through real rows, for example relation "3" becoming "11" in
// Form 11 but "20" in Form 05.
TEST(LapbulDepositRules, CustomerCodes) {
  EXPECT_EQ(calc::RelationCode("1", false), "12");
  EXPECT_EQ(calc::RelationCode("12", true), "12");
  // The flag matters for code "3" alone among these cases: without it the code falls to "20", the
  // same result an empty code gets, and with it the code becomes "11".
  EXPECT_EQ(calc::RelationCode("3", false), "20");
  EXPECT_EQ(calc::RelationCode("3", true), "11");
  EXPECT_EQ(calc::RelationCode("", true), "20");
  // With neither code given the group is "875". "871" is reported as "870", and the second code
  // replaces the first only when the flag is set, as the "874" and "907" pair shows.
  EXPECT_EQ(calc::CustomerGroup("", "", false), "875");
  EXPECT_EQ(calc::CustomerGroup("871", "", true), "870");
  EXPECT_EQ(calc::CustomerGroup("874", "907", true), "907");
  EXPECT_EQ(calc::CustomerGroup("874", "907", false), "874");
  struct Id {
    const char* no_id;
    const char* npwp;
    const char* type;
    // Null and empty are separate inputs here: null stands for a missing business holder's number,
    // and an empty string for a present but blank one. Both must fall through to the next source.
    std::optional<std::string> business;
    // Length of the zero filler used when no number can be found. Form 11 expects 12 zeros and
    // Form 12 expects 16.
    size_t zeros;
    const char* want;
  };
  const Id ids[] = {
      {"", "", "0", std::string("B-1"), 12, "000000000000"},
      {"32.01", "01.234.567.8-901.000", "1", std::nullopt, 12, "012345678901000"},
      {"32.01", "01.2", "1", std::string("B-1"), 16, "B1"},
      {"32.01", "01.2", "2", std::string(""), 16, "3201"},
      {"", "", "1", std::nullopt, 16, "0000000000000000"},
  };
  // Punctuation is stripped from whichever number is chosen. For type "1" a full tax number wins,
  // one as short as "01.2" is passed over for the business holder's number, and a blank holder's
  // number in the type "2" case leads back to no_id. Type "0" with no numbers gives zeros even
  // though a holder's number is there.
  for (const Id& c : ids)
    EXPECT_EQ(calc::IdentityNumber(c.no_id, c.npwp, c.type, c.business, c.zeros), c.want) << c.no_id;
  // Empty text counts as the lowest level, known words match in any letter case, and an unknown
  // word such as "Menengah" passes through unchanged. Customer C3 carries that word into the form
  // rows.
  EXPECT_EQ(calc::RiskLevel(""), "1");
  EXPECT_EQ(calc::RiskLevel("sedang"), "2");
  EXPECT_EQ(calc::RiskLevel("TINGGI"), "3");
  EXPECT_EQ(calc::RiskLevel("Menengah"), "Menengah");
  // "30" becomes "02", while "20"-type savings codes, "25" and an empty code end as "01". A code
  // outside the rule, such as "10", is returned as it came.
  EXPECT_EQ(calc::Form13Jenis("30"), "02");
  EXPECT_EQ(calc::Form13Jenis(""), "01");
  EXPECT_EQ(calc::Form13Jenis("25"), "01");
  EXPECT_EQ(calc::Form13Jenis("10"), "10");
}

// A small core with customers and offices on top of the engine bank.
class DepositForms : public CalcFormsBank {
 protected:
  void SetUp() override {
    CalcFormsBank::SetUp();
    const std::string m = M("");
    // There is no IF EXISTS, so the base set-up must already have made these three tables. They
    // have to go first because the tests create nasabah and tabung again with their own columns.
    for (const char* t : {"kredit", "nasabah", "tabung"}) Exec("DROP TABLE " + m + t);
    // Maps the core's office code to the code used on the forms: rows of office '01' must come out
    // under '001'.
    Exec("CREATE TABLE " + m + "app_kode_kantor (kode_kantor VARCHAR(5), sandi_cabang VARCHAR(5))");
    Exec("INSERT INTO " + m + "app_kode_kantor VALUES ('01', '001'), ('02', '002')");
    Exec("CREATE TABLE " + m + "nasabah (nasabah_id VARCHAR(20), no_id VARCHAR(60), npwp VARCHAR(30), "
         "jenis_debitur VARCHAR(5), kota_kab VARCHAR(10), kode_tingkat_resiko VARCHAR(20), "
         "no_id_pemegang_usaha VARCHAR(30), gol_debitur VARCHAR(10))");
    // Each customer drives one path of the identity and group rules. C1 has a plain id and type
    // '0', so its holder's number 'B9' must not be used; C2 has just a tax number; C3 has no
    // number at all and so gets the zero filler.
    Exec("INSERT INTO " + m + "nasabah VALUES ('C1', '3201.0101', '', '0', '0191', 'sedang', 'B9', ''), "
         "('C2', '', '01.234.567.8-901.000', '1', '0999', '', '', '907'), "
         "('C3', '', '', '0', '0191', 'Menengah', '', '')");
    // The report's own office list must hold the same codes as the mapping table, since the
    // expected rows cover both offices.
    Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_00_4` (sandi_kantor) VALUES ('001'), ('002')");
  }
  // Savings of three customers in two offices and two products, their month-end snapshot and
  // costs, and the report's Form 11 with every column.
  void SavingsCore() {
    // The live saldo_akhir is 0 on every account inserted below. A run that read the master's
    // balance in place of the month-end source would therefore find nothing positive to report.
    Exec("CREATE TABLE " + M("tabung") + " (no_rekening VARCHAR(25), nasabah_id VARCHAR(20), kode_kantor "
         "VARCHAR(5), kode_produk VARCHAR(5), status INT, saldo_akhir DECIMAL(20,2), kode_jenis VARCHAR(5), "
         "kode_keterkaitan VARCHAR(5), kode_bi_pemilik VARCHAR(5), tgl_register DATE, tgl_jt DATE, "
         "suku_bunga DECIMAL(7,2), saldo_blokir DECIMAL(20,2))");
    // The odd values each test a default: an empty kode_jenis is reported as 10, the date
    // 1899-12-30 as null, and a null blocked amount as 0.00. The 500000 blocked on 01.T2-1 exceeds
    // its balance of 300000 and is reported uncut.
    Exec("INSERT INTO " + M("tabung") + " VALUES "
         "('01.T1-1', 'C1', '01', 'T01', 1, 0, '20', '3', '', '2020-01-02', NULL, 2.5, 0.4), "
         "('01.T1-2', 'C2', '01', 'T01', 1, 0, '', '1', '871', '1899-12-30', '2026-01-01', 3, NULL), "
         "('01.T2-1', 'C3', '01', 'T02', 1, 0, '10', '', '874', '2021-05-05', NULL, 1, 500000), "
         "('02.T1-1', 'C1', '02', 'T01', 1, 0, '10', '', '', '2022-02-02', NULL, 1, 0), "
         "('02.T1-2', 'C3', '02', 'T01', 1, 0, '10', '', '', '2022-02-02', NULL, 1, 0)");
    Exec("CREATE TABLE " + M("tabung_251130") + " (no_rekening VARCHAR(25), saldo_akhir DECIMAL(20,2))");
    // The halves check that rounding goes away from zero: 1500000.50 gives 1500001, 200.49 gives
    // 200 and 75000.5 gives 75001. The zero balance of 02.T1-1 keeps that account off the form.
    Exec("INSERT INTO " + M("tabung_251130") + " VALUES ('01.T1-1', 1500000.50), ('01.T1-2', 200.49), "
         "('01.T2-1', 300000), ('02.T1-1', 0), ('02.T1-2', 75000.5)");
    Exec("CREATE TABLE " + M("tab_produk") + " (kode_produk VARCHAR(5))");
    Exec("INSERT INTO " + M("tab_produk") + " VALUES ('T01'), ('T02')");
    Exec("CREATE TABLE " + M("tab_biaya_trans") + " (no_rekening VARCHAR(25), tgl_trans DATE, "
         "my_kode_trans INT, jml_biaya DECIMAL(20,2))");
    // Codes from 200 count as negative and dates after the month end do not count: 5000 - 1000.4 =
    // 3999.6. The 700 of premium booked below brings it to 4699.6, which is reported as 4700.
    Exec("INSERT INTO " + M("tab_biaya_trans") + " VALUES ('01.T1-1', '2025-10-01', 100, 5000), "
         "('01.T1-1', '2025-11-01', 200, 1000.4), ('01.T1-1', '2025-12-01', 100, 9999)");
    Exec("CREATE TABLE " + M("tab_amortisasi_premi") + " (no_rekening VARCHAR(25), tgl_trans DATE, "
         "my_kode_trans INT, biaya DECIMAL(20,2))");
    Exec("INSERT INTO " + M("tab_amortisasi_premi") + " VALUES ('01.T1-1', '2025-09-01', 150, 700)");
    // The width of no_identitas is used by the failure test: a 40-character number does not fit in
    // 30 characters, so the insert fails.
    Table(Form("11"), "flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), nomor_cif VARCHAR(20), no_rekening "
          "VARCHAR(30), jenis VARCHAR(5), hub_dengan_bank VARCHAR(5), gol_nasabah VARCHAR(5), "
          "lokasi_nasabah VARCHAR(10), tgl_mulai DATE, tgl_jatuh_tempo DATE, suku_bunga DECIMAL(10,2), "
          "nominal DECIMAL(20,2), nominal_yg_diblokir DECIMAL(20,2), alasan_diblokir VARCHAR(5), "
          "biaya_transaksi DECIMAL(20,2), jumlah DECIMAL(20,2), no_identitas VARCHAR(30), jenis_pep "
          "VARCHAR(5), resiko_nasabah VARCHAR(20), status_data VARCHAR(5)");
  }
  // Deposits with a live and a paid-off pledge, a blocked status and amount, a renewal after the
  // month end and a closed one, their snapshot, fees and rollovers, and the report's Form 12.
  void DepositCore() {
    // As with the savings, saldo_akhir is 0 throughout, so balances have to come from a snapshot,
    // a history or the transactions until a test sets the master's own balance.
    Exec("CREATE TABLE " + M("deposito") + " (no_rekening VARCHAR(25), nasabah_id VARCHAR(20), kode_kantor "
         "VARCHAR(5), kode_keterkaitan VARCHAR(5), tgl_mulai DATE, tgl_jt DATE, suku_bunga DECIMAL(7,2), "
         "status_aktif INT, kode_bi_pemilik VARCHAR(5), nominal_blokir DECIMAL(20,2), saldo_akhir "
         "DECIMAL(20,2), abp INT)");
    // D.3 has status 3, which blocks its whole balance, and D.4 has an amount of 250 blocked by
    // itself. D.4 also starts on 2025-12-10, after the month end, so its dates must be replaced
    // from the rollover table.
    Exec("INSERT INTO " + M("deposito") + " VALUES "
         "('D.1', 'C1', '01', '3', '2025-01-10', '2026-01-10', 6, 1, '', 0, 0, 0), "
         "('D.2', 'C2', '01', '1', '2025-02-10', '2026-02-10', 6, 1, '871', 0, 0, 0), "
         "('D.3', 'C3', '02', '', '2025-03-10', '2026-03-10', 6, 3, '', 0, 0, 0), "
         "('D.4', 'C1', '02', '', '2025-12-10', '2026-03-10', 6, 1, '', 250, 0, 0), "
         "('D.5', 'C3', '02', '', '2025-04-10', '2026-04-10', 6, 1, '', 0, 0, 0)");
    Exec("CREATE TABLE " + M("deposito_251130") + " (no_rekening VARCHAR(25), saldo_akhir DECIMAL(20,2))");
    // D.5 has a zero balance and must stay off the form. The half in D.2 rounds up to 5000001.
    Exec("INSERT INTO " + M("deposito_251130") + " VALUES ('D.1', 10000000), ('D.2', 5000000.5), "
         "('D.3', 2000000), ('D.4', 1000000), ('D.5', 0)");
    Exec("CREATE TABLE " + M("dep_accru_fee") + " (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans "
         "INT, fee_dep DECIMAL(20,2), cashback DECIMAL(20,2))");
    // D.1 comes to 15000 - 7000.5 = 7999.5 and is reported as 8000. D.2's single fee is dated
    // after the month end, so its cost stays 0.00.
    Exec("INSERT INTO " + M("dep_accru_fee") + " VALUES ('D.1', '2025-01-10', 100, 12000, 3000), "
         "('D.1', '2025-06-10', 200, 6000, 1000.5), ('D.2', '2025-12-01', 100, 999, 0)");
    Exec("CREATE TABLE " + M("kre_agunan") + " (agunan_id VARCHAR(10), norek_dep_agunan VARCHAR(25), "
         "no_rekening_agunan VARCHAR(25), saldo_blokir_dep_agunan DECIMAL(20,2))");
    // G1 pledges 12000000 against a deposit of 10000000, which shows that the blocked amount is
    // capped at the balance.
    Exec("INSERT INTO " + M("kre_agunan") + " VALUES ('G1', 'D.1', 'L1', 12000000), ('G2', 'D.2', 'L2', 100)");
    Exec("CREATE TABLE " + M("kre_data_agunan_trans") + " (agunan_id VARCHAR(10), id_trans INT, tgl_trans "
         "DATE, kode_trans VARCHAR(5))");
    // By 30 November the latest entry for G1 is number 2 with code '01'. The December entry is
    // there to catch a run that takes the latest entry without looking at the date.
    Exec("INSERT INTO " + M("kre_data_agunan_trans") + " VALUES ('G1', 1, '2025-01-10', '02'), "
         "('G1', 2, '2025-02-10', '01'), ('G1', 3, '2025-12-10', '02')");
    Exec("CREATE TABLE " + M("kredit_251130") + " (no_rekening VARCHAR(25), baki_debet DECIMAL(20,2))");
    Exec("INSERT INTO " + M("kredit_251130") + " VALUES ('L1', 5000000), ('L2', 0)");
    Exec("CREATE TABLE " + M("dep_history_perpanjangan") + " (no_rekening VARCHAR(25), tgl_registrasi_baru "
         "DATE, tgl_jt_baru DATE, tgl_registrasi_lama DATE, tgl_jt_lama DATE)");
    // Holds both the new and the former term of D.4. The new one begins after 30 November, so the
    // former one, 2025-09-10 to 2025-12-10, is the one to report.
    Exec("INSERT INTO " + M("dep_history_perpanjangan") + " VALUES ('D.4', '2025-12-10', '2026-03-10', "
         "'2025-09-10', '2025-12-10')");
    Exec("CREATE TABLE " + M("lbi_ref_24_kabupatenkota") + " (sandi VARCHAR(10), deskripsi VARCHAR(60))");
    // Region 0999 exists but has no description. C2 lives there, so its deposit is expected under
    // the bank's own region, 0300, taken from the Form 00 row inserted below.
    Exec("INSERT INTO " + M("lbi_ref_24_kabupatenkota") + " VALUES ('0191', 'Kota A'), ('0999', '')");
    Table(Form("00"), "flag_detail VARCHAR(3), dati_II_bpr VARCHAR(10)");
    Exec("INSERT INTO " + Form("00") + " (flag_detail, dati_II_bpr) VALUES ('D01', '0300')");
    // no_rekening_cbs keeps the core's spelling, such as D.1, beside the stripped D1 in
    // no_rekening, so later queries can find a row by its original account number.
    Table(Form("12"), "flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), nomor_cif VARCHAR(20), no_rekening "
          "VARCHAR(30), hub_dengan_bank VARCHAR(5), gol_nasabah VARCHAR(5), lokasi_nasabah VARCHAR(10), "
          "tgl_mulai DATE, tgl_jatuh_tempo DATE, suku_bunga DECIMAL(10,2), nominal DECIMAL(20,2), "
          "nominal_yg_diblokir DECIMAL(20,2), alasan_diblokir VARCHAR(5), biaya_transaksi DECIMAL(20,2), "
          "jumlah DECIMAL(20,2), no_identitas VARCHAR(30), resiko_nasabah VARCHAR(20), jenis_pep "
          "VARCHAR(5), status_data VARCHAR(5), no_rekening_cbs VARCHAR(30)");
  }
};

TEST_F(DepositForms, Form11MatchesTheSnapshotPerOfficeAndProduct) {
  SavingsCore();
  const std::string f11 = Form("11");
  // A leftover row from an earlier calculation. The full row list below has no 'OLD' in it, which
  // shows that a successful run replaces the form's contents and does not add to them.
  Exec("INSERT INTO " + f11 + " (flag_detail, no_rekening) VALUES ('D01', 'OLD')");
  json::Json p = Run("11");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  // Independent: positive month-end balances per product and office.
  EXPECT_EQ(Rows("SELECT k.kode_produk, d.sandi_cabang, COUNT(*), SUM(ROUND(s.saldo_akhir)) FROM " +
                 M("tabung_251130") + " s JOIN " + M("tabung") + " k ON k.no_rekening = s.no_rekening "
                 "JOIN " + M("app_kode_kantor") + " d ON d.kode_kantor = k.kode_kantor WHERE "
                 "s.saldo_akhir > 0 GROUP BY 1, 2 ORDER BY 1, 2"),
            Rows("SELECT k.kode_produk, f.sandi_kantor, COUNT(*), CAST(SUM(f.nominal) AS SIGNED) FROM " +
                 f11 + " f JOIN " + M("tabung") + " k ON REPLACE(REPLACE(k.no_rekening, '.', ''), '-', "
                 "'') = f.no_rekening GROUP BY 1, 2 ORDER BY 1, 2"));
  // Row 01T11 shows two details: a blocked amount of 0.4 is rounded to 0.00 yet still carries
  // reason 99, and its cost is the sum of both fee tables. Accounts lose their dots and dashes,
  // and 02.T1-1 is missing because its balance is zero.
  EXPECT_EQ(Rows("SELECT no_rekening, nomor_cif, jenis, hub_dengan_bank, gol_nasabah, tgl_mulai, "
                 "nominal, nominal_yg_diblokir, alasan_diblokir, biaya_transaksi, no_identitas, "
                 "resiko_nasabah, status_data FROM " + f11 + " ORDER BY no_rekening"),
            "01T11|C1|20|11|875|2020-01-02|1500001.00|0.00|99|4700.00|32010101|2|2|;"
            "01T12|C2|10|12|870|<null>|200.00|0.00||0.00|012345678901000|1|2|;"
            "01T21|C3|10|20|874|2021-05-05|300000.00|500000.00|99|0.00|000000000000|Menengah|2|;"
            "02T12|C3|10|20|875|2022-02-02|75001.00|0.00||0.00|000000000000|Menengah|2|;");
  // The checksum is kept to prove two things: a second run over the same data gives the same form,
  // and a failed run leaves it untouched.
  const std::string first = Checksum(f11);
  EXPECT_EQ(Run("11").value("status", ""), "done");
  EXPECT_EQ(Checksum(f11), first);
  // One pair's failed batch fails the run and keeps the form.
  Exec("UPDATE " + M("nasabah") + " SET no_id = REPEAT('7', 40) WHERE nasabah_id = 'C3'");
  // C3 has no tax number, so its 40-character id goes to the 30-character column and is rejected.
  // Product T01 in office 01 has no account of C3 and could succeed by itself, but its rows must
  // not be replaced on their own.
  p = Run("11");
  EXPECT_EQ(p.value("status", ""), "error") << p.dump();
  EXPECT_EQ(Checksum(f11), first);
}

TEST_F(DepositForms, Form12BlocksPledgesAndStatusAndReportsTheRolloverInForce) {
  DepositCore();
  const std::string f12 = Form("12");
  Exec("INSERT INTO " + f12 + " (flag_detail, no_rekening) VALUES ('D01', 'OLD')");
  json::Json p = Run("12");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 12 (Deposito) selesai dihitung dan disimpan.");
  // Independent: per office the snapshot's positive balances, and the fees up to the month end.
  EXPECT_EQ(Rows("SELECT d.sandi_cabang, COUNT(*), SUM(ROUND(s.saldo_akhir)) FROM " + M("deposito_251130") +
                 " s JOIN " + M("deposito") + " b ON b.no_rekening = s.no_rekening JOIN " +
                 M("app_kode_kantor") + " d ON d.kode_kantor = b.kode_kantor WHERE s.saldo_akhir > 0 "
                 "GROUP BY 1 ORDER BY 1"),
            Rows("SELECT sandi_kantor, COUNT(*), CAST(SUM(nominal) AS SIGNED) FROM " + f12 +
                 " GROUP BY 1 ORDER BY 1"));
  // The difference between nominal and jumlah must equal the fees, so jumlah is the balance less
  // the cost. For D.1 that is 10000000 - 8000 = 9992000. Here the fees are rounded per account
  // before they are added, as on the form.
  EXPECT_EQ(Scalar("SELECT CAST(SUM(nominal) - SUM(jumlah) AS SIGNED) FROM " + f12),
            Scalar("SELECT CAST(SUM(x.f) AS SIGNED) FROM (SELECT ROUND(SUM(CASE WHEN my_kode_trans < 200 "
                   "THEN fee_dep + cashback ELSE -(fee_dep + cashback) END)) AS f FROM " + M("dep_accru_fee") +
                   " WHERE tgl_trans <= '2025-11-30' GROUP BY no_rekening) x"));
  // A pledge gives reason 02, while a status block and an amount block both give 99. D.3 is
  // blocked in full because of its status, and C3's missing number is filled with 16 zeros, unlike
  // the 12 in Form 11.
  EXPECT_EQ(Rows("SELECT no_rekening_cbs, no_rekening, hub_dengan_bank, gol_nasabah, lokasi_nasabah, "
                 "tgl_mulai, tgl_jatuh_tempo, nominal, nominal_yg_diblokir, alasan_diblokir, "
                 "biaya_transaksi, no_identitas, resiko_nasabah FROM " + f12 + " ORDER BY no_rekening"),
            // D.1: pledged for a live loan whose latest code up to the month end is "01".
            "D.1|D1|11|875|0191|2025-01-10|2026-01-10|10000000.00|10000000.00|02|8000.00|32010101|2|;"
            // D.2: its loan is paid off, so the pledge is ignored.
            "D.2|D2|12|870|0300|2025-02-10|2026-02-10|5000001.00|0.00||0.00|012345678901000|1|;"
            "D.3|D3|20|875|0191|2025-03-10|2026-03-10|2000000.00|2000000.00|99|0.00|0000000000000000|Menengah|;"
            // D.4: renewed after the month end; the term in force is the former one.
            "D.4|D4|20|875|0191|2025-09-10|2025-12-10|1000000.00|250.00|99|0.00|32010101|2|;");
  const std::string first = Checksum(f12);
  EXPECT_EQ(Run("12").value("status", ""), "done");
  EXPECT_EQ(Checksum(f12), first);
  // A stop while the rollover loader waits keeps the rows.
  StopWhileWaitingOn("12", "dep_history_perpanjangan");
  // The stop arrives while source data is still being read, and the form must still hold the
  // complete result of the last good run.
  EXPECT_EQ(Checksum(f12), first);
  // So does a failed batch.
  Exec("UPDATE " + M("nasabah") + " SET no_id = REPEAT('7', 40) WHERE nasabah_id = 'C3'");
  // D.3 belongs to C3, so the long id again overflows the 30-character column, this time when the
  // batch is written.
  p = Run("12");
  EXPECT_EQ(p.value("status", ""), "error");
  // The message has to name the step that failed, which also proves that the run got as far as
  // writing and did not stop earlier for another reason.
  EXPECT_NE(p.value("message", "").find("flushBatchForm12 error: "), std::string::npos) << p.dump();
  EXPECT_EQ(Checksum(f12), first);
}

// A second-generation core reads the month-end histories (the deposits' latest day up to the
// month end) and the loans' history for the pledges, not the snapshots.
TEST_F(DepositForms, SecondGenerationReadsTheHistories) {
  // The two cores create different tables, so they can share one database. Both are needed because
  // this test runs Form 11 and Form 12 in turn.
  SavingsCore();
  DepositCore();
  Exec("CREATE TABLE " + M("tabung_history") + " (no_rekening VARCHAR(25), tanggal DATE, saldo_akhir "
       "DECIMAL(20,2))");
  // The December copy adds 1000 to every balance. Reading the wrong day would change each amount
  // and would also bring in 02.T1-1, whose November balance is 0.
  Exec("INSERT INTO " + M("tabung_history") + " SELECT no_rekening, '2025-11-30', saldo_akhir FROM " +
       M("tabung_251130") + " UNION ALL SELECT no_rekening, '2025-12-31', saldo_akhir + 1000 FROM " +
       M("tabung_251130"));
  Exec("CREATE TABLE " + M("deposito_history") + " (no_rekening VARCHAR(25), tanggal DATE, saldo_akhir "
       "DECIMAL(20,2))");
  // The history day is 28 November, not the month end itself. A lookup for exactly 30 November
  // would find no deposits, so the test needs the latest day up to that date.
  Exec("INSERT INTO " + M("deposito_history") + " SELECT no_rekening, '2025-11-28', saldo_akhir FROM " +
       M("deposito_251130"));
  // Two December rows act as bait: a run without the date limit would report D.5 at 777 and D.1 at
  // 1.
  Exec("INSERT INTO " + M("deposito_history") + " VALUES ('D.5', '2025-12-31', 777), ('D.1', '2025-12-31', 1)");
  Exec("CREATE TABLE " + M("kredit_history") + " (no_rekening VARCHAR(25), tanggal DATE, baki_debet "
       "DECIMAL(20,2))");
  // The loan's day decides the pledge. On 30 November L1 still owes 5000000 and L2 owes nothing;
  // December would free D.1, and October would show L2 with a debt of 9.
  Exec("INSERT INTO " + M("kredit_history") + " VALUES ('L1', '2025-11-30', 5000000), ('L1', '2025-12-31', 0), "
       "('L2', '2025-10-31', 9), ('L2', '2025-11-30', 0)");
  // With the snapshots gone, matching totals can only come from the histories.
  for (const char* t : {"tabung_251130", "deposito_251130", "kredit_251130"}) Exec("DROP TABLE " + M(t));

  EXPECT_EQ(Run("11").value("status", ""), "done");
  EXPECT_EQ(Rows("SELECT k.kode_produk, d.sandi_cabang, COUNT(*), SUM(ROUND(h.saldo_akhir)) FROM " +
                 M("tabung_history") + " h JOIN " + M("tabung") + " k ON k.no_rekening = h.no_rekening "
                 "JOIN " + M("app_kode_kantor") + " d ON d.kode_kantor = k.kode_kantor WHERE h.tanggal = "
                 "'2025-11-30' AND h.saldo_akhir > 0 GROUP BY 1, 2 ORDER BY 1, 2"),
            Rows("SELECT k.kode_produk, f.sandi_kantor, COUNT(*), CAST(SUM(f.nominal) AS SIGNED) FROM " +
                 Form("11") + " f JOIN " + M("tabung") + " k ON REPLACE(REPLACE(k.no_rekening, '.', ''), "
                 "'-', '') = f.no_rekening GROUP BY 1, 2 ORDER BY 1, 2"));
  json::Json p = Run("12");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(Rows("SELECT d.sandi_cabang, COUNT(*), SUM(ROUND(h.saldo_akhir)) FROM " + M("deposito_history") +
                 " h JOIN " + M("deposito") + " b ON b.no_rekening = h.no_rekening JOIN " +
                 M("app_kode_kantor") + " d ON d.kode_kantor = b.kode_kantor WHERE h.saldo_akhir > 0 AND "
                 "h.tanggal = (SELECT MAX(tanggal) FROM " + M("deposito_history") + " WHERE tanggal <= "
                 "'2025-11-30') GROUP BY 1 ORDER BY 1"),
            Rows("SELECT sandi_kantor, COUNT(*), CAST(SUM(nominal) AS SIGNED) FROM " + Form("12") +
                 " GROUP BY 1 ORDER BY 1"));
  // Checks the pledge rule apart from the totals: D.1 stays blocked up to its balance and D.2
  // stays free, the same result as with the snapshots.
  EXPECT_EQ(Rows("SELECT no_rekening_cbs, nominal_yg_diblokir, alasan_diblokir FROM " + Form("12") +
                 " WHERE no_rekening_cbs IN ('D.1', 'D.2') ORDER BY 1"),
            "D.1|10000000.00|02|;D.2|0.00||;");
}

// Form 12 takes its balances from the first source that applies: the second generation's latest
// history day up to the month end, the month-end snapshot in the core and then in the RE
// database, the deposits' transactions (pledged-funding deposits left out), the live master
// (active ones). Each source here holds other accounts, so the rows tell which one was read.
TEST_F(DepositForms, Form12TakesTheFirstBalanceSourceThatApplies) {
  DepositCore();
  // The RE database is a second schema named after the main one. It is made through the admin
  // connection, and its snapshot table has the same name as the core's.
  const std::string re = main_ + "_re";
  AdminExec("CREATE DATABASE " + re);
  Exec("CREATE TABLE " + M("deposito_history") + " (no_rekening VARCHAR(25), tanggal DATE, saldo_akhir "
       "DECIMAL(20,2))");
  // The December row of D.2 must not appear when the history is read, because it lies after the
  // month end.
  Exec("INSERT INTO " + M("deposito_history") + " VALUES ('D.1', '2025-11-28', 111), ('D.2', '2025-12-31', 999)");
  // Clears the balances set up by DepositCore so that the snapshot names D.2 alone. D.1 is put
  // back with 0 to show that a source's zero balances are not reported.
  Exec("DELETE FROM " + M("deposito_251130"));
  Exec("INSERT INTO " + M("deposito_251130") + " VALUES ('D.2', 222), ('D.1', 0)");
  Exec("CREATE TABLE " + re + ".deposito_251130 (no_rekening VARCHAR(25), saldo_akhir DECIMAL(20,2))");
  Exec("INSERT INTO " + re + ".deposito_251130 VALUES ('D.3', 333)");
  Exec("CREATE TABLE " + M("deptrans") + " (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "pokok_trans DECIMAL(20,2))");
  // For D.4 the sum is 500 - 100 = 400, as code 250 is subtracted and the December entry is too
  // late.
  Exec("INSERT INTO " + M("deptrans") + " VALUES ('D.4', '2025-10-01', 100, 500), ('D.4', '2025-11-01', 250, "
       "100), ('D.4', '2025-12-01', 100, 1000), ('D.5', '2025-10-01', 100, 50)");
  // D.5 funds a pledge (abp): its transactions do not count, the master's balance does.
  Exec("UPDATE " + M("deposito") + " SET saldo_akhir = 555, abp = 1 WHERE no_rekening = 'D.5'");
  // D.3 has the larger live balance but is not active, so the last case, which reads the master,
  // must list D.5 and not D.3.
  Exec("UPDATE " + M("deposito") + " SET saldo_akhir = 777 WHERE no_rekening = 'D.3'");  // status 3
  // Changes add up from one case to the next, so the order of the table matters: each later case
  // removes or disables the source that the one before it used.
  struct Case {
    const char* variant;
    std::string change;  // before the run
    const char* want;    // account|balance of every row
  };
  // The first two cases show that second generation alone is not enough: once the history has no
  // day up to the month end, the snapshot is used. The third puts the history back in range but
  // switches the variant, and the history is then ignored.
  const Case cases[] = {
      {"QXB Gen 2", "", "D.1|111.00|;"},
      {"QXB Gen 2", "UPDATE " + M("deposito_history") + " SET tanggal = '2025-12-01'", "D.2|222.00|;"},
      {"QXB Umum", "UPDATE " + M("deposito_history") + " SET tanggal = '2025-11-28'", "D.2|222.00|;"},
      {"QXB Umum", "DROP TABLE " + M("deposito_251130"), "D.3|333.00|;"},
      {"QXB Umum", "DROP TABLE " + re + ".deposito_251130", "D.4|400.00|;"},
      {"QXB Umum", "DROP TABLE " + M("deptrans"), "D.5|555.00|;"},
  };
  for (const Case& c : cases) {
    if (!c.change.empty()) Exec(c.change);
    // The cases move and drop tables between runs. Answers remembered from an earlier run could
    // still claim that a dropped table exists, so they are cleared each time.
    utils::ClearSchemaProbeCaches();
    Set("LBI_VARIAN_QXB", c.variant);
    const json::Json p = Run("12");
    // ASSERT ends the test at the first failed run, since the later cases depend on the state this
    // one leaves behind.
    ASSERT_EQ(p.value("status", ""), "done") << c.change << " " << p.dump();
    EXPECT_EQ(Rows("SELECT no_rekening_cbs, nominal FROM " + Form("12") + " ORDER BY 1"), c.want) << c.change;
  }
}

// Accounts and offices are matched as the server matches them (letter case, trailing blanks):
// costs booked under another spelling of the account, an office code kept with a trailing blank.
TEST_F(DepositForms, Form11MatchesAccountsAndOfficesAsTheServerDoes) {
  SavingsCore();
  // All fee rows get the blank, including the December one, so the date limit still has to hold
  // under the other spelling.
  Exec("UPDATE " + M("tab_biaya_trans") + " SET no_rekening = '01.T1-1 '");
  Exec("UPDATE " + M("tab_amortisasi_premi") + " SET no_rekening = '01.t1-1'");
  // Only the mapping table gets the blank; the report's office list keeps '001'. The two must
  // still be joined, or the three accounts of office 01 would be lost.
  Exec("UPDATE " + M("app_kode_kantor") + " SET sandi_cabang = '001 ' WHERE kode_kantor = '01'");
  const json::Json p = Run("11");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  // The same 4700.00 as with exact spelling, so both the fee with the blank and the premium in
  // lower case were found.
  EXPECT_EQ(Scalar("SELECT biaya_transaksi FROM " + Form("11") + " WHERE no_rekening = '01T11'"), "4700.00");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Form("11") + " WHERE TRIM(sandi_kantor) = '001'"), 3);
  // The total guards against the opposite mistake, where a looser match would report an account
  // twice.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Form("11")), 4);
}

// A fee booked under the deposit spelt with a trailing blank, a pledge's loan spelt in another
// letter case: both are the deposit's, as the server matches them.
TEST_F(DepositForms, Form12MatchesFeesAndPledgesAsTheServerDoes) {
  DepositCore();
  Exec("UPDATE " + M("dep_accru_fee") + " SET no_rekening = 'D.1 ' WHERE no_rekening = 'D.1'");
  // The loan snapshot still spells it 'L1'. If the match were exact, the pledge would seem to have
  // no live loan and D.1 would not be blocked.
  Exec("UPDATE " + M("kre_agunan") + " SET no_rekening_agunan = 'l1' WHERE agunan_id = 'G1'");
  const json::Json p = Run("12");
  ASSERT_EQ(p.value("status", ""), "done") << p.dump();
  // These are the values D.1 has with exact spelling, so neither the fee nor the pledge was missed
  // or counted twice.
  EXPECT_EQ(Rows("SELECT biaya_transaksi, nominal_yg_diblokir, alasan_diblokir FROM " + Form("12") +
                 " WHERE no_rekening = 'D1'"),
            "8000.00|10000000.00|02|;");
}

// The interbank register and its ledger: journals on two liability accounts and one placement.
class InterbankForms : public DepositForms {
 protected:
  void SetUp() override {
    DepositForms::SetUp();
    Exec("CREATE TABLE " + M("perkiraan") + " (kode_perk VARCHAR(20), d_or_k CHAR(1), type_perk VARCHAR(5))");
    // The d_or_k side sets the sign of a balance: debit less credit for 'D', credit less debit for
    // 'K'.
    Exec("INSERT INTO " + M("perkiraan") + " VALUES ('102', 'D', 'D'), ('201', 'K', 'D'), ('203', 'K', 'D')");
    Exec("CREATE TABLE " + M("transaksi_master") + " (trans_id INT, kode_kantor VARCHAR(5), tgl_trans DATE, "
         "kode_jurnal VARCHAR(5))");
    // Journal 2 falls on the month end itself and counts; journal 3 falls one day later and does
    // not. The two offices show that an account is summed over both.
    Exec("INSERT INTO " + M("transaksi_master") + " VALUES (1, '01', '2025-10-01', 'GL'), "
         "(2, '02', '2025-11-30', 'GL'), (3, '01', '2025-12-01', 'GL')");
    Exec("CREATE TABLE " + M("transaksi_detail") + " (master_id INT, kode_perk VARCHAR(20), debet "
         "DECIMAL(20,2), kredit DECIMAL(20,2))");
    // Up to the month end account 102 holds 7000000 - 500000 = 6500000 and account 201 holds
    // 4000000 + 1500000.40 = 5500000.40. Account 203 has no entries, so its balance is 0.
    Exec("INSERT INTO " + M("transaksi_detail") + " VALUES (1, '102', 7000000, 0), (1, '201', 0, 4000000), "
         "(2, '201', 0, 1500000.40), (2, '102', 0, 500000), (3, '201', 0, 999), (3, '102', 999, 0)");
    Exec("CREATE TABLE " + M("lbi_antarbank") + " (kode_perk VARCHAR(20), aba_or_abp VARCHAR(3), "
         "saldo_satuan DECIMAL(20,2), no_rekening VARCHAR(40), kode_kantor VARCHAR(5), sandi_bank "
         "VARCHAR(10), sandi_bpr VARCHAR(10), lokasi_bank VARCHAR(10), jenis VARCHAR(5), jenis_bank "
         "VARCHAR(5), keterkaitan VARCHAR(5), tgl_mulai VARCHAR(20), tgl_jt VARCHAR(20), kualitas "
         "VARCHAR(3), suku_bunga DECIMAL(7,2))");
    // The balances 1 and 9 are stale on purpose and must be overwritten, the 9 with 0. P.1 and P.2
    // share account 201, so its balance may be reported once, not for each. Dates are text in this
    // table and may be empty.
    Exec("INSERT INTO " + M("lbi_antarbank") + " VALUES "
         "('201', 'ABP', 1, 'P.1', '01', '', '600123456', '0191', '30', '2', '3', '2025-12-10', "
         "'2026-03-10', '1', 5), "
         "('201', 'ABP', 1, 'P.2', '01', '009', '', '0191', '20', '1', '', '', '', '1', 4), "
         "('203', 'ABP', 9, 'P.3', '02', '010', '', '0191', '20', '1', '', '', '', '1', 4), "
         "('102', 'ABA', 1, 'A.1', '02', '', '600777', '0191', '10', '', '12', '2024-03-31', "
         "'2024-04-30', '', 3)");
    f13_ = Form("13");
    Table(f13_, "flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), nomor_cif VARCHAR(20), no_rekening "
          "VARCHAR(30), jenis_bank VARCHAR(5), sandi_bank VARCHAR(10), lokasi_bank VARCHAR(10), jenis "
          "VARCHAR(5), hub_dengan_bank VARCHAR(5), tgl_mulai DATE, tgl_jatuh_tempo DATE, suku_bunga "
          "DECIMAL(10,2), nominal DECIMAL(20,2), nominal_yg_diblokir DECIMAL(20,2), alasan_diblokir "
          "VARCHAR(5), biaya_transaksi DECIMAL(20,2), jumlah DECIMAL(20,2)");
    f05_ = Form("05");
    Table(f05_, "flag_detail VARCHAR(3), sandi_kantor VARCHAR(3), sandi_bank VARCHAR(10), lokasi_bank "
          "VARCHAR(10), jenis VARCHAR(5), hub_dengan_bank VARCHAR(5), tanggal_mulai DATE, "
          "tanggal_jatuh_tempo DATE, kualitas VARCHAR(3), suku_bunga DECIMAL(10,2), jumlah "
          "DECIMAL(20,2), nominal_diblokir DECIMAL(20,2), alasan_diblokir VARCHAR(5), ppap_dibentuk "
          "DECIMAL(20,2), pbyad DECIMAL(20,2), pend_bunga_dlm_penyelesaian DECIMAL(20,2), status_bmpk "
          "VARCHAR(5), no_rekening_internal VARCHAR(30), id_pihak_lawan VARCHAR(10), jenis_ckpn "
          "VARCHAR(5), cad_kerugian_penurunan DECIMAL(20,2), klasifikasi_aset_keuangan VARCHAR(10)");
  }
  // Full table names of Form 13 and Form 05, set once in SetUp because every interbank test uses
  // at least one of them.
  std::string f13_, f05_;
};

TEST_F(InterbankForms, RegisterModeRefreshesTheLedgerBalancesForBothForms) {
  // The blanks and small letters are deliberate: the setting must be read as yes regardless of
  // case and surrounding spaces.
  Set("LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", " ya ");
  Exec("INSERT INTO " + f13_ + " (flag_detail, no_rekening) VALUES ('D01', 'OLD')");
  json::Json p = Run("13");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 13 (ABP) selesai dihitung dan disimpan.");
  // Independent: each register row's balance is its ledger account's sum over every office.
  EXPECT_EQ(Rows("SELECT kode_perk, saldo_satuan FROM " + M("lbi_antarbank") + " ORDER BY no_rekening"),
            Rows("SELECT l.kode_perk, CAST(COALESCE((SELECT SUM(CASE WHEN p.d_or_k = 'D' THEN "
                 "d.debet - d.kredit ELSE d.kredit - d.debet END) FROM " + M("transaksi_detail") + " d JOIN " +
                 M("transaksi_master") + " m ON m.trans_id = d.master_id JOIN " + M("perkiraan") +
                 " p ON p.kode_perk = d.kode_perk WHERE d.kode_perk = l.kode_perk AND m.tgl_trans <= "
                 "'2025-11-30'), 0) AS DECIMAL(20,2)) FROM " + M("lbi_antarbank") + " l ORDER BY l.no_rekening"));
  // One row per positive liability account, the first of its rows standing for it; the renewed
  // deposit is reported at the term in force at the month end.
  EXPECT_EQ(Rows("SELECT sandi_kantor, nomor_cif, no_rekening, sandi_bank, jenis, hub_dengan_bank, "
                 "tgl_mulai, tgl_jatuh_tempo, nominal, jumlah FROM " + f13_ + " ORDER BY id"),
            "001|P1|P1|600123|02|11|2025-09-10|2025-12-10|5500000.00|5500000.00|;");
  // Form 05 then reports the placements at the refreshed balances.
  p = Run("05", "202402");
  // The period is February 2024, before any of the journals. The amount 6500000 can therefore only
  // be the balance that the Form 13 run stored in the register, not one that Form 05 worked out
  // again.
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  // The placement starts on 2024-03-31, after the month end, so its one-month term moves back to
  // 2024-02-29 until 2024-03-30. Its empty quality is reported as 1.
  EXPECT_EQ(Rows("SELECT sandi_kantor, sandi_bank, id_pihak_lawan, status_bmpk, hub_dengan_bank, "
                 "tanggal_mulai, tanggal_jatuh_tempo, kualitas, jumlah FROM " + f05_),
            "002|600777|600777|00|12|2024-02-29|2024-03-30|1|6500000.00|;");

  // A failed batch keeps the old rows and the old balances.
  Exec("UPDATE " + M("lbi_antarbank") + " SET saldo_satuan = 1");
  // Taken after the register's balances are all set to 1, so both the form and the register have a
  // known state to compare with after the failure.
  const std::string before = Checksum(f13_);
  // The register's column takes 40 characters but the form's no_rekening takes 30, so the source
  // accepts the value and the form's insert fails.
  Exec("UPDATE " + M("lbi_antarbank") + " SET no_rekening = REPEAT('9', 40) WHERE no_rekening = 'P.1'");
  p = Run("13");
  EXPECT_EQ(p.value("status", ""), "error");
  EXPECT_NE(p.value("message", "").find("flushBatchForm13 error: "), std::string::npos) << p.dump();
  EXPECT_EQ(Checksum(f13_), before);
  // Four register rows at 1 each. Any other sum would mean that the refreshed balances were kept
  // although the form's own rows were not.
  EXPECT_EQ(Scalar("SELECT CAST(SUM(saldo_satuan) AS SIGNED) FROM " + M("lbi_antarbank")), "4");

  // No placement with a balance: an empty form and an empty rate table.
  Exec("UPDATE " + M("lbi_antarbank") + " SET saldo_satuan = 0 WHERE aba_or_abp = 'ABA'");
  // The only placement now has a stored balance of 0. The ledger still holds 6500000 for it, so an
  // empty form also shows that Form 05 uses the register's balance as it stands.
  p = Run("05");
  EXPECT_EQ(p.value("message", ""), "✅ Form 05 selesai (tidak ada data).") << p.dump();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f05_), 0);
  // The count needs the rate table to exist, so a run without data must still create it or empty
  // it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + rep_ + "`.`202511_0_aba_lps`"), 0);
}

// Id lists are bound in pieces of at most 1,000.
TEST_F(DepositForms, IdListsAreReadInPiecesOfAThousand) {
  // The job is filled by hand with just a connection, a context and a connection holder, because
  // the reader is called directly and no form is run.
  lapbul::Job job;
  job.target = target_->Get();
  job.ctx = Context::Background();
  job.conns = std::make_shared<lapbul::JobConns>();
  std::vector<std::string> ids;
  // With 2001 ids the last piece holds a single id, which tests the remainder as well as two full
  // pieces.
  for (int i = 0; i < 2001; ++i) ids.push_back(std::to_string(i));
  std::vector<std::string> counts;
  // Each piece runs the whole query once, so there is one count per piece. Id '7' is in the first
  // piece, which gives 1, 0, 0. The value for the trailing condition has to be bound after the ids
  // of every piece.
  calc::ReadRowsIn(job, "SELECT COUNT(*) FROM (SELECT 1 AS x) t WHERE '7' IN ", ids, " AND x = ?",
                   {int64_t{1}}, [&](const db::Row& r) { counts.push_back(calc::Cell(r, 0)); }, false,
                   "");
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "0", "0"}));
  counts.clear();
  // An empty list must give no rows and no error. Sent as it is, the query would end in an empty
  // IN list, which MySQL does not accept.
  calc::ReadRowsIn(job, "SELECT 1 FROM (SELECT 1 AS x) t WHERE x IN ", {}, "", {},
                   [&](const db::Row&) { counts.push_back("row"); }, false, "");
  EXPECT_TRUE(counts.empty());
}

TEST_F(InterbankForms, ModuleModeFundsAgainstTheirTransactions) {
  // Without the register setting the form reads the abp table and its transactions. The bank's own
  // code is needed to keep its own funds out.
  Set("LBI_SANDI_BANK", "600999");
  // Takes the customer number from the BPR code, so Q1's '600-123' is expected as 600123.
  Set("APP_SETTING_CIF_ABP_DARI_SANDI_BPR", "YA");
  Exec("CREATE TABLE " + M("abp") + " (no_rekening VARCHAR(25), kode_kantor VARCHAR(5), jenis_bank "
       "VARCHAR(5), sandi_bank VARCHAR(10), sandi_bpr VARCHAR(12), lokasi_bank VARCHAR(10), jenis "
       "VARCHAR(5), keterkaitan VARCHAR(5), tgl_mulai DATE, tgl_jt DATE, suku_bunga DECIMAL(7,2), "
       "kode_integrasi VARCHAR(10))");
  // Q1 and Q2 are the two to report. Q3 has kind 25, Q4 carries the bank's own code, Q5 has a null
  // bank code and Q6 has bank type 998, so each is left out for a different reason.
  Exec("INSERT INTO " + M("abp") + " VALUES "
       "('Q1', '01', '1', '009', '600-123', '0191', '20', '3', '2025-01-10', NULL, 4.5, ''), "
       "('Q2', '02', '2', '010', '600200', '0191', '30', '1', '2025-12-10', '2026-06-10', 6, ''), "
       "('Q3', '02', '2', '011', '600300', '0191', '25', '', '2025-01-10', NULL, 1, ''), "
       "('Q4', '02', '2', '600999', '600400', '0191', '20', '', '2025-01-10', NULL, 1, ''), "
       "('Q5', '02', '2', NULL, '600500', '0191', '20', '', '2025-01-10', NULL, 1, ''), "
       "('Q6', '02', '998', '012', '600600', '0191', '20', '', '2025-01-10', NULL, 1, '')");
  Exec("CREATE TABLE " + M("abptrans") + " (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "tab_pokok DECIMAL(20,2), dep_pokok DECIMAL(20,2))");
  // Q1 comes to 2000000.4 - 500000 = 1500000.4, reported as 1500000; its entry with code 300
  // counts on neither side. Q2's December amount is too late, which leaves 2000000.
  Exec("INSERT INTO " + M("abptrans") + " VALUES ('Q1', '2025-01-10', 100, 2000000.4, 0), "
       "('Q1', '2025-05-10', 250, 500000, 0), ('Q2', '2025-06-10', 100, 0, 2000000), "
       "('Q2', '2025-12-10', 100, 0, 5000000), ('Q3', '2025-01-10', 100, 100, 0), "
       "('Q4', '2025-01-10', 100, 300, 0), ('Q5', '2025-01-10', 100, 400, 0), "
       "('Q6', '2025-01-10', 100, 600, 0), ('Q1', '2025-01-10', 300, 999, 0)");
  // Builds the expected count and sum per kind straight from the transactions. The caller passes
  // the own-bank condition as SQL text, so the strict and the looser filter share one query. Kind
  // 20 uses the savings amount and kind 30 the deposit amount.
  auto want = [&](const std::string& mine) {
    return Rows("SELECT b.jenis, COUNT(*), CAST(SUM(ROUND(IF(b.jenis = '20', x.t, x.d))) AS SIGNED) FROM "
                "(SELECT no_rekening, SUM(CASE WHEN my_kode_trans BETWEEN 100 AND 199 THEN tab_pokok WHEN "
                "my_kode_trans BETWEEN 200 AND 299 THEN -tab_pokok ELSE 0 END) t, SUM(CASE WHEN my_kode_trans "
                "BETWEEN 100 AND 199 THEN dep_pokok WHEN my_kode_trans BETWEEN 200 AND 299 THEN -dep_pokok "
                "ELSE 0 END) d FROM " + M("abptrans") + " WHERE tgl_trans <= '2025-11-30' GROUP BY "
                "no_rekening) x JOIN " + M("abp") + " b ON b.no_rekening = x.no_rekening WHERE b.jenis IN "
                "('20', '30') AND b.jenis_bank <> '998' AND " + mine + " AND IF(b.jenis = '20', x.t, x.d) "
                "> 0 GROUP BY 1 ORDER BY 1");
  };
  // Turns the form's kinds back into the core's, 01 into 20 and the rest into 30, so that both
  // sides can be compared row by row.
  const std::string got = "SELECT IF(jenis = '01', '20', '30'), COUNT(*), CAST(SUM(nominal) AS SIGNED) FROM ";
  json::Json p = Run("13");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  // Both codes must differ from the bank's own. A comparison with a null bank code is not true in
  // SQL, so Q5 drops out here as well as Q4.
  EXPECT_EQ(Rows(got + f13_ + " GROUP BY 1 ORDER BY 1"),
            want("b.sandi_bank <> '600999' AND b.sandi_bpr <> '600999'"));
  // Q2 was renewed on 2025-12-10 for six months, so its term goes back to 2025-06-10 until
  // 2025-12-10. Q1 has no due date and keeps its start.
  EXPECT_EQ(Rows("SELECT no_rekening, nomor_cif, sandi_kantor, jenis, hub_dengan_bank, tgl_mulai, "
                 "tgl_jatuh_tempo, suku_bunga, nominal, jumlah FROM " + f13_ + " ORDER BY no_rekening"),
            "Q1|600123|001|01|11|2025-01-10|<null>|4.50|1500000.00|1500000.00|;"
            "Q2|600200|002|02|12|2025-06-10|2025-12-10|6.00|2000000.00|2000000.00|;");
  // The looser filter lets in a fund whose BPR code alone differs from the bank's own.
  Set("APP_SETTING_ABP_SANDI_BANK_OR_SANDI_BPR", "YA");
  EXPECT_EQ(Run("13").value("status", ""), "done");
  EXPECT_EQ(Rows(got + f13_ + " GROUP BY 1 ORDER BY 1"),
            want("(b.sandi_bank <> '600999' OR b.sandi_bpr <> '600999')"));
  // Q4 has the bank's own bank code but another BPR code, so the OR condition accepts it. Q5 gets
  // in the same way: a null test OR a true one is true.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + f13_ + " WHERE no_rekening = 'Q4'"), 1);
}

TEST_F(InterbankForms, ModuleModePlacementsAgainstTheirTransactions) {
  Set("LBI_SANDI_BANK", "600999");
  Set("APP_SETTING_PPAP_ABA_MENGACU_LPS", "YA");
  // Written with a decimal comma, while the BPR rate below uses a point. Both spellings must be
  // read, giving 3.50 and 6.75.
  Set("ABA_SETTING_SUKU_BUNGA_LPS_UMUM", "3,5");
  Set("ABA_SETTING_SUKU_BUNGA_LPS_BPR", "6.75");
  // There is no tgl_register column here. A check further down reads it after the run, so the run
  // itself has to add and fill it.
  Exec("CREATE TABLE " + M("aba") + " (no_rekening VARCHAR(25), kode_kantor VARCHAR(5), sandi_bank "
       "VARCHAR(10), sandi_bpr VARCHAR(10), lokasi_bank VARCHAR(60), jenis VARCHAR(5), keterkaitan "
       "VARCHAR(5), tgl_mulai DATE, tgl_jt DATE, kualitas VARCHAR(3), suku_bunga DECIMAL(7,2), "
       "saldo_blokir DECIMAL(20,2), jenis_bank VARCHAR(5))");
  // B1 to B3 are the ones to report. B2 has no start date and a nine-digit BPR code, B4 is the
  // bank itself, B5 has kind 50, which the form does not take, and B6 has bank type 998.
  Exec("INSERT INTO " + M("aba") + " VALUES "
       "('B1', '01', '009', NULL, '0191', '10', '1', '2025-01-01', NULL, '', 3, 100.5, '1'), "
       "('B2', '01', NULL, '600123999', '0191', '25', '3', NULL, NULL, '2', 4, 0, '2'), "
       "('B3', '02', '', '600456', '0191', '35', '', '2025-03-31', '2025-04-30', '1', 5, 0, '2'), "
       "('B4', '02', '600999', NULL, '0191', '10', '', '2025-01-01', NULL, '1', 1, 0, '1'), "
       "('B5', '02', '011', NULL, '0191', '50', '', '2025-01-01', NULL, '1', 1, 0, '1'), "
       "('B6', '02', '012', NULL, '0191', '30', '', '2025-01-01', NULL, '1', 1, 0, '998')");
  Exec("CREATE TABLE " + M("abatrans") + " (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "giro_pokok DECIMAL(20,2), tab_pokok DECIMAL(20,2), dep_pokok DECIMAL(20,2), bunga_pad DECIMAL(20,2))");
  // Each kind uses its own amount column. B1 comes to 5000000 - 1000000.5 = 3999999.5, reported as
  // 4000000. B3 is withdrawn in December, after the month end, so it is still reported at 900000.
  Exec("INSERT INTO " + M("abatrans") + " VALUES "
       "('B1', '2025-01-01', 100, 5000000, 0, 0, 1000), ('B1', '2025-06-01', 200, 1000000.5, 0, 0, 0), "
       "('B2', '2025-02-01', 110, 0, 700000, 0, 0), ('B3', '2025-03-31', 100, 0, 0, 900000, 2500.5), "
       "('B3', '2025-12-05', 200, 0, 0, 900000, 0), ('B4', '2025-01-01', 100, 100, 0, 0, 0), "
       "('B5', '2025-01-01', 100, 100, 100, 100, 0), ('B6', '2025-01-01', 100, 0, 0, 100, 0)");
  Exec("INSERT INTO " + f05_ + " (flag_detail, no_rekening_internal) VALUES ('D01', 'OLD')");
  json::Json p = Run("05");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(p.value("message", ""), "✅ Form 05 (Daftar Penempatan pada Bank Lain) selesai dihitung.");
  // Independent: the balance of each kind's own amount up to the month end, own bank and
  // "998" out.
  EXPECT_EQ(Rows("SELECT jenis, CAST(SUM(jumlah) AS SIGNED) FROM " + f05_ + " GROUP BY 1 ORDER BY 1"),
            Rows("SELECT a.jenis, CAST(SUM(ROUND(CASE WHEN a.jenis = '10' THEN x.g WHEN a.jenis IN ('20', "
                 "'25') THEN x.t ELSE x.d END)) AS SIGNED) FROM (SELECT no_rekening, SUM(IF(my_kode_trans < "
                 "200, giro_pokok, -giro_pokok)) g, SUM(IF(my_kode_trans < 200, tab_pokok, -tab_pokok)) t, "
                 "SUM(IF(my_kode_trans < 200, dep_pokok, -dep_pokok)) d FROM " + M("abatrans") +
                 " WHERE tgl_trans <= '2025-11-30' GROUP BY no_rekening) x JOIN " + M("aba") +
                 " a ON a.no_rekening = x.no_rekening WHERE a.jenis IN ('10', '20', '25', '30', '35', "
                 "'40') AND COALESCE(a.sandi_bank, '') <> '600999' AND a.jenis_bank <> '998' GROUP BY 1 "
                 "HAVING SUM(CASE WHEN a.jenis = '10' THEN x.g WHEN a.jenis IN ('20', '25') THEN x.t ELSE "
                 "x.d END) > 0 ORDER BY 1"));
  // The bank code comes from sandi_bank when present, otherwise from the first six digits of the
  // BPR code. B2's missing start becomes the month end, B1's empty quality becomes 1, and the
  // halves in 100.5 and 2500.5 round up.
  EXPECT_EQ(Rows("SELECT no_rekening_internal, sandi_bank, status_bmpk, hub_dengan_bank, tanggal_mulai, "
                 "tanggal_jatuh_tempo, kualitas, nominal_diblokir, pbyad FROM " + f05_ +
                 " ORDER BY no_rekening_internal"),
            "B1|009||12|2025-01-01|<null>|1|101.00|1000.00|;"
            "B2|600123|00|20|2025-11-30|<null>|2|0.00|0.00|;"
            "B3|600456|00|20|2025-03-31|2025-04-30|1|0.00|2501.00|;");
  // The rate table covers more than the form: B5 gets a rate although its kind is not reported.
  // Placements with a BPR code get 6.75 and the others 3.50.
  EXPECT_EQ(Rows("SELECT no_rekening, bunga_lps FROM `" + rep_ + "`.`202511_0_aba_lps` ORDER BY 1"),
            "B1|3.50|;B2|6.75|;B3|6.75|;B5|3.50|;");
  // The null-safe comparison is needed because B2 has no start date: two nulls count as equal, so
  // all six rows match.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + M("aba") + " WHERE tgl_register <=> tgl_mulai"), "6");
  // B1 is the only placement with an empty quality, and replacing it with 1 must leave an entry in
  // the adjustment log.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + rep_ + "`.sys_audit_adjustment WHERE form_code = 'form0500' "
                  "AND record_id = 'B1' AND nilai_baru = '1'"),
            1);
  const std::string first = Checksum(f05_);
  EXPECT_EQ(Run("05").value("status", ""), "done");
  EXPECT_EQ(Checksum(f05_), first);
  // The second run fills in the same quality again but must not log it a second time.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + rep_ + "`.sys_audit_adjustment WHERE form_code = 'form0500'"), 1);

  // A bad period and a failed batch leave the form as it was.
  p = Run("05", "202513");
  // Month 13 is refused with a message that repeats the period as given, and the checksum taken
  // earlier still has to match afterwards.
  EXPECT_EQ(p.value("message", ""), "❌ Error: format periode tidak valid: 202513");
  // The placement table has room for 60 characters but the form's lokasi_bank for 10, so the value
  // passes the source and fails on insert.
  Exec("UPDATE " + M("aba") + " SET lokasi_bank = REPEAT('x', 40) WHERE no_rekening = 'B3'");
  p = Run("05");
  EXPECT_EQ(p.value("status", ""), "error");
  EXPECT_NE(p.value("message", "").find("flushBatchForm05 error: "), std::string::npos) << p.dump();
  EXPECT_EQ(Checksum(f05_), first);
  // The failed run must not leave a log entry behind either, so the count stays at the one from
  // the first run.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + rep_ + "`.sys_audit_adjustment WHERE form_code = 'form0500'"), 1);
}

// A ledger account spelt with a trailing blank on one register row is one account, as the
// server's DISTINCT and UPDATE take it: its balance is written once.
TEST_F(InterbankForms, Form13RegisterAccountWithATrailingBlankIsWrittenOnce) {
  Set("LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", "YA");
  // Gives P.1 and P.2 two spellings of account 201. Taken as two accounts, they would put the same
  // 5500000 on the form twice.
  Exec("UPDATE " + M("lbi_antarbank") + " SET kode_perk = '201 ' WHERE no_rekening = 'P.2'");
  ASSERT_EQ(Run("13").value("status", ""), "done");
  EXPECT_EQ(Rows("SELECT no_rekening, jumlah FROM " + f13_ + " ORDER BY id"), "P1|5500000.00|;");
}

// The loss allowance of a placement whose snapshot spells the account in another letter case
// (as the server matches it) is reported.
TEST_F(InterbankForms, Form05AllowanceUnderAnotherSpellingIsReported) {
  Set("LBI_SANDI_BANK", "600999");
  Set("LBI_METODE_PERHITUNGAN", "RE Gabung");
  // This table has no saldo_blokir and no jenis_bank, so the run must also work with a core that
  // lacks those columns.
  Exec("CREATE TABLE " + M("aba") + " (no_rekening VARCHAR(25), kode_kantor VARCHAR(5), sandi_bank "
       "VARCHAR(10), sandi_bpr VARCHAR(10), lokasi_bank VARCHAR(60), jenis VARCHAR(5), keterkaitan "
       "VARCHAR(5), tgl_mulai DATE, tgl_jt DATE, kualitas VARCHAR(3), suku_bunga DECIMAL(7,2))");
  Exec("INSERT INTO " + M("aba") + " VALUES ('B1', '01', '009', NULL, '0191', '10', '1', '2025-01-01', "
       "NULL, '1', 3)");
  Exec("CREATE TABLE " + M("abatrans") + " (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, "
       "giro_pokok DECIMAL(20,2), tab_pokok DECIMAL(20,2), dep_pokok DECIMAL(20,2), bunga_pad DECIMAL(20,2))");
  Exec("INSERT INTO " + M("abatrans") + " VALUES ('B1', '2025-01-01', 100, 5000000, 0, 0, 0)");
  Exec("CREATE TABLE " + M("aba_251130") + " (no_rekening VARCHAR(25), nilai_ckpn DECIMAL(20,2))");
  // The placement is 'B1' in the master and 'b1' in the snapshot. An exact match would miss it,
  // and the expected allowance of 50000 would not be reported.
  Exec("INSERT INTO " + M("aba_251130") + " VALUES ('b1', 50000)");
  ASSERT_EQ(Run("05").value("status", ""), "done");
  EXPECT_EQ(Rows("SELECT no_rekening_internal, jumlah, cad_kerugian_penurunan FROM " + f05_),
            "B1|5000000.00|50000.00|;");
}

}  // namespace
}  // namespace rovalt::testing
