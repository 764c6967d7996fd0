// The scheduler's SCV run with the real forms on a generated demo bank: the tables it leaves
// are the ones the dialog's run leaves, a month without a report is refused, and a liabilities
// form that fails keeps the data update from starting.

#include <gtest/gtest.h>

#include <string>

#include "modules/maintenance/scheduler.h"
#include "modules/scv/scv_schedule.h"
#include "scv_bank.h"
#include "scv_worker_bank.h"

namespace rovalt::scv {
namespace {

struct ScheduleBank : WorkerBank {
  // Each table's rows and content (its own ids aside), then the month's SCV log entries.
  std::string Contents() {
    std::string out;
    for (const char* form : kWorkerForms) {
      const std::string cols = bank.One(
          "SELECT GROUP_CONCAT(CONCAT('IFNULL(`', COLUMN_NAME, '`, ''~'')') ORDER BY "
          "ORDINAL_POSITION) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
          "TABLE_NAME = ? AND COLUMN_NAME <> 'id'",
          {Reporting(), std::string("202512_0_") + form});
      out += bank.One("SELECT CONCAT(COUNT(*), ':', IFNULL(SUM(CRC32(CONCAT_WS('|', " + cols +
                      "))), 0)) FROM " + Form(form)) + " ";
    }
    return out + bank.One("SELECT CONCAT(COUNT(*), ':', IFNULL(SUM(CRC32(CONCAT_WS('|', "
                          "tipe_penyesuaian, record_id, IFNULL(nilai_awal, ''), "
                          "IFNULL(nilai_baru, ''), table_name, keterangan))), 0)) FROM " +
                          Audit() +
                          " WHERE modul = 'SCV' AND prefix_table = '202512_0'");
  }

  // The run's failure text, or "<success>".
  std::string Scheduled(const std::string& period) {
    try {
      RunScvPeriod(*worker, *holder, period);
      return "<success>";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
};

TEST(ScvScheduleBank, TheScheduledRunLeavesWhatTheDialogsRunLeaves) {
  ScheduleBank b;
  ASSERT_TRUE(b.main);
  for (const char* code : {"DN", "DK", "DS", "updateData"})
    ASSERT_EQ(b.Run(b.Job(code)).rfind("✅", 0), 0u) << code;
  const std::string dialog = b.Contents();
  ASSERT_EQ(dialog.rfind("0:", 0), std::string::npos) << dialog;

  const scheduler::TaskRun january = testing::JanuaryRun();
  EXPECT_EQ(b.Scheduled(scheduler::ReportPeriod(january)), "<success>");
  EXPECT_EQ(b.Contents(), dialog);
  for (const char* code : {"DN", "DK", "DS", "updateData"})
    EXPECT_EQ(b.store->Get(code).status, "done") << code;

  EXPECT_EQ(b.Scheduled("202501"), "laporan SCV periode 202501 belum dibuat");
  EXPECT_EQ(b.Contents(), dialog);

  // A liabilities column no insert fills (and none may leave empty) fails DK's inserts; DS still
  // runs, the update does not, and DK's table keeps the last complete run.
  const std::string dk_before = b.Checksum(b.Form("scv_kewajiban"));
  b.bank.Exec("ALTER TABLE " + b.Form("scv_kewajiban") + " ADD COLUMN uji_wajib INT NOT NULL");
  const std::string failed = b.Scheduled("202512");
  b.bank.Exec("ALTER TABLE " + b.Form("scv_kewajiban") + " DROP COLUMN uji_wajib");
  EXPECT_EQ(failed, "perhitungan SCV periode 202512: 1 form gagal (DK)");
  EXPECT_EQ(b.store->Get("DK").status, "error");
  EXPECT_EQ(b.store->Get("DS").status, "done");
  EXPECT_EQ(b.Checksum(b.Form("scv_kewajiban")), dk_before);
  EXPECT_EQ(b.WorkTables(), 0);
}

}  // namespace
}  // namespace rovalt::scv
