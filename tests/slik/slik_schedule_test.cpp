// The scheduler's SLIK and SLIK_LUNAS runs over a real register, with steps the test plugs into
// the runner: which report they pick, the steps' order and inputs, and how a step's end ends the
// run.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "modules/slik/pipeline/slik_schedule.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::RunSlikLunasPeriod;
using slik::pipeline::RunSlikPeriod;
using slik::pipeline::SlikStep;
using slik::pipeline::StepArgs;

// What each step was handed, in the order the steps ran.
struct Call {
  std::string code, periode, prefix, debius, mulai = "<none>", selesai = "<none>";
};

// The fixture has a method with this same name, but a name in front of :: is looked up without
// regard to functions, so Outcome::kFail still means the enum inside the tests.
enum class Outcome { kDone, kFail, kUntilStopped };

// Shared between the test's thread and the threads the steps run on. FakeStep::Run reads and
// writes it under mu, and the test takes the same lock while a step may still be running.
struct Recorder {
  std::mutex mu;
  // The _any kind is needed because std::condition_variable has no wait that takes a stop token.
  std::condition_variable_any cv;
  std::vector<Call> calls;
  std::map<std::string, Outcome> outcome;  // by code; absent means done
  std::string failure = "Gagal membuat tabel kerja: koneksi terputus";
  // Set when a step starts to block and not reset, so a test that waits for it cannot miss the
  // moment by looking late.
  bool entered_blocking = false;
  bool release = false;  // ends a blocking step as done

  std::vector<std::string> Codes() {
    std::lock_guard lk(mu);
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.code);
    return out;
  }
};

// The constructor and SetLunasDates only fill call_. The record reaches the Recorder in Run, so a
// step that was built but never run leaves no trace in calls.
class FakeStep : public SlikStep {
 public:
  FakeStep(Recorder& r, std::string code, const StepArgs& a) : r_(r) {
    call_.code = std::move(code);
    call_.periode = a.periode;
    call_.prefix = a.prefix_table;
    call_.debius = a.hitung_debius;
  }
  void SetLunasDates(const std::string& m, const std::string& s) override {
    call_.mulai = m;
    call_.selesai = s;
  }
  // The call is recorded before its outcome is looked up, so a step that fails or blocks is in the
  // list too. The outcome is copied out here, which lets a test change the map while this step is
  // still blocked.
  void Run(const Context& ctx) override {
    std::unique_lock lk(r_.mu);
    r_.calls.push_back(call_);
    const auto it = r_.outcome.find(call_.code);
    const Outcome o = it == r_.outcome.end() ? Outcome::kDone : it->second;
    if (o == Outcome::kFail) throw Error(r_.failure);
    if (o == Outcome::kUntilStopped) {
      r_.entered_blocking = true;
      r_.cv.notify_all();
      // Returns when release is set or when a stop is requested. The second wakes the wait without
      // anyone notifying cv.
      r_.cv.wait(lk, ctx.stop_token(), [&] { return r_.release; });
      const bool released = r_.release;
      lk.unlock();
      // Only a wait that ended without release asks the context. A released step therefore ends as
      // done, even if a stop arrives at the same moment.
      if (!released) ctx.Check();
    }
  }

 private:
  Recorder& r_;
  Call call_;
};

using RunFn = std::function<void(slik::pipeline::WorkerService&, const db::PoolPtr&,
                                 const std::string&)>;

class SlikSchedule : public ::testing::Test {
 protected:
  SlikSchedule() {
    // The dates go to the same two steps as from the dialog.
    for (const auto& [code, dates] : {std::pair{"TablePrep", true}, {"UpdateDefault", false},
                                      {"PerhitunganSlik", true}, {"UpdateData", false}}) {
      // The factory outlives the loop, so it keeps its own copy of the code in c. The last
      // argument marks the steps that are handed the paid-off range; here TablePrep and
      // PerhitunganSlik.
      worker().AddStep(code, [this, c = std::string(code)](const StepArgs& a) {
        return std::make_unique<FakeStep>(rec, c, a);
      }, dates);
    }
  }

  slik::pipeline::WorkerService& worker() { return bank.module().worker; }
  db::PoolPtr pool() { return bank.service().Pool(); }

  void Register(const std::string& kode, const std::string& periode, const std::string& prefix,
                const std::string& mulai = "", const std::string& selesai = "") {
    auto date = [](const std::string& d) { return d.empty() ? std::string("NULL") : "'" + d + "'"; };
    // The prefix stands in double quotes while the other texts stand in single ones, so that a
    // prefix holding an apostrophe, such as 2025'0901_LUNAS, can still be registered.
    bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table,"
              " tgl_lunas_mulai, tgl_lunas_selesai) VALUES ('" + kode + "', 'uji', '" + periode +
              "', \"" + prefix + "\", " + date(mulai) + ", " + date(selesai) + ")");
  }

  // The run's failure text, or "<success>".
  std::string Outcome(const RunFn& run, const std::string& period) {
    // Turns the exception into text, so one comparison covers both that a run failed and why.
    try {
      run(worker(), pool(), period);
      return "<success>";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // Outlives the bank, whose runner joins the steps' tasks on destruction.
  Recorder rec;
  SlikBank bank;
};

const std::vector<std::string> kAll = {"TablePrep", "UpdateDefault", "PerhitunganSlik",
                                       "UpdateData"};

TEST_F(SlikSchedule, WithoutItsReportARunFailsAndStartsNothing) {
  // Near misses only: another period, another code, a range ending in another month.
  Register("SLIK", "202511", "202511_0");
  Register("LAPBUL", "202512", "202512_0");
  Register("SLIK_LUNAS", "202510", "20251001_20251031_LUNAS", "2025-10-01", "2025-10-31");
  Register("SLIK_LUNAS", "202512", "20251201_20251201_LUNAS", "2025-12-01", "2025-12-01");
  Register("SLIK_LUNAS", "202601", "20260101_20260131_LUNAS", "2026-01-01", "2026-01-31");
  // A prefix that would become part of table names is refused before any step.
  Register("SLIK_LUNAS", "202509", "2025'0901_LUNAS", "2025-09-01", "2025-09-30");
  // The rows above stand together for all cases. 202512 is there as LAPBUL and SLIK_LUNAS but not
  // as SLIK, and 202510 only as SLIK_LUNAS. For the paid-off run of 202511 the nearest ranges end
  // on 31 October and 1 December, and for 202602 on 31 January.
  struct Case {
    RunFn run;
    const char* period;
    const char* message;
  } cases[] = {
      {RunSlikPeriod, "202512", "laporan SLIK periode 202512 belum dibuat"},
      {RunSlikPeriod, "202510", "laporan SLIK periode 202510 belum dibuat"},
      {RunSlikLunasPeriod, "202511", "laporan SLIK_LUNAS periode 202511 belum dibuat"},
      {RunSlikLunasPeriod, "202602", "laporan SLIK_LUNAS periode 202602 belum dibuat"},
      {RunSlikLunasPeriod, "202509", "Parameter prefixTable tidak valid: 2025'0901_LUNAS"},
  };
  for (const Case& c : cases) EXPECT_EQ(Outcome(c.run, c.period), c.message) << c.period;
  EXPECT_TRUE(rec.Codes().empty());
  // The status must still be idle rather than error, since the refusal comes before the runner is
  // asked to start a step.
  for (const std::string& code : kAll) {
    EXPECT_EQ(worker().store().Get(code).status, "idle") << code;
    EXPECT_FALSE(worker().IsRunning(code)) << code;
  }
}

TEST_F(SlikSchedule, RoutineReportRunsEveryStepInTheDialogsOrder) {
  Register("SLIK", "202512", "202512_0");
  ASSERT_EQ(Outcome(RunSlikPeriod, "202512"), "<success>");
  EXPECT_EQ(rec.Codes(), kAll);
  // The run has returned, so calls is read here without the lock.
  for (const Call& c : rec.calls) {
    EXPECT_EQ(c.periode, "202512") << c.code;
    EXPECT_EQ(c.prefix, "202512_0") << c.code;
    EXPECT_EQ(c.debius, "YA") << c.code;
    EXPECT_EQ(c.mulai, "<none>") << c.code;
    EXPECT_EQ(worker().store().Get(c.code).status, "done") << c.code;
  }
}

TEST_F(SlikSchedule, PaidOffRunTakesTheReportWhoseRangeEndsInThePeriod) {
  // Asked for 202511, two ranges end in November, on the 15th and the 30th. The expected one ends
  // later and is also the later row. The third begins in November but ends on 1 December, so it
  // does not count.
  Register("SLIK_LUNAS", "202511", "20251101_20251115_LUNAS", "2025-11-01", "2025-11-15");
  Register("SLIK_LUNAS", "202511", "20251020_20251130_LUNAS", "2025-10-20", "2025-11-30");
  Register("SLIK_LUNAS", "202512", "20251101_20251201_LUNAS", "2025-11-01", "2025-12-01");
  Register("SLIK", "202511", "202511_0");
  ASSERT_EQ(Outcome(RunSlikLunasPeriod, "202511"), "<success>");
  EXPECT_EQ(rec.Codes(), kAll);
  for (const Call& c : rec.calls) {
    EXPECT_EQ(c.prefix, "20251020_20251130_LUNAS") << c.code;
    EXPECT_EQ(c.periode, "202511") << c.code;
    const bool dated = c.code == "TablePrep" || c.code == "PerhitunganSlik";
    EXPECT_EQ(c.mulai, dated ? "2025-10-20" : "<none>") << c.code;
    EXPECT_EQ(c.selesai, dated ? "2025-11-30" : "<none>") << c.code;
  }
}

TEST_F(SlikSchedule, AFailingStepEndsTheRunWithItsMessage) {
  Register("SLIK", "202512", "202512_0");
  rec.outcome["UpdateDefault"] = Outcome::kFail;
  EXPECT_EQ(Outcome(RunSlikPeriod, "202512"), rec.failure);
  // UpdateDefault is listed because a fake step records itself before it throws. What matters is
  // that PerhitunganSlik does not follow.
  EXPECT_EQ((std::vector<std::string>{"TablePrep", "UpdateDefault"}), rec.Codes());
  EXPECT_EQ(worker().store().Get("PerhitunganSlik").status, "idle");
  EXPECT_FALSE(worker().IsRunning("UpdateDefault"));
}

TEST_F(SlikSchedule, AStoppedStepEndsTheRunFailed) {
  Register("SLIK", "202512", "202512_0");
  rec.outcome["PerhitunganSlik"] = Outcome::kUntilStopped;
  // The scheduled run blocks until its steps end, so it needs a thread of its own while this one
  // sends the stop.
  auto run = std::async(std::launch::async, [&] { return Outcome(RunSlikPeriod, "202512"); });
  {
    // Stopping before the step blocks would test something else, so the stop waits until the step
    // has reported in.
    std::unique_lock lk(rec.mu);
    ASSERT_TRUE(rec.cv.wait_for(lk, std::chrono::seconds(60), [&] { return rec.entered_blocking; }));
  }
  worker().Stop("PerhitunganSlik");
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const std::string message = run.get();
  // The user's stop, or the step's own end when it came first: never a success.
  EXPECT_TRUE(message == "🛑 Proses PerhitunganSlik dihentikan pengguna." ||
              message == "🛑 Proses PerhitunganSlik dihentikan.")
      << message;
  EXPECT_EQ((std::vector<std::string>{"TablePrep", "UpdateDefault", "PerhitunganSlik"}),
            rec.Codes());
}

TEST_F(SlikSchedule, AStepStartedByHandIsWaitedFor) {
  Register("SLIK", "202512", "202512_0");
  rec.outcome["TablePrep"] = Outcome::kUntilStopped;
  // TIDAK marks the run started by hand, since the scheduled one passes YA. The debius checks at
  // the end tell the two TablePrep calls apart by it.
  worker().Start("TablePrep", "202512", "202512_0", "TIDAK", {});
  {
    std::unique_lock lk(rec.mu);
    ASSERT_TRUE(rec.cv.wait_for(lk, std::chrono::seconds(60), [&] { return rec.entered_blocking; }));
    // The scheduled run's own TablePrep may finish at once.
    rec.outcome.erase("TablePrep");
  }
  auto run = std::async(std::launch::async, [&] { return Outcome(RunSlikPeriod, "202512"); });
  // It cannot end while the hand run holds the code; the wait gives it time to reach that point.
  ASSERT_EQ(run.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  {
    std::lock_guard lk(rec.mu);
    // Set under the lock that the waiting step tests it with, so the wake-up cannot fall between
    // its test and its sleep.
    rec.release = true;
    rec.cv.notify_all();
  }
  ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(run.get(), "<success>");
  // TablePrep stands twice: the scheduled run does not take the finished hand run for its own step
  // but runs the step again, with its own arguments.
  const std::vector<std::string> expected = {"TablePrep", "TablePrep", "UpdateDefault",
                                             "PerhitunganSlik", "UpdateData"};
  EXPECT_EQ(rec.Codes(), expected);
  EXPECT_EQ(rec.calls[0].debius, "TIDAK");
  EXPECT_EQ(rec.calls[1].debius, "YA");
}

}  // namespace
}  // namespace rovalt::testing
