#include "modules/maintenance/scheduler_service.h"

#include <map>

#include "modules/maintenance/scheduler_time.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::service {
namespace {

struct Registry {
  std::mutex mu;
  std::map<std::string, scheduler::TaskRunner> runners;
};

Registry& Runners() {
  static Registry r;
  return r;
}

constexpr const char* kAbandoned = "task terhenti karena aplikasi ditutup sebelum selesai";

}  // namespace

RunningTasks& RunningTasks::Process() {
  static RunningTasks set;
  return set;
}

bool RunningTasks::TryAdd(const std::string& task) {
  std::unique_lock lock(mu_);
  return names_.insert(task).second;
}

void RunningTasks::Remove(const std::string& task) {
  std::unique_lock lock(mu_);
  names_.erase(task);
}

bool RunningTasks::Contains(const std::string& task) const {
  std::shared_lock lock(mu_);
  return names_.count(task) > 0;
}

bool RunningTasks::Empty() const {
  std::shared_lock lock(mu_);
  return names_.empty();
}

std::optional<scheduler::TaskRunner> FindTaskRunner(const std::string& task) {
  Registry& r = Runners();
  std::lock_guard lock(r.mu);
  auto it = r.runners.find(task);
  if (it == r.runners.end()) return std::nullopt;
  return it->second;
}

std::string UnavailableText(const std::string& task) {
  return "task " + task + " belum tersedia di versi aplikasi ini";
}

SchedulerService::~SchedulerService() {
  std::vector<Run> runs;
  {
    std::lock_guard lock(runs_mu_);
    runs.swap(runs_);
  }
  for (Run& r : runs) r.thread.join();
}

std::string SchedulerService::SysName() const { return cfg_.GetConfig()->database_sys.name; }

void SchedulerService::EnsureTable() { repo_.EnsureTable(SysName()); }

std::vector<repository::SchedulerConfigRow> SchedulerService::GetConfigs() {
  return repo_.GetConfigs(SysName());
}

void SchedulerService::UpdateConfig(const repository::SchedulerConfigUpdate& update) {
  repo_.UpdateConfig(SysName(), update);
}

void SchedulerService::TriggerTask(const std::string& task,
                                   std::chrono::system_clock::time_point started) {
  std::optional<scheduler::TaskRunner> runner = FindTaskRunner(task);
  if (!runner) throw InvalidInput(UnavailableText(task));
  const std::string busy = "task " + task + " sedang berjalan";
  if (!running_.TryAdd(task)) throw Error(busy);
  std::string sys;
  std::optional<repository::TaskLock> lock = [&] {
    try {
      sys = SysName();
      return repo_.TryLockTask(sys, task);
    } catch (...) {
      running_.Remove(task);
      throw;
    }
  }();
  if (!lock) {
    running_.Remove(task);
    throw Error(busy);
  }
  // Marked before the reply, so that the list the page loads next shows the run.
  ROVALT_LOG("⏰ [SCHEDULER] Menjalankan task: {}...", task);
  std::string period_mode = "PREVIOUS_MONTH";
  try {
    repo_.UpdateStatus(sys, task, "RUNNING", std::nullopt);
    if (auto row = repo_.GetConfig(sys, task); row && row->period_mode) {
      period_mode = *row->period_mode;
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCHEDULER] Status task {} gagal dicatat: {}", task, e.what());
  }

  auto done = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard guard(runs_mu_);
  // Runs that ended are joined here, so the list holds only live runs and a few just ended.
  for (auto it = runs_.begin(); it != runs_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = runs_.erase(it);
    } else {
      ++it;
    }
  }
  runs_.push_back(Run{done, std::thread([this, task, sys, period_mode, run = std::move(*runner),
                                         started, done, held = std::move(*lock)]() mutable {
                        RunTask(task, sys, period_mode, std::move(run), started);
                        // The outcome is stored: only now may another workstation start it.
                        { repository::TaskLock release = std::move(held); }
                        running_.Remove(task);
                        done->store(true);
                      })});
}

void SchedulerService::RunTask(const std::string& task, const std::string& sys,
                               const std::string& period_mode, scheduler::TaskRunner runner,
                               std::chrono::system_clock::time_point started) {
  scheduler::TaskRun run;
  run.task_name = task;
  run.period_mode = period_mode;
  run.started = started;
  const scheduler::WallClock w = scheduler::TickWallClock(started);
  run.year = w.year;
  run.month = w.month;
  run.day = w.day;
  run.hour = w.hour;
  run.minute = w.minute;
  run.second = w.second;

  std::string status = "SUCCESS";
  std::optional<std::string> error;
  try {
    runner(run);
  } catch (const std::exception& e) {
    status = "FAILED";
    error = e.what();
  } catch (...) {
    status = "FAILED";
    error = "task " + task + " berhenti dengan kesalahan yang tidak dikenal";
  }
  if (error) {
    ROVALT_LOG("❌ [SCHEDULER] Task {} gagal: {}", task, *error);
  } else {
    ROVALT_LOG("✅ [SCHEDULER] Task {} selesai dijalankan.", task);
  }
  try {
    repo_.UpdateStatus(sys, task, status, error);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCHEDULER] Status task {} gagal dicatat: {}", task, e.what());
  }
}

void SchedulerService::RecordUnavailable(const std::string& task) {
  ROVALT_LOG("⚠️ [SCHEDULER] Task {} belum tersedia di versi aplikasi ini; tidak dijalankan.", task);
  try {
    repo_.UpdateStatus(SysName(), task, "FAILED", UnavailableText(task));
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCHEDULER] Status task {} gagal dicatat: {}", task, e.what());
  }
}

std::vector<std::string> SchedulerService::RepairAbandonedRuns() {
  std::vector<std::string> failed = repo_.FailAbandonedRuns(SysName(), kAbandoned);
  for (const auto& task : failed) {
    ROVALT_LOG("⚠️ [SCHEDULER] Task {} tercatat RUNNING dari sesi sebelumnya; ditandai FAILED.",
               task);
  }
  return failed;
}

}  // namespace rovalt::service

namespace rovalt::scheduler {

void RegisterTaskRunner(const std::string& task_name, TaskRunner runner) {
  auto& r = service::Runners();
  std::lock_guard lock(r.mu);
  r.runners[task_name] = std::move(runner);
}

bool AnyTaskRunning() { return !service::RunningTasks::Process().Empty(); }

}  // namespace rovalt::scheduler
