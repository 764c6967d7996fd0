// The scheduler's SCV run over a register of the test's own, with steps of the test's own on the
// job service: the forms it runs and in which order, how each form's end ends the run, and a form
// already running when the run reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "modules/maintenance/scheduler.h"
#include "modules/scv/scv_schedule.h"
#include "scv_bank.h"

namespace rovalt::scv {
namespace {

using namespace std::chrono_literals;
using testing::ScvRegisterDb;

// Runs RunScvPeriod on a real ScvWorkerService whose steps only log their call and then end as the
// test tells them. MakeWorker fills the step table with Step, which takes its End from ends_ or
// holds DN when the report is held_prefix_. Test and job threads share the call log and these
// switches under mu_. Each case sets its switches first, then makes a new worker, then starts the
// run.
enum class End { kDone, kError, kStopped, kHeld };

bool WaitFor(const std::function<bool()>& pred) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class ScvSchedule : public ::testing::Test {
 protected:
  ScvSchedule() {
    db_.AddReport("SCV", "202512_0");
    db_.AddReport("SCV", "202511_0");
    // A row for 202501 under another report code: the run for that period must still be refused,
    // so a row for the month alone does not count as an SCV report.
    db_.AddReport("LAPBUL", "202501_0");
  }
  ~ScvSchedule() override {
    Release();
    // The hook a test sets refers to that test's locals, and an ASSERT that returns early skips
    // the test's own clearing of it.
    SetScheduleWaitHookForTest({});
  }

  // A worker whose table has a fake step for each of `codes`, its end taken from `ends`
  // (absent: done); DN of `held_prefix_` holds until released or stopped.
  void MakeWorker(const std::vector<std::string>& codes) {
    // The old worker goes before its store, because it was built on *store_; the new store also
    // keeps one case's final states out of the next.
    worker_.reset();
    store_ = progress::NewStore();
    ScvSteps steps;
    for (const auto& code : codes)
      steps[code] = [this, code](const ScvJob& j) { return Step(code, j); };
    worker_ = std::make_unique<ScvWorkerService>(db_.target(), ScvHandles{}, std::move(steps),
                                                 *store_);
  }

  std::string Step(const std::string& code, const ScvJob& j) {
    End end;
    {
      // This lock must end before the switch: the held branch locks mu_ again, and one thread
      // can't take a std::mutex twice.
      std::lock_guard lk(mu_);
      calls_.push_back(code + "@" + j.prefix);
      const auto it = ends_.find(code);
      if (code == "DN" && j.prefix == held_prefix_) end = End::kHeld;
      else end = it == ends_.end() ? End::kDone : it->second;
    }
    switch (end) {
      case End::kDone:
        return "✅ Form " + code + " selesai diuji.";
      case End::kError:
        j.Record("error", 100, "❌ Error query " + code + ": tabel hilang");
        throw Error("tabel hilang");
      case End::kStopped:
        // The step stops its own job, so the stop is already asked for when CheckStop looks; the
        // text after it would show up only if CheckStop let a stopped job go on.
        worker_->Stop(code);
        j.CheckStop();
        return "✅ tidak boleh tampil";
      case End::kHeld: {
        std::unique_lock lk(mu_);
        // Wakes on release, on a stop of the job or after 30 s. A stop leaves released_ false, and
        // CheckStop below then ends the step before the success text.
        cv_.wait_for(lk, j.ctx.stop_token(), 30s, [this] { return released_; });
        lk.unlock();
        j.CheckStop();
        return "✅ Form " + code + " dijalankan manual.";
      }
    }
    return "";
  }

  void Release() {
    std::lock_guard lk(mu_);
    released_ = true;
    cv_.notify_all();
  }

  std::vector<std::string> Calls() {
    std::lock_guard lk(mu_);
    return calls_;
  }

  // The run's failure text, or "<success>"; a run that does not end in time fails the test.
  std::string Run(const std::string& period) {
    auto run = std::async(std::launch::async, [&] {
      try {
        RunScvPeriod(*worker_, *db_.target(), period);
        return std::string("<success>");
      } catch (const std::exception& e) {
        return std::string(e.what());
      }
    });
    // Reports the hang and frees a held DN, since run.get() below blocks until the run has really
    // ended.
    if (run.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << "the run did not end";
      Release();
    }
    return run.get();
  }

  ScvRegisterDb db_;
  std::unique_ptr<progress::Store> store_;
  std::unique_ptr<ScvWorkerService> worker_;
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::vector<std::string> calls_;
  std::map<std::string, End> ends_;
  std::string held_prefix_ = "<none>";
  bool released_ = false;
};

const std::vector<std::string> kAll = {"DN", "DK", "DS", "updateData"};

TEST_F(ScvSchedule, EachFormsEndDecidesWhatRunsNextAndHowTheRunEnds) {
  struct Case {
    std::string name, period;
    std::vector<std::string> table;
    std::map<std::string, End> ends;
    std::string outcome;
    std::vector<std::string> ran;  // codes, all of report 202512_0
  };
  const scheduler::TaskRun january = testing::JanuaryRun();
  // An error and a stop differ: with DK in error DS still runs and only updateData is left out, so
  // ran is DN, DK, DS and the text counts 1 form; with DK stopped nothing follows it, so ran is
  // DN, DK. Missing steps are found before anything starts: a table with only DN does not even run
  // DN.
  const std::vector<Case> cases = {
      {"all done", scheduler::ReportPeriod(january), kAll, {}, "<success>", kAll},
      {"no report", "202501", kAll, {}, "laporan SCV periode 202501 belum dibuat", {}},
      {"not a period", "2025-12", kAll, {}, "Parameter periode tidak valid: 2025-12", {}},
      {"steps not built", "202512", {"DN"}, {},
       "perhitungan SCV periode 202512: form DK, DS, updateData belum tersedia", {}},
      {"DN stopped", "202512", kAll, {{"DN", End::kStopped}}, "⏹️ Proses dihentikan oleh user.",
       {"DN"}},
      {"DK stopped", "202512", kAll, {{"DK", End::kStopped}}, "⏹️ Proses dihentikan oleh user.",
       {"DN", "DK"}},
      {"DK error", "202512", kAll, {{"DK", End::kError}},
       "perhitungan SCV periode 202512: 1 form gagal (DK)", {"DN", "DK", "DS"}},
      {"DN and DS error", "202512", kAll, {{"DN", End::kError}, {"DS", End::kError}},
       "perhitungan SCV periode 202512: 2 form gagal (DN, DS)", {"DN", "DK", "DS"}},
      {"updateData error", "202512", kAll, {{"updateData", End::kError}},
       "perhitungan SCV periode 202512: 1 form gagal (updateData)", kAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lk(mu_);
      calls_.clear();
      ends_ = c.ends;
    }
    MakeWorker(c.table);
    EXPECT_EQ(Run(c.period), c.outcome);
    std::vector<std::string> ran;
    for (const auto& code : c.ran) ran.push_back(code + "@202512_0");
    EXPECT_EQ(Calls(), ran);
    // A form the run never started has no state of its own.
    for (const auto& code : kAll) {
      // Stopped and failed count as final too: for "DK stopped", DN and DK must be final while DS
      // and updateData are not.
      const bool started = std::find(c.ran.begin(), c.ran.end(), code) != c.ran.end();
      EXPECT_EQ(progress::IsFinal(store_->Get(code).status), started) << code;
    }
  }
  // The run creates no report of its own.
  EXPECT_EQ(db_.pool()
                ->Query("SELECT COUNT(*) FROM status_pelaporan WHERE prefix_table LIKE '202501%'")
                .rows.at(0).at(0).value_or(""),
            "1");
  EXPECT_EQ(db_.pool()
                ->Query("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                        "TABLE_NAME LIKE '202501%'",
                        {db_.Reporting()})
                .rows.at(0).at(0).value_or(""),
            "0");
}

TEST_F(ScvSchedule, AFormRunningByHandForTheReportIsWaitedForNotRunAgain) {
  struct Case {
    std::string hand_prefix;
    bool stopped_first;            // the hand run is stopped before the scheduled run begins
    bool waited;                   // the run took the hand run as its own
    std::vector<std::string> ran;  // in order
  };
  const std::vector<std::string> again = {"DN@202512_0", "DK@202512_0", "DS@202512_0",
                                          "updateData@202512_0"};
  // In the first row the hand DN counts as the run's own, so DN appears once among four calls. In
  // the other two, a DN of another month or a stopped DN does not count, and the run's own DN
  // follows it, which makes five.
  const std::vector<Case> cases = {
      {"202512_0", false, true, again},
      {"202511_0", false, false, {"DN@202511_0", again[0], again[1], again[2], again[3]}},
      {"202512_0", true, false, {"DN@202512_0", again[0], again[1], again[2], again[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hand_prefix + (c.stopped_first ? " stopped first" : ""));
    {
      std::lock_guard lk(mu_);
      calls_.clear();
      ends_.clear();
      held_prefix_ = c.hand_prefix;
      released_ = false;
    }
    MakeWorker(kAll);
    // set_value throws when called twice, so the hook may fire at most once in each case.
    std::promise<std::string> waited_for;
    auto waited = waited_for.get_future();
    SetScheduleWaitHookForTest([&](const std::string& code) { waited_for.set_value(code); });

    const ScvStartReply hand = worker_->Start("DN", c.hand_prefix.substr(0, 6), c.hand_prefix);
    ASSERT_TRUE(hand.started) << hand.message;
    // The hand DN must be inside its step before the run begins, or the run might not meet it
    // running and the order in calls_ would be open.
    ASSERT_TRUE(WaitFor([&] { return Calls().size() == 1; }));
    if (c.stopped_first) worker_->Stop("DN");
    // On its own thread, because the run can't end while DN is held and the Release that frees it
    // comes from here.
    auto run = std::async(std::launch::async, [&] { return Run("202512"); });
    if (c.waited) {
      ASSERT_EQ(waited.wait_for(10s), std::future_status::ready);
      EXPECT_EQ(waited.get(), "DN");
      EXPECT_EQ(Calls().size(), 1u);  // nothing of the run started beside the hand run
    }
    Release();
    EXPECT_EQ(run.get(), "<success>");
    EXPECT_EQ(Calls(), c.ran);
    if (!c.waited) { EXPECT_NE(waited.wait_for(0s), std::future_status::ready); }
    SetScheduleWaitHookForTest({});
  }
}

}  // namespace
}  // namespace rovalt::scv
