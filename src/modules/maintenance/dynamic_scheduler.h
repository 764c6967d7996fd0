#pragma once
// The one-minute tick: every period (60 s on the steady clock) it reads the wall-clock time from
// its clock and starts every enabled task whose schedule names that minute in Asia/Jakarta.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modules/maintenance/scheduler_service.h"

namespace rovalt::scheduler {

class DynamicScheduler {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // REQUIRES: `svc` outlives the scheduler.
  explicit DynamicScheduler(service::SchedulerService& svc,
                            Clock clock = [] { return std::chrono::system_clock::now(); },
                            std::chrono::milliseconds period = std::chrono::seconds(60))
      : svc_(svc), clock_(std::move(clock)), period_(period) {}
  ~DynamicScheduler() { Stop(); }
  DynamicScheduler(const DynamicScheduler&) = delete;
  DynamicScheduler& operator=(const DynamicScheduler&) = delete;

  // Starts the loop thread (logs the start line there); the first check is one period later.
  void Start();
  // Ends the loop and joins it; a check under way ends first. Idempotent.
  void Stop();

  // Checks the instant `t` (what the loop does on each tick): every row that is enabled
  // (enabled ≠ 0), not running in this process and due at t's minute — "daily" (any letter
  // case) at its hour and minute, "monthly" also on its day of the month — is started, a due
  // task without a runner recorded "FAILED". A minute already checked is not checked again.
  // A failed read of the rows skips the check silently. Returns the tasks started.
  // Thread-safe (checks run one at a time).
  std::vector<std::string> CheckAt(std::chrono::system_clock::time_point t);

 private:
  void Loop();

  service::SchedulerService& svc_;
  Clock clock_;
  std::chrono::milliseconds period_;
  std::mutex check_mu_;
  std::optional<std::chrono::sys_time<std::chrono::minutes>> last_minute_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace rovalt::scheduler
