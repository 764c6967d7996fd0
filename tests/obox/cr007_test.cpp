// CR007 on a small core of the test's own (both generations): which loans are candidates in each
// shape, the limits and balances before and after the top-up, the customer's account counts, the
// form intact after a stop and after a failure, and a run through the job service.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "modules/common/report_target.h"
#include "modules/obox/obox_worker_service.h"
#include "modules/obox/obox_workers.h"
#include "obox_small_core.h"
#include "pkg/progress/progress.h"

namespace rovalt::testing {
namespace {

// The account of the big customer's i-th loan: B01 … B11.
std::string BigLoan(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "B%02d", i);
  return buf;
}

// The report's window is 2025-12-18 … 2025-12-31.
class OboxCr007 : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& b = core_.bank_;
    b.Exec("CREATE TABLE " + b.M("app_kode_kantor") + " (kode_kantor VARCHAR(3), sandi_cabang VARCHAR(5))");
    b.Exec("INSERT INTO " + b.M("app_kode_kantor") + " VALUES ('001', '101')");
    b.Exec("CREATE TABLE " + b.M("nasabah") +
           " (nasabah_id VARCHAR(20) PRIMARY KEY, nama_nasabah VARCHAR(150), no_id VARCHAR(25))");
    b.Exec("CREATE TABLE " + b.M("kredit") +
           " (no_rekening VARCHAR(25) PRIMARY KEY, nasabah_id VARCHAR(20), kode_kantor VARCHAR(3),"
           " jml_pinjaman DECIMAL(20,2), bi_gol_debitur VARCHAR(4), type_kredit VARCHAR(3),"
           " kode_chanelling VARCHAR(3), no_rekening_slik VARCHAR(25))");
    b.Exec("CREATE TABLE " + b.M("kretrans") +
           " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(25), tgl_trans DATE,"
           " my_kode_trans INT, kode_trans VARCHAR(3), pokok DECIMAL(20,2), keterangan VARCHAR(100),"
           " KEY (no_rekening, tgl_trans))");
    b.Exec("CREATE TABLE " + b.M("kredit_history") +
           " (no_rekening VARCHAR(25), tanggal DATE, baki_debet DECIMAL(20,2))");
    b.Exec("INSERT INTO " + b.M("nasabah") + " VALUES ('C1', 'Ani', '3201'), ('C2', 'Budi', '3202'),"
           " ('C3', 'Citra', '3203'), ('C4', 'Dedi', '3204'), ('C5', 'Eka', '3205'),"
           " ('C6', 'Fajar', '3206'), ('C7', 'Gita', '3207'), ('C8', 'Hadi', '3208'), ('C9', 'Indah', '3209')");
    // account, customer, limit, type, channelling, the regulator's account number
    b.Exec("INSERT INTO " + b.M("kredit") + " VALUES"
           " ('R1', 'C1', '001', 1000, '9', '100', '000', NULL), ('R2', 'C1', '001', 2000, '9', '100', '000', ''),"
           " ('R3', 'C2', '001', 3000, '9', '100', '000', NULL), ('R4', 'C3', '001', 5000, '9', '500', '000', NULL),"
           " ('R5', 'C3', '001', 6000, '9', '500', '000', 'S-5'), ('R6', 'C4', '001', 600, '9', '100', '000', NULL),"
           " ('R7', 'C5', '001', 700, '9', '100', '001', NULL), ('R8', 'C6', '001', 800, '9', '100', '000', NULL),"
           " ('R9', 'C7', '001', 900, '9', '100', '000', NULL), ('R11', 'C8', '001', 4000, '9', '100', '000', NULL),"
           " ('R12', 'C8', '001', 1200, '9', '100', '000', NULL), ('R13', 'C7', '001', 1300, '9', '500', '000', NULL)");
    const std::string t = "INSERT INTO " + b.M("kretrans") +
                          " (no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok, keterangan) VALUES ";
    b.Exec(t +
           // Each loan's first disbursement.
           "('R1', '2025-01-01', 100, '100', 1000, NULL), ('R2', '2025-02-01', 100, '100', 2000, NULL),"
           "('R3', '2025-03-01', 100, '100', 3000, NULL), ('R4', '2025-04-01', 100, '100', 5000, NULL),"
           "('R5', '2025-05-01', 100, '100', 6000, NULL), ('R6', '2025-06-01', 100, '100', 600, NULL),"
           "('R7', '2025-07-01', 100, '100', 700, NULL), ('R8', '2025-07-01', 100, '100', 800, NULL),"
           "('R9', '2025-07-01', 100, '100', 900, NULL), ('R11', '2025-08-01', 100, '100', 4000, NULL),"
           "('R12', '2025-08-01', 100, '100', 1200, NULL),"
           // R1: a tranche before the top-up counts in both limits, one on its day only after.
           "('R1', '2025-12-01', 100, '140', 100, 'Pencairan tahap 1'), ('R1', '2025-12-10', 300, '300', 100, 'Angsuran'),"
           "('R1', '2025-12-20', 80, '080', 500, 'Top up'), ('R1', '2025-12-20', 100, '140', 200, 'Pencairan tahap 2'),"
           // R2: two top-ups are one row; repaid in full after the window's start.
           "('R2', '2025-12-19', 60, '060', 300, 'Top up'), ('R2', '2025-12-22', 80, '080', 400, 'Top up'),"
           "('R2', '2025-12-22', 100, '140', 500, 'Pencairan tahap 2'), ('R2', '2025-12-30', 300, '300', 2500, 'Pelunasan'),"
           // R3: no tranche, the balance grows on the top-up day.
           "('R3', '2025-12-25', 80, '080', 900, 'Top up'), ('R3', '2025-12-25', 101, '101', 900, 'Tambah pokok'),"
           // R4: a type 500 loan's tranche disbursement; R5: a type 500 loan's top-up.
           "('R4', '2025-12-28', 100, '140', 800, 'Pencairan tahap 2'),"
           "('R5', '2025-12-27', 80, '080', 100, 'Top up'), ('R5', '2025-12-27', 100, '140', 250, 'Pencairan tahap 2'),"
           // R6: repaid in full before the window, disbursed again in it, by a code-60 top-up.
           "('R6', '2025-12-01', 300, '300', 600, 'Pelunasan'), ('R6', '2025-12-26', 60, '060', 50, 'Top up'),"
           "('R6', '2025-12-26', 100, '140', 300, 'Pencairan tahap 2'),"
           // R7 channelled, R8 without a snapshot row on the report date, R9 before the window.
           "('R7', '2025-12-21', 80, '080', 100, 'Top up'), ('R7', '2025-12-21', 100, '140', 100, 'Pencairan tahap 2'),"
           "('R8', '2025-12-24', 80, '080', 100, 'Top up'), ('R8', '2025-12-24', 100, '140', 120, 'Pencairan tahap 2'),"
           "('R9', '2025-12-10', 80, '080', 100, 'Top up'), ('R9', '2025-12-10', 100, '140', 100, 'Pencairan tahap 2'),"
           // R11: the last top-up code (L) before the window's code-10 top-up (U).
           "('R11', '2025-12-03', 100, '140', 100, 'Pencairan tahap 1'), ('R11', '2025-12-05', 0, '069', 0, 'Koreksi'),"
           "('R11', '2025-12-24', 10, '010', 75, 'Top up'), ('R11', '2025-12-24', 100, '140', 300, 'Pencairan tahap 2'),"
           // R12: a later top-up code puts L after U; its tranche then counts in both limits.
           "('R12', '2025-12-23', 80, '080', 60, 'Top up'), ('R12', '2025-12-23', 100, '140', 150, 'Pencairan tahap 2'),"
           "('R12', '2026-01-03', 0, '062', 0, 'Top up'),"
           // R13: a type 500 loan's top-up alone.
           "('R13', '2025-08-01', 100, '100', 1300, NULL), ('R13', '2025-12-26', 80, '080', 40, 'Top up')");
    // C9 has eleven loans topped up alike.
    for (int i = 1; i <= 11; ++i) {
      const std::string no = BigLoan(i);
      b.Exec("INSERT INTO " + b.M("kredit") + " VALUES (?, 'C9', '001', 100, '9', '100', '000', NULL)", {no});
      b.Exec(t + "(?, '2025-09-01', 100, '100', 100, NULL), (?, '2025-12-29', 80, '080', 10, 'Top up'),"
                 " (?, '2025-12-29', 100, '140', 50, 'Pencairan tahap 2')", {no, no, no});
    }
    b.Exec("INSERT INTO " + b.M("kredit_history") +
           " SELECT no_rekening, '2025-12-31', jml_pinjaman FROM " + b.M("kredit") + " WHERE no_rekening <> 'R8'");
    b.Exec("INSERT INTO " + b.M("kredit_history") + " VALUES ('R8', '2025-12-30', 800)");
  }

  void Generation(int g) { core_.Set("LBI_VARIAN_QXB", g == 2 ? "QXB Gen 2" : "QXB Gen 1"); }
  std::string Form() const { return core_.bank_.R("20251231_0_obx_cr_007"); }
  std::string Run() { return OboxSmallCore::Run(obox::RunCr007, core_.Job()); }
  std::map<std::string, std::string> FormRows() {
    std::map<std::string, std::string> out;
    for (const std::string& r : core_.Rows(
             "SELECT no_rekening, CONCAT_WS('|', no_cif, tgl_topup, plafon_sebelum, plafon_sesudah, "
             "selisih_plafon, baki_debet_sebelum, baki_debet_sesudah, selisih_baki_debet, "
             "jml_rek_sebelum, jml_rek) FROM " + Form()))
      out[r.substr(0, r.find('|'))] = r.substr(r.find('|') + 1);
    return out;
  }

  OboxSmallCore core_{"cr007"};
};

// The rows of W by account: customer|top-up date|limit before|after|growth|balance before|after|
// growth|accounts before the window|on the report date.
const std::map<std::string, std::string> kRows = {
    {"R1", "C1|2025-12-20|1100.00|1300.00|200.00|1000.00|1200.00|200.00|2.00|1.00"},
    {"R2", "C1|2025-12-22|2000.00|2500.00|500.00|2000.00|2500.00|500.00|2.00|1.00"},
    {"R4", "C3|2025-12-28|5000.00|5800.00|800.00|5000.00|5800.00|800.00|1.00|1.00"},
    {"S5", "C3|2025-12-27|6000.00|6250.00|250.00|6000.00|6250.00|250.00|0.00|0.00"},
    {"R6", "C4|2025-12-26|600.00|900.00|300.00|0.00|300.00|300.00|1.00|1.00"},
    {"R7", "C5|2025-12-21|700.00|800.00|100.00|700.00|800.00|100.00|1.00|1.00"},
    {"R8", "C6|2025-12-24|800.00|920.00|120.00|800.00|920.00|120.00|1.00|1.00"},
    {"R11", "C8|2025-12-24|4100.00|4400.00|300.00|4100.00|4400.00|300.00|1.00|1.00"},
    {"B", "C9|2025-12-29|100.00|150.00|50.00|100.00|150.00|50.00|11.00|11.00"},
};

TEST_F(OboxCr007, ShapesLimitsBalancesAndCounts) {
  const std::vector<std::string> usual = {"R1", "R2", "S5", "R6", "R7", "R8", "R11", "B"};
  const struct Case {
    const char* name;
    int generation;
    std::vector<std::pair<const char*, const char*>> settings;
    std::vector<std::string> accounts;                // rows of kRows
    std::map<std::string, std::string> own;           // rows of this case's own
    bool type500_topup_staged;                        // R13 a candidate (in T, growth 0)
  } cases[] = {
      {"first generation", 1, {}, usual, {}, true},
      {"code 80 only has no effect in the first generation", 1,
       {{"OBX_REK_TOP_UP_HANYA_KODE_80", "YA"}}, usual, {}, true},
      {"second generation: a loan needs its snapshot on the report date", 2, {},
       {"R1", "R2", "S5", "R6", "R7", "R11", "B"}, {}, true},
      {"second generation, code 80 only", 2, {{"OBX_REK_TOP_UP_HANYA_KODE_80", "ya"}},
       {"R1", "R2", "S5", "R7", "B"}, {}, true},
      // R5's tranche is a disbursement of a type 500 loan: a candidate, now counted with R4.
      {"disbursements of type 500 count, its top-ups do not", 2,
       {{"OBX_RC_DROPING_MASUK_CR007", "YA"}}, {"R1", "R2", "R4", "R6", "R7", "R8", "R11", "B"},
       {{"S5", "C3|2025-12-27|6000.00|6250.00|250.00|6000.00|6250.00|250.00|1.00|1.00"}}, false},
      {"channelled loans left out", 1, {{"OBX_CHANELLING_TIDAK_MASUK_LAPORAN", "YA"}},
       {"R1", "R2", "S5", "R6", "R8", "R11", "B"}, {}, true},
      {"limits replaced by the balances", 1, {{"OBX_UPDATE_PLAFON_SEBELUM_DAN_SESUDAH", "YA"}},
       {"R2", "S5", "R7", "R8", "B"},
       {{"R1", "C1|2025-12-20|1000.00|1200.00|200.00|1000.00|1200.00|200.00|2.00|1.00"},
        {"R3", "C2|2025-12-25|3000.00|3900.00|900.00|3000.00|3900.00|900.00|1.00|1.00"},
        {"R6", "C4|2025-12-26|0.00|300.00|300.00|0.00|300.00|300.00|1.00|1.00"},
        {"R11", "C8|2025-12-24|4100.00|4400.00|300.00|4100.00|4400.00|300.00|2.00|2.00"},
        {"R12", "C8|2025-12-23|1200.00|1350.00|150.00|1200.00|1350.00|150.00|2.00|2.00"}},
       true},
  };
  const std::vector<const char*> flags = {"OBX_REK_TOP_UP_HANYA_KODE_80", "OBX_RC_DROPING_MASUK_CR007",
                                          "OBX_CHANELLING_TIDAK_MASUK_LAPORAN",
                                          "OBX_UPDATE_PLAFON_SEBELUM_DAN_SESUDAH"};
  for (const Case& c : cases) {
    for (const char* f : flags) core_.Set(f, "");
    for (const auto& [k, v] : c.settings) core_.Set(k, v);
    Generation(c.generation);
    ASSERT_EQ(Run(), "") << c.name;
    EXPECT_EQ(core_.Last(), (std::pair<int, std::string>{100, "✅ Form CR007 selesai."})) << c.name;
    std::map<std::string, std::string> want = c.own;
    for (const std::string& a : c.accounts) {
      if (a != "B") {
        want[a] = kRows.at(a);
        continue;
      }
      for (int i = 1; i <= 11; ++i) want[BigLoan(i)] = kRows.at("B");
    }
    EXPECT_EQ(FormRows(), want) << c.name;
    EXPECT_EQ(core_.Rows("SELECT CONCAT(COUNT(*), '|', IFNULL(MAX(selisih_plafon), '-')) FROM " +
                         core_.bank_.R("20251231_0_obx_cr_007_temp") + " WHERE no_rekening = 'R13'"),
              std::vector<std::string>{c.type500_topup_staged ? "1|0.00" : "0|-"})
        << c.name;

    // The balances are the test's own sums of principal in and out through the top-up day, for
    // every listed loan known to the core by its account number.
    const std::string own =
        "SELECT w.no_rekening FROM " + Form() + " w JOIN (SELECT t.no_rekening, SUM(CASE WHEN "
        "t.my_kode_trans BETWEEN 100 AND 199 THEN t.pokok WHEN t.my_kode_trans BETWEEN 300 AND 399 "
        "THEN -t.pokok ELSE 0 END) AS s, w2.tgl_topup FROM " + core_.bank_.M("kretrans") + " t JOIN " +
        Form() + " w2 ON w2.no_rekening = t.no_rekening WHERE t.tgl_trans <= w2.tgl_topup GROUP BY "
        "t.no_rekening, w2.tgl_topup) k ON k.no_rekening = w.no_rekening WHERE k.s <> w.baki_debet_sesudah";
    EXPECT_TRUE(core_.Rows(own).empty()) << c.name;
  }
  // The count columns hold more than 9.99, on both tables.
  for (const char* t : {"20251231_0_obx_cr_007", "20251231_0_obx_cr_007_temp"})
    EXPECT_EQ(core_.Rows("SELECT CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE, ' ', COLUMN_DEFAULT) FROM "
                         "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + core_.bank_.main() +
                         "_pelaporan' AND TABLE_NAME = '" + t + "' AND COLUMN_NAME LIKE 'jml_rek%' "
                         "ORDER BY COLUMN_NAME"),
              (std::vector<std::string>{"jml_rek decimal(5,2) 0.00", "jml_rek_sebelum decimal(5,2) 0.00"}))
        << t;
  // The loan with two top-ups is staged once; the top N by growth reach W.
  EXPECT_EQ(core_.Rows("SELECT COUNT(*) FROM " + core_.bank_.R("20251231_0_obx_cr_007_temp") +
                       " WHERE no_rekening = 'R2'"),
            std::vector<std::string>{"1"});
  core_.Set("OBX_JUMLAH_DATA", "3");
  ASSERT_EQ(Run(), "");
  // Equal growth: the loan staged first (the larger top-up sum) goes first.
  EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + Form() + " ORDER BY id"),
            (std::vector<std::string>{"R3", "R2", "R11"}));
  EXPECT_EQ(core_.Rows("SELECT COUNT(*), MAX(selisih_plafon) FROM " + Form()),
            std::vector<std::string>{"3|900.00"});
}

TEST_F(OboxCr007, AStopOrAFailureLeavesTheFormAsItWas) {
  Generation(2);
  ASSERT_EQ(Run(), "");
  const std::string c = core_.Checksum(Form());
  ASSERT_EQ(FormRows().size(), 17u);

  // Stopped while the candidates are read, and while the form is being replaced.
  EXPECT_EQ(core_.StopWhileWaitingOn(obox::RunCr007, core_.bank_.M("kretrans"),
                                     "%FROM kretrans a STRAIGHT_JOIN kredit b%"),
            "dibatalkan");
  EXPECT_EQ(core_.Checksum(Form()), c);
  {
    std::stop_source stop;
    obox::ObxJob job = core_.Job(stop.get_token());
    job.report = [&](int, const std::string& m) {
      if (m == "🔄 Menyimpan data ke tabel utama...") stop.request_stop();
    };
    EXPECT_EQ(OboxSmallCore::Run(obox::RunCr007, job), "dibatalkan");
    EXPECT_EQ(core_.Checksum(Form()), c);
  }

  const struct {
    const char* name;
    std::string breaks, mends, error_begins;
  } failures[] = {
      {"the transactions cannot be read",
       "RENAME TABLE " + core_.bank_.M("kretrans") + " TO " + core_.bank_.M("kretrans_x"),
       "RENAME TABLE " + core_.bank_.M("kretrans_x") + " TO " + core_.bank_.M("kretrans"),
       "query cr_007 failed: "},
      // The candidates do not read the descriptions; the limit and balance lookups do.
      {"the lookups fail",
       "ALTER TABLE " + core_.bank_.M("kretrans") + " CHANGE keterangan ket VARCHAR(100)",
       "ALTER TABLE " + core_.bank_.M("kretrans") + " CHANGE ket keterangan VARCHAR(100)",
       "gagal membaca transaksi kredit cr_007: "},
      {"the form refuses its rows after the old ones were deleted",
       "ALTER TABLE " + Form() + " ADD COLUMN wajib INT NOT NULL", "ALTER TABLE " + Form() + " DROP COLUMN wajib",
       "gagal menyimpan Form CR007: "},
  };
  for (const auto& f : failures) {
    core_.bank_.Exec(f.breaks);
    const std::string before = core_.Checksum(Form());
    const std::string ended = Run();
    EXPECT_EQ(ended.rfind(f.error_begins, 0), 0u) << f.name << ": " << ended;
    EXPECT_EQ(core_.Checksum(Form()), before) << f.name;
    core_.bank_.Exec(f.mends);
    EXPECT_EQ(core_.Checksum(Form()), c) << f.name;
  }
}

TEST_F(OboxCr007, RunThroughTheJobService) {
  Generation(1);
  auto& b = core_.bank_;
  b.Exec("CREATE TABLE " + b.M("status_pelaporan") +
         " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(20) NOT NULL,"
         " nama_laporan VARCHAR(100) NOT NULL DEFAULT '', periode VARCHAR(20) NOT NULL,"
         " jenis_pelaporan VARCHAR(50), prefix_table VARCHAR(100))");
  b.Exec("INSERT INTO " + b.M("status_pelaporan") +
         " (kode_laporan, periode, jenis_pelaporan, prefix_table) VALUES ('OBOX', '20251231', '0', '20251231_0')");
  auto target = std::make_shared<service::ReportTargetHolder>(core_.main_, b.main());
  auto store = progress::NewStore();
  obox::ObxWorkerService jobs(target, core_.sysparam_.get(), nullptr, *store);
  const obox::ObxStartReply started = jobs.Start("CR007", "20251231", "20251231_0");
  ASSERT_TRUE(started.started) << started.message;
  jobs.WaitIdle("cr007", Context());
  const progress::ProgressState p = jobs.GetProgress("cr007");
  EXPECT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.message, "✅ Form CR007 selesai dihitung dan disimpan.");
  EXPECT_EQ(FormRows().size(), 18u);
}

}  // namespace
}  // namespace rovalt::testing
