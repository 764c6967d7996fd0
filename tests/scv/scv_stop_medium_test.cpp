// A stop in the middle of each SCV step on a medium demo bank, through the dialog's job service:
// each step held after its second batch (the update after its first clean-up) and stopped there
// ends "stopped", and the four tables and the log stay as the last complete run left them.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "modules/scv/scv_steps.h"
#include "scv_worker_bank.h"

namespace rovalt::scv {
namespace {

using namespace std::chrono_literals;

// Holds the step's thread at `at` until the test has asked for the stop.
class Holder {
 public:
  explicit Holder(int at) : at_(at) {}
  void operator()(int n) {
    if (n != at_) return;
    std::unique_lock lk(mu_);
    reached_ = true;
    cv_.notify_all();
    cv_.wait_for(lk, 60s, [this] { return released_; });
  }
  bool AwaitReached() {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, 120s, [this] { return reached_; });
  }
  void Release() {
    std::lock_guard lk(mu_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  const int at_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool reached_ = false, released_ = false;
};

TEST(ScvStopMedium, AStopInEachStepLeavesTheTablesAndTheLogAsTheyWere) {
  WorkerBank b("medium");
  ASSERT_TRUE(b.main);
  for (const char* code : {"DN", "DK", "DS", "updateData"})
    ASSERT_EQ(b.Run(b.Job(code)).rfind("✅", 0), 0u) << code;
  const std::string before = b.Checksums();

  struct Case {
    const char* code;
    std::function<void(std::function<void(int)>)> set_hook;
    int at;
  } cases[] = {
      {"DN", SetDnBatchHookForTest, 2},
      {"DK", SetDkBatchHookForTest, 2},
      {"DS", SetDsBatchHookForTest, 2},
      {"updateData", SetUpdateDataHookForTest, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto hold = std::make_shared<Holder>(c.at);
    c.set_hook([hold](int n) { (*hold)(n); });
    const ScvStartReply started = b.worker->Start(c.code, "202512", "202512_0");
    ASSERT_TRUE(started.started) << started.message;
    const bool reached = hold->AwaitReached();
    if (reached) b.worker->Stop(c.code);
    hold->Release();
    // A stop records "stopped" at once; the job's end is when it lets go of the code.
    b.worker->WaitIdle(c.code, Context(std::chrono::steady_clock::now() + 120s));
    c.set_hook(nullptr);
    ASSERT_FALSE(b.worker->IsRunning(c.code));
    const progress::ProgressState end = b.worker->GetProgress(c.code);
    ASSERT_TRUE(reached);
    EXPECT_EQ(end.status, "stopped") << end.message;
    EXPECT_EQ(b.Checksums(), before);
    EXPECT_EQ(b.WorkTables(), 0);
  }
}

}  // namespace
}  // namespace rovalt::scv
