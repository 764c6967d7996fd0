// CR009 on a small core of the test's own, in both generations: the direction, cause, first day
// and account-count rules as a table of loans, the values against the test's own join of the two
// days' snapshots, the top-N cut, the working table intact after a stop and after failures, the
// missing snapshot, and a run through the job service.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_workers.h"
#include "modules/obox/obox_worker_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "obox_small_core.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

// One loan of the fixture: its qualities on the day before the fortnight (2025-12-17) and on the
// report date, their numbers, the days in between from 2025-12-30 backwards ("" no row), and
// what the form makes of it.
struct Loan {
  const char* no;
  const char* cust;
  const char* prev;
  const char* now;
  int prev_num, now_num;
  std::vector<const char*> walk;  // 2025-12-30, 12-29, … 12-18
  const char* bi_sifat;
  const char* gol;
  const char* group;
  double baki;
  // Expected in W ("" when the loan does not reach it).
  const char* direction;
  const char* cause;
  const char* gen1_direction;  // the first generation's snapshots carry no quality numbers
  const char* gen1_cause;
  const char* lama;
  const char* baru;
  const char* since;
  const char* usage;
  const char* category;
  const char* group_out;
  const char* count;
};

std::vector<const char*> Days(const char* q, int n, const char* then = "") {
  std::vector<const char*> out(13, then);
  for (int i = 0; i < n; ++i) out[i] = q;
  return out;
}

const std::vector<Loan>& Loans() {
  static const std::vector<Loan> loans = [] {
    std::vector<const char*> trimmed = Days("L", 13);
    trimmed[1] = " L ";  // surrounding spaces are the same quality
    return std::vector<Loan>{
        // A fall: changed on 12-27 (D - 4), the days before it still the old quality.
        {"R01", "N1", "L", "DPK", 1, 2, [] { auto d = Days("DPK", 4, "L"); return d; }(), "4", "40",
         "10", 5000.5, "02", "20", "02", "20", "1", "2", "2025-12-27", "04", "1", "UMKM", "3.00"},
        // A rise with a code-60 payment in the fortnight, the same quality back to D - 13.
        {"R02", "N2", "DPK", "L", 2, 1, trimmed, "7", "45", "9999", 4000, "01", "10", "02", "20",
         "2", "1", "2025-12-18", "99", "4", "", "2.00"},
        // A rise without one (the code-60 rows fall on P and after D); no row on D - 1.
        {"R03", "N4", "DPK", "L", 2, 1, [] { auto d = Days("L", 13); d[0] = ""; return d; }(), "1",
         "20", "20", 3000, "01", "11", "02", "20", "2", "1", "2025-12-31", "01", "2", "20", "0.00"},
        // A previous quality the form does not know: staged, never published.
        {"R04", "N4", "X", "L", 0, 1, Days("L", 13), "2", "10", "", 6000, "", "", "", "", "", "",
         "", "", "", "", ""},
        // Only surrounding spaces differ: unchanged, never published.
        {"R05", "N4", " L", "L", 1, 1, Days("L", 13), "2", "10", "", 7000, "", "", "", "", "", "",
         "", "", "", "", ""},
        // Another quality on D - 1: the new one starts on D; twelve live loans of the customer.
        {"R06", "N3", "KL", "D", 3, 4, Days("KL", 13), "6", "90", "77", 2000, "02", "20", "02",
         "20", "3", "4", "2025-12-31", "06", "3", "77", "12.00"},
        // The same quality on both days: no candidate.
        {"R07", "N1", "L", "L", 1, 1, Days("L", 13), "1", "10", "", 9000, "", "", "", "", "", "",
         "", "", "", "", ""},
    };
  }();
  return loans;
}

class Cr009 : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    gen2_ = GetParam() == 2;
    core_.Set("LBI_VARIAN_QXB", gen2_ ? "QXB Gen 2" : "QXB Gen 1");
    core_.Set("OBX_JUMLAH_DATA", "20");
    Bank& b = core_.bank_;
    b.Exec("CREATE TABLE " + b.M("app_kode_kantor") +
           " (kode_kantor VARCHAR(3), sandi_cabang VARCHAR(10))");
    b.Exec("INSERT INTO " + b.M("app_kode_kantor") + " VALUES ('001', '101')");
    b.Exec("CREATE TABLE " + b.M("kre_kode_kelompok_debitur") +
           " (kode_kelompok_debitur VARCHAR(10), deskripsi_kelompok_debitur VARCHAR(100))");
    b.Exec("INSERT INTO " + b.M("kre_kode_kelompok_debitur") +
           " VALUES ('10', 'UMKM'), ('20', NULL), ('', 'kosong')");
    b.Exec("CREATE TABLE " + b.M("kre_kode_type") + " (kode_type_kredit INT, sandi_ojk VARCHAR(2))");
    b.Exec("INSERT INTO " + b.M("kre_kode_type") + " VALUES (10, '21'), (20, '11')");
    b.Exec("CREATE TABLE " + b.M("nasabah") +
           " (nasabah_id VARCHAR(20) PRIMARY KEY, nama_nasabah VARCHAR(150), no_id VARCHAR(30), "
           "no_cif_slik VARCHAR(20))");
    // N2 is known to the regulator as CIF2, and another customer's own id is CIF2.
    b.Exec("INSERT INTO " + b.M("nasabah") +
           " VALUES ('N1', 'Ani', '32.01', ''), ('N2', 'Budi', '32.02', 'CIF2'), "
           "('CIF2', 'Budi Usaha', '32.03', NULL), ('N3', 'Citra', '32.04', NULL), "
           "('N4', 'Dewi', '32.05', NULL)");
    b.Exec("CREATE TABLE " + b.M("kredit") +
           " (no_rekening VARCHAR(25) PRIMARY KEY, nasabah_id VARCHAR(20), kode_kantor VARCHAR(3), "
           "bi_sifat VARCHAR(2), bi_gol_debitur VARCHAR(4), sektor_ekonomi VARCHAR(6), "
           "suku_bunga_per_tahun DECIMAL(6,2), type_kredit INT, gol_kredit VARCHAR(2), "
           "type_kolek VARCHAR(3), jml_pinjaman DECIMAL(15,2), kode_chanelling VARCHAR(3), "
           "kode_kelompok_debitur VARCHAR(10), jaminan_diperhitungkan DECIMAL(15,2))");
    b.Exec("CREATE TABLE " + b.M("kretrans") +
           " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(25), tgl_trans DATE, "
           "my_kode_trans INT, kode_trans VARCHAR(3), pokok DECIMAL(15,2), keterangan VARCHAR(100))");
    for (const Loan& l : Loans())
      b.Exec("INSERT INTO " + b.M("kredit") +
                 " VALUES (?, ?, '001', ?, '9', '1000', 12.5, 10, ?, '004', ?, '000', ?, 250.5)",
             {std::string(l.no), std::string(l.cust), std::string(l.bi_sifat), std::string(l.gol),
              l.baki * 2, std::string(l.group)});
    // Principal out at D: R01, R02, R06 disbursed; R03 only code-60 payments.
    std::string trans =
        "('R01', '2025-01-10', 100, '100', 500, NULL), ('R02', '2025-02-10', 100, '100', 400, NULL),"
        "('R06', '2025-03-10', 100, '100', 300, NULL),"
        "('R02', '2025-12-20', 60, '060', 50, NULL), ('R03', '2025-12-17', 60, '060', 10, NULL),"
        "('R03', '2026-01-01', 60, '060', 10, NULL),"
        // N1's other loans: repaid in full by D (not counted), partly (counted), in full only
        // after D (counted), none at all (not counted).
        "('L1', '2025-01-01', 100, '100', 100, NULL), ('L1', '2025-12-31', 300, '300', 100, NULL),"
        "('L2', '2025-01-01', 100, '100', 100, NULL), ('L2', '2025-06-01', 300, '300', 30, NULL),"
        "('L3', '2025-01-01', 100, '100', 100, NULL), ('L3', '2026-01-02', 300, '300', 100, NULL),"
        // the customer whose own id is N2's regulator number
        "('L5', '2025-01-01', 110, '110', 100, NULL)";
    for (int i = 1; i <= 11; ++i)
      trans += ", ('M" + std::to_string(i) + "', '2025-01-01', 100, '100', 100, NULL)";
    b.Exec("INSERT INTO " + b.M("kretrans") +
           " (no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok, keterangan) VALUES " + trans);
    b.Exec("INSERT INTO " + b.M("kredit") +
           " (no_rekening, nasabah_id, kode_kantor) VALUES ('L1', 'N1', '001'), ('L2', 'N1', '001'), "
           "('L3', 'N1', '001'), ('L4', 'N1', '001'), ('L5', 'CIF2', '001')");
    for (int i = 1; i <= 11; ++i)
      b.Exec("INSERT INTO " + b.M("kredit") + " (no_rekening, nasabah_id) VALUES (?, 'N3')",
             {"M" + std::to_string(i)});
    b.Exec("UPDATE " + b.M("kredit") + " SET kode_chanelling = '001' WHERE no_rekening = 'R03'");
    // Collateral through the relation table: R02 a type 6 bound "c", R06 a type 9 unbound.
    core_.Set("LBI_VERSI_AGUNAN", "Dengan Transaksi");
    b.Exec("CREATE TABLE " + b.M("kre_agunan_relasi") +
           " (no_rekening VARCHAR(25), agunan_id VARCHAR(25), primer INT)");
    b.Exec("CREATE TABLE " + b.M("kre_agunan") +
           " (agunan_id VARCHAR(25), jenis_agunan_detail VARCHAR(5), ikatan_agunan_detail "
           "VARCHAR(5), nilai_njop_detail DECIMAL(15,2))");
    b.Exec("CREATE TABLE " + b.M("kre_kode_ikatan_hukum_agunan") +
           " (kode_ikatan_hukum VARCHAR(5), sandi_ojk VARCHAR(5))");
    b.Exec("INSERT INTO " + b.M("kre_agunan_relasi") + " VALUES ('R02', 'A2', 1), ('R06', 'A6', 1)");
    b.Exec("INSERT INTO " + b.M("kre_agunan") + " VALUES ('A2', '6', 'c', 800), ('A6', '9', '', 900)");
    b.Exec("INSERT INTO " + b.M("kre_kode_ikatan_hukum_agunan") + " VALUES ('c', '201'), ('', '299')");

    // The snapshots: the report date, the day before the fortnight and the days between.
    if (gen2_) {
      b.Exec("CREATE TABLE " + b.M("kredit_history") +
             " (no_rekening VARCHAR(25), tanggal DATE, kolektibilitas VARCHAR(5), baki_debet "
             "DECIMAL(15,2), my_kolek_number INT, KEY (no_rekening, tanggal))");
      b.Exec("CREATE TABLE " + b.M("tabung_history") + " (no_rekening VARCHAR(25))");
    } else {
      b.Exec("CREATE DATABASE " + db::QuoteDatabase(b.main() + "_re"));
    }
    for (const Loan& l : Loans()) {
      Snapshot("2025-12-31", l.no, l.now, l.now_num, l.baki);
      Snapshot("2025-12-17", l.no, l.prev, l.prev_num, l.baki / 2);
      for (int k = 1; k <= 13; ++k)
        if (*l.walk[k - 1]) Snapshot(Day(k), l.no, l.walk[k - 1], 0, l.baki);
    }
    for (int k = 1; k <= 13; ++k) Snapshot(Day(k), "", "", 0, 0);  // every day has its table
  }

  // 2025-12-31 minus k days.
  static std::string Day(int k) {
    const auto d = std::chrono::sys_days{std::chrono::year{2025} / 12 / 31} - std::chrono::days(k);
    return obox::IsoDate(d);
  }
  std::string SnapTable(const std::string& iso) const {
    return db::QuoteIdent(core_.bank_.main() + "_re",
                          "kredit_" + iso.substr(2, 2) + iso.substr(5, 2) + iso.substr(8, 2));
  }
  void Snapshot(const std::string& iso, const std::string& no, const std::string& kolek, int num,
                double baki) {
    Bank& b = core_.bank_;
    if (gen2_) {
      if (!no.empty())
        b.Exec("INSERT INTO " + b.M("kredit_history") + " VALUES (?, ?, ?, ?, ?)",
               {no, iso, kolek, baki, num});
      return;
    }
    b.Exec("CREATE TABLE IF NOT EXISTS " + SnapTable(iso) +
           " (no_rekening VARCHAR(25), kolektibilitas VARCHAR(5), baki_debet DECIMAL(15,2))");
    if (!no.empty())
      b.Exec("INSERT INTO " + SnapTable(iso) + " VALUES (?, ?, ?)", {no, kolek, baki});
  }

  std::string Work() const { return core_.bank_.R("20251231_0_obx_cr_009"); }
  std::string Temp() const { return core_.bank_.R("20251231_0_obx_cr_009_temp"); }
  std::string Run() { return OboxSmallCore::Run(obox::RunCr009, core_.Job()); }

  OboxSmallCore core_{"cr009"};
  bool gen2_ = true;
};

TEST_P(Cr009, ShapeCauseAndCountRules) {
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Last(), (std::pair<int, std::string>{100, "✅ Form CR009 selesai."}));
  Bank& b = core_.bank_;
  std::map<std::string, std::string> got;
  for (const std::string& r : core_.Rows(
           "SELECT no_rekening, CONCAT_WS('|', perubahan_kualitas, penyebab_perubahan_kualitas, "
           "kualitas_lama, kualitas_baru, tgl_perubahan_kualitas, jenis_penggunaan, "
           "kategori_usaha, kode_kelompok_kredit, jml_rekening) FROM " + Work()))
    got[r.substr(0, r.find('|'))] = r.substr(r.find('|') + 1);
  std::map<std::string, std::string> want;
  for (const Loan& l : Loans()) {
    if (!*l.direction) continue;
    want[l.no] = std::string(gen2_ ? l.direction : l.gen1_direction) + "|" +
                 (gen2_ ? l.cause : l.gen1_cause) + "|" + l.lama + "|" + l.baru + "|" + l.since +
                 "|" + l.usage + "|" + l.category + "|" + l.group_out + "|" + l.count;
  }
  EXPECT_EQ(got, want);
  // Only candidates are staged: the unknown and the blank-padded quality stay in T.
  EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + Temp() +
                       " WHERE perubahan_kualitas = '' OR kualitas_lama = '0' ORDER BY no_rekening"),
            (std::vector<std::string>{"R04", "R05"}));
  EXPECT_EQ(b.Count("SELECT COUNT(*) FROM " + Temp() + " WHERE no_rekening = 'R07'"), 0);

  // The values against the test's own join of the report date and the day before the
  // fortnight, in the order of the balance.
  const std::string snap_d =
      gen2_ ? "(SELECT * FROM " + b.M("kredit_history") + " WHERE tanggal = '2025-12-31')"
            : SnapTable("2025-12-31");
  const std::string snap_p =
      gen2_ ? "(SELECT * FROM " + b.M("kredit_history") + " WHERE tanggal = '2025-12-17')"
            : SnapTable("2025-12-17");
  const std::string num = "CASE TRIM(%) WHEN 'L' THEN '1' WHEN 'DPK' THEN '2' WHEN 'KL' THEN '3' "
                          "WHEN 'D' THEN '4' ELSE '0' END";
  auto kol = [&](const std::string& col) {
    std::string s = num;
    s.replace(s.find('%'), 1, col);
    return s;
  };
  EXPECT_EQ(core_.Rows("SELECT a.no_rekening FROM " + snap_d + " a JOIN " + snap_p +
                       " p ON p.no_rekening = a.no_rekening JOIN " + b.M("kredit") +
                       " k ON k.no_rekening = a.no_rekening WHERE TRIM(a.kolektibilitas) <> "
                       "TRIM(p.kolektibilitas) AND " + kol("p.kolektibilitas") +
                       " <> '0' ORDER BY a.baki_debet DESC"),
            core_.Rows("SELECT no_rekening FROM " + Work() + " ORDER BY id"));
  EXPECT_EQ(b.Count("SELECT COUNT(*) FROM " + Work() + " w JOIN " + snap_d +
                    " a ON a.no_rekening = w.no_rekening JOIN " + snap_p +
                    " p ON p.no_rekening = w.no_rekening JOIN " + b.M("kredit") +
                    " k ON k.no_rekening = w.no_rekening WHERE w.baki_debet = ROUND(a.baki_debet) "
                    "AND w.plafon = k.jml_pinjaman AND w.kualitas_baru = " + kol("a.kolektibilitas") +
                    " AND w.kualitas_lama = " + kol("p.kolektibilitas") +
                    " AND w.suku_bunga = k.suku_bunga_per_tahun AND w.perhitungan_suku_bunga = '22' "
                    "AND w.sandi_kantor = '101' AND w.flag_detail = 'D' AND w.nilai_agunan = 251"),
            4);
  // The collateral rule: codes from the collateral, the loan's own value preferred.
  EXPECT_EQ(core_.Rows("SELECT CONCAT_WS('|', no_rekening, jenis_agunan) FROM " + Work() +
                       " ORDER BY no_rekening"),
            (std::vector<std::string>{"R01|", "R02|202", "R03|", "R06|213"}));
  EXPECT_EQ(core_.Rows("SELECT CONCAT_WS('|', no_rekening, no_cif, no_id) FROM " + Work() +
                       " WHERE no_rekening IN ('R01', 'R02') ORDER BY no_rekening"),
            (std::vector<std::string>{"R01|N1|3201", "R02|CIF2|3202"}));
  // The count column holds past 9.99, on both tables.
  EXPECT_EQ(core_.Rows("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                       b.main() + "_pelaporan' AND COLUMN_NAME = 'jml_rekening' ORDER BY TABLE_NAME"),
            (std::vector<std::string>{"decimal(5,2)", "decimal(5,2)"}));

  // Channelled loans left out when told.
  core_.Set("OBX_CHANELLING_TIDAK_MASUK_LAPORAN", "YA");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + Work() + " ORDER BY id"),
            (std::vector<std::string>{"R01", "R02", "R06"}));
  core_.Set("OBX_CHANELLING_TIDAK_MASUK_LAPORAN", "");

  // The top N by balance.
  core_.Set("OBX_JUMLAH_DATA", "2");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + Work() + " ORDER BY id"),
            (std::vector<std::string>{"R01", "R02"}));
  // Usage code as read when told.
  core_.Set("OBX_SETTING_JENIS_PENGGUNAAN_DARI_BI_SIFAT", " ya ");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Rows("SELECT jenis_penggunaan FROM " + Work() + " ORDER BY id"),
            (std::vector<std::string>{"4", "7"}));

  if (!gen2_) {
    // A day without its table ends the walk there: R02 now starts on 12-26.
    b.Exec("DROP TABLE " + SnapTable("2025-12-25"));
    ASSERT_EQ(Run(), "");
    EXPECT_EQ(b.One("SELECT tgl_perubahan_kualitas FROM " + Work() + " WHERE no_rekening = 'R02'"),
              "2025-12-26");
  }
}

TEST_P(Cr009, StopAndFailuresLeaveTheFormAsItWas) {
  ASSERT_EQ(Run(), "");
  Bank& b = core_.bank_;
  const std::string c = core_.Checksum(Work());
  ASSERT_EQ(b.Count("SELECT COUNT(*) FROM " + Work()), 4);

  EXPECT_EQ(core_.StopWhileWaitingOn(obox::RunCr009, b.M("kretrans"), "%my_kode_trans = 60%"),
            "dibatalkan");
  EXPECT_EQ(core_.Checksum(Work()), c);

  const struct {
    std::string table;
    std::string starts;
  } failures[] = {
      {"kre_kode_type", "query cr_009 failed: "},
      {"kretrans", "gagal membaca transaksi kretrans: "},
      {"kre_kode_kelompok_debitur", "gagal membaca kre_kode_kelompok_debitur: "},
      {gen2_ ? "kredit_history" : "nasabah", "query cr_009 failed: "},
  };
  for (const auto& f : failures) {
    b.Exec("RENAME TABLE " + b.M(f.table) + " TO " + b.M(f.table + "_lama"));
    const std::string failed = Run();
    b.Exec("RENAME TABLE " + b.M(f.table + "_lama") + " TO " + b.M(f.table));
    EXPECT_EQ(failed.rfind(f.starts, 0), 0u) << f.table << ": " << failed;
    EXPECT_EQ(core_.Checksum(Work()), c) << f.table;
  }
  if (!gen2_) {
    b.Exec("DROP TABLE " + SnapTable("2025-12-17"));
    utils::ClearSchemaProbeCaches();
    EXPECT_EQ(Run(), "tabel snapshot " + b.main() + "_re.kredit_251217 tidak ditemukan");
    EXPECT_EQ(core_.Checksum(Work()), c);
  }
}

TEST_P(Cr009, RunThroughTheJobService) {
  Bank& b = core_.bank_;
  b.Exec("CREATE TABLE " + b.M("status_pelaporan") +
         " (id INT AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(20), periode VARCHAR(20), "
         "jenis_pelaporan VARCHAR(50), prefix_table VARCHAR(100))");
  b.Exec("INSERT INTO " + b.M("status_pelaporan") +
         " (kode_laporan, periode, jenis_pelaporan, prefix_table) VALUES ('OBOX', '20251231', '0', "
         "'20251231_0')");
  auto holder = std::make_shared<service::ReportTargetHolder>(core_.main_, b.main());
  auto store = progress::NewStore();
  obox::ObxWorkerService service(holder, core_.sysparam_.get(), nullptr, *store);
  const obox::ObxStartReply started = service.Start("CR009", "20251231", "20251231_0");
  ASSERT_TRUE(started.started) << started.message;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until &&
         (service.IsRunning("cr009") || service.GetProgress("cr009").status == "processing"))
    std::this_thread::sleep_for(10ms);
  const progress::ProgressState p = service.GetProgress("cr009");
  EXPECT_EQ(p.status, "done");
  EXPECT_EQ(p.message, "✅ Form CR009 selesai dihitung dan disimpan.");
  EXPECT_EQ(b.Count("SELECT COUNT(*) FROM " + Work()), 4);
}

INSTANTIATE_TEST_SUITE_P(Generations, Cr009, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// CR009 on a generated demo bank: the accounts, qualities and first days against the test's own
// join of the report date and the day before the fortnight and its own day walk, the counts
// against its own sums.
class Cr009Demo : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    bank_.LoadDemo(GetParam());
    if (HasFatalFailure()) return;
    main_ = bank_.pools().GetMain();
    for (const std::string& sql : service::patch::BuildMasterQueries(bank_.main(), false, false)) {
      if (sql.find("obx_cr_009") == std::string::npos) continue;
      if (auto prepared = service::patch::PrepareMasterQuery(sql)) main_->Exec(*prepared);
    }
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(bank_.main() + "_pelaporan"));
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") +
               " (KEYNAME, KEYVALUE) VALUES ('OBX_JUMLAH_DATA', '20')");
    sysparam_ = std::make_unique<service::SysParamService>(bank_.cfg(), bank_.pools());
    target_ = std::make_shared<service::ReportTarget>();
    target_->pool = main_;
    target_->main_name = bank_.main();
    target_->reporting_name = bank_.main() + "_pelaporan";
  }
  std::string Snap(const std::string& yymmdd) const {
    return GetParam() == 2 ? "(SELECT * FROM " + bank_.M("kredit_history") + " WHERE tanggal = '20" +
                                 yymmdd.substr(0, 2) + "-" + yymmdd.substr(2, 2) + "-" +
                                 yymmdd.substr(4, 2) + "')"
                           : db::QuoteIdent(bank_.main() + "_re", "kredit_" + yymmdd);
  }

  Bank bank_;
  db::PoolPtr main_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::shared_ptr<service::ReportTarget> target_;
};

TEST_P(Cr009Demo, QualityChangesMatchTheirOwnJoinAndWalk) {
  if (GetParam() == 1 &&
      bank_.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                  "TABLE_NAME = 'kredit_251217'", {bank_.main() + "_re"}) == 0)
    GTEST_SKIP() << "this demo bank keeps no snapshot of 2025-12-17";
  obox::ObxJob job;
  job.code = "cr009";
  job.periode = "20251231";
  job.prefix = "20251231_0";
  job.target = target_;
  job.sysparam = sysparam_.get();
  ASSERT_EQ(OboxSmallCore::Run(obox::RunCr009, job), "");
  const std::string work = bank_.R("20251231_0_obx_cr_009");

  const std::string kol = [](std::string c) {
    return "CASE TRIM(" + c + ") WHEN 'L' THEN '1' WHEN 'DP' THEN '2' WHEN 'DPK' THEN '2' WHEN "
           "'KL' THEN '3' WHEN 'D' THEN '4' WHEN 'M' THEN '5' ELSE '0' END";
  }("%");
  auto num = [&](const std::string& col) {
    std::string s = kol;
    for (size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, col);
    return s;
  };
  const std::string join = GetParam() == 2 ? " JOIN " : " LEFT JOIN ";
  const db::ResultSet expected = bank_.Query(
      "SELECT a.no_rekening, " + num("p.kolektibilitas") + ", " + num("a.kolektibilitas") +
      ", TRIM(a.kolektibilitas), ROUND(a.baki_debet) FROM " + Snap("251231") + " a JOIN " +
      Snap("251217") + " p ON p.no_rekening = a.no_rekening" + join + bank_.M("kredit") +
      " b ON b.no_rekening = a.no_rekening" + join + bank_.M("nasabah") +
      " c ON c.nasabah_id = b.nasabah_id WHERE TRIM(a.kolektibilitas) <> TRIM(p.kolektibilitas) "
      "AND " + num("p.kolektibilitas") + " <> '0' ORDER BY a.baki_debet DESC LIMIT 21");
  ASSERT_FALSE(expected.rows.empty()) << "the demo bank has no quality change";
  const size_t n = std::min<size_t>(20, expected.rows.size());
  const std::string at_n = *expected.rows[n - 1][4];
  const bool tie = expected.rows.size() > n && *expected.rows[n][4] == at_n;
  const auto day = [](int k) {
    return obox::IsoDate(std::chrono::sys_days{std::chrono::year{2025} / 12 / 31} -
                         std::chrono::days(k));
  };
  std::map<std::string, std::string> want, have;
  for (size_t i = 0; i < n; ++i) {
    const db::Row& e = expected.rows[i];
    if (tie && *e[4] == at_n) continue;
    // The test's own walk: back from D while the day's quality is the current one.
    std::string since = day(0);
    for (int k = 1; k <= 13; ++k) {
      const std::string iso = day(k);
      const std::string yymmdd = iso.substr(2, 2) + iso.substr(5, 2) + iso.substr(8, 2);
      const std::string q = bank_.One("SELECT TRIM(kolektibilitas) FROM " + Snap(yymmdd) +
                                          " s WHERE s.no_rekening = ? LIMIT 1",
                                      {*e[0]});
      if (q != *e[3]) break;
      since = iso;
    }
    want[*e[0]] = *e[1] + "|" + *e[2] + "|" + since;
  }
  for (const db::Row& g :
       bank_.Query("SELECT k.no_rekening, CONCAT_WS('|', w.kualitas_lama, w.kualitas_baru, "
                   "w.tgl_perubahan_kualitas), ROUND(w.baki_debet) FROM " + work + " w JOIN " +
                   bank_.M("kredit") +
                   " k ON w.no_rekening = REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(NULLIF("
                   "TRIM(k.no_rekening_slik), ''), k.no_rekening), ',', ''), '.', ''), '-', ''), "
                   "'/', '')").rows)
    if (!tie || *g[2] != at_n) have[*g[0]] = *g[1];
  EXPECT_EQ(have, want);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work), static_cast<int64_t>(n));
  // A fall is "02"/"20"; a rise "01" with "10" or "11".
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work + " WHERE NOT ((kualitas_lama < kualitas_baru "
                        "AND perubahan_kualitas = '02' AND penyebab_perubahan_kualitas = '20') OR "
                        "(perubahan_kualitas = '01' AND penyebab_perubahan_kualitas IN ('10', '11')) "
                        "OR (perubahan_kualitas = '02' AND penyebab_perubahan_kualitas = '20'))"),
            0);

  // Counts: the customer's loans with principal out at D, by the test's own sums.
  const std::string has_slik = bank_.One(
      "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = "
      "'nasabah' AND COLUMN_NAME = 'no_cif_slik'", {bank_.main()});
  for (const db::Row& r : bank_.Query("SELECT DISTINCT no_cif, jml_rekening FROM " + work).rows) {
    const std::string own = bank_.One(
        "SELECT COUNT(*) FROM (SELECT b.no_rekening FROM " + bank_.M("kredit") + " b JOIN " +
        bank_.M("kretrans") + " t ON t.no_rekening = b.no_rekening WHERE b.nasabah_id IN (SELECT "
        "nasabah_id FROM " + bank_.M("nasabah") + " WHERE nasabah_id = ?" +
        (has_slik != "0" ? " OR no_cif_slik = ?" : "") +
        ") GROUP BY b.nasabah_id, b.no_rekening HAVING SUM(IF(t.my_kode_trans BETWEEN 100 AND 199, "
        "t.pokok, 0)) - SUM(IF(t.my_kode_trans BETWEEN 300 AND 399 AND t.tgl_trans <= "
        "'2025-12-31', t.pokok, 0)) > 0) x",
        has_slik != "0" ? std::vector<db::Value>{*r[0], *r[0]} : std::vector<db::Value>{*r[0]});
    EXPECT_EQ(*r[1], own + ".00") << *r[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, Cr009Demo, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
