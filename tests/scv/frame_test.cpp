// The calculation frame with steps of the test's own on a register of its own: how a run ends
// (summary, failure, a throw of any kind), the stop (mid-way, never run, a restart right after),
// and the start refusals that leave everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "modules/scv/scv_names.h"
#include "modules/scv/scv_worker_service.h"
#include "scv_bank.h"

namespace rovalt::scv {
namespace {

using namespace std::chrono_literals;
using testing::ScvRegisterDb;

// Polls `pred` until it holds or ten seconds have passed.
bool WaitFor(const std::function<bool()>& pred) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Blocks until the run is stopped (bounded, so a broken stop fails instead of hanging).
void HoldUntilStopped(const ScvJob& job) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  cv.wait_for(lk, job.ctx.stop_token(), 30s, [] { return false; });
}

bool Logged(const progress::ProgressState& s, const std::string& text) {
  for (const auto& line : s.logs)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

class ScvFrame : public ::testing::Test {
 protected:
  ScvFrame() {
    db_.AddReport("SCV", "202512_0");
    db_.AddReport("LAPBUL", "202511_0");
    ScvSteps steps;
    steps["DN"] = [this](const ScvJob& j) { return dn(j); };
    steps["DK"] = [](const ScvJob& j) -> std::string {
      j.Record("error", 100, "❌ Error query kewajiban: tabel hilang");
      throw Error("tabel hilang");
    };
    steps["DS"] = [](const ScvJob&) -> std::string { throw std::out_of_range("indeks 7"); };
    steps["updateData"] = [](const ScvJob&) -> std::string { throw 42; };
    worker_ = std::make_unique<ScvWorkerService>(db_.target(), ScvHandles{}, std::move(steps),
                                                 *store_);
  }

  progress::ProgressState Final(const std::string& code) {
    EXPECT_TRUE(WaitFor([&] { return progress::IsFinal(store_->Get(code).status); })) << code;
    worker_->WaitIdle(code, Context(std::chrono::steady_clock::now() + 10s));
    return store_->Get(code);
  }

  std::function<std::string(const ScvJob&)> dn = [](const ScvJob& j) {
    j.Report(50, "Diproses: 1 nasabah...");
    return "✅ " + j.prefix + " " + j.periode + " " + j.target->reporting_name;
  };
  ScvRegisterDb db_;
  std::unique_ptr<progress::Store> store_ = progress::NewStore();
  std::unique_ptr<ScvWorkerService> worker_;
};

TEST_F(ScvFrame, ARunEndsWithItsSummaryItsCauseOrARecoveredPanic) {
  struct Case {
    std::string code, status, message, earlier;  // `earlier`: a line the log keeps before it
  };
  const std::vector<Case> cases = {
      {"DN", "done", "✅ 202512_0 202512 " + db_.Reporting(), "Diproses: 1 nasabah..."},
      {"DK", "error", "tabel hilang", "❌ Error query kewajiban: tabel hilang"},
      {"DS", "error", "Panic terjadi saat perhitungan: indeks 7", "🚀 Memulai proses..."},
      {"updateData", "error", "Panic terjadi saat perhitungan: kegagalan tak dikenal",
       "🚀 Memulai proses..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const ScvStartReply r = worker_->Start(c.code, "202512", "202512_0");
    EXPECT_TRUE(r.started) << r.message;
    EXPECT_EQ(r.message, "Worker Form " + c.code + " dimulai.");
    const progress::ProgressState s = Final(c.code);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.progress, 100);
    EXPECT_EQ(s.message, c.message);
    EXPECT_TRUE(Logged(s, c.earlier));
    EXPECT_FALSE(worker_->IsRunning(c.code));
  }
}

TEST_F(ScvFrame, AStopHoldsMidWayAndARestartRightAfterRunsToItsEnd) {
  int runs = 0;
  dn = [&runs](const ScvJob& j) -> std::string {
    if (++runs > 1) return "✅ Selesai! 2 nasabah disimpan.";
    j.Report(10, "🔄 Memulai streaming data nasabah...");
    HoldUntilStopped(j);
    j.Report(60, "terlambat");  // after the stop: must not land
    j.CheckStop();
    return "✅ tidak boleh tampil";
  };
  ASSERT_TRUE(worker_->Start("DN", "202512", "202512_0").started);
  ASSERT_TRUE(WaitFor([&] { return store_->Get("DN").progress == 10; }));
  // A second start of a running code is refused and leaves its progress alone.
  EXPECT_EQ(worker_->Start("DN", "202512", "202512_0").message, "⚠️ Form DN sedang berjalan.");
  EXPECT_EQ(store_->Get("DN").message, "🔄 Memulai streaming data nasabah...");

  // "dn" reads DN's entry but names no job: DN runs on, its entry untouched.
  worker_->Stop("dn");
  EXPECT_EQ(store_->Get("DN").status, "processing");
  EXPECT_TRUE(worker_->IsRunning("DN"));
  worker_->Stop("DN");
  auto s = store_->Get("DN");
  EXPECT_EQ(s.status, "stopped");
  EXPECT_EQ(s.progress, 100);
  EXPECT_EQ(s.message, "⏹️ Proses dihentikan oleh user.");
  // Right after the stop, while the stopped task may still be winding down.
  const ScvStartReply again = worker_->Start("DN", "202512", "202512_0");
  EXPECT_TRUE(again.started) << again.message;
  s = Final("DN");
  EXPECT_EQ(s.status, "done");
  EXPECT_EQ(s.message, "✅ Selesai! 2 nasabah disimpan.");
  EXPECT_FALSE(Logged(s, "terlambat"));
  EXPECT_EQ(runs, 2);
}

TEST_F(ScvFrame, AStoppedRunStaysStoppedWhenItsTaskEnds) {
  dn = [](const ScvJob& j) -> std::string {
    j.Report(10, "mulai");
    HoldUntilStopped(j);
    j.Report(90, "terlambat");
    return "✅ selesai juga";  // a step that ignores the stop still never reads "done"
  };
  ASSERT_TRUE(worker_->Start("DN", "202512", "202512_0").started);
  ASSERT_TRUE(WaitFor([&] { return store_->Get("DN").progress == 10; }));
  worker_->Stop("DN");
  worker_->WaitIdle("DN", Context(std::chrono::steady_clock::now() + 10s));
  EXPECT_FALSE(worker_->IsRunning("DN"));
  const auto s = store_->Get("DN");
  EXPECT_EQ(s.status, "stopped");
  EXPECT_EQ(s.message, "⏹️ Proses dihentikan oleh user.");
  EXPECT_FALSE(Logged(s, "terlambat"));
}

TEST_F(ScvFrame, RefusedStartsLeaveTheLastRunAsItWas) {
  ASSERT_TRUE(worker_->Start("DN", "202512", "202512_0").started);
  const auto before = Final("DN");
  ASSERT_EQ(before.status, "done");
  struct Case {
    std::string code, periode, prefix, message;
  };
  const std::vector<Case> cases = {
      {"DN", "2025-12", "202512_0", "Parameter periode tidak valid: 2025-12"},
      {"DN", "202513", "202513_0", "Parameter prefixTable tidak valid: 202513_0"},
      {"DN", "202512", "202512_9", "Parameter prefixTable tidak valid: 202512_9"},
      {"DN", "202512", "202511_0", "Parameter prefixTable tidak valid: 202511_0"},
      {"DN", "202512", "", "Parameter prefixTable tidak valid: "},
      {"DN", "202512", "`x`;--", "Parameter prefixTable tidak valid: `x`;--"},
      // Another module's report of the prefix is no SCV report.
      {"DN", "202511", "202511_0", "laporan SCV 202511_0 belum dibuat"},
      {"DN", "202512", "202512_1", "laporan SCV 202512_1 belum dibuat"},
      {"DX", "202512", "202512_0", "❌ Form DX tidak dikenali. Gunakan DN, DK, DS, atau updateData."},
      {"dn", "202512", "202512_0", "❌ Form dn tidak dikenali. Gunakan DN, DK, DS, atau updateData."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + " " + c.periode + " " + c.prefix);
    const ScvStartReply r = worker_->Start(c.code, c.periode, c.prefix);
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.message, c.message);
    EXPECT_FALSE(worker_->IsRunning("DN"));
    const auto now = store_->Get("DN");
    EXPECT_EQ(now.status, "done");
    EXPECT_EQ(now.message, before.message);
    EXPECT_EQ(now.logs, before.logs);
  }
}

// The update step reads what DN, DK and DS write: while one of them runs it is refused with
// that code's own refusal, and neither runs nor touches its progress.
TEST_F(ScvFrame, UpdateDataWaitsForItsInputs) {
  int updates = 0;
  worker_ = nullptr;
  ScvSteps steps;
  for (const char* code : {"DN", "DK", "DS"})
    steps[code] = [](const ScvJob& j) -> std::string {
      j.Report(10, "mulai");
      HoldUntilStopped(j);
      j.CheckStop();
      return "✅";
    };
  steps["updateData"] = [&updates](const ScvJob&) -> std::string {
    ++updates;
    return "✅ Selesai!";
  };
  worker_ = std::make_unique<ScvWorkerService>(db_.target(), ScvHandles{}, std::move(steps),
                                               *store_);
  for (const std::string input : {"DN", "DK", "DS"}) {
    SCOPED_TRACE(input);
    ASSERT_TRUE(worker_->Start(input, "202512", "202512_0").started);
    ASSERT_TRUE(WaitFor([&] { return store_->Get(input).progress == 10; }));
    const ScvStartReply r = worker_->Start("updateData", "202512", "202512_0");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.message, "⚠️ Form " + input + " sedang berjalan.");
    EXPECT_FALSE(worker_->IsRunning("updateData"));
    EXPECT_EQ(store_->Get("updateData").status, "idle");
    worker_->Stop(input);
    worker_->WaitIdle(input, Context(std::chrono::steady_clock::now() + 10s));
  }
  EXPECT_EQ(updates, 0);
  // Once its inputs have ended it runs.
  ASSERT_TRUE(worker_->Start("updateData", "202512", "202512_0").started);
  EXPECT_EQ(Final("updateData").status, "done");
  EXPECT_EQ(updates, 1);
}

TEST(ScvSteps, OnlyTheBuiltStepsAreRecognised) {
  ScvSteps steps = ProductionSteps();
  for (const char* code : {"DN", "DK", "DS", "updateData"}) EXPECT_TRUE(steps.count(code)) << code;
  for (const char* code : {"dn", "dk", "ds", "updatedata", "UpdateData"})
    EXPECT_FALSE(steps.count(code)) << code;
  for (const auto& [code, step] : steps)
    EXPECT_NE(std::find(kCalcCodes.begin(), kCalcCodes.end(), code), kCalcCodes.end()) << code;
}

TEST_F(ScvFrame, AStopOfACodeNeverRunReadsStopped) {
  EXPECT_EQ(store_->Get("DS").status, "idle");
  worker_->Stop("DS");
  const auto s = store_->Get("DS");
  EXPECT_EQ(s.status, "stopped");
  EXPECT_EQ(s.progress, 100);
  EXPECT_EQ(s.message, "⏹️ Proses dihentikan oleh user.");
  EXPECT_FALSE(worker_->IsRunning("DS"));
}

}  // namespace
}  // namespace rovalt::scv
