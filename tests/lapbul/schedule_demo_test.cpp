// The unattended month with the real calculators on the small demo bank: report 202512_0 as the
// run of 5 January 2026 names it, every key in the dialog's order, each to its end, the run going
// on past forms that really fail (a form table of the report missing) and naming exactly them;
// a real failure of one form that leaves its filled table alone; and a period without a report
// starts nothing.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lapbul_demo_fixture.h"
#include "log_capture.h"
#include "modules/lapbul/lapbul_schedule.h"
#include "modules/lapbul/worker_service.h"
#include "modules/maintenance/scheduler.h"

namespace rovalt::testing {
namespace {

class ScheduleDemo : public LapbulDemoBank {
 protected:
  void SetUp() override {
    OpenDecember("--scale small --months 13 --generation 2");
    if (HasFatalFailure()) return;
    // The column the reporting side's schema patch adds to the loan form.
    Exec("ALTER TABLE " + F("06") + " ADD COLUMN no_rekening_cbs VARCHAR(30)");
    // The engine as the composition root makes it, over the bank's ledger cache (no audit log:
    // the forms write their rows all the same).
    OpenLedger(db::Pool::Create(TestDatabase(main_)));
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
  }
  void TearDown() override {
    worker_.reset();
    LapbulDemoBank::TearDown();
  }
  // What the composition root registers for the task "LAPBUL", started at 01:00 WIB that day.
  void RunTask(const std::string& mode, int year, int month, int day) {
    scheduler::TaskRun run;
    run.task_name = "LAPBUL";
    run.period_mode = mode;
    run.year = year;
    run.month = month;
    run.day = day;
    run.hour = 1;
    lapbul::RunLapbulPeriod(*worker_, scheduler::ReportPeriod(run));
  }
  std::string Checksums(const std::string& prefix) {
    std::string out;
    for (const std::string& t :
         Column("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ +
                "' AND TABLE_NAME LIKE '" + prefix + "\\_%' ORDER BY 1"))
      out += t + "=" +
             pool_->Query("CHECKSUM TABLE `" + rep_ + "`.`" + t + "`").rows.at(0).at(1).value_or("") +
             ";";
    return out;
  }

  std::unique_ptr<lapbul::WorkerService> worker_;
};

TEST_F(ScheduleDemo, EveryKeyRunsInOrderAndOnlyTheFormsThatReallyFailAreNamed) {
  // A single form and a parallel one lose their report table.
  Exec("DROP TABLE " + F("05"));
  Exec("DROP TABLE " + F("00_16"));
  std::vector<std::string> started;
  {
    LogCapture capture;
    try {
      RunTask("PREVIOUS_MONTH", 2026, 1, 5);
      ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "perhitungan LAPBUL periode 202512: 2 form gagal (05, 0016)");
    }
    for (const std::string& key : lapbul::CalculationKeys())
      ASSERT_TRUE(!worker_->IsRunning(key)) << key;
    static const std::string kHead = "🚀 [LAPBUL Form ";
    for (const std::string& l : capture.Lines())
      if (l.rfind(kHead, 0) == 0 && l.find("Memulai kalkulasi") != std::string::npos)
        started.push_back(l.substr(kHead.size(), l.find(']') - kHead.size()));
  }
  std::vector<std::string> want;
  for (const std::string& key : lapbul::CalculationKeys())
    want.push_back(lapbul::NormalizeLapbulFormCode(key));
  EXPECT_EQ(started, want);
  for (const std::string& code : want) {
    const progress::ProgressState p = worker_->GetProgress(code);
    if (code == "05" || code == "0016") {
      EXPECT_EQ(p.status, "error") << code;
      EXPECT_NE(p.message.find("doesn't exist"), std::string::npos) << code << ": " << p.message;
    } else {
      EXPECT_EQ(p.status, "done") << code << ": " << p.message;
    }
  }
  // The forms were written: the balance sheet of the whole bank and of each office.
  EXPECT_GT(Count("SELECT COUNT(DISTINCT sandi_kantor) FROM " + F("01")), 2);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("06")), 0);
}

// Every code has its calculator: a real failure (Form 06_1 reads the report's Form 06, which is
// gone) ends the job "error" and its filled table keeps its rows; the placeholder and an unknown
// code end as they always do.
TEST_F(ScheduleDemo, ARealFailureLeavesTheFilledFormAsItWas) {
  Exec("INSERT INTO " + F("06_1") + " (sandi_kantor, no_rekening) VALUES ('001', 'lama-1')");
  Exec("DROP TABLE " + F("06"));
  const std::string before = Checksums("202512_0");
  auto run = [&](const std::string& code) {
    EXPECT_TRUE(worker_->Start(code, "202512", "202512_0")) << code;
    worker_->WaitIdle(code, Context());
    return worker_->GetProgress(code);
  };
  progress::ProgressState p = run("form0601");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message.rfind("❌ Error: ", 0), 0u) << p.message;
  EXPECT_EQ(Checksums("202512_0"), before);
  p = run("03");
  EXPECT_EQ(p.status, "done");
  EXPECT_EQ(p.message, "[OK] Form 03 masih dalam tahap pengembangan");
  p = run("99");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.message, "❌ Error: worker tidak ditemukan untuk Form 99");
  EXPECT_EQ(Checksums("202512_0"), before);
}

TEST_F(ScheduleDemo, ThisMonthWithoutAReportStartsNothing) {
  const std::string before = Checksums("202512_0");
  const int64_t registers = Count("SELECT COUNT(*) FROM `" + main_ + "`.status_pelaporan");
  try {
    RunTask("CURRENT_MONTH", 2026, 1, 5);
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "laporan LAPBUL periode 202601 belum dibuat");
  }
  for (const std::string& key : lapbul::CalculationKeys())
    EXPECT_EQ(worker_->GetProgress(key).status, "idle") << key;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + main_ + "`.status_pelaporan"), registers);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ +
                  "' AND TABLE_NAME LIKE '202601\\_%'"),
            0);
  EXPECT_EQ(Checksums("202512_0"), before);
}

}  // namespace
}  // namespace rovalt::testing
