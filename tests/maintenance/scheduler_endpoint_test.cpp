// The scheduler's endpoints through the whole router on a real MariaDB: the list, saving with
// the body rules and the rights, runs refused without a runner, a run held by a test runner
// (second request and a tick meanwhile), the database lock of another workstation, and the
// start-up repair of rows left "RUNNING".

#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <regex>

#include "modules/maintenance/dynamic_scheduler.h"
#include "modules/maintenance/scheduler.h"
#include "modules/maintenance/scheduler_repository.h"
#include "modules/maintenance/scheduler_service.h"
#include "scheduler_fixture.h"

namespace rovalt::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// An instant given as the wall clock of Asia/Jakarta (UTC+7, no daylight saving).
std::chrono::system_clock::time_point Jakarta(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  // The date and time are added up as if they were UTC, then 7 hours are taken off. 2025-01-15
  // 01:00:23 in Jakarta becomes 2025-01-14 18:00:23 UTC.
  const auto day = std::chrono::sys_days{std::chrono::year{y} / mo / d};
  return day + hours(h) + minutes(mi) + seconds(s) - hours(7);
}

// Seeds the scheduler rows after the base SetUp, then signs in two users: admin_ may save and
// start tasks, while op_ may read the list but is refused both.
class SchedulerEndpoints : public SchedulerBank {
 protected:
  void BeforeRouter() override {}
  void SetUp() override {
    SchedulerBank::SetUp();
    SysExec(SeedSchedulerRows(sys_db_));
    admin_ = Login("ADMIN", kSchedAdminDigest);
    op_ = Login("OPERATOR", kSchedOperatorDigest);
  }
  std::string admin_, op_;
};

TEST_F(SchedulerEndpoints, ListsTheRowsInIdOrder) {
  const SchedReply r = Call("GET", "/api/scheduler/config", "", op_);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(r.message(), "Konfigurasi berhasil dimuat");
  ASSERT_EQ(r.data().size(), 4u);
  // Comparing the whole text fixes the order of the fields, and that the unset run fields are sent
  // as null instead of being left out.
  EXPECT_EQ(r.data()[0].dump(),
            R"({"id":1,"task_name":"LAPBUL","description":"Laporan Bulanan BPR","enabled":0,)"
            R"("schedule_type":"monthly","day_of_month":1,"hour":1,"minute":0,)"
            R"("period_mode":"PREVIOUS_MONTH","last_run":null,"last_status":null,"last_error":null})");
  std::vector<std::string> names;
  for (const auto& row : r.data()) names.push_back(row["task_name"]);
  EXPECT_THAT(names, ::testing::ElementsAre("LAPBUL", "SLIK", "SLIK_LUNAS", "SCV"));

  // Without rows the data is an empty array, not null. A call without a session is turned away
  // with 401.
  SysExec("DELETE FROM " + sys_db_ + ".sys_scheduler_config");
  EXPECT_EQ(Call("GET", "/api/scheduler/config", "", op_).data().dump(), "[]");
  EXPECT_EQ(Call("GET", "/api/scheduler/config").status, 401);
}

TEST_F(SchedulerEndpoints, SaveTakesOnlyIntegerLiteralsAndNeedsTheSchedulerRight) {
  const std::string before = Sys("SELECT CONCAT_WS('|', enabled, schedule_type, day_of_month, "
                                 "hour, minute, period_mode) FROM " + sys_db_ +
                                 ".sys_scheduler_config WHERE task_name = 'LAPBUL'");
  // Each body breaks one rule: a boolean, a string, a fraction, 2.0 although its value is whole, a
  // number as the task name, an array around the object, and cut-off JSON. They share one answer,
  // so the message does not say which field was wrong.
  for (const std::string body : {
           R"({"task_name":"LAPBUL","enabled":true})",
           R"({"task_name":"LAPBUL","enabled":"1"})",
           R"({"task_name":"LAPBUL","hour":1.5})",
           R"({"task_name":"LAPBUL","minute":2.0})",
           R"({"task_name":7})",
           R"([{"task_name":"LAPBUL"}])",
           R"({"task_name":"LAPBUL",)",
       }) {
    const SchedReply r = Call("POST", "/api/scheduler/config", body, admin_);
    EXPECT_EQ(r.status, 400) << body;
    EXPECT_EQ(r.code(), "02") << body;
    EXPECT_EQ(r.message(), "Format request body tidak valid") << body;
  }
  // Accepted although it looks odd: keys match in any letter case, the null minute ends as 0, and
  // the unknown field x is ignored. The values 2, 31 and 24 are there to show that no range is
  // checked.
  const std::string valid =
      R"({"TASK_NAME":"LAPBUL","Enabled":2,"schedule_type":"DAILY","day_of_month":31,)"
      R"("hour":24,"minute":null,"period_mode":"CURRENT_MONTH","last_status":"SUCCESS","x":1})";
  const SchedReply refused = Call("POST", "/api/scheduler/config", valid, op_);
  EXPECT_EQ(refused.status, 403);
  // CONCAT_WS leaves out NULL arguments, so without IFNULL an unset last_status would vanish from
  // the text and go unnoticed.
  const std::string row = "SELECT CONCAT_WS('|', enabled, schedule_type, day_of_month, hour, "
                          "minute, period_mode, IFNULL(last_status, 'NULL')) FROM " + sys_db_ +
                          ".sys_scheduler_config WHERE task_name = 'LAPBUL'";
  // The row is as it was at the start, so neither the malformed bodies nor the refused user
  // changed anything.
  EXPECT_EQ(Sys(row), before + "|NULL");

  const SchedReply saved = Call("POST", "/api/scheduler/config", valid, admin_);
  EXPECT_EQ(saved.status, 200) << saved.body.dump();
  EXPECT_EQ(saved.body.dump(),
            R"({"responseCode":"00","responseMessage":"Konfigurasi berhasil disimpan","responseData":null})");
  // Stored unchecked; fields outside the schedule are not the body's to change.
  EXPECT_EQ(Sys(row), "2|DAILY|31|24|0|CURRENT_MONTH|NULL");

  // Saving a task that does not exist answers 200 all the same, but it updates no row and creates
  // none, so the count stays at 4.
  const SchedReply unknown =
      Call("POST", "/api/scheduler/config", R"({"task_name":"TIDAK_ADA","enabled":1})", admin_);
  EXPECT_EQ(unknown.status, 200);
  EXPECT_EQ(Sys("SELECT COUNT(*) FROM " + sys_db_ + ".sys_scheduler_config"), "4");
}

TEST_F(SchedulerEndpoints, ARunWithoutARunnerIsRefusedAndWritesNothing) {
  // The row exists, so the refusal comes from the absent runner and not from an unknown task.
  SysExec("INSERT INTO " + sys_db_ + ".sys_scheduler_config (task_name, description, enabled, "
          "schedule_type, day_of_month, hour, minute, period_mode) VALUES "
          "('UJI', 'Tanpa runner', 0, 'monthly', 1, 5, 0, 'PREVIOUS_MONTH')");
  const SchedReply r = Call("POST", "/api/scheduler/config/UJI/run", "", admin_);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.code(), "02");
  EXPECT_EQ(r.message(), "Gagal memulai proses: task UJI belum tersedia di versi aplikasi ini");
  // Both run fields are still unset: the refusal comes before the row is marked "RUNNING".
  EXPECT_EQ(Field("UJI", "CONCAT_WS('|', IFNULL(last_status,'-'), IFNULL(last_run,'-'))"), "-|-");
  EXPECT_EQ(Call("POST", "/api/scheduler/config/UJI/run", "", op_).status, 403);
}

// The router's own SCV runner: the month the mode names has no report, so the run fails
// without creating one. The register is held locked so the run's "RUNNING" can be seen.
TEST_F(SchedulerEndpoints, TheScvRunFailsForAMonthWithoutAReport) {
  // The router has made the core register, empty.
  const std::string count = "SELECT COUNT(*) FROM " + main_db_ + ".status_pelaporan";
  ASSERT_EQ(Sys(count), "0");
  // The month before the current one in Jakarta time, as YYYYMM. Subtracting from a year_month
  // carries over the year, so January 2026 gives "202512". The text takes 6 characters and its end
  // mark, which fits the 8-byte buffer.
  auto previous_month = [] {
    const auto jakarta = std::chrono::system_clock::now() + hours(7);
    const std::chrono::year_month_day d{std::chrono::floor<std::chrono::days>(jakarta)};
    const auto prev = std::chrono::year_month{d.year(), d.month()} - std::chrono::months(1);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d%02u", static_cast<int>(prev.year()),
                  static_cast<unsigned>(prev.month()));
    return std::string(buf);
  };
  // Taken before the run and again when the error is checked. If the month turns in between,
  // either value is accepted.
  const std::string before = previous_month();
  auto main_pool = db::Pool::Create(TestDatabase(main_db_));
  // A table lock belongs to its session, so one connection is held from LOCK to UNLOCK. It comes
  // from a pool of its own, so the application's work runs on other sessions and has to wait.
  db::Conn holder = main_pool->Acquire();
  holder.Exec("LOCK TABLES " + main_db_ + ".status_pelaporan WRITE");

  const SchedReply r = Call("POST", "/api/scheduler/config/SCV/run", "", admin_);
  EXPECT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.code(), "00");
  EXPECT_EQ(r.message(), "Proses SCV berhasil dimulai di latar belakang");
  EXPECT_EQ(Field("SCV", "last_status"), "RUNNING");
  holder.Exec("UNLOCK TABLES");
  ASSERT_TRUE(WaitUntil([&] { return Field("SCV", "last_status") == "FAILED"; }));
  const std::string error = Field("SCV", "last_error");
  EXPECT_TRUE(error == "laporan SCV periode " + before + " belum dibuat" ||
              error == "laporan SCV periode " + previous_month() + " belum dibuat")
      << error;
  EXPECT_EQ(Sys(count), "0");
}

TEST_F(SchedulerEndpoints, AHeldRunRefusesASecondRequestAndTheTickThenEndsInItsOutcome) {
  // Keeps the runner inside its call until the test lets go. The future is shared so that a
  // second, unwanted call could wait on it as well and be counted, instead of failing in another
  // way.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> calls{0};
  std::promise<scheduler::TaskRun> seen;
  // Runs outside this thread and uses the test's locals by reference, so the test waits for the
  // run to end before it returns.
  scheduler::RegisterTaskRunner("LAPBUL", [&](const scheduler::TaskRun& run) {
    // A promise takes one value only; a second set_value would throw, so just the first call hands
    // over its run.
    if (calls++ == 0) seen.set_value(run);
    released.wait();
  });
  // Makes the task due daily at 01:00, the time later given to the tick.
  SysExec("UPDATE " + sys_db_ + ".sys_scheduler_config SET enabled = 1, schedule_type = 'daily', "
          "hour = 1, minute = 0, period_mode = 'CURRENT_MONTH' WHERE task_name = 'LAPBUL'");

  const SchedReply started = Call("POST", "/api/scheduler/config/LAPBUL/run", "", admin_);
  EXPECT_EQ(started.status, 200) << started.body.dump();
  EXPECT_EQ(started.message(), "Proses LAPBUL berhasil dimulai di latar belakang");
  EXPECT_EQ(Field("LAPBUL", "last_status"), "RUNNING");
  EXPECT_NE(Field("LAPBUL", "last_run"), "NULL");
  // Blocks until the runner has really been entered, so the second request below meets a run in
  // progress.
  const scheduler::TaskRun run = seen.get_future().get();
  EXPECT_EQ(run.task_name, "LAPBUL");
  EXPECT_EQ(run.period_mode, "CURRENT_MONTH");

  const SchedReply second = Call("POST", "/api/scheduler/config/LAPBUL/run", "", admin_);
  EXPECT_EQ(second.status, 500);
  EXPECT_EQ(second.message(), "Gagal memulai proses: task LAPBUL sedang berjalan");

  // The entry's tick has a service of its own; the process's one running set keeps it off.
  repository::SchedulerRepository repo(pools_);
  service::SchedulerService tick_svc(*cfg_, repo);
  scheduler::DynamicScheduler tick(tick_svc);
  // 01:00:23 lies in the minute the row names and the task is enabled, so the run in progress is
  // what keeps the list empty.
  EXPECT_TRUE(tick.CheckAt(Jakarta(2025, 1, 15, 1, 0, 23)).empty());

  release.set_value();
  ASSERT_TRUE(WaitUntil([&] { return Field("LAPBUL", "last_status") == "SUCCESS"; }));
  EXPECT_EQ(Field("LAPBUL", "last_error"), "NULL");
  EXPECT_EQ(calls.load(), 1);
  // The status in the row and the entry in the running set are separate, so the end of the run is
  // awaited in both. The tick's own service can be asked, as the set is shared across the process.
  ASSERT_TRUE(WaitUntil([&] { return !tick_svc.IsTaskRunning("LAPBUL"); }));
  const std::string last_run = Call("GET", "/api/scheduler/config", "", admin_).data()[0]["last_run"];
  // The list gives the time in ISO form with a "Z" or an offset, unlike the plain database text.
  EXPECT_TRUE(std::regex_match(last_run, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))")))
      << last_run;

  // An exception leaving a runner ends the run as "FAILED", and its text becomes last_error. Here
  // the task name and "202511" make up the message.
  scheduler::RegisterTaskRunner("SLIK", [](const scheduler::TaskRun& run) {
    throw scheduler::ReportMissing(run.task_name, "202511");
  });
  EXPECT_EQ(Call("POST", "/api/scheduler/config/SLIK/run", "", admin_).status, 200);
  ASSERT_TRUE(WaitUntil([&] { return Field("SLIK", "last_status") == "FAILED"; }));
  EXPECT_EQ(Field("SLIK", "last_error"), "laporan SLIK periode 202511 belum dibuat");
}

TEST_F(SchedulerEndpoints, TheLockOfAnotherWorkstationRefusesTheRun) {
  int calls = 0;
  scheduler::RegisterTaskRunner("LAPBUL", [&](const scheduler::TaskRun&) { ++calls; });
  // A named lock belongs to the session that took it, so this connection stands in for the other
  // workstation and has to be kept. The timeout of 0 makes GET_LOCK answer at once, with "1" when
  // the lock was obtained.
  db::Conn other = sys_pool_->Acquire();
  ASSERT_EQ(other.Query("SELECT GET_LOCK(?, 0)", {"rovalt_task_" + sys_db_ + ".LAPBUL"})
                .rows.at(0).at(0).value_or(""),
            "1");
  // The answer is the same as for a task running in this process, and the row is not touched.
  const SchedReply r = Call("POST", "/api/scheduler/config/LAPBUL/run", "", admin_);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.message(), "Gagal memulai proses: task LAPBUL sedang berjalan");
  EXPECT_EQ(Field("LAPBUL", "IFNULL(last_status, '-')"), "-");

  other.Query("SELECT RELEASE_LOCK(?)", {"rovalt_task_" + sys_db_ + ".LAPBUL"});
  EXPECT_EQ(Call("POST", "/api/scheduler/config/LAPBUL/run", "", admin_).status, 200);
  ASSERT_TRUE(WaitUntil([&] { return Field("LAPBUL", "last_status") == "SUCCESS"; }));
  // Only the run started after the release reached the runner.
  EXPECT_EQ(calls, 1);
}

// Rows left "RUNNING" when the router starts: the system patch's table definition, one row
// whose lock nobody holds (its process ended) and one whose lock a live run elsewhere holds.
class SchedulerStartup : public SchedulerBank {
 protected:
  void BeforeRouter() override {
    // Done before the router exists, because the repair under test happens while it starts. By the
    // time the test body runs, the rows have already been repaired.
    SysExec(PatchSchedulerTable(sys_db_));
    SysExec(SeedSchedulerRows(sys_db_));
    SysExec("UPDATE " + sys_db_ + ".sys_scheduler_config SET last_status = 'RUNNING', "
            "last_run = '2025-01-15 01:00:05' WHERE task_name IN ('LAPBUL', 'SLIK')");
    SysExec("UPDATE " + sys_db_ + ".sys_scheduler_config SET last_status = 'SUCCESS' "
            "WHERE task_name = 'SCV'");
    // Holding the connection keeps the SLIK lock alive through the router's start; LAPBUL gets no
    // lock, although both rows say "RUNNING".
    live_.emplace(sys_pool_->Acquire());
    live_->Query("SELECT GET_LOCK(?, 0)", {"rovalt_task_" + sys_db_ + ".SLIK"});
  }
  void TearDown() override {
    // The connection is handed back before the base class takes down what it came from.
    live_.reset();
    SchedulerBank::TearDown();
  }
  std::optional<db::Conn> live_;
};

// The lock decides, not the status alone: LAPBUL with a free lock turns "FAILED" and keeps its
// last_run, while SLIK with a held lock stays "RUNNING". Rows in another state, SCV and
// SLIK_LUNAS, are left as they were.
TEST_F(SchedulerStartup, RowsLeftRunningWithAFreeLockBecomeFailed) {
  const std::string row = "CONCAT_WS('|', IFNULL(last_status, '-'), IFNULL(last_error, '-'), "
                          "IFNULL(last_run, '-'))";
  EXPECT_EQ(Field("LAPBUL", row),
            "FAILED|task terhenti karena aplikasi ditutup sebelum selesai|2025-01-15 01:00:05");
  EXPECT_EQ(Field("SLIK", row), "RUNNING|-|2025-01-15 01:00:05");
  EXPECT_EQ(Field("SCV", row), "SUCCESS|-|-");
  EXPECT_EQ(Field("SLIK_LUNAS", row), "-|-|-");
}

// Starts the router without a system pool, so the scheduler has no table to read or write.
class SchedulerWithoutSys : public SchedulerBank {
 protected:
  bool WithSysPool() override { return false; }
};

TEST_F(SchedulerWithoutSys, EveryCallNamesTheMissingSystemDatabase) {
  const std::string admin = Login("ADMIN", kSchedAdminDigest);
  if (admin.empty()) GTEST_SKIP() << "sign-in needs the system pool here";
  // With a runner registered, the run cannot be refused for lack of one, so the 500 is about the
  // database.
  scheduler::RegisterTaskRunner("LAPBUL", [](const scheduler::TaskRun&) {});
  const SchedReply list = Call("GET", "/api/scheduler/config", "", admin);
  EXPECT_EQ(list.status, 500);
  EXPECT_EQ(list.message(), "Gagal memuat konfigurasi: database sys belum terhubung");
  const SchedReply save =
      Call("POST", "/api/scheduler/config", R"({"task_name":"LAPBUL","enabled":1})", admin);
  EXPECT_EQ(save.status, 500);
  EXPECT_EQ(save.message(), "Gagal menyimpan konfigurasi: database sys belum terhubung");
  const SchedReply run = Call("POST", "/api/scheduler/config/LAPBUL/run", "", admin);
  EXPECT_EQ(run.status, 500);
  EXPECT_EQ(run.message(), "Gagal memulai proses: database sys belum terhubung");
  // The failed start must not leave LAPBUL in the running set, where it would block later runs in
  // this process.
  EXPECT_FALSE(scheduler::AnyTaskRunning());
}

}  // namespace
}  // namespace rovalt::testing
