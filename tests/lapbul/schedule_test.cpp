// The unattended month: every key in the dialog's order on the same engine, going on after
// failures, and never creating a report.
#include <mutex>

#include "lapbul_fixture.h"
#include "modules/lapbul/lapbul_schedule.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

// Runs the month on a worker without services, so a form counts as calculated only where a test
// registers a calculator for it.
class LapbulSchedule : public LapbulBank {
 protected:
  void SetUp() override {
    LapbulBank::SetUp();
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
  }
  void TearDown() override {
    // The worker was built on target_, so it is destroyed before the base fixture takes its own
    // state down.
    worker_.reset();
    LapbulBank::TearDown();
  }
  std::unique_ptr<lapbul::WorkerService> worker_;
};

TEST_F(LapbulSchedule, KeysRunInOrderAndFailuresAreNamed) {
  EXPECT_EQ(lapbul::CalculationKeys().size(), 30u);
  EXPECT_EQ(lapbul::CalculationKeys().back(), "updateData");
  CreateReport("2025", "12", "0");
  std::mutex mu;
  std::vector<std::string> ran;
  for (const char* code : {"01", "011", "02", "09", "10", "14", "0008", "0018"}) {
    const std::string key = code;
    // The key is captured by value because the loop variable is gone when the job runs; ran and mu
    // outlive the run. A calculator registered as "09" or "14" also serves "09_1" or "14_1", which
    // is why eight registrations give ten entries in ran.
    worker_->SetCalculator(key, [&, key](const lapbul::Job& job) {
      {
        // Guards ran against jobs on another thread; the inner scope frees the lock before Report
        // is called.
        std::lock_guard lk(mu);
        ran.push_back(job.code + "@" + job.prefix + "@" + job.periode);
      }
      job.Report(key, "done", 100, "✅ Form " + key + " selesai dihitung.");
    });
  }
  try {
    // The failures arrive as one exception after the last key, so returning normally is itself a
    // test failure.
    lapbul::RunLapbulPeriod(*worker_, "202512");
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "perhitungan LAPBUL periode 202512: 13 form gagal (05, 06, 061, 07, 08, 11, 12, 13, "
              "15, 17, 0007, 0015, 0016)");
  }
  // The run ends with the update-data pipeline, which finishes even over the failed forms.
  EXPECT_EQ(worker_->GetProgress("updatedata").status, "done");
  EXPECT_EQ(ran, (std::vector<std::string>{
                     "01@202512_0@202512", "011@202512_0@202512", "02@202512_0@202512",
                     "09@202512_0@202512", "09_1@202512_0@202512", "10@202512_0@202512",
                     "14@202512_0@202512", "14_1@202512_0@202512", "0008@202512_0@202512",
                     "0018@202512_0@202512"}));
  EXPECT_EQ(worker_->GetProgress("19").message, "✅ Form 19 masih dalam tahap pengembangan");
  for (const std::string& key : lapbul::CalculationKeys())
    EXPECT_FALSE(worker_->IsRunning(key)) << key;
}

TEST_F(LapbulSchedule, AMissingReportStartsNothing) {
  // Taken before the run, so the later comparison shows that no register row was added, whatever
  // the fixture had put there.
  const int64_t registers = Count("SELECT COUNT(*) FROM `" + main_ + "`.status_pelaporan");
  try {
    lapbul::RunLapbulPeriod(*worker_, "202601");
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "laporan LAPBUL periode 202601 belum dibuat");
  }
  EXPECT_EQ(worker_->GetProgress("01").status, "idle");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + main_ + "`.status_pelaporan"), registers);
  EXPECT_EQ(Tables("202601_0"), 0);
}

}  // namespace
}  // namespace rovalt::testing
