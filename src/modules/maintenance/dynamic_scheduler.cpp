/*
 * Starts maintenance tasks at the minute their configuration row names. Start runs Loop on its own
 * thread; Loop sleeps on the condition variable and passes the current time to CheckAt at each
 * tick, which reads the rows, filters them with Due and hands the due ones to the service. mu_
 * guards the stop flag and check_mu_ serialises checks, so Stop can raise the flag while a check
 * runs.
 */
#include "modules/maintenance/dynamic_scheduler.h"

#include <strings.h>

#include "modules/maintenance/scheduler_time.h"
#include "pkg/logger/logger.h"

namespace rovalt::scheduler {
namespace {

bool Is(const std::string& value, const char* word) { return strcasecmp(value.c_str(), word) == 0; }

// A monthly row for day 1 at 02:00 is due only at 02:00 on day 1; a schedule type other than these
// two is never due.
bool Due(const repository::SchedulerConfigRow& row, const WallClock& w) {
  const bool at_time = row.hour == w.hour && row.minute == w.minute;
  if (Is(row.schedule_type, "daily")) return at_time;
  if (Is(row.schedule_type, "monthly")) return at_time && row.day_of_month == w.day;
  return false;
}

}  // namespace

void DynamicScheduler::Start() {
  std::lock_guard lock(mu_);
  if (thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Loop(); });
}

void DynamicScheduler::Stop() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  // Joined outside mu_, because Loop must retake mu_ after a check before it can see the flag.
  if (thread_.joinable()) thread_.join();
}

void DynamicScheduler::Loop() {
  // The same words whichever zone the computer could give.
  ROVALT_LOG("⏰ [SCHEDULER] Dynamic Scheduler dimulai (Asia/Jakarta)...");
  auto next = std::chrono::steady_clock::now() + period_;
  std::unique_lock lock(mu_);
  for (;;) {
    if (cv_.wait_until(lock, next, [this] { return stop_; })) return;
    lock.unlock();
    CheckAt(clock_());
    lock.lock();
    // A check that outlasted the period is followed by one at once; missed ticks are not
    // made up for.
    next += period_;
    const auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
  }
}

std::vector<std::string> DynamicScheduler::CheckAt(std::chrono::system_clock::time_point t) {
  std::lock_guard lock(check_mu_);
  const auto minute = std::chrono::floor<std::chrono::minutes>(t);
  if (last_minute_ && *last_minute_ == minute) return {};
  // Set before the rows are read, so a failed read uses up the minute too.
  last_minute_ = minute;

  std::vector<repository::SchedulerConfigRow> rows;
  try {
    rows = svc_.GetConfigs();
  } catch (const std::exception&) {
    return {};
  }
  const WallClock w = TickWallClock(t);
  std::vector<std::string> started;
  for (const auto& row : rows) {
    if (row.enabled == 0 || svc_.IsTaskRunning(row.task_name) || !Due(row, w)) continue;
    if (!service::FindTaskRunner(row.task_name)) {
      svc_.RecordUnavailable(row.task_name);
      continue;
    }
    ROVALT_LOG("⏰ [SCHEDULER] Trigger otomatis task: {} pada {}", row.task_name, Rfc3339(w));
    try {
      svc_.TriggerTask(row.task_name, t);
      started.push_back(row.task_name);
    } catch (const std::exception&) {
      // Running elsewhere (its lock is held) or the server failed: the next due minute tries
      // again.
    }
  }
  return started;
}

}  // namespace rovalt::scheduler
