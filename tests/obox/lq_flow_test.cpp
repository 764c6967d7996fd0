// LQ003 and LQ004 on a small core of the test's own: the ten largest flows in and out of the
// fortnight ending 2025-12-31 from savings, deposits and the interbank liabilities (module and
// ledger), under each setting that changes them; the form kept as it was after a stop and after
// a failure.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/report_target.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_workers.h"

namespace rovalt::testing {
namespace {

using namespace rovalt::obox;

// The fixture builds a core database of its own, runs a worker through Run and reads the finished
// form back through Rows or Checksum. The table names, the job prefix and the target's database
// names must agree, otherwise the checks read a table the run did not write.
class LqFlowBank : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only the statements that name one of the two forms are run; a statement for which
    // PrepareMasterQuery gives nothing is passed over.
    for (const std::string& sql : service::patch::BuildMasterQueries(bank_.main(), false, false)) {
      if (sql.find("obx_lq_003") == std::string::npos && sql.find("obx_lq_004") == std::string::npos)
        continue;
      if (auto prepared = service::patch::PrepareMasterQuery(sql))
        bank_.pools().GetMain()->Exec(*prepared);
    }
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(bank_.main() + "_pelaporan"));
    // The expected rows follow from these amounts: my_kode_trans 100 and 101 count as inflow, 200
    // as outflow. The large odd amounts (999999, 99999, 88888, 77777, 66666, 9000000) sit on
    // movements that must be left out for their date, code or kind, so one that slips in would
    // climb the ranking and fail the comparison.
    for (const std::string& sql : std::vector<std::string>{
             "CREATE TABLE " + bank_.S("sys_mysysid") +
                 " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KETERANGAN VARCHAR(255))",
             "CREATE TABLE " + bank_.S("sys_daftar_user") +
                 " (user_id INT PRIMARY KEY, user_name VARCHAR(50), kode_perk_kas VARCHAR(20))",
             "INSERT INTO " + bank_.S("sys_daftar_user") +
                 " VALUES (1, 'TELLER1', '10101'), (2, 'TELLER2', '10102'), (3, 'ADMIN', ''), "
                 "(4, 'X', NULL)",
             "CREATE TABLE " + bank_.M("nasabah") +
                 " (nasabah_id VARCHAR(20) PRIMARY KEY, nama_nasabah VARCHAR(100), no_id "
                 "VARCHAR(30), no_cif_slik VARCHAR(30), slik_npwp VARCHAR(30), jenis_debitur "
                 "VARCHAR(1))",
             // N-001 a person; N-002 a company with a tax number; N-003's kind unknown (not "0").
             "INSERT INTO " + bank_.M("nasabah") +
                 " VALUES ('N-001', 'Ani', '12.345-678/9', '', '', '0'), ('N-002', 'PT Maju', "
                 "'3201', 'C-002', '01.234.567.8-901', '1'), ('N-003', 'Budi', '3202', NULL, "
                 "'99.9', NULL), ('N-004', 'Citra', '3203', NULL, NULL, '0')",
             "CREATE TABLE " + bank_.M("tabung") +
                 " (no_rekening VARCHAR(20) PRIMARY KEY, nasabah_id VARCHAR(20), abp INT)",
             "INSERT INTO " + bank_.M("tabung") +
                 " VALUES ('T1', 'N-001', 0), ('T2', 'N-002', NULL), ('T3', 'N-003', 0), ('T4', "
                 "'N-004', 0), ('T5', 'N-004', 0), ('T6', 'N-004', 0), ('T7', 'N-004', 1)",
             "CREATE TABLE " + bank_.M("tabtrans") +
                 " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(20), tgl_trans DATE, "
                 "my_kode_trans INT, kode_trans VARCHAR(5), pokok DECIMAL(20,2))",
             "INSERT INTO " + bank_.M("tabtrans") +
                 " (no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok) VALUES "
                 "('T1', '2025-12-17', 100, '100', 999999), ('T1', '2025-12-31', 100, '100', 1000), "
                 "('T1', '2025-12-20', 100, '115', 500), ('T2', '2025-12-18', 100, '100', 3000), "
                 "('T3', '2025-12-25', 100, '100', 200), ('T3', '2026-01-01', 100, '100', 99999), "
                 "('T4', '2025-12-20', 200, '200', 100), ('T5', '2025-12-21', 200, '203', 200), "
                 "('T6', '2025-12-22', 200, '200', 300), ('T7', '2025-12-22', 200, '200', 5000), "
                 "('T1', '2025-12-23', 200, '215', 50), ('T2', '2025-12-24', 200, '200', 700), "
                 "('T2', '2025-12-24', 200, '100', 88888)",
             "CREATE TABLE " + bank_.M("deposito") +
                 " (no_rekening VARCHAR(20) PRIMARY KEY, nasabah_id VARCHAR(20))",
             "INSERT INTO " + bank_.M("deposito") + " VALUES ('D1', 'N-001'), ('D2', 'N-002')",
             "CREATE TABLE " + bank_.M("deptrans") +
                 " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(20), tgl_trans DATE, "
                 "my_kode_trans INT, kode_trans VARCHAR(5), pokok_trans DECIMAL(20,2))",
             "INSERT INTO " + bank_.M("deptrans") +
                 " (no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok_trans) VALUES "
                 "('D1', '2025-12-22', 100, '100', 4000), ('D2', '2025-12-19', 100, '100', 100), "
                 "('D1', '2025-12-30', 200, '200', 800), ('D2', '2025-12-30', 200, '203', 77777)",
             "CREATE TABLE " + bank_.M("abp") +
                 " (no_rekening VARCHAR(20) PRIMARY KEY, nama_bank VARCHAR(100), no_alternatif "
                 "VARCHAR(30), jenis VARCHAR(3))",
             // AB-03 of kind 15 takes nothing, AB-04 of kind 55 is no liability, AB-05 has no
             // movement: both staged at 0, never ranked.
             "INSERT INTO " + bank_.M("abp") +
                 " VALUES ('AB-01', 'Bank Satu', 'ALT.1', '10'), ('AB-02', 'Bank Dua', 'ALT-2', "
                 "'25'), ('AB-03', 'Bank Tiga', 'ALT3', '15'), ('AB-04', 'Bank Empat', 'ALT4', "
                 "'55'), ('AB-05', 'Bank Lima', 'ALT5', '30')",
             "CREATE TABLE " + bank_.M("abptrans") +
                 " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(20), tgl_trans DATE, "
                 "my_kode_trans INT, kode_trans VARCHAR(5), giro_pokok DECIMAL(20,2), tab_pokok "
                 "DECIMAL(20,2), dep_pokok DECIMAL(20,2))",
             "INSERT INTO " + bank_.M("abptrans") +
                 " (no_rekening, tgl_trans, my_kode_trans, kode_trans, giro_pokok, tab_pokok, "
                 "dep_pokok) VALUES ('AB-01', '2025-12-21', 100, '100', 7000, 1, 1), ('AB-02', "
                 "'2025-12-21', 101, '100', 9, 2500, 9), ('AB-03', '2025-12-21', 100, '100', 8000, "
                 "8000, 8000), ('AB-04', '2025-12-21', 100, '100', 9000000, 0, 0), ('AB-01', "
                 "'2025-12-17', 100, '100', 1000000, 0, 0), ('AB-01', '2025-12-28', 200, '203', 650, "
                 "0, 0), ('AB-02', '2025-12-28', 100, '115', 0, 66666, 0)",
             "CREATE TABLE " + bank_.M("lbi_antarbank") +
                 " (id INT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(20), no_rekening_bank "
                 "VARCHAR(30), nama_bank VARCHAR(100), kode_perk VARCHAR(20), aba_or_abp "
                 "VARCHAR(3), jenis INT)",
             "INSERT INTO " + bank_.M("lbi_antarbank") +
                 " (no_rekening, no_rekening_bank, nama_bank, kode_perk, aba_or_abp, jenis) VALUES "
                 "('L2', 'RB-2', 'Bank Jurnal B', '20101', 'ABP', 20), ('L1', 'RB-1', 'Bank Jurnal', "
                 "'20101', 'ABP', 20), ('L3', 'RB-3', 'Bank ABA', '10501', 'ABA', 10), ('L4', "
                 "'RB-4', 'Bank Kosong', '', 'ABP', 20)",
             "CREATE TABLE " + bank_.M("transaksi_master") +
                 " (trans_id INT PRIMARY KEY, tgl_trans DATETIME, kode_kantor VARCHAR(5))",
             "CREATE TABLE " + bank_.M("transaksi_detail") +
                 " (id INT AUTO_INCREMENT PRIMARY KEY, master_id INT, kode_perk VARCHAR(20), debet "
                 "DECIMAL(20,2), kredit DECIMAL(20,2))",
             // 1 a cash journal; 2 touches account "10", which no cash account is; 3 before the
             // window; 4 at a time of day on the report date.
             "INSERT INTO " + bank_.M("transaksi_master") +
                 " VALUES (1, '2025-12-20 00:00:00', '001'), (2, '2025-12-21 00:00:00', '001'), "
                 "(3, '2025-12-17 09:00:00', '001'), (4, '2025-12-31 10:00:00', '001')",
             "INSERT INTO " + bank_.M("transaksi_detail") +
                 " (master_id, kode_perk, debet, kredit) VALUES (1, '10101', 900, 0), (1, "
                 "'20101', 0, 900), (2, '10', 400, 0), (2, '20101', 0, 400), (3, '10101', 5000, 0), "
                 "(3, '20101', 0, 5000), (4, '10102', 0, 300), (4, '20101', 300, 0)",
         })
      bank_.Exec(sql);
    target_ = std::make_shared<service::ReportTarget>();
    target_->pool = bank_.pools().GetMain();
    target_->main_name = bank_.main();
    target_->reporting_name = bank_.main() + "_pelaporan";
  }

  // REPLACE works on the primary key KEYNAME, so setting a key twice keeps one row with the later
  // value.
  void Set(const std::string& key, const std::string& value) {
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") + " (KEYNAME, KEYVALUE) VALUES (?, ?)",
               {key, value});
  }

  // The last character of the code picks the table: "lq003".substr(4) is "3", giving
  // 20251231_0_obx_lq_003. The prefix must match the one Run puts in the job; it stays fixed even
  // for a run with another period, so such a run rewrites the same table.
  std::string Work(const std::string& code) {
    return bank_.R("20251231_0_obx_lq_00" + code.substr(4));
  }
  // The second column of CHECKSUM TABLE is the sum, and it is NULL for a table that does not
  // exist, so the form has to be run once before this is called. The ids count towards the sum
  // too.
  std::string Checksum(const std::string& code) {
    return *bank_.Query("CHECKSUM TABLE " + Work(code)).rows[0][1];
  }

  // The error the run ended with, "" for success.
  std::string Run(const std::string& code, std::stop_token stop = {},
                  const std::string& periode = "20251231") {
    // A new service for each run, so nothing it might keep from an earlier run can hide a setting
    // changed in between. The job only borrows it by pointer, so it has to live until the worker
    // has returned.
    service::SysParamService sysparam(bank_.cfg(), bank_.pools());
    ObxJob job;
    job.code = code;
    job.periode = periode;
    job.prefix = "20251231_0";
    job.target = target_;
    job.ctx = Context(stop);
    job.sysparam = &sysparam;
    steps_.clear();
    // In the stop test the run is on its own thread, so the callback takes the mutex before it
    // touches last_ and steps_.
    job.report = [this](int pct, const std::string& msg) {
      std::lock_guard lk(mu_);
      last_ = {pct, msg};
      steps_.push_back(pct);
    };
    // Failures and stops both come out of the worker as exceptions; turning them into text lets a
    // test compare the message and go on to put renamed tables back. A code other than "lq003"
    // runs LQ004.
    try {
      (code == "lq003" ? RunLq003 : RunLq004)(job);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // The form's rows as "no_cif|nama|no_id|jenis_dpk|nominal", largest first.
  std::vector<std::string> Rows(const std::string& code) {
    // CONCAT_WS skips NULL columns, so a NULL in one of them shows up as a row with a field too
    // few. Equal amounts are ordered by no_cif, which keeps the result stable.
    std::vector<std::string> out;
    for (const db::Row& r :
         bank_.Query("SELECT CONCAT_WS('|', no_cif, nama_nasabah, no_id, jenis_dpk, nominal), "
                     "flag_detail FROM " + Work(code) + " ORDER BY nominal DESC, no_cif")
             .rows) {
      EXPECT_EQ(r[1].value_or(""), "D");
      out.push_back(r[0].value_or("<null>"));
    }
    return out;
  }

  Bank bank_;
  std::shared_ptr<service::ReportTarget> target_;
  std::mutex mu_;
  std::pair<int, std::string> last_;
  std::vector<int> steps_;
};

// Traced for LQ003 without settings: N-001 has 1000 in savings (the 999999 of 2025-12-17 lies a
// day too early and the 500 with code 115 is not counted) and 4000 in deposits, so 5000 with kind
// 2. N-002 has 3000 and 100, so 3100 with kind 1. With the via-interbank setting the 500 joins in
// and N-001 rises to 5500.
TEST_F(LqFlowBank, LargestFlowsUnderEachSetting) {
  // An LQ004 example: N-004 withdraws 100, 200 and 300 from T4, T5 and T6, which makes 600, while
  // the 5000 of T7 is left out because its abp is 1. Code 203 counts for savings and interbank but
  // not for deposits, so D2's 77777 is not in N-002's 700. In ledger mode journal 4 debits 20101
  // by 300 at 10:00 on the report date, and that hour still falls in the window.
  const struct {
    const char* name;
    const char* code;
    // Written after the old settings are deleted, so an empty list means the defaults. The value "
    // ya " in one case shows that blanks and lower case do not stop a setting from being on.
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> rows;
  } cases[] = {
      // The window starts after 2025-12-17; a customer with savings and deposits carries the kind
      // of the larger; a company its cleaned tax number, an unknown kind too.
      {"lq003 module",
       "lq003",
       {},
       {"ALT1|Bank Satu|ALT1|3|7000.00", "N001|Ani|123456789|2|5000.00",
        "C002|PT Maju|012345678901|1|3100.00", "ALT2|Bank Dua|ALT2|3|2500.00",
        "N003|Budi|999|1|200.00"}},
      {"lq003 via interbank, identity number, core account numbers",
       "lq003",
       {{"OBX_TRANSAKSI_VIA_ABA_MASUK_LQ003_LQ004", " ya "},
        {"OBX_ID_BADAN_USAHA_MENGACU_KE_NO_ID", "YA"},
        {"OBX_SETTING_NO_REKENING_ABA_QUIB", "YA"}},
       {"AB01|Bank Satu|AB01|3|7000.00", "N001|Ani|123456789|2|5500.00",
        "C002|PT Maju|3201|1|3100.00", "AB02|Bank Dua|AB02|3|2500.00",
        "N003|Budi|3202|1|200.00"}},
      // Only journals touching a teller's cash account as a whole code; one row per ledger
      // account, the first by its reported number.
      {"lq003 ledger",
       "lq003",
       {{"OBX_SETTING_ABA_ABP_NON_MODUL", "YA"}},
       {"N001|Ani|123456789|2|5000.00", "C002|PT Maju|012345678901|1|3100.00",
        "RB1|Bank Jurnal|RB1|3|900.00", "N003|Budi|999|1|200.00"}},
      // Per account, summed per customer in the ranking; savings of an interbank account left out.
      {"lq004 module",
       "lq004",
       {},
       {"N001|Ani|123456789|2|800.00", "C002|PT Maju|012345678901|1|700.00",
        "ALT1|Bank Satu|ALT1|3|650.00", "N004|Citra|3203|1|600.00"}},
      {"lq004 ledger via interbank",
       "lq004",
       {{"OBX_SETTING_ABA_ABP_NON_MODUL", "YA"}, {"OBX_TRANSAKSI_VIA_ABA_MASUK_LQ003_LQ004", "YA"}},
       {"N001|Ani|123456789|2|850.00", "C002|PT Maju|012345678901|1|700.00",
        "N004|Citra|3203|1|600.00", "RB1|Bank Jurnal|RB1|3|300.00"}},
  };
  for (const auto& c : cases) {
    bank_.Exec("DELETE FROM " + bank_.S("sys_mysysid"));
    for (const auto& [k, v] : c.settings) Set(k, v);
    ASSERT_EQ(Run(c.code), "") << c.name;
    EXPECT_EQ(Rows(c.code), c.rows) << c.name;
    // The full list is compared, so a repeated or skipped report fails as well as a wrong
    // percentage.
    EXPECT_EQ(steps_, (std::vector<int>{10, 15, 25, 45, 65, 85, 95, 100})) << c.name;
    EXPECT_EQ(last_.second, std::string("✅ Form ") + (c.code[4] == '3' ? "LQ003" : "LQ004") +
                                " selesai.")
        << c.name;
  }
  // The same data, the same table: places and ids alike.
  const std::string c = Checksum("lq004");
  // The settings of the last case are still in place, so this run repeats it exactly. A changed id
  // would change the checksum even when the amounts agree.
  ASSERT_EQ(Run("lq004"), "");
  EXPECT_EQ(Checksum("lq004"), c);
  // Ids follow the rank and start at 1 again on a rerun: N001, C002, N004 and RB1 get 1 to 4.
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(id ORDER BY nominal DESC) FROM " + Work("lq004")),
            "1,2,3,4");
}

// The staging table holds a row per account before the form sums them per party, so both are read
// here. Changes made to customers and deposits stay in place for the later runs of this test.
TEST_F(LqFlowBank, StagingKeepsZerosAndTheFormOnlyFlows) {
  ASSERT_EQ(Run("lq003"), "");
  const std::string temp = bank_.R("20251231_0_obx_lq_003_temp");
  // Savings 3, deposits 2, interbank 4 (AB-04 is no liability), two of them at 0.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + temp), 9);
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(no_cif ORDER BY no_cif) FROM " + temp +
                      " WHERE nominal = 0"),
            "ALT3,ALT5");
  // The form's amounts are the staging table's positive sums per party, by the test's own query.
  EXPECT_EQ(bank_.One("SELECT GROUP_CONCAT(CONCAT(no_cif, '=', nominal) ORDER BY no_cif) FROM " +
                      Work("lq003")),
            bank_.One("SELECT GROUP_CONCAT(CONCAT(no_cif, '=', s) ORDER BY no_cif) FROM (SELECT "
                      "no_cif, SUM(nominal) s FROM " + temp +
                      " WHERE nominal > 0 GROUP BY no_cif ORDER BY s DESC LIMIT 10) x"));

  // A number longer than the form's column is cut to it; equal savings and deposits carry the
  // kind of the row staged first (savings).
  bank_.Exec("UPDATE " + bank_.M("nasabah") +
             " SET no_cif_slik = '12345-67890-12345-67890-12345' WHERE nasabah_id = 'N-003'");
  // N-001 now has 1000 from T1 and 1000 from D1, hence the 2000.00 below.
  bank_.Exec("UPDATE " + bank_.M("deptrans") + " SET pokok_trans = 1000 WHERE no_rekening = "
             "'D1' AND my_kode_trans = 100");
  ASSERT_EQ(Run("lq003"), "");
  EXPECT_EQ(bank_.One("SELECT CONCAT(jenis_dpk, '|', nominal) FROM " + Work("lq003") +
                      " WHERE no_cif = 'N001'"),
            "1|2000.00");
  // The 25 digits left after cleaning the number are cut to the first 20, and the 200 of T3 stays
  // with the shortened number.
  EXPECT_EQ(bank_.One("SELECT nominal FROM " + Work("lq003") +
                      " WHERE no_cif = '12345678901234567890'"),
            "200.00");

  // A period naming no date is refused before anything is touched.
  const std::string before = Checksum("lq003");
  EXPECT_EQ(Run("lq003", {}, "2025-13"), "periode tidak valid: 2025-13");
  EXPECT_EQ(Checksum("lq003"), before);

  // No flow in the window: an empty form, still a success.
  ASSERT_EQ(Run("lq003", {}, "20240131"), "");
  // The earlier rows are gone, so an empty result clears the form rather than leaving the old one
  // in place.
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + Work("lq003")), 0);
  EXPECT_EQ(last_.second, "✅ Form LQ003 selesai.");

  // Ledger mode without a teller cash account column: the interbank step stages nothing.
  Set("OBX_SETTING_ABA_ABP_NON_MODUL", "YA");
  // The column is not put back, so this step stands last; a later ledger run in this test would
  // find no cash account.
  bank_.Exec("ALTER TABLE " + bank_.S("sys_daftar_user") + " DROP COLUMN kode_perk_kas");
  ASSERT_EQ(Run("lq003"), "");
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + temp + " WHERE jenis_dpk = '3'"), 0);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + Work("lq003")), 3);
}

// Both forms go through three ways of ending early: a stop while a read is waiting, a stop given
// before the start, and a read that fails. After each the form must still give the checksum of the
// good run at the top.
TEST_F(LqFlowBank, StopAndFailureLeaveTheFormAsItWas) {
  for (const std::string code : {"lq003", "lq004"}) {
    ASSERT_EQ(Run(code), "") << code;
    const std::string c = Checksum(code);
    {
      // The write lock belongs to this connection, so it has to be kept until UNLOCK TABLES. While
      // it lasts, the worker's read of tabtrans waits in the server, which gives the test a fixed
      // point at which to stop it.
      db::Conn locker = bank_.pools().GetMain()->Acquire();
      locker.Exec("LOCK TABLES " + bank_.M("tabtrans") + " WRITE");
      std::stop_source stop;
      std::string ended = "<running>";
      std::thread run([&] { ended = Run(code, stop.get_token()); });
      bool waiting = false;
      // Polls up to 400 times with 50 ms between, about 20 seconds plus the time of the queries.
      // The text of the polling query matches the INFO pattern too, so the condition on STATE is
      // what keeps it from finding itself.
      for (int i = 0; i < 400 && !waiting; ++i) {
        waiting = bank_.Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO "
                              "LIKE '%tabtrans% x JOIN%' AND STATE LIKE '%lock%'") > 0;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      EXPECT_TRUE(waiting) << code;
      size_t reports = 0;
      {
        std::lock_guard lk(mu_);
        reports = steps_.size();
      }
      stop.request_stop();
      // The lock is still held here, so the join returns promptly only if the stop reaches a query
      // that is already waiting.
      run.join();
      EXPECT_EQ(ended, "dibatalkan") << code;
      // Nothing is reported once stopped: the frame's "stopped" stays.
      EXPECT_EQ(steps_.size(), reports) << code;
      // 25 is the last report before the read of tabtrans; 45 would mean that the run had gone
      // past it.
      EXPECT_EQ(steps_.back(), 25) << code;
      locker.Exec("UNLOCK TABLES");
    }
    EXPECT_EQ(Checksum(code), c) << code;
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(Run(code, stopped.get_token()), "dibatalkan") << code;
    EXPECT_EQ(Checksum(code), c) << code;

    // Every failed read ends the run with its cause.
    const struct {
      // A lost customer table is reported under tabtrans, since the savings read is the first to
      // need nasabah; a lost abp comes out under abptrans in the same way. The ledger flag picks
      // the mode whose read needs the table.
      const char* table;
      bool ledger;
      const char* error;
    } failures[] = {{"tabtrans", false, "gagal membaca tabtrans: "},
                    {"nasabah", false, "gagal membaca tabtrans: "},
                    {"deptrans", false, "gagal membaca deptrans: "},
                    {"abptrans", false, "gagal membaca abptrans: "},
                    {"abp", false, "gagal membaca abptrans: "},
                    {"lbi_antarbank", true, "gagal membaca jurnal antarbank: "},
                    {"transaksi_master", true, "gagal membaca jurnal antarbank: "}};
    for (const auto& f : failures) {
      Set("OBX_SETTING_ABA_ABP_NON_MODUL", f.ledger ? "YA" : "");
      // The table is put back before the checks, and Run returns the error as text, so the rename
      // back is reached and the next failure starts from a full set of tables.
      bank_.Exec("RENAME TABLE " + bank_.M(f.table) + " TO " + bank_.M(std::string(f.table) + "_x"));
      const std::string failed = Run(code);
      bank_.Exec("RENAME TABLE " + bank_.M(std::string(f.table) + "_x") + " TO " + bank_.M(f.table));
      EXPECT_EQ(failed.rfind(f.error, 0), 0u) << f.table << ": " << failed;
      EXPECT_NE(failed.find(std::string(f.table) + "' doesn't exist"), std::string::npos) << failed;
      EXPECT_EQ(Checksum(code), c) << code << " " << f.table;
    }
    Set("OBX_SETTING_ABA_ABP_NON_MODUL", "");
  }
}

}  // namespace
}  // namespace rovalt::testing
