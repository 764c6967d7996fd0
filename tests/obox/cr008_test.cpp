// CR008 on a small core of the test's own (both generations): which loans become rows, their
// balances, limits, causes and account counts as a table of cases; the top-N cut and its order;
// the working table intact after a stop and after failures; and a run through the job service.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "modules/common/report_target.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_worker_service.h"
#include "modules/obox/obox_workers.h"
#include "obox_small_core.h"
#include "pkg/progress/progress.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

// Puts the largest fall first and settles equal falls by the larger balance before. TOPUP and
// MATURED both fall by 500, but TOPUP had 1400 outstanding against 500, so it comes first and the
// expected order is fixed.
constexpr const char* kByFall = " ORDER BY selisih_baki_debet DESC, baki_debet_sebelum DESC";

// Builds a fresh core for each test, with the report date D fixed at 2025-12-31 and the repayment
// window running from 2025-12-18 through D. The parameter is the generation, 2 or 1. Most accounts
// exist to pin down one rule, so changing an amount, day or description below usually shifts an
// expected row, an account count or the candidate total in another test.
class Cr008Core : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    auto& b = core_.bank_;
    // Lookups cached by an earlier test in the same process must not answer for this core, whose
    // tables are created anew.
    obox::ClearLookupCaches();
    b.Exec("CREATE TABLE " + b.M("kretrans") +
           " (no_rekening VARCHAR(25), tgl_trans DATE, my_kode_trans INT, kode_trans VARCHAR(3), "
           "pokok DECIMAL(20,2), keterangan VARCHAR(100))");
    b.Exec("CREATE TABLE " + b.M("kredit") +
           " (no_rekening VARCHAR(25) PRIMARY KEY, nasabah_id VARCHAR(20), kode_kantor VARCHAR(3), "
           "jml_pinjaman DECIMAL(20,2), bi_gol_debitur VARCHAR(4), tgl_jatuh_tempo DATE, "
           "tgl_realisasi DATE, kode_chanelling VARCHAR(3), kode_kelompok_debitur VARCHAR(10))");
    // no_cif_slik links customers: C1B carries C1 there, so its loan SLIK is counted with the
    // loans of C1.
    b.Exec("CREATE TABLE " + b.M("nasabah") +
           " (nasabah_id VARCHAR(20) PRIMARY KEY, nama_nasabah VARCHAR(100), no_id VARCHAR(30), "
           "no_cif_slik VARCHAR(20))");
    b.Exec("CREATE TABLE " + b.M("kre_kode_kelompok_debitur") +
           " (kode_kelompok_debitur VARCHAR(10), deskripsi_kelompok_debitur VARCHAR(100))");
    // Three lookup cases: a code with a description is reported as UMKM, a code whose description
    // is NULL is reported as the code itself, 20, and a key stored with spaces does not match, so
    // ROUTINE shows 30 and not BERSPASI. A fourth case, 9999 on ANGSUR, comes out blank.
    b.Exec("INSERT INTO " + b.M("kre_kode_kelompok_debitur") +
           " VALUES ('10', 'UMKM'), ('20', NULL), (' 30 ', 'BERSPASI')");
    b.Exec("CREATE TABLE " + b.M("app_kode_kantor") +
           " (kode_kantor VARCHAR(3), sandi_cabang VARCHAR(10))");
    // The spaces around 101 are deliberate: the report is expected to show the branch code
    // trimmed. ORPHAN has no loan row to take a branch from and shows 000.
    b.Exec("INSERT INTO " + b.M("app_kode_kantor") + " VALUES ('001', ' 101 ')");

    // Loans: account, customer, limit, maturity, realisation, debtor group.
    const struct {
      // plafon is stored as jml_pinjaman, the limit reported on both sides when the loan has no
      // top-up. due decides whether a full payoff is early, and real keeps LATE, realised in 2026,
      // out of the counts at D.
      const char *no, *cif, *plafon, *due, *real, *group;
    } loans[] = {
        {"PARTIAL", "C1", "1200", "2027-01-01", "2025-01-10", "10"},
        {"SIDE", "C1", "700", "2027-01-01", "2025-02-01", ""},
        {"OLD17", "C1", "300", "2027-01-01", "2025-01-05", ""},
        {"OLD16", "C1", "300", "2027-01-01", "2025-01-05", ""},
        {"LATE", "C1", "900", "2027-01-01", "2026-01-05", ""},
        {"SLIK", "C1B", "400", "2027-01-01", "2025-01-01", ""},
        {"ANGSUR", "C2", "1000", "2027-01-01", "2025-02-01", "9999"},
        {"EARLY", "C3", "800", "2026-06-01", "2025-05-01", "20"},
        {"ROUTINE", "C4", "1000", "2027-01-01", "2025-03-01", "30"},
        {"MATURED", "C5", "500", "2025-12-01", "2024-01-01", ""},
        {"EMPTY", "C6", "1000", "2027-01-01", "2025-04-01", ""},
        {"R4PLUS", "C7", "1000", "2027-01-01", "2025-04-01", ""},
        {"ADJ", "C8", "1000", "2027-01-01", "2025-04-01", ""},
        {"GREW", "C9", "1000", "2027-01-01", "2025-04-01", ""},
        {"TOPUP", "C10", "1400", "2027-01-01", "2025-03-01", ""},
        {"NEGTOP", "C11", "300", "2027-01-01", "2025-03-01", ""},
        {"OUTSIDE", "C12", "1000", "2027-01-01", "2025-01-01", ""},
        {"EDGE18", "C13", "1000", "2027-01-01", "2025-01-01", ""},
    };
    for (const auto& l : loans) {
      // Branch, debtor class and channeling code are the same for all loans. Channeling starts as
      // '000', which the channeling filter keeps; a later step changes one loan to '001' to have
      // it dropped.
      b.Exec("INSERT INTO " + b.M("kredit") + " VALUES (?, ?, '001', ?, '9', ?, ?, '000', ?)",
             {l.no, l.cif, l.plafon, l.due, l.real, l.group});
      // C1 owns several loans and nasabah_id is the primary key, so IGNORE lets the repeated
      // customer pass after its first insert.
      b.Exec("INSERT IGNORE INTO " + b.M("nasabah") + " VALUES (?, CONCAT('Nasabah ', ?), ?, ?)",
             {l.cif, l.cif, std::string("ID-") + l.cif,
              std::string(l.cif) == "C1B" ? db::Value(std::string("C1")) : db::Value(db::Null{})});
    }
    // Transactions: account, date, class code, code, principal, description.
    const struct {
      // The hundreds digit of my is the class: 1 is principal paid out, 3 is principal repaid, 2
      // is an addition that leaves the balance alone. EMPTY has 1000 out, 300 added and 600
      // repaid, and its fall is 600.
      const char *no, *day;
      int my;
      // code separates a top-up from a first disbursement within class 1: TOPUP uses 080 and
      // NEGTOP 060. ket matters too, since the partial-payoff wording gives cause "1" and the
      // adjustment wording takes a transaction out of some rules.
      const char *code, *pokok, *ket;
    } trans[] = {
        {"PARTIAL", "2025-01-10", 100, "100", "1000", "Pencairan"},
        {"PARTIAL", "2025-12-20", 300, "300", "300", "Pelunasan Sebagian pokok"},
        {"SIDE", "2025-02-01", 100, "100", "700", "Pencairan"},
        {"OLD17", "2025-01-05", 100, "100", "300", "Pencairan"},
        {"OLD17", "2025-12-17", 300, "300", "300", "Lunas"},
        {"OLD16", "2025-01-05", 100, "100", "300", "Pencairan"},
        {"OLD16", "2025-12-16", 300, "300", "300", "Lunas"},
        {"LATE", "2026-01-05", 100, "100", "900", "Pencairan"},
        {"SLIK", "2025-01-01", 100, "100", "400", "Pencairan"},
        {"ANGSUR", "2025-02-01", 100, "100", "1000", "Pencairan"},
        {"ANGSUR", "2025-12-21", 300, "300", "250", "Angsuran Pelunasan Sebagian 2"},
        {"ANGSUR", "2025-12-28", 300, "300", "10", "Koreksi penyesuaian"},
        {"EARLY", "2025-05-01", 100, "100", "800", "Pencairan"},
        {"EARLY", "2025-12-22", 300, "300", "800", "Pelunasan"},
        {"ROUTINE", "2025-03-01", 100, "100", "1000", "Pencairan"},
        {"ROUTINE", "2025-12-19", 300, "300", "200", "Angsuran ke-9"},
        {"MATURED", "2024-01-01", 100, "100", "500", "Pencairan"},
        {"MATURED", "2025-12-23", 300, "300", "500", "Pelunasan"},
        {"EMPTY", "2025-04-01", 100, "100", "1000", "Pencairan"},
        {"EMPTY", "2025-12-19", 200, "200", "300", "Tambahan"},
        {"EMPTY", "2025-12-19", 300, "300", "200", "Angsuran"},
        {"EMPTY", "2025-12-25", 300, "300", "400", "Angsuran"},
        {"R4PLUS", "2025-04-01", 100, "100", "1000", "Pencairan"},
        {"R4PLUS", "2025-06-01", 200, "200", "500", "Tambahan"},
        {"R4PLUS", "2025-12-20", 300, "300", "300", "Angsuran"},
        {"ADJ", "2025-04-01", 100, "100", "1000", "Pencairan"},
        {"ADJ", "2025-06-01", 200, "200", "500", "Penyesuaian saldo"},
        {"ADJ", "2025-12-20", 300, "300", "350", "Pelunasan Sebagian"},
        {"GREW", "2025-04-01", 100, "100", "1000", "Pencairan"},
        {"GREW", "2025-12-20", 300, "300", "100", "Angsuran"},
        {"GREW", "2025-12-25", 100, "100", "500", "Pencairan"},
        {"TOPUP", "2025-03-01", 100, "100", "1000", "Pencairan"},
        {"TOPUP", "2025-09-01", 100, "080", "400", "Top up"},
        {"TOPUP", "2025-12-21", 300, "300", "500", "Angsuran"},
        {"NEGTOP", "2025-03-01", 300, "300", "100", "Angsuran"},
        {"NEGTOP", "2025-04-01", 100, "060", "300", "Top up"},
        {"NEGTOP", "2025-12-20", 300, "300", "150", "Angsuran"},
        {"OUTSIDE", "2025-01-01", 100, "100", "1000", "Pencairan"},
        {"OUTSIDE", "2025-12-17", 300, "300", "200", "Angsuran"},
        {"OUTSIDE", "2026-01-02", 300, "300", "200", "Angsuran"},
        {"EDGE18", "2025-01-01", 100, "100", "1000", "Pencairan"},
        {"EDGE18", "2025-12-18", 300, "300", "100", "Angsuran"},
        // A loan the core has lost: its transactions remain.
        {"ORPHAN", "2025-01-01", 100, "100", "500", "Pencairan"},
        {"ORPHAN", "2025-12-20", 300, "300", "200", "Angsuran"},
    };
    for (const auto& t : trans)
      b.Exec("INSERT INTO " + b.M("kretrans") + " VALUES (?, ?, ?, ?, ?, ?)",
             {t.no, t.day, t.my, t.code, t.pokok, t.ket});
    core_.Set("LBI_VARIAN_QXB", GetParam() == 2 ? "QXB Gen 2" : "QXB Gen 1");
    // At most ten of these loans reach the form, so a limit of 20 cuts nothing until a test lowers
    // it.
    core_.Set("OBX_JUMLAH_DATA", "20");
    // The working table holds the published form. The temp table holds the staged rows and can
    // still be read after a run, which lets the tests look at loans that were staged and then left
    // out.
    work_ = b.R("20251231_0_obx_cr_008");
    temp_ = b.R("20251231_0_obx_cr_008_temp");
  }

  // Returns the error text of the run, empty on success. Each call makes a new job, so a second
  // call in the same test is a complete rerun over the current data and settings.
  std::string Run() { return OboxSmallCore::Run(obox::RunCr008, core_.Job()); }

  OboxSmallCore core_{"cr008"};
  std::string work_, temp_;
};

// The runs in this test build on each other: the limit of 3 set for the cut is still in force when
// the channeling filter is tried. For PARTIAL the counts are 4 before and 3 at D. PARTIAL, SIDE
// and SLIK are live on both sides, and OLD17, repaid on 12-17, is still counted before, while
// OLD16, repaid a day earlier, is not.
TEST_P(Cr008Core, RowsCausesLimitsAndCounts) {
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Last(), (std::pair<int, std::string>{100, "✅ Form CR008 selesai."}));
  const bool gen1 = GetParam() == 1;

  // In W's order: account | cause | limit before | after | limit change | balance before |
  // after | fall | accounts before | at D | debtor group | branch.
  std::vector<std::string> want = {
      // Paid off before maturity, no partial-payoff text: "2".
      "EARLY|2|800.00|800.00|0.00|800.00|0.00|800.00|1.00|0.00|20|101",
      // A top-up: the limits around its day; equal falls ordered by the balance before.
      "TOPUP|6|1000.00|1400.00|-400.00|1400.00|900.00|500.00|1.00|1.00||101",
      // Paid off after maturity: not early, the fall up to the repayment day is "6".
      "MATURED|6|500.00|500.00|0.00|500.00|0.00|500.00|1.00|0.00||101",
      // An adjusting addition does not hold the loan back; partial-payoff text "1".
      "ADJ|1|1000.00|1000.00|0.00|1000.00|650.00|350.00|1.00|1.00||101",
      // No top-up: both limits the loan's; the customer's other loans counted, one realised
      // after D not, one found through the other customer's reporting number.
      "PARTIAL|1|1200.00|1200.00|0.00|1000.00|700.00|300.00|4.00|3.00|UMKM|101",
      // The cause read from the last repayment that is no adjustment.
      "ANGSUR|1|1000.00|1000.00|0.00|1000.00|740.00|260.00|1.00|1.00||101",
      "ROUTINE|6|1000.00|1000.00|0.00|1000.00|800.00|200.00|1.00|1.00|30|101",
  };
  // The first generation keeps a repayment whose loan is gone.
  if (gen1) want.push_back("ORPHAN|6|0.00|0.00|0.00|500.00|300.00|200.00|0.00|0.00||000");
  // A negative balance before the top-up counts as 0.
  want.push_back("NEGTOP|6|0.00|200.00|-200.00|200.00|50.00|150.00|1.00|1.00||101");
  // A repayment on the window's first day counts.
  want.push_back("EDGE18|6|1000.00|1000.00|0.00|1000.00|900.00|100.00|1.00|1.00||101");
  // Each row comes back as one string with its columns joined by "|", so a shifted column or a
  // changed scale shows up as well as a wrong value. The row order is compared too.
  EXPECT_EQ(core_.Rows("SELECT no_rekening, penyebab_penurunan, plafon_sebelum, plafon_sesudah, "
                       "selisih_plafon, baki_debet_sebelum, baki_debet_sesudah, selisih_baki_debet, "
                       "jml_rek_sebelum, jml_rek, kode_kelompok_kredit, sandi_kantor FROM " +
                       work_ + kByFall),
            want);

  // Staged but not reported: a cause left empty, a balance that grew. Not staged: additions
  // above the repayments, repayments outside the window, a lost loan in the second generation.
  const struct {
    // The amounts behind the cases: R4PLUS adds 500 and repays 300, so it is dropped. GREW repays
    // 100 but pays out 500 more on 12-25, so it goes from 1000 to 1400 and its fall is -400. SIDE
    // has no repayment at all.
    const char* no;
    const char* staged;  // cause | fall, "" when no row
  } cases[] = {{"EMPTY", "|600.00"}, {"GREW", "6|-400.00"}, {"R4PLUS", ""},
               {"OUTSIDE", ""},      {"SIDE", ""},         {"ORPHAN", gen1 ? "6|200.00" : ""}};
  for (const auto& c : cases) {
    const auto got = core_.Rows("SELECT penyebab_penurunan, selisih_baki_debet FROM " + temp_ +
                                " WHERE no_rekening = '" + c.no + "'");
    // An empty staged text stands for no row, which differs from a row with an empty cause: EMPTY
    // is expected as "|600.00".
    EXPECT_EQ(got, std::string(c.staged).empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.staged})
        << c.no;
  }
  EXPECT_EQ(core_.bank_.Count("SELECT COUNT(*) FROM " + work_ + " WHERE no_rekening IN "
                              "('EMPTY', 'GREW', 'R4PLUS', 'OUTSIDE')"), 0);

  // The balances again from the test's own sums: principal in minus repayments, before the
  // window's first repayment and through D.
  EXPECT_EQ(core_.Rows("SELECT w.no_rekening FROM " + work_ + " w JOIN (SELECT t.no_rekening, "
                       "SUM(IF(FLOOR(t.my_kode_trans/100) = 1, t.pokok, IF(FLOOR(t.my_kode_trans/100) = 3, -t.pokok, 0)) "
                       "* (t.tgl_trans < f.u)) AS before_u, "
                       "SUM(IF(FLOOR(t.my_kode_trans/100) = 1, t.pokok, IF(FLOOR(t.my_kode_trans/100) = 3, -t.pokok, 0))) AS at_d "
                       "FROM " + core_.bank_.M("kretrans") + " t JOIN (SELECT no_rekening, MIN(tgl_trans) u FROM " +
                       core_.bank_.M("kretrans") + " WHERE my_kode_trans = 300 AND tgl_trans BETWEEN "
                       "'2025-12-18' AND '2025-12-31' GROUP BY no_rekening) f ON f.no_rekening = t.no_rekening "
                       "WHERE t.tgl_trans <= '2025-12-31' GROUP BY t.no_rekening) e ON e.no_rekening = w.no_rekening "
                       "WHERE w.baki_debet_sebelum <> ROUND(e.before_u) OR w.baki_debet_sesudah <> ROUND(e.at_d)"),
            std::vector<std::string>{});

  // The cut: the first N; the same data gives the same table.
  core_.Set("OBX_JUMLAH_DATA", "3");
  ASSERT_EQ(Run(), "");
  // TOPUP and MATURED tie at 500 inside the cut, so this also checks that the tie order holds.
  EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + work_ + kByFall),
            (std::vector<std::string>{"EARLY", "TOPUP", "MATURED"}));
  // Taken at the limit of 3, so the rerun below is compared with the cut table and not with the
  // full one.
  const std::string c = core_.Checksum(work_);
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Checksum(work_), c);

  // Only channeling-free loans when the setting says so.
  core_.Set("OBX_CHANELLING_TIDAK_MASUK_LAPORAN", "ya");
  // EARLY has the largest fall, so removing it shows that the filter works before the cut: ADJ
  // moves up and the form still has three rows.
  core_.bank_.Exec("UPDATE " + core_.bank_.M("kredit") + " SET kode_chanelling = '001' WHERE no_rekening = 'EARLY'");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + work_ + kByFall),
            (std::vector<std::string>{"TOPUP", "MATURED", "ADJ"}));
}

// Each interrupted or failed run starts from a complete form, and the checksum from before must
// still match afterwards. This holds as long as a run replaces the working table only once its new
// rows are ready.
TEST_P(Cr008Core, StopAndFailuresLeaveTheFormAsItWas) {
  ASSERT_EQ(Run(), "");
  const std::string c = core_.Checksum(work_);
  // An unchanged checksum would prove little for an empty table.
  ASSERT_GT(core_.bank_.Count("SELECT COUNT(*) FROM " + work_), 0);

  // The stop is aimed at the reading of the debtor groups, with the run already under way. A
  // stopped run returns its own text, "dibatalkan", and not a query error.
  EXPECT_EQ(core_.StopWhileWaitingOn(obox::RunCr008, core_.bank_.M("kre_kode_kelompok_debitur"),
                                     "%FROM kre_kode_kelompok_debitur%"),
            "dibatalkan");
  EXPECT_EQ(core_.Checksum(work_), c);

  auto& b = core_.bank_;
  // Each entry breaks one source by renaming a table or a column and names the start of the
  // expected message. The three cover the main query, the debtor groups and the credit
  // transactions. The database's own wording follows the prefix and is not compared.
  const struct {
    std::string breaks, mends, error_starts;
  } failures[] = {
      {"RENAME TABLE " + b.M("nasabah") + " TO " + b.M("nasabah_lama"),
       "RENAME TABLE " + b.M("nasabah_lama") + " TO " + b.M("nasabah"), "gagal query cr_008: "},
      {"ALTER TABLE " + b.M("kre_kode_kelompok_debitur") +
           " CHANGE deskripsi_kelompok_debitur deskripsi VARCHAR(100)",
       "ALTER TABLE " + b.M("kre_kode_kelompok_debitur") +
           " CHANGE deskripsi deskripsi_kelompok_debitur VARCHAR(100)",
       "gagal membaca kelompok debitur: "},
      {"ALTER TABLE " + b.M("kretrans") + " CHANGE kode_trans kode VARCHAR(3)",
       "ALTER TABLE " + b.M("kretrans") + " CHANGE kode kode_trans VARCHAR(3)",
       "gagal membaca transaksi kredit: "},
  };
  for (const auto& f : failures) {
    b.Exec(f.breaks);
    const std::string failed = Run();
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(failed.rfind(f.error_starts, 0), 0u) << failed;
    EXPECT_EQ(core_.Checksum(work_), c) << f.error_starts;
    // The checks above are EXPECT and not ASSERT, so a mismatch does not skip the repair, and the
    // next entry meets only its own breakage.
    b.Exec(f.mends);
  }
  // With all sources repaired the same form must come out again, so the failed runs left nothing
  // behind that changes a later one.
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Checksum(work_), c);
}

// DECIMAL(3,2) ends at 9.99, so a customer with ten or more loans does not fit. The worker has to
// widen the columns of a working table that already exists.
TEST_P(Cr008Core, NarrowCountColumnsAreWidened) {
  auto& b = core_.bank_;
  b.Exec("CREATE TABLE " + work_ + " LIKE " + b.M("obx_cr_008"));
  // MODIFY replaces the whole column definition, so the default is lost along with the width. That
  // is why the check at the end looks for the default 0.00 as well as the precision.
  b.Exec("ALTER TABLE " + work_ + " MODIFY jml_rek DECIMAL(3,2), MODIFY jml_rek_sebelum DECIMAL(3,2)");
  // Twelve loans of one customer, every one counted.
  for (int i = 0; i < 12; ++i) {
    const std::string no = "MANY" + std::to_string(i);
    // These loans have principal out but no repayment, so they add to the counts of C1 without
    // becoming rows.
    b.Exec("INSERT INTO " + b.M("kredit") + " VALUES (?, 'C1', '001', 100, '9', '2027-01-01', "
           "'2025-01-01', '000', '')", {no});
    b.Exec("INSERT INTO " + b.M("kretrans") + " VALUES (?, '2025-01-01', 100, '100', 100, 'x')", {no});
  }
  ASSERT_EQ(Run(), "");
  // The usual 4 and 3 of PARTIAL plus the twelve new loans give 16 and 15.
  EXPECT_EQ(core_.Rows("SELECT jml_rek_sebelum, jml_rek FROM " + work_ + " WHERE no_rekening = 'PARTIAL'"),
            std::vector<std::string>{"16.00|15.00"});
  EXPECT_EQ(core_.Rows("SELECT NUMERIC_PRECISION, NUMERIC_SCALE, COLUMN_DEFAULT FROM "
                       "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + b.main() +
                       "_pelaporan' AND TABLE_NAME = '20251231_0_obx_cr_008' AND COLUMN_NAME "
                       "IN ('jml_rek', 'jml_rek_sebelum')"),
            (std::vector<std::string>{"5|2|0.00", "5|2|0.00"}));
}

// A candidate is an account with a repayment in the window, before the later rules drop any. The
// fixture has twelve, among them EMPTY, GREW and R4PLUS, which never reach the form, and ORPHAN is
// the thirteenth in the first generation.
TEST_P(Cr008Core, ProgressEvery25RowsAndTheGroupsOfThisRun) {
  auto& b = core_.bank_;
  // Twenty more repaid loans: 32 candidates in the second generation, 33 in the first.
  for (int i = 0; i < 20; ++i) {
    const std::string no = "MORE" + std::to_string(i);
    b.Exec("INSERT INTO " + b.M("kredit") + " VALUES (?, 'C4', '001', 100, '9', '2027-01-01', "
           "'2025-01-01', '000', '')", {no});
    // Both transactions go in with one statement, so the account number is bound twice. The
    // repayment on 12-24 lies in the window and makes the loan a candidate.
    b.Exec("INSERT INTO " + b.M("kretrans") + " VALUES (?, '2025-01-01', 100, '100', 100, 'x'), "
           "(?, '2025-12-24', 300, '300', 10, 'Angsuran')", {no, no});
  }
  std::vector<std::pair<int, std::string>> seen;
  obox::ObxJob job = core_.Job();
  // Collects every report in order, so the comparison below also fails on an extra, missing or
  // repeated message.
  job.report = [&](int percent, const std::string& message) { seen.emplace_back(percent, message); };
  // Calls the core's Run directly, because the fixture's own Run would make a new job without this
  // callback.
  ASSERT_EQ(OboxSmallCore::Run(obox::RunCr008, job), "");
  const int n = GetParam() == 1 ? 33 : 32;
  // The row phase spans 30 to 75 percent in integer arithmetic. At row 25 of 32 it is 30 + 1125 /
  // 32 = 65, and of 33 it is 30 + 1125 / 33 = 64. The last row is reported too, although neither
  // total is a multiple of 25.
  const std::vector<std::pair<int, std::string>> want = {
      {10, "🔄 Menyiapkan tabel..."},
      {15, "🔄 Membaca parameter sistem..."},
      {30, "🔄 Memproses " + std::to_string(n) + " rekening..."},
      {30 + 45 * 25 / n, "🔄 Memproses rekening... (25/" + std::to_string(n) + ")"},
      {75, "🔄 Memproses rekening... (" + std::to_string(n) + "/" + std::to_string(n) + ")"},
      {88, "🔄 Update jumlah rekening per CIF..."},
      {100, "✅ Form CR008 selesai."}};
  EXPECT_EQ(seen, want);

  // The debtor groups are read again by the next run.
  b.Exec("UPDATE " + b.M("kre_kode_kelompok_debitur") +
         " SET deskripsi_kelompok_debitur = 'MIKRO' WHERE kode_kelompok_debitur = '10'");
  // The lookup caches are cleared only in SetUp, so the new description can appear only if the run
  // reads the groups afresh.
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Rows("SELECT kode_kelompok_kredit FROM " + work_ + " WHERE no_rekening = 'PARTIAL'"),
            std::vector<std::string>{"MIKRO"});
}

// Takes the path of a real start: the service gets the form code, period and prefix, works in the
// background and reports through the progress store. The period and prefix match the
// status_pelaporan row inserted first.
TEST_P(Cr008Core, RunThroughTheJobService) {
  auto& b = core_.bank_;
  b.Exec("CREATE TABLE " + b.M("status_pelaporan") +
         " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(20) NOT NULL, "
         "nama_laporan VARCHAR(100) NOT NULL DEFAULT '', periode VARCHAR(20) NOT NULL, "
         "jenis_pelaporan VARCHAR(50), prefix_table VARCHAR(100))");
  b.Exec("INSERT INTO " + b.M("status_pelaporan") +
         " (kode_laporan, periode, jenis_pelaporan, prefix_table) VALUES ('OBOX', '20251231', '0', "
         "'20251231_0')");
  auto holder = std::make_shared<service::ReportTargetHolder>(core_.main_, b.main());
  auto store = progress::NewStore();
  // Declared after the holder and the store, so it is destroyed before them, and the store it was
  // given outlives it.
  obox::ObxWorkerService svc(holder, core_.sysparam_.get(), nullptr, *store);
  ASSERT_TRUE(svc.Start("cr008", "20251231", "20251231_0").started);
  const auto until = std::chrono::steady_clock::now() + 60s;
  // Waits until the job is no longer running and its status has also left "processing", since
  // either may change first. The deadline keeps a hanging job from blocking the suite; the status
  // check below then fails.
  while (std::chrono::steady_clock::now() < until &&
         (svc.IsRunning("cr008") || svc.GetProgress("cr008").status == "processing"))
    std::this_thread::sleep_for(10ms);
  const progress::ProgressState p = svc.GetProgress("cr008");
  EXPECT_EQ(p.status, "done") << p.message;
  // The service closes with its own text, longer than the one the worker reports when it is run
  // directly.
  EXPECT_EQ(p.message, "✅ Form CR008 selesai dihitung dan disimpan.");
  // Nine loans reach the form in both generations; the first also keeps ORPHAN.
  EXPECT_EQ(b.Count("SELECT COUNT(*) FROM " + work_), GetParam() == 1 ? 10 : 9);
}

// Runs every test for both generations and names them Gen2 and Gen1, so a failure shows which one
// broke.
INSTANTIATE_TEST_SUITE_P(Generations, Cr008Core, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
