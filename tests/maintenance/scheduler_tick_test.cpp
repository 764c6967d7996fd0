// The tick through its clock seam (instants given in Asia/Jakarta), one table of cases run on
// both definitions of sys_scheduler_config; the loop itself on a short period; and the clock
// and period helpers.

#include <gmock/gmock.h>

#include <atomic>
#include <map>
#include <mutex>

#include "log_capture.h"
#include "modules/maintenance/dynamic_scheduler.h"
#include "modules/maintenance/scheduler.h"
#include "modules/maintenance/scheduler_repository.h"
#include "modules/maintenance/scheduler_service.h"
#include "modules/maintenance/scheduler_time.h"
#include "scheduler_fixture.h"
#include "scratch_db.h"

namespace rovalt::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using Instant = std::chrono::system_clock::time_point;

// Jakarta is UTC+7 all year, so taking off seven hours gives the UTC instant: 2025-01-15 01:00:00
// there is 2025-01-14 18:00:00 UTC. A day past the end of the month is not refused but rolls over,
// 31 April becoming 1 May.
Instant Jakarta(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  const auto day = std::chrono::sys_days{std::chrono::year{y} / mo / d};
  return day + hours(h) + minutes(mi) + seconds(s) - hours(7);
}

// Every day of a month at one time of day.
std::vector<Instant> EveryDay(int y, unsigned mo, unsigned days, int h, int mi, int s) {
  // The caller gives the length of the month; too large a count would run on into the next one.
  std::vector<Instant> out;
  for (unsigned d = 1; d <= days; ++d) out.push_back(Jakarta(y, mo, d, h, mi, s));
  return out;
}

// Takes `a` by value, so the append works on a copy and the caller's list stays as it was.
std::vector<Instant> Join(std::vector<Instant> a, const std::vector<Instant>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Joins the captured lines, each ended by a newline, so one substring match covers the whole log.
std::string Text(const LogCapture& log) {
  std::string all;
  for (const auto& l : log.Lines()) all += l + "\n";
  return all;
}

// One row of the table and the instants checked against it, in order, by one scheduler. `starts`
// is the total over all checks. `enabled` is an int so that values other than 0 and 1 can be
// stored, and `day` has no bearing on daily cases.
struct TickCase {
  const char* name;
  const char* schedule_type;
  int enabled, day, hour, minute;
  std::vector<Instant> checks;
  int starts;
};

const std::vector<TickCase>& Cases() {
  // Built on first use and shared by both table definitions. In the first case 00:59:59 is too
  // early, 01:00:00 starts the task, :23 and :59 fall in the minute already used, and 01:01:00 is
  // too late. The April case checks all 30 days and then 1 May, so it would catch both a day 31
  // moved back to the 30th and one carried over. The hour 24 case checks midnight, so it would
  // catch 24 being read as 0.
  static const std::vector<TickCase> cases = {
      {"daily 01:00 starts once within 01:00:00-01:00:59", "daily", 1, 1, 1, 0,
       {Jakarta(2025, 1, 15, 0, 59, 59), Jakarta(2025, 1, 15, 1, 0, 0), Jakarta(2025, 1, 15, 1, 0, 23),
        Jakarta(2025, 1, 15, 1, 0, 59), Jakarta(2025, 1, 15, 1, 1, 0)},
       1},
      {"daily 01:00 starts again the next day", "daily", 1, 1, 1, 0,
       {Jakarta(2025, 1, 15, 1, 0, 5), Jakarta(2025, 1, 16, 1, 0, 5)}, 2},
      {"a minute checked twice starts once", "daily", 1, 1, 6, 0,
       {Jakarta(2025, 1, 15, 6, 0, 10), Jakarta(2025, 1, 15, 6, 0, 10)}, 1},
      {"MONTHLY day 31 never in April", "MONTHLY", 1, 31, 2, 30,
       Join(EveryDay(2025, 4, 30, 2, 30, 5), {Jakarta(2025, 5, 1, 2, 30, 5)}), 0},
      {"MONTHLY day 31 on 31 March", "MONTHLY", 1, 31, 2, 30, {Jakarta(2025, 3, 31, 2, 30, 5)}, 1},
      {"monthly day 29 never in February 2025", "monthly", 1, 29, 3, 0,
       Join(EveryDay(2025, 2, 28, 3, 0, 5), {Jakarta(2025, 3, 1, 3, 0, 5)}), 0},
      {"monthly day 29 on 29 February 2024", "Monthly", 1, 29, 3, 0, {Jakarta(2024, 2, 29, 3, 0, 5)}, 1},
      {"hour 24 never", "daily", 1, 1, 24, 0,
       {Jakarta(2025, 1, 15, 0, 0, 5), Jakarta(2025, 1, 16, 0, 0, 5), Jakarta(2025, 1, 15, 23, 0, 5)},
       0},
      {"enabled 2 runs", "Daily", 2, 1, 5, 15, {Jakarta(2025, 1, 15, 5, 15, 30)}, 1},
      {"enabled 0 never", "daily", 0, 1, 5, 15, {Jakarta(2025, 1, 15, 5, 15, 30)}, 0},
      {"another schedule type never", "weekly", 1, 15, 5, 15, {Jakarta(2025, 1, 15, 5, 15, 30)}, 0},
  };
  return cases;
}

// The system database alone, with one of the two table definitions.
class TickBank : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter decides who makes the table: true runs the patch's statement, false lets the
  // service's EnsureTable do it. The table comes last because EnsureTable needs the service, which
  // in turn needs the config, pools and repository.
  void SetUp() override {
    AdminExec("CREATE DATABASE " + db_.name());
    const bool patch_definition = GetParam();
    pool_ = db::Pool::Create(TestDatabase(db_.name()));
    const json::Json cfg = {{"server", {{"port", 44593}}},
                            {"database_sys", SchedulerBank::DbJson(db_.name())}};
    const std::string path = (dir_.path() / "config.json").string();
    std::ofstream(path) << cfg.dump();
    cfg_ = std::make_unique<Manager>(path);
    // The tick tests need just the system pool, so the other two slots stay null.
    pools_.SetPools(nullptr, pool_, nullptr);
    repo_ = std::make_unique<repository::SchedulerRepository>(pools_);
    svc_ = std::make_unique<service::SchedulerService>(*cfg_, *repo_);
    if (patch_definition) {
      pool_->Exec(PatchSchedulerTable(db_.name()));
    } else {
      svc_->EnsureTable();
    }
  }
  void TearDown() override {
    // The service goes before the pools its repository reads through, and the database is dropped
    // once they are closed.
    svc_.reset();
    pools_.Close();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + db_.name());
  }
  std::string One(const std::string& sql) {
    const db::ResultSet rs = pool_->Query(sql);
    return rs.rows.empty() ? "<none>" : rs.rows[0][0].value_or("NULL");
  }
  std::string Table() const { return db_.name() + ".sys_scheduler_config"; }

  struct {
    // Drawn once per test object, so SetUp and TearDown work on the same database.
    std::string n = ScratchName();
    const std::string& name() const { return n; }
  } db_;
  TempDir dir_;
  std::unique_ptr<Manager> cfg_;
  db::PoolPtr pool_;
  db::DBPool pools_;
  std::unique_ptr<repository::SchedulerRepository> repo_;
  std::unique_ptr<service::SchedulerService> svc_;
};

TEST_P(TickBank, TheTableOfTickCases) {
  // Guards `runs`, which the runner fills while the test body may be on another thread.
  std::mutex mu;
  std::map<std::string, std::vector<scheduler::TaskRun>> runs;
  int index = 0;
  for (const TickCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A name of its own for each case (T0, T1 and so on) keeps runners and recorded runs apart, as
    // registration goes by task name and not by scheduler.
    const std::string task = "T" + std::to_string(index++);
    scheduler::RegisterTaskRunner(task, [&](const scheduler::TaskRun& run) {
      std::lock_guard lock(mu);
      runs[run.task_name].push_back(run);
    });
    // Leaves the case's own row alone in the table, so an earlier case cannot start here and One
    // reads the right row.
    pool_->Exec("DELETE FROM " + Table());
    pool_->Exec("INSERT INTO " + Table() + " (task_name, description, enabled, schedule_type, "
                "day_of_month, hour, minute, period_mode) VALUES (?, 'uji', ?, ?, ?, ?, ?, "
                "'PREVIOUS_MONTH')",
                {task, int64_t{c.enabled}, db::V(c.schedule_type), int64_t{c.day}, int64_t{c.hour},
                 int64_t{c.minute}});
    // A new scheduler per case, so a minute used in an earlier case is not remembered. Start is
    // not called; the instants go straight to CheckAt.
    scheduler::DynamicScheduler tick(*svc_, [] { return Instant{}; });
    int started = 0;
    for (const Instant& t : c.checks) {
      // CheckAt returns the names of the tasks it started, so the size adds 1 for a start and 0
      // otherwise.
      started += static_cast<int>(tick.CheckAt(t).size());
      // Each run ends before the next check, so only the minute rule can keep a start away.
      ASSERT_TRUE(WaitUntil([&] { return !svc_->IsTaskRunning(task); }));
    }
    EXPECT_EQ(started, c.starts);
    std::lock_guard lock(mu);
    // Counts the starts a second time from the runner's side, so a name returned without a run, or
    // a run without a name, fails the case.
    ASSERT_EQ(static_cast<int>(runs[task].size()), c.starts);
    for (const auto& run : runs[task]) {
      // A run carries the scheduled time: the check at 05:15:30 must give hour 5 and minute 15.
      EXPECT_EQ(run.hour, c.hour);
      EXPECT_EQ(run.minute, c.minute);
      EXPECT_EQ(run.period_mode, "PREVIOUS_MONTH");
    }
    if (c.starts > 0) {
      // Polled, because the final status may reach the row a little after the runner has returned.
      ASSERT_TRUE(WaitUntil([&] { return One("SELECT last_status FROM " + Table()) == "SUCCESS"; }));
      EXPECT_NE(One("SELECT last_run FROM " + Table()), "NULL");
    } else {
      // The row was inserted without a status, so "-" shows that the checks wrote none.
      EXPECT_EQ(One("SELECT IFNULL(last_status, '-') FROM " + Table()), "-");
    }
  }
}

TEST_P(TickBank, ADueTaskWithoutARunnerIsRecordedFailedAndTheLogSaysWhy) {
  pool_->Exec("INSERT INTO " + Table() + " (task_name, description, enabled, schedule_type, "
              "day_of_month, hour, minute, period_mode) VALUES ('UJI', 'Tanpa runner', 1, 'daily', 1, "
              "4, 0, 'PREVIOUS_MONTH')");
  // Created before the check, so that it sees the lines the check logs.
  LogCapture log;
  scheduler::DynamicScheduler tick(*svc_);
  // The task is due at this minute, yet the result is empty: a task without a runner does not
  // count as started.
  EXPECT_TRUE(tick.CheckAt(Jakarta(2025, 1, 15, 4, 0, 7)).empty());
  // CONCAT_WS skips NULL arguments, so last_run goes through IFNULL to hold its place; the closing
  // "-" shows that a refused task gets no last_run.
  EXPECT_EQ(One("SELECT CONCAT_WS('|', last_status, last_error, IFNULL(last_run, '-')) FROM " + Table()),
            "FAILED|task UJI belum tersedia di versi aplikasi ini|-");
  EXPECT_THAT(Text(log), ::testing::HasSubstr(
                              "⚠️ [SCHEDULER] Task UJI belum tersedia di versi aplikasi ini; tidak dijalankan."));
  EXPECT_THAT(Text(log), ::testing::Not(::testing::HasSubstr("Trigger otomatis")));
}

TEST_P(TickBank, ATriggerLogsTheInstantInJakartaTime) {
  // A runner that returns without throwing is enough for SUCCESS.
  scheduler::RegisterTaskRunner("LAPBUL", [](const scheduler::TaskRun&) {});
  pool_->Exec("INSERT INTO " + Table() + " (task_name, description, enabled, schedule_type, "
              "day_of_month, hour, minute, period_mode) VALUES ('LAPBUL', 'Lapbul', 1, 'monthly', "
              "31, 1, 0, 'CURRENT_MONTH')");
  LogCapture log;
  scheduler::DynamicScheduler tick(*svc_);
  // Day 31 matches 31 January. The log is expected to show the checked instant with its 23
  // seconds, not the scheduled 01:00:00.
  EXPECT_THAT(tick.CheckAt(Jakarta(2025, 1, 31, 1, 0, 23)), ::testing::ElementsAre("LAPBUL"));
  ASSERT_TRUE(WaitUntil([&] { return One("SELECT last_status FROM " + Table()) == "SUCCESS"; }));
  EXPECT_THAT(Text(log), ::testing::HasSubstr(
                              "⏰ [SCHEDULER] Trigger otomatis task: LAPBUL pada 2025-01-31T01:00:23+07:00"));
}

// The second argument names the variants, so a failure reads OwnTable or PatchTable instead of an
// index.
INSTANTIATE_TEST_SUITE_P(BothTableDefinitions, TickBank, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PatchTable" : "OwnTable"; });

TEST(SchedulerLoop, ChecksOnEveryPeriodUntilStopped) {
  db::DBPool no_pools;  // every read fails
  repository::SchedulerRepository repo(no_pools);
  TempDir dir;
  const std::string path = (dir.path() / "config.json").string();
  std::ofstream(path) << "{}";
  Manager cfg(path);
  service::SchedulerService svc(cfg, repo);
  // Atomic because the loop calls the clock while the test body polls the count.
  std::atomic<int> reads{0};
  LogCapture log;
  // Each clock read moves time on by one minute from the epoch, so no two checks share a minute.
  // The 10 ms period lets three checks pass quickly, and reaching the third shows that a failed
  // read does not end the loop.
  scheduler::DynamicScheduler tick(
      svc, [&] { return Instant{} + minutes(reads++); }, std::chrono::milliseconds(10));
  tick.Start();
  ASSERT_TRUE(WaitUntil([&] { return reads.load() >= 3; }));
  tick.Stop();
  const int after = reads.load();
  EXPECT_EQ(reads.load(), after);
  EXPECT_THAT(Text(log), ::testing::HasSubstr("⏰ [SCHEDULER] Dynamic Scheduler dimulai (Asia/Jakarta)..."));
}

TEST(SchedulerClock, WallClocksAndTexts) {
  const scheduler::WallClock w = scheduler::TickWallClock(Jakarta(2025, 1, 31, 1, 0, 23));
  EXPECT_EQ(scheduler::Rfc3339(w), "2025-01-31T01:00:23+07:00");
  EXPECT_EQ(scheduler::Rfc3339({2025, 6, 1, 0, 0, 0, 0}), "2025-06-01T00:00:00Z");
  // The last field is the UTC offset in seconds: 3 * 3600 + 1800 = 12600, negated, prints as
  // -03:30, while 0 prints as Z.
  EXPECT_EQ(scheduler::Rfc3339({2025, 6, 1, 0, 0, 0, -(3 * 3600 + 1800)}), "2025-06-01T00:00:00-03:30");

  // Stored texts carry no zone, so the same 01:00:05 is shown as +07:00 or Z depending on TZ.
  // Fractional seconds are dropped, and a zero date or a text that is no date gives nullopt.
  struct {
    const char* tz;
    const char* stored;
    std::optional<std::string> shown;
  } cases[] = {
      {"Asia/Jakarta", "2025-01-31 01:00:05", "2025-01-31T01:00:05+07:00"},
      {"UTC", "2025-01-31 01:00:05", "2025-01-31T01:00:05Z"},
      {"Asia/Makassar", "2025-01-31 01:00:05.000000", "2025-01-31T01:00:05+08:00"},
      {"UTC", "0000-00-00 00:00:00", std::nullopt},
      {"UTC", "bukan tanggal", std::nullopt},
  };
  for (const auto& c : cases) {
    EnvGuard tz("TZ", c.tz);
    // The C library caches the zone, so a changed TZ has to be read in again before the
    // conversion.
    tzset();
    EXPECT_EQ(scheduler::LocalDateTimeRfc3339(c.stored), c.shown) << c.tz << " " << c.stored;
  }
  // The last guard has gone out of scope by now; this keeps its zone from lingering in the C
  // library for later tests.
  tzset();
}

TEST(SchedulerClock, ReportPeriodOfTheRun) {
  struct {
    int year, month;
    const char* mode;
    const char* period;
  } cases[] = {
      {2025, 1, "PREVIOUS_MONTH", "202412"},
      {2025, 3, "previous_month", "202502"},
      {2025, 3, "CURRENT_MONTH", "202503"},
      {2025, 12, "Current_Month", "202512"},
  };
  for (const auto& c : cases) {
    scheduler::TaskRun run;
    run.year = c.year;
    run.month = c.month;
    run.period_mode = c.mode;
    EXPECT_EQ(scheduler::ReportPeriod(run), c.period) << c.mode;
  }
  scheduler::TaskRun odd;
  // An unknown mode must throw and name itself rather than fall back to one of the two known
  // modes.
  odd.period_mode = "WEEKLY";
  try {
    scheduler::ReportPeriod(odd);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "period_mode tidak dikenal: WEEKLY");
  }
  // ReportMissing returns the error object and leaves the throwing to its caller, so the text can
  // be checked directly.
  EXPECT_STREQ(scheduler::ReportMissing("LAPBUL", "202412").what(),
               "laporan LAPBUL periode 202412 belum dibuat");
}

}  // namespace
}  // namespace rovalt::testing
