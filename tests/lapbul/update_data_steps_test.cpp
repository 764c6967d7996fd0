// The update-data steps that clean, adjust and fill the forms, each on a filled demo month and
// against SQL of its own: Form 01_1's administrative totals, the field clean-ups, the manual
// adjustments with their audit entries, Form 14_1's "Lainnya", Form 01 from the detail forms and
// from Form 08, and the group heads.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "update_data_fixture.h"
#include "modules/lapbul/lapbul_rekap.h"
#include "modules/lapbul/update_data/ud_steps.h"
#include "modules/lapbul/update_data/update_data.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/progress/progress.h"

namespace rovalt::testing {
namespace {

using lapbul::update_data::UdStep;

// Pins the step table as a contract: a step that is added, moved or renamed has to be reflected
// here. The named entries are spot checks by step number, while the loop below covers the settings
// of the whole table.
TEST(LapbulUpdateDataTable, ThirtyStepsInOrderWithTheirPercentages) {
  const auto& steps = lapbul::update_data::Steps();
  // Fatal on purpose: the checks below index up to steps[29], which would read past the end of a
  // shorter table.
  ASSERT_EQ(steps.size(), 30u);
  const struct {
    size_t no;
    const char* name;
  } named[] = {
      {1, "Update saldo nomin lbi_2018_01_1 (Multi Kantor Optimized)"},
      {2, "Apply Penyesuaian (jumlah += penyesuaian)"},
      {4, "Eliminasi Lainnya"},
      {7, "Update Aset Tetap (lbi_2018_08 → lbi_2018_01)"},
      {11, "Set Kantor Gabungan (Form 01_1 & 02) — Optimized"},
      {13, "Set Kantor Gabungan (Form 01_1 & 02) — Optimized (Repeat)"},
      {20, "Rekap Head Group 1/2/3 (SUM & UPDATE) - Optimized (Repeat 3)"},
      {22, "Rekap Head Group 1/2/3 (SUM & UPDATE) - Optimized (Job 22)"},
      {26, "Eliminasi Final LBI_2018_01 (1204/2203)"},
      {29, "Ensure flag_detail is 'D01' for Form 06_2 and Form 19"},
      {30, "Final Rollup Aset & Liabilitas Neraca (Form 01)"},
  };
  // Step numbers count from 1 and the table from 0, hence no - 1; step 30 is steps[29].
  for (const auto& n : named) EXPECT_EQ(std::string(steps[n.no - 1].name), n.name) << n.no;
  // Percentages are rounded to the nearest whole number: step 2 of 30 is 6.67 and gives 7, step 4
  // is 13.33 and gives 13, and the last step lands on exactly 100.
  const std::vector<int> want = {3,  7,  10, 13, 17, 20, 23, 27, 30, 33, 37, 40, 43, 47, 50,
                                 53, 57, 60, 63, 67, 70, 73, 77, 80, 83, 87, 90, 93, 97, 100};
  for (int i = 1; i <= 30; ++i) EXPECT_EQ(lapbul::update_data::StepPercent(i, 30), want[i - 1]) << i;
  for (size_t i = 0; i < steps.size(); ++i) {
    // Steps 12 and 23 are the two marked to run office by office.
    EXPECT_EQ(steps[i].per_office, i + 1 == 12 || i + 1 == 23) << i + 1;
    // Step 10 carries the fixed office "000"; the other steps have an empty office.
    EXPECT_EQ(std::string(steps[i].office), i + 1 == 10 ? "000" : "") << i + 1;
    // The group heads are rolled up six times, always with the empty office (all offices).
    EXPECT_EQ(steps[i].op == lapbul::update_data::RekapHeadGroup123,
              i + 1 == 9 || i + 1 == 16 || i + 1 == 18 || i + 1 == 20 || i + 1 == 22 || i + 1 == 30)
        << i + 1;
  }
  // A clean-up rule that is added or dropped must change this number too, so that no rule
  // disappears unnoticed.
  EXPECT_EQ(lapbul::update_data::CleanupRuleCount(), 27u);
}

// Money is compared and added as whole cents, so these conversions decide whether totals match to
// the last digit.
TEST(LapbulUpdateDataCents, AmountsAreExact) {
  using lapbul::update_data::Amount;
  using lapbul::update_data::Cents;
  using lapbul::update_data::SignedAmount;
  // In binary floating point 0.10 + 0.20 is not equal to 0.30; as cents it is 10 + 20 = 30.
  EXPECT_EQ(Cents(std::string("0.10")) + Cents(std::string("0.20")), Cents(std::string("0.30")));
  // Half a cent rounds away from zero: -25000.5 becomes -25001, where cutting off the fraction
  // would give -25000.
  EXPECT_EQ(Cents(std::string("-250.005")), -25001);
  // A NULL from the database counts as no amount.
  EXPECT_EQ(Cents(std::nullopt), 0);
  // Exponent notation has to be read in full: 1e3 is 1000.00, so 100000 cents. A parser that stops
  // at the letter would give 100.
  EXPECT_EQ(Cents(std::string("1e3")), 100000);
  // Amount is the way back from cents to text, with two decimals and the sign in front.
  EXPECT_EQ(Amount(-25000), "-250.00");
  EXPECT_EQ(Amount(5), "0.05");
  // The sign needs care below one unit: -5 / 100 is 0 in integer division, so a sign taken from
  // the whole part would be lost.
  EXPECT_EQ(Amount(-5), "-0.05");
  EXPECT_EQ(SignedAmount(700), "+7.00");
  // Zero is written with a plus sign, like a positive amount.
  EXPECT_EQ(SignedAmount(0), "+0.00");
}

// SplitSet breaks the text of an SQL SET clause into column and expression. A plain split on
// commas or equals signs would cut function arguments and quoted text apart, which is what the
// cases try.
TEST(LapbulUpdateDataSet, AssignmentsSplitOutsideParenthesesAndQuotes) {
  using lapbul::update_data::SplitSet;
  // The third case holds both traps: 'p,q=r' has a comma and an equals sign inside quotes, and
  // IF(v = 1, 'a', b) has them inside parentheses. Each assignment is divided at its first outer
  // equals sign, and blanks around the parts are dropped while those inside an expression stay.
  const struct {
    const char* set;
    std::vector<std::string> want;  // column=expression
  } cases[] = {
      {"a=NULL, b = 2", {"a=NULL", "b=2"}},
      {"n = COALESCE(x,0)-COALESCE(y, 0)", {"n=COALESCE(x,0)-COALESCE(y, 0)"}},
      {"t = 'p,q=r', u = IF(v = 1, 'a', b)", {"t='p,q=r'", "u=IF(v = 1, 'a', b)"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    // Column and expression are joined again with a bare "=", so a stray blank at the edge of
    // either part shows up as a difference.
    for (const auto& a : SplitSet(c.set)) got.push_back(a.column + "=" + a.expr);
    EXPECT_EQ(got, c.want) << c.set;
  }
  // The condition picks the rows an assignment would really alter. <=> treats two NULLs as equal,
  // where = would yield NULL, and the binary casts compare bytes, so a change that a collation
  // regards as equal, such as upper or lower case, still counts.
  EXPECT_EQ(lapbul::update_data::ChangesAny("a = NULL"), "NOT (CAST(a AS BINARY) <=> CAST(NULL AS BINARY))");
}

}  // namespace

// The filled month and the pieces one step needs: the job and its connection.
class UpdateDataSteps : public UpdateDataMonth {
 protected:
  void SetUp() override {
    // The base set-up comes first because target_ and audit_, used below, come from it.
    UpdateDataMonth::SetUp();
    // A fatal assertion in the base set-up returns from that function alone, so without this check
    // the lines below would go on with a half-built fixture.
    if (HasFatalFailure()) return;
    store_ = progress::NewStore();
    job_.code = "updatedata";
    job_.periode = "202512";
    // The prefix is the period plus "_0". RunStep passes the same text to FormTableStem, and the
    // audit entries are expected to carry it as prefix_table.
    job_.prefix = "202512_0";
    job_.target = target_->Get();
    // The job gets plain pointers to the store and the audit service; the fixture keeps ownership
    // of the store, and a test that replaces store_ must set this pointer again.
    job_.store = store_.get();
    job_.conns = std::make_shared<lapbul::JobConns>();
    job_.audit_service = audit_.get();
  }

  // Runs one step operation with the Form 01 offices (descending) as its office list.
  void RunStep(lapbul::update_data::UdOperation op, const std::string& office = "") {
    // The list is read again on every call, so it reflects the Form 01 rows the test has inserted
    // or deleted just before.
    kantor01_ = Column("SELECT DISTINCT sandi_kantor FROM " + F("01") +
                       " WHERE sandi_kantor <> '' ORDER BY 1 DESC");
    registered_ = {"001"};
    // The step is built on *c, so the connection is declared first and stays held until op has
    // returned.
    lapbul::BoundConn c = job_.Acquire();
    // "uji" is the label that shows up in square brackets in the log lines, which is how the tests
    // find the warnings of a step.
    UdStep s{job_, *c, lapbul::FormTableStem(rep_, "202512_0"), kantor01_, registered_, "uji",
             office};
    op(s);
  }
  // The key must equal job_.code, under which the job's log lines are looked up.
  std::vector<std::string> Logs() { return store_->Get("updatedata").logs; }
  // Matches part of a line, so a test can name the form and leave out the wording that follows.
  bool Logged(const std::string& part) {
    for (const auto& l : Logs())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // Gives one value as text, by default the number of matching entries; that is why callers
  // compare with "2" and not with 2.
  std::string Audit(const std::string& where, const std::string& cols = "COUNT(*)") {
    return Scalar("SELECT " + cols + " FROM " + rep_ + ".sys_audit_adjustment WHERE " + where);
  }

  // Declared before job_, so it is destroyed after the job that points to it.
  std::unique_ptr<progress::Store> store_;
  lapbul::Job job_;
  std::vector<std::string> kantor01_, registered_;
};

// Five positions of Form 01_1 are filled from Forms 06, 05 and 15. The test seeds amounts whose
// inclusion or omission can be told apart, then compares each position with a sum of its own.
TEST_F(UpdateDataSteps, AdministrativeTotalsComeFromLoansPlacementsAndWriteOffs) {
  const std::string t = F("01_1");
  // Starting from an empty table leaves just the rows inserted below to be filled and counted.
  Exec("DELETE FROM " + t);
  // ORDER BY id with LIMIT makes the choice of rows repeatable; the other rows keep the amounts of
  // the filled month.
  Exec("UPDATE " + F("06") + " SET longgar_tarik = 1000.50, pend_bunga_dlm_p = 20.25 ORDER BY id LIMIT 3");
  // The 5 at "000" and the 3 at the empty office are bait: neither may enter the total of the
  // combined office.
  Exec("INSERT INTO " + F("05") + " (flag_detail, sandi_kantor, pend_bunga_dlm_penyelesaian) VALUES "
       "('D01', '002', 11.11), ('D01', '000', 5), ('D01', '', 3)");
  // The two kinds separate the sums: saldo_pokok counts both, 100 + 50 = 150, while tgk_bunga
  // counts jenis 10 alone, so 20 and not 50. The row at "000" must stay out of both totals.
  Exec("INSERT INTO " + F("15") + " (flag_detail, sandi_kantor, jenis, saldo_pokok, tgk_bunga) VALUES "
       "('D01', '002', '10', 100, 20), ('D01', '003', '20', 50, 30), ('D01', '000', '10', 1, 1)");
  // Every office of the detail forms, "000", and one office found in none of them.
  const std::vector<std::string> offices = Column(
      "SELECT sandi_kantor FROM " + F("06") + " WHERE sandi_kantor <> '' UNION SELECT sandi_kantor FROM " +
      F("05") + " WHERE sandi_kantor <> '' UNION SELECT sandi_kantor FROM " + F("15") +
      " WHERE sandi_kantor <> '' UNION SELECT '000' UNION SELECT '999'");
  ASSERT_GE(offices.size(), 3u);
  // 77 in both amount columns is a marker: a row the step leaves alone keeps it, while a row whose
  // sources add up to nothing becomes 0.
  for (const std::string& k : offices)
    for (const char* p : {"6102010000", "6201010100", "6201010200", "6201020100", "6201020300"})
      Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES ('D01', '" +
           k + "', '" + p + "', 77, 77)");
  RunStep(lapbul::update_data::UpdateSaldoNominLbi201801_1);

  // The expected source of each position, written apart from the step's own SQL so that a mistake
  // there is not repeated here.
  const struct {
    const char* pos;
    const char* form;
    const char* sum;
  } cases[] = {
      {"6102010000", "06", "SUM(longgar_tarik)"},
      {"6201010100", "06", "SUM(pend_bunga_dlm_p)"},
      {"6201010200", "05", "SUM(pend_bunga_dlm_penyelesaian)"},
      {"6201020100", "15", "SUM(saldo_pokok)"},
      {"6201020300", "15", "SUM(IF(jenis = '10', tgk_bunga, 0))"},
  };
  double bank = 0;
  for (const auto& c : cases) {
    // The subquery is left open after WHERE; the two checks below close it, one with the office of
    // the row itself, the other with the condition for the combined office.
    const std::string own = "(SELECT IFNULL(" + std::string(c.sum) + ", 0) FROM " + F(c.form) + " d WHERE ";
    // An office found in no source keeps 77 only when it is in none of the three forms.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " f WHERE sandi_pos = '" + c.pos +
                    "' AND sandi_kantor NOT IN ('000', '999') AND (f.jumlah <> " + own +
                    "d.sandi_kantor = f.sandi_kantor) OR f.saldo_nomin <> f.jumlah)"),
              0)
        << c.pos;
    // "000" is the sum over the real offices of the source form, without the empty office and
    // without its own rows there, so a total is never counted twice.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " f WHERE sandi_pos = '" + c.pos +
                    "' AND sandi_kantor = '000' AND (f.jumlah <> " + own +
                    "d.sandi_kantor NOT IN ('', '000')) OR f.saldo_nomin <> f.jumlah)"),
              0)
        << c.pos;
    // Adding up the five positions at "000" guards against the comparisons above passing merely
    // because both sides are 0.
    bank += Num("SELECT jumlah FROM " + t + " WHERE sandi_kantor = '000' AND sandi_pos = '" + c.pos + "'");
  }
  // 3 × 1000.50 + 3 × 20.25 + 11.11 + 150 + 20 from the rows above, the rest from the month.
  EXPECT_GE(bank, 3242.36);
  // Five rows, one for each position: an office without any source row keeps both columns and is
  // not reset to 0.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " WHERE sandi_kantor = '999' AND jumlah = 77 AND saldo_nomin = 77"), 5);
}

// ApplyPenyesuaian adds pending manual adjustments to the amounts, logs them and also runs the
// field clean-ups. This test covers the three together and then a second run.
TEST_F(UpdateDataSteps, AdjustmentsAreAppliedOnceWithOneEntryEach) {
  const std::string t = F("01");
  // These columns take the amount and the adjustment as they were before the step. IF NOT EXISTS
  // lets the test run on a template that already has them.
  Exec("ALTER TABLE " + t + " ADD COLUMN IF NOT EXISTS saldo_temp DECIMAL(20,2), ADD COLUMN IF NOT EXISTS "
       "penyesuaian_temp DECIMAL(20,2)");
  // One row with a real adjustment and one with NULL, which must neither change nor be logged.
  Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_real, penyesuaian) "
       "VALUES ('D01', '002', '1101020000', 'Kas', 1000, 1000, -250), ('D01', '003', '1101020000', 'Kas', 5, 5, NULL)");
  // Kept because the audit entry names the row by its id and the row is read again after the
  // second run.
  const std::string id = Scalar("SELECT id FROM " + t + " WHERE sandi_kantor = '002' AND sandi_pos = '1101020000'");
  // Form 01_1 has no working copies in this template: the amount is applied all the same.
  Exec("INSERT INTO " + F("01_1") + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, penyesuaian) "
       "VALUES ('D01', '002', '6102990000', 'Fasilitas', 40, 2.5)");
  // Rows the clean-ups must change.
  Exec("UPDATE " + F("06") + " SET kualitas = '3', tgk_bunga = 9, pend_bunga_dlm_p = 1 ORDER BY id LIMIT 1");
  // Taken from the other end of the form, so that this row and the one above do not overlap.
  Exec("UPDATE " + F("06") + " SET status_restrukturisasi = '10', cad_kerugian_restruk = 4 ORDER BY id DESC LIMIT 1");
  // Pushes the blocked amount 5 above the nominal amount, which breaks the rule checked further
  // down.
  Exec("UPDATE " + F("11") + " SET nominal_yg_diblokir = nominal + 5 ORDER BY id LIMIT 1");

  RunStep(lapbul::update_data::ApplyPenyesuaian);
  // Traced: 1000 + (-250) = 750 in both amount columns, the old 1000 and -250 move to the working
  // copies, and the adjustment goes back to 0.00. That reset is what keeps the next run from
  // applying it again.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, saldo_real, saldo_temp, penyesuaian_temp, penyesuaian) FROM " +
                   t + " WHERE id = " + id),
            "750.00|750.00|1000.00|-250.00|0.00");
  // CONCAT_WS leaves NULL out, so IFNULL makes it visible: the untouched adjustment must still be
  // NULL and not 0.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, IFNULL(penyesuaian, 'null')) FROM " + t +
                   " WHERE sandi_kantor = '003' AND sandi_pos = '1101020000'"),
            "5.00|null");
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, penyesuaian) FROM " + F("01_1") + " WHERE deskripsi = 'Fasilitas'"),
            "42.50|0.00");
  // One entry for Form 01 and one for Form 01_1; the NULL adjustment leaves none.
  EXPECT_EQ(Audit("tipe_penyesuaian = 'APPLY_PENYESUAIAN'"), "2");
  // The whole entry is compared as one text. record_id joins the row id, position and office, and
  // form_code is 0100 for Form 01 and 0110 for Form 01_1.
  EXPECT_EQ(Audit("form_code = '0100'",
                  "CONCAT_WS('|', modul, periode, prefix_table, table_name, record_id, field_name, "
                  "tipe_penyesuaian, nilai_awal, nilai_baru, keterangan)"),
            "LAPBUL|202512|202512_0|lbi_2018_01|id:" + id +
                ", pos:1101020000, ktr:002|jumlah|APPLY_PENYESUAIAN|1000.00|750.00|"
                "Penerapan nilai penyesuaian -250.00 pada pos 1101020000 Kas");
  EXPECT_EQ(Audit("form_code = '0110'", "CONCAT_WS('|', nilai_awal, nilai_baru)"), "40.00|42.50");

  // The clean-ups, read back against their rules.
  const std::string netto =
      "COALESCE(baki_debet,0)-COALESCE(provisi_belum_diamor,0)+COALESCE(biaya_trans_blm_diamor,0)"
      "-COALESCE(pend_bunga_ditguhkan,0)-COALESCE(cad_kerugian_restruk,0)";
  // Each condition describes rows that break a rule, so the count must be 0. <=> is needed where
  // both sides may be NULL: with = such a row would give NULL and be missed by NOT.
  const struct {
    const char* form;
    std::string broken;
  } rules[] = {
      {"06", "kualitas > 2 AND NOT (pend_bunga_dlm_p <=> tgk_bunga)"},
      {"06", "kualitas > 2 AND pbyad IS NOT NULL"},
      {"06", "status_restrukturisasi = 10 AND (cad_kerugian_restruk IS NOT NULL OR ckpn_dalam_rangka_restruk IS NOT NULL)"},
      {"06", "NOT (baki_debet_netto <=> " + netto + ")"},
      {"06", "ckpn_aset_baik IS NOT NULL OR klasifikasi_aset_keuangan IS NOT NULL"},
      {"11", "nominal_yg_diblokir > nominal"},
      {"11", "nominal_yg_diblokir = 0 AND alasan_diblokir IS NOT NULL"},
      {"00_7", "NOT (baki_debet_netto <=> COALESCE(baki_debet,0)-COALESCE(diskonto_belum_diamortisasi,0)-COALESCE(biaya_trans_belum_diamort,0))"},
  };
  // The whole form is searched, so the rules must hold for the rows of the filled month as well as
  // for the seeded ones.
  for (const auto& r : rules)
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F(r.form) + " WHERE " + r.broken), 0) << r.form << ": " << r.broken;
  // The restructured loan's net amount leaves its (cleared) allowance out.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("06") + " WHERE status_restrukturisasi = '10' AND baki_debet_netto = "
                  "COALESCE(baki_debet,0)-COALESCE(provisi_belum_diamor,0)+COALESCE(biaya_trans_blm_diamor,0)"
                  "-COALESCE(pend_bunga_ditguhkan,0)"),
            Count("SELECT COUNT(*) FROM " + F("06") + " WHERE status_restrukturisasi = '10'"));

  // A second application changes nothing and writes nothing.
  const auto checksum = [&] { return pool_->Query("CHECKSUM TABLE " + t).rows.at(0).at(1).value_or(""); };
  // The checksum stands in the second column of the result and covers the whole table, so a change
  // to any row of Form 01 would show, not just one to the adjusted row.
  const std::string before = checksum();
  RunStep(lapbul::update_data::ApplyPenyesuaian);
  EXPECT_EQ(checksum(), before);
  EXPECT_EQ(Audit("tipe_penyesuaian = 'APPLY_PENYESUAIAN'"), "2");
  // Applying -250 a second time would have left 500.00.
  EXPECT_EQ(Scalar("SELECT jumlah FROM " + t + " WHERE id = " + id), "750.00");
}

// The clean-ups of one form share a statement; each rule must still see what the rules before it
// changed, and a column this template lacks passes over only its own rule.
TEST_F(UpdateDataSteps, CleanupsOfOneFormSeeTheChangesOfTheRulesBeforeThem) {
  const std::string t = F("06");
  const std::string netto =
      "COALESCE(baki_debet,0)-COALESCE(provisi_belum_diamor,0)+COALESCE(biaya_trans_blm_diamor,0)"
      "-COALESCE(pend_bunga_ditguhkan,0)-COALESCE(cad_kerugian_restruk,0)";
  // Every net amount right as stored, so only an earlier rule can make one wrong.
  Exec("UPDATE " + t + " SET baki_debet_netto = " + netto);
  // The four rows are taken from both ends of the id range, first and second, last and last but
  // one, so each rule works on a row of its own as long as the form has at least four.
  const std::string restructured = Scalar("SELECT MIN(id) FROM " + t);
  // With these values the net amount is 100 - 0 + 0 - 0 - 4 = 96, which the next statement stores.
  Exec("UPDATE " + t + " SET status_restrukturisasi = '10', cad_kerugian_restruk = 4, baki_debet = 100, "
       "provisi_belum_diamor = 0, biaya_trans_blm_diamor = 0, pend_bunga_ditguhkan = 0 WHERE id = " + restructured);
  // 96 is right until an earlier rule clears the allowance of 4. A net rule that looked at the
  // values from before the step would find nothing to correct.
  Exec("UPDATE " + t + " SET baki_debet_netto = 96 WHERE id = " + restructured);
  const std::string guaranteed = Scalar("SELECT MAX(id) FROM " + t);
  // The guaranteed share starts at 0 in this row and the next; gol_penjamin alone decides between
  // 100.00 and NULL.
  Exec("UPDATE " + t + " SET gol_penjamin = '100', bagian_dijamin = 0 WHERE id = " + guaranteed);
  const std::string unguaranteed = Scalar("SELECT MIN(id) FROM " + t + " WHERE id > " + restructured);
  Exec("UPDATE " + t + " SET gol_penjamin = '000', bagian_dijamin = 0 WHERE id = " + unguaranteed);
  const std::string doubtful = Scalar("SELECT MAX(id) FROM " + t + " WHERE id < " + guaranteed);
  // Two rules meet here: pbyad must be cleared and pend_bunga_dlm_p must take the 9 from
  // tgk_bunga.
  Exec("UPDATE " + t + " SET kualitas = '3', pbyad = 12, tgk_bunga = 9, pend_bunga_dlm_p = 1 WHERE id = " + doubtful);
  // Makes one rule name a column that does not exist. The results below show that the rules
  // sharing its statement still run.
  Exec("ALTER TABLE " + t + " DROP COLUMN angsuran_pokok_pertama");

  RunStep(lapbul::update_data::ApplyPenyesuaian);

  const auto row = [&](const std::string& id, const char* cols) {
    return Scalar("SELECT CONCAT_WS('|', " + std::string(cols) + ") FROM " + t + " WHERE id = " + id);
  };
  // The allowance is cleared first and the net amount follows: 100 - 0 = 100.00 in place of 96.
  EXPECT_EQ(row(restructured, "baki_debet_netto, IFNULL(cad_kerugian_restruk, 'null')"), "100.00|null");
  EXPECT_EQ(row(guaranteed, "IFNULL(bagian_dijamin, 'null')"), "100.00");
  EXPECT_EQ(row(unguaranteed, "IFNULL(bagian_dijamin, 'null')"), "null");
  EXPECT_EQ(row(doubtful, "IFNULL(pbyad, 'null'), pend_bunga_dlm_p"), "null|9.00");
  // Net amounts have to agree over the whole form, measured with the values as they stand after
  // the step.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " WHERE NOT (baki_debet_netto <=> " + netto + ")"), 0);
  int warned = 0;
  // Adds 1 for each line with a warning about Form 06. Exactly one is expected: none would hide
  // the rule that was passed over, and more would mean that other rules were dropped with it.
  for (const std::string& l : Logs()) warned += l.find("⚠️ [uji] lbi_2018_06: ") != std::string::npos;
  EXPECT_EQ(warned, 1) << ::testing::PrintToString(Logs());
}

// EliminasiLainnya copies the Form 14 sums of position 2299990000 to the "Lainnya" rows of Form
// 14_1.
TEST_F(UpdateDataSteps, LainnyaTakesForm14AndTheCombinedOfficeTheOthersTotal) {
  Exec("DELETE FROM " + F("14") + " WHERE sandi_pos = '2299990000'");
  Exec("DELETE FROM " + F("14_1"));
  // Office 002 has two rows to add up, 100.10 + 0.20 = 100.30. The rows at "000", at the empty
  // office and at the other position must not count.
  Exec("INSERT INTO " + F("14") + " (flag_detail, sandi_kantor, sandi_pos, jumlah) VALUES "
       "('D01', '002', '2299990000', 100.10), ('D01', '002', '2299990000', 0.20), ('D01', '003', '2299990000', 50), "
       "('D01', '000', '2299990000', 999), ('D01', '', '2299990000', 7), ('D01', '003', '2299980000', 11)");
  // Office 004 has no row in Form 14 and "Titipan" has another description, so both should keep
  // their 1.
  Exec("INSERT INTO " + F("14_1") + " (flag_detail, sandi_kantor, uraian, jumlah) VALUES "
       "('D01', '002', 'Lainnya', 1), ('D01', '003', 'Lainnya', 1), ('D01', '004', 'Lainnya', 1), "
       "('D01', '000', 'Lainnya', 1), ('D01', '002', 'Titipan', 1)");
  RunStep(lapbul::update_data::EliminasiLainnya);
  // "000" is 100.30 + 50.00 = 150.30: the total comes from Form 14, as the 1.00 that office 004
  // keeps in Form 14_1 is not in it.
  EXPECT_EQ(Column("SELECT CONCAT(sandi_kantor, ':', uraian, ':', jumlah) FROM " + F("14_1") + " ORDER BY id"),
            (std::vector<std::string>{"002:Lainnya:100.30", "003:Lainnya:50.00", "004:Lainnya:1.00",
                                      "000:Lainnya:150.30", "002:Titipan:1.00"}));

  // Without any 2299990000 row only "000" changes, to 0.
  Exec("DELETE FROM " + F("14") + " WHERE sandi_pos = '2299990000'");
  // The offices keep the amounts of the first run, since a missing source row does not reset them;
  // "000" is always written.
  RunStep(lapbul::update_data::EliminasiLainnya);
  EXPECT_EQ(Column("SELECT jumlah FROM " + F("14_1") + " WHERE uraian = 'Lainnya' ORDER BY id"),
            (std::vector<std::string>{"100.30", "50.00", "1.00", "0.00"}));

  // A missing Form 14 is this step's failure.
  Exec("RENAME TABLE " + F("14") + " TO " + F("14_x"));
  // Here the error must reach the caller, unlike a clean-up rule with a missing column, which ends
  // in a warning line.
  EXPECT_THROW(RunStep(lapbul::update_data::EliminasiLainnya), db::DbError);
}

// BulkUpdateSaldoNominForm01All fills saldo_nomin of Form 01 from several detail forms. The test
// covers offices with and without source rows, the capital positions and a form that lacks its
// office column.
TEST_F(UpdateDataSteps, Form01TakesTheDetailFormsPerOfficeAndTheirTotalAtTheCombinedOffice) {
  const std::string t = F("01");
  Exec("DELETE FROM " + t);
  const std::vector<std::string> loans =
      Column("SELECT DISTINCT sandi_kantor FROM " + F("06") + " WHERE sandi_kantor NOT IN ('', '000') ORDER BY 1");
  // With a single office its own sum and the combined total would be the same number, and a mix-up
  // would go unseen.
  ASSERT_GE(loans.size(), 2u);
  std::vector<std::string> offices = loans;
  for (const char* k : {"000", "001", "998"})
    if (std::find(offices.begin(), offices.end(), k) == offices.end()) offices.push_back(k);  // in Form 01 only: keeps what it had
  // saldo_nomin starts at 5 as a marker, so a position that is passed over can be told from one
  // set to 0.
  for (const std::string& k : offices)
    for (const char* p : {"1104010100", "1104020000", "2102010100", "2102020200", "3102020000", "3102030000",
                          "2201010000"})
      Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES ('D01', '" + k +
           "', '" + p + "', 0, 5)");
  Exec("DELETE FROM " + F("00_6"));
  // The two rows of kind 02 give 100 + 50.5 = 150.50 and kind 03 gives 7; the 1000 of kind 01 must
  // not slip into either.
  Exec("INSERT INTO " + F("00_6") + " (flag_detail, jenis_modal, jumlah) VALUES ('D01', '02', 100), "
       "('D01', '02', 50.5), ('D01', '03', 7), ('D01', '01', 1000)");
  // A template of Form 00_7 from before its office column.
  Exec("ALTER TABLE " + F("00_7") + " DROP COLUMN IF EXISTS kode_kantor");

  RunStep(lapbul::update_data::BulkUpdateSaldoNominForm01All);

  const struct {
    const char* pos;
    const char* form;
    const char* sum;
  } cases[] = {
      {"1104010100", "06", "SUM(baki_debet)"},
      {"1104020000", "06", "SUM(cad_kerugian_penurunan)"},
      {"2102010100", "11", "SUM(nominal)"},
      {"2102020200", "12", "SUM(biaya_transaksi)"},
  };
  // Adding 0.00 gives the expected sum two decimals, because the values are compared as text and
  // "0" would not equal "0.00".
  for (const auto& c : cases) {
    for (const std::string& k : loans)
      EXPECT_EQ(Scalar("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '" + k + "' AND sandi_pos = '" +
                       c.pos + "'"),
                Scalar("SELECT IFNULL(" + std::string(c.sum) + ", 0) + 0.00 FROM " + F(c.form) +
                       " WHERE sandi_kantor = '" + k + "'"))
          << c.pos << " " << k;
    // The combined office is checked against the detail form and not against the Form 01 rows,
    // with the empty office and "000" left out.
    EXPECT_EQ(Scalar("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '000' AND sandi_pos = '" + c.pos + "'"),
              Scalar("SELECT IFNULL(" + std::string(c.sum) + ", 0) + 0.00 FROM " + F(c.form) +
                     " WHERE sandi_kantor NOT IN ('', '000')"))
        << c.pos;
  }
  // Makes sure there was something to sum: on an empty month the comparisons above would hold as 0
  // = 0.
  EXPECT_GT(Num("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '000' AND sandi_pos = '1104010100'"), 0);
  // Capital: the bank-wide sums at "000" and "001" only.
  EXPECT_EQ(Column("SELECT CONCAT(sandi_kantor, ':', saldo_nomin) FROM " + t +
                   " WHERE sandi_pos = '3102020000' AND saldo_nomin <> 5 ORDER BY 1"),
            (std::vector<std::string>{"000:150.50", "001:150.50"}));
  EXPECT_EQ(Scalar("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '000' AND sandi_pos = '3102030000'"),
            "7.00");
  // Office 998 has no source rows, so its seven positions, the capital ones included, keep the
  // marker.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " WHERE sandi_kantor = '998' AND saldo_nomin = 5"), 7);
  // Form 00_7 of this template has no kode_kantor: its positions pass over and keep their value.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t + " WHERE sandi_pos = '2201010000' AND saldo_nomin = 5"),
            static_cast<int64_t>(offices.size()));
  // A position that is passed over must leave a trace in the log, or the old value would look like
  // a fresh one.
  EXPECT_TRUE(Logged("⚠️ [uji] lbi_2018_00_7")) << ::testing::PrintToString(Logs());
  // Form 11's jumlah is nominal less its transaction costs; no row is created.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("11") + " WHERE NOT (jumlah <=> nominal - biaya_transaksi)"), 0);
  // Seven positions for each office went in and the same number must come out: the step updates
  // rows and does not insert any.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t), static_cast<int64_t>(offices.size() * 7));
}

// Form 11's jumlah and its roll-up, from one read when every jumlah is already in step: the sums
// are those of the offices alone whether the update runs, is not needed or cannot run.
TEST_F(UpdateDataSteps, SavingsRollUpWhetherTheirJumlahIsBehindInStepOrMissing) {
  const std::string t = F("01");
  const std::string t11 = F("11");
  // The same roll-up is checked from four starting states of jumlah; {t} stands for the Form 11
  // table.
  const struct {
    const char* name;
    const char* before;  // run on Form 11 before the step
    bool warned;         // the template lacks jumlah: the update is passed over with its line
  } cases[] = {
      {"behind", "UPDATE {t} SET jumlah = 0 WHERE MOD(id, 3) = 0 OR sandi_kantor IN ('', '000')", false},
      {"in step", "UPDATE {t} SET jumlah = nominal - biaya_transaksi", false},
      {"all behind", "UPDATE {t} SET jumlah = NULL", false},
      {"no jumlah", "ALTER TABLE {t} DROP COLUMN jumlah", true},
  };
  // The order matters: the last case drops jumlah and nothing puts it back, while the insert at
  // the top of each round names that column.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case, so a warning is not carried over into the next one. The job's
    // pointer is set again right after, because the old store is gone with the assignment.
    store_ = progress::NewStore();
    job_.store = store_.get();
    Exec("DELETE FROM " + t);
    // Rows of the template and of the combined office count for neither an office nor "000".
    Exec("DELETE FROM " + t11 + " WHERE sandi_kantor IN ('', '000')");
    // Large amounts at the empty and the combined office: if either leaked into a sum, the
    // difference would be plain.
    Exec("INSERT INTO " + t11 + " (flag_detail, sandi_kantor, nominal, biaya_transaksi, jumlah) VALUES "
         "('D01', '', 7000, 70, 1), ('D01', '000', 9000, 90, 1)");
    // Read after the two special offices have been replaced, and from Form 11 itself, so the list
    // holds just the offices with savings rows.
    const std::vector<std::string> offices =
        Column("SELECT DISTINCT sandi_kantor FROM " + t11 + " WHERE sandi_kantor NOT IN ('', '000') ORDER BY 1");
    ASSERT_GE(offices.size(), 2u);
    for (const std::string& k : offices)
      for (const char* p : {"2102010100", "2102010200"})
        Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES ('D01', '" +
             k + "', '" + p + "', 0, 5)");
    for (const char* p : {"2102010100", "2102010200"})
      Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES ('D01', '000', '" +
           std::string(p) + "', 0, 5)");
    std::string before = c.before;
    // Replaces one placeholder of three characters; a statement with a second {t} would need a
    // loop.
    before.replace(before.find("{t}"), 3, t11);
    Exec(before);

    RunStep(lapbul::update_data::BulkUpdateSaldoNominForm01All);

    // Both sums depend on nominal and biaya_transaksi and not on jumlah, so they must come out the
    // same in all four cases.
    for (const auto& [pos, sum] : {std::pair{"2102010100", "SUM(nominal)"}, std::pair{"2102010200", "SUM(biaya_transaksi)"}}) {
      for (const std::string& k : offices)
        EXPECT_EQ(Scalar("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '" + k + "' AND sandi_pos = '" + pos + "'"),
                  Scalar("SELECT IFNULL(" + std::string(sum) + ", 0) + 0.00 FROM " + t11 + " WHERE sandi_kantor = '" + k + "'"))
            << pos << " " << k;
      EXPECT_EQ(Scalar("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '000' AND sandi_pos = '" + pos + "'"),
                Scalar("SELECT IFNULL(" + std::string(sum) + ", 0) + 0.00 FROM " + t11 +
                       " WHERE sandi_kantor NOT IN ('', '000')"))
          << pos;
    }
    // Checked in both directions: the warning must appear when the column is missing and must not
    // appear otherwise.
    EXPECT_EQ(Logged("⚠️ [uji] lbi_2018_11"), c.warned) << ::testing::PrintToString(Logs());
    // The query names jumlah, which no longer exists in the case with the warning.
    if (!c.warned) {  // every row, the template's and the combined office's included
      EXPECT_EQ(Count("SELECT COUNT(*) FROM " + t11 + " WHERE NOT (jumlah <=> nominal - biaya_transaksi)"), 0);
    }
  }
}

// Two steps that write summary positions to Form 01: the fixed assets from Form 08, then the heads
// of groups 1, 2 and 3.
TEST_F(UpdateDataSteps, FixedAssetsAndGroupHeads) {
  const std::string t = F("01");
  Exec("DELETE FROM " + t);
  Exec("DELETE FROM " + F("08"));
  // Kinds 101 and 102 go to the 1202 positions and kind 201 to the 1203 ones. The 9s at "000" are
  // bait for the combined total.
  Exec("INSERT INTO " + F("08") + " (flag_detail, sandi_kantor, jenis_aset, biaya_perolehan, akum_penyusutan, "
       "akum_kerugian_penurunan_nilai) VALUES ('D01', '002', '101', 1000, 100, 10), "
       "('D01', '002', '102', 500, 50, NULL), ('D01', '003', '201', 300, 30, 3), ('D01', '000', '101', 9, 9, 9)");
  // Office 004 owns no assets; its rows show whether the marker 5 is replaced.
  for (const char* k : {"002", "003", "004", "000"})
    for (const char* p : {"1202010000", "1202020000", "1203010000", "1203020000"})
      Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES ('D01', '" +
           std::string(k) + "', '" + p + "', 0, 5)");
  RunStep(lapbul::update_data::UpdateAsetTetap);
  // Office 002 has 1000 + 500 = 1500.00. Its 110.00 is 100 + 10 from the first asset: the NULL in
  // the second leaves that row out of this sum. Office 004 goes to 0.00 here, where the Form 01
  // step leaves an office without source rows as it was. "000" gets 1500.00 and not 1509.00.
  EXPECT_EQ(Column("SELECT CONCAT(sandi_kantor, ':', sandi_pos, ':', saldo_nomin) FROM " + t + " ORDER BY id"),
            (std::vector<std::string>{
                "002:1202010000:1500.00", "002:1202020000:110.00", "002:1203010000:0.00", "002:1203020000:0.00",
                "003:1202010000:0.00", "003:1202020000:0.00", "003:1203010000:300.00", "003:1203020000:33.00",
                "004:1202010000:0.00", "004:1202020000:0.00", "004:1203010000:0.00", "004:1203020000:0.00",
                "000:1202010000:1500.00", "000:1202020000:110.00", "000:1203010000:300.00",
                "000:1203020000:33.00"}));

  Exec("DELETE FROM " + t);
  // Office 005 has no head rows, so they must be created; office 006 has an old asset head of 999
  // that must be worked out anew and must not count itself. Position 4100000000 belongs to none of
  // the three groups.
  Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_nomin) VALUES "
       "('D01', '005', '1101000000', 'Kas', 500, 1), ('D01', '005', '1102000000', 'Giro', 300, 1), "
       "('D01', '005', '1104020000', 'CKPN -/-', 50, 1), ('D01', '006', '2101000000', 'Kewajiban', 40, 1), "
       "('D01', '006', '1000000000', 'JUMLAH ASET', 999, 3), ('D01', '006', '4100000000', 'Pendapatan', 8, 1)");
  RunStep(lapbul::update_data::RekapHeadGroup123);
  // Office 005 has 500 + 300 - 50 = 750.00, as the row marked "-/-" is subtracted. Created heads
  // start with saldo_nomin 0.00, while the existing head of 006 keeps its 3.00: the step works on
  // jumlah.
  EXPECT_EQ(Column("SELECT CONCAT_WS(':', sandi_kantor, sandi_pos, flag_detail, deskripsi, jumlah, saldo_nomin) FROM " +
                   t + " WHERE sandi_pos IN ('1000000000', '2000000000', '3000000000') ORDER BY sandi_kantor, sandi_pos"),
            (std::vector<std::string>{"005:1000000000:D01:JUMLAH ASET:750.00:0.00",
                                      "005:2000000000:D01:JUMLAH LIABILITAS:0.00:0.00",
                                      "005:3000000000:D01:JUMLAH EKUITAS:0.00:0.00",
                                      "006:1000000000:D01:JUMLAH ASET:0.00:3.00",
                                      "006:2000000000:D01:JUMLAH LIABILITAS:40.00:0.00",
                                      "006:3000000000:D01:JUMLAH EKUITAS:0.00:0.00"}));
  // One office only when one is given.
  Exec("UPDATE " + t + " SET jumlah = 600 WHERE sandi_pos = '1101000000'");
  Exec("UPDATE " + t + " SET jumlah = 41 WHERE sandi_pos = '2101000000'");
  // Office 005 becomes 600 + 300 - 50 = 850.00. The liabilities of 006 stay at 40.00 although
  // their row now says 41, which shows that the other office was not touched.
  RunStep(lapbul::update_data::RekapHeadGroup123, "005");
  EXPECT_EQ(Column("SELECT jumlah FROM " + t + " WHERE sandi_pos IN ('1000000000', '2000000000') ORDER BY sandi_kantor, sandi_pos"),
            (std::vector<std::string>{"850.00", "0.00", "0.00", "40.00"}));
}

}  // namespace rovalt::testing

namespace rovalt::testing {

// The amount and its audit entry belong together: if the entry cannot be stored, the amount must
// stay as it was and the adjustment must stay pending for a later run.
TEST_F(UpdateDataSteps, AnAdjustmentWhoseEntriesCannotBeWrittenIsNotApplied) {
  const std::string t = F("01");
  Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_real, penyesuaian) "
       "VALUES ('D01', '002', '1101010000', 'Kas uji', 1000, 1000, -250)");
  // The log exists, then refuses every insert.
  service::AuditAdjustmentEntry e;
  // A filler entry with another period and type, so the count at the end does not pick it up.
  e.modul = "LAPBUL";
  e.periode = "199001";
  e.form_code = e.table_name = e.field_name = e.tipe_penyesuaian = "x";
  audit_->LogBatch(Context(), {e});
  // A required column without a default makes inserts that do not name it fail, while the table
  // itself remains readable.
  Exec("ALTER TABLE " + rep_ + ".sys_audit_adjustment ADD COLUMN wajib INT NOT NULL");
  EXPECT_THROW(RunStep(lapbul::update_data::ApplyPenyesuaian), std::exception);
  // The amounts are unchanged and -250.00 is still waiting, so nothing is lost by the failed run.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, saldo_real, penyesuaian) FROM " + t + " WHERE deskripsi = 'Kas uji'"),
            "1000.00|1000.00|-250.00");
  Exec("ALTER TABLE " + rep_ + ".sys_audit_adjustment DROP COLUMN wajib");
  // Once the log accepts entries again, the same pending adjustment goes through without being
  // entered anew.
  RunStep(lapbul::update_data::ApplyPenyesuaian);
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, saldo_real, penyesuaian) FROM " + t + " WHERE deskripsi = 'Kas uji'"),
            "750.00|750.00|0.00");
  // One entry for two attempts: the failed one left nothing behind.
  EXPECT_EQ(Audit("tipe_penyesuaian = 'APPLY_PENYESUAIAN' AND form_code = '0100'"), "1");
}

TEST_F(UpdateDataSteps, InlineStepsSumTheOtherOfficesAndMarkEmptyFlags) {
  const std::string t = F("01");
  Exec("DELETE FROM " + t + " WHERE sandi_pos IN ('2101000000', '3105010000')");
  // saldo_nomin is 0 at the offices while jumlah is filled, so a correct total can come from
  // jumlah alone.
  for (const char* p : {"2101000000", "3105010000"})
    Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, jumlah, saldo_nomin) VALUES "
         "('D01', '002', '" + std::string(p) + "', 10.10, 0), ('D01', '003', '" + p + "', 5, 0), "
         "('D01', '000', '" + p + "', 100, 1), ('D01', '', '" + p + "', 7, 0)");
  // Twice: the combined office never counts itself, so a rerun gives the same.
  for (int run = 0; run < 2; ++run) {
    RunStep(lapbul::update_data::AggregatePusat2101);
    RunStep(lapbul::update_data::Update3105010000);
    // 10.10 + 5 = 15.10; the 100 at "000" and the 7 at the empty office stay out.
    EXPECT_EQ(Column("SELECT saldo_nomin FROM " + t + " WHERE sandi_kantor = '000' AND sandi_pos IN "
                     "('2101000000', '3105010000') ORDER BY sandi_pos"),
              (std::vector<std::string>{"15.10", "15.10"}));
  }
  for (const char* f : {"06_2", "19"}) {
    Exec("DELETE FROM " + F(f));
    // The three states of a flag: NULL, empty and already set. The last must survive, so the step
    // fills gaps and does not overwrite.
    Exec("INSERT INTO " + F(f) + " (flag_detail) VALUES (NULL), (''), ('X')");
  }
  RunStep(lapbul::update_data::EnsureFlagDetail);
  for (const char* f : {"06_2", "19"})
    EXPECT_EQ(Column("SELECT flag_detail FROM " + F(f) + " ORDER BY id"),
              (std::vector<std::string>{"D01", "D01", "X"}))
        << f;
}

namespace {
// Record is passed as a plain function and can hold no state of its own, so the test hands it the
// list through this pointer.
std::vector<std::string>* g_seen = nullptr;
// Expects g_seen to be set; it notes the office with which the operation was called.
void Record(UdStep& s) { g_seen->push_back(s.office); }
}  // namespace

// RunKantorJob calls an operation once for each office found in a form, even though RunStep's own
// office list runs in descending order.
TEST_F(UpdateDataSteps, OfficeRunsGoAscendingOverForm02) {
  Exec("DELETE FROM " + F("02"));
  // Office 003 has two rows and must come up once; the row with the empty office must not lead to
  // a call, as an empty office stands for all offices.
  Exec("INSERT INTO " + F("02") + " (flag_detail, sandi_kantor, sandi_pos, jumlah) VALUES ('D01', '003', '4100000000', 1), "
       "('D01', '000', '4100000000', 1), ('D01', '', '4100000000', 1), ('D01', '002', '4100000000', 1), "
       "('D01', '003', '5100000000', 1)");
  std::vector<std::string> seen;
  g_seen = &seen;
  RunStep([](UdStep& s) { lapbul::update_data::RunKantorJob(s, s.Table("02"), Record); });
  // seen is a local variable, so the pointer is cleared before it can outlive the list.
  g_seen = nullptr;
  EXPECT_EQ(seen, (std::vector<std::string>{"000", "002", "003"}));
}

// A manual adjustment on a position with no amount yet takes 0 for it, and keeps its entry.
TEST_F(UpdateDataSteps, AnAdjustmentOnAPositionWithoutAnAmountIsApplied) {
  // In SQL NULL + (-250) is NULL: plain addition would lose the adjustment as soon as penyesuaian
  // is reset.
  const std::string t = F("10");
  Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, penyesuaian) "
       "VALUES ('D01', '002', '2101019999', 'tanpa jumlah', NULL, -250)");
  RunStep(lapbul::update_data::ApplyPenyesuaian);
  // IFNULL on both columns, because CONCAT_WS would silently drop a NULL and make the text
  // misleading.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', IFNULL(jumlah, 'null'), IFNULL(penyesuaian, 'null')) FROM " + t +
                   " WHERE deskripsi = 'tanpa jumlah'"),
            "-250.00|0.00");
  EXPECT_EQ(Audit("tipe_penyesuaian = 'APPLY_PENYESUAIAN' AND form_code = '1000'"), "1");
}

// A form whose entries cannot be read (its template lacks a column they name) keeps its
// adjustments pending: no change goes in without its entry.
TEST_F(UpdateDataSteps, AnAdjustmentWhoseEntryCannotBeMadeWaits) {
  // Differs from the test with the refusing log: here the entry cannot even be put together, and
  // the step passes over the form without throwing.
  const std::string t = F("14");
  Exec("INSERT INTO " + t + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, penyesuaian) "
       "VALUES ('D01', '002', '2299019999', 'tertunda', 1000, -250)");
  // The description is part of the entry's text, so without this column the entry cannot be read
  // from the form.
  Exec("ALTER TABLE " + t + " DROP COLUMN deskripsi");
  // No entry is expected, so the table is created up front; otherwise the count below might have
  // no table to read.
  audit_->EnsureTable(Context());
  RunStep(lapbul::update_data::ApplyPenyesuaian);
  // Both values are as inserted, so the adjustment can still be applied once the column is back.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, penyesuaian) FROM " + t + " WHERE sandi_pos = '2299019999'"),
            "1000.00|-250.00");
  EXPECT_EQ(Audit("tipe_penyesuaian = 'APPLY_PENYESUAIAN' AND form_code = '1400'"), "0");
}

}  // namespace rovalt::testing
