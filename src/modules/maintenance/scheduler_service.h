#pragma once
// The scheduler's decisions: the schedule rows pass through to the repository, and a task run
// starts only when a runner for it is registered, it is not running in this process (one
// running set per process, shared by the endpoints and the tick) and no other workstation holds
// its database lock. The run's thread holds that lock until the run has recorded its outcome.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/config.h"
#include "modules/maintenance/scheduler.h"
#include "modules/maintenance/scheduler_repository.h"

namespace rovalt::service {

// Names of the tasks being run. Thread-safe.
class RunningTasks {
 public:
  // The one set of this process.
  static RunningTasks& Process();

  // Inserts the name unless it is there; false when it was.
  bool TryAdd(const std::string& task);
  void Remove(const std::string& task);
  bool Contains(const std::string& task) const;
  bool Empty() const;

 private:
  mutable std::shared_mutex mu_;
  std::set<std::string> names_;
};

// The registered runner of a task; nullopt when none is.
std::optional<scheduler::TaskRunner> FindTaskRunner(const std::string& task);

// "task <name> belum tersedia di versi aplikasi ini": what a task without a runner answers.
std::string UnavailableText(const std::string& task);

class SchedulerService {
 public:
  // REQUIRES: `cfg`, `repo` and `running` outlive the service.
  SchedulerService(Manager& cfg, repository::SchedulerRepository& repo,
                   RunningTasks& running = RunningTasks::Process())
      : cfg_(cfg), repo_(repo), running_(running) {}
  // Waits for the runs this service started (a test's fixtures go after them); the entry does
  // not get here while runs are under way (it ends the process instead).
  ~SchedulerService();
  SchedulerService(const SchedulerService&) = delete;
  SchedulerService& operator=(const SchedulerService&) = delete;

  // Pass-throughs; the system database's name is read from the configuration at each call.
  void EnsureTable();
  std::vector<repository::SchedulerConfigRow> GetConfigs();
  void UpdateConfig(const repository::SchedulerConfigUpdate& update);

  bool IsTaskRunning(const std::string& task) const { return running_.Contains(task); }

  // Starts a run of `task` and returns once it is under way: the row is marked "RUNNING" before
  // the return, and "SUCCESS" or "FAILED" when the runner, on a thread of its own, returns.
  // `started` is handed to the runner. Throws rovalt::Error, with nothing written:
  //   UnavailableText(task)          no runner is registered (rovalt::InvalidInput)
  //   "task <name> sedang berjalan"  running in this process, or its lock is held elsewhere
  //   the repository's error         no system pool, or the server failed
  void TriggerTask(const std::string& task,
                   std::chrono::system_clock::time_point started =
                       std::chrono::system_clock::now());

  // What a due task without a runner leaves: the warning in the log and the row "FAILED" with
  // UnavailableText (last_run kept). A failed write is logged.
  void RecordUnavailable(const std::string& task);

  // At start-up: rows left "RUNNING" by a process that ended during the run become "FAILED"
  // ("task terhenti karena aplikasi ditutup sebelum selesai"), unless their lock is held (a live
  // run on another workstation). Returns the names changed.
  std::vector<std::string> RepairAbandonedRuns();

 private:
  struct Run {
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
  };
  std::string SysName() const;
  // The runner and the outcome's record, on the run's thread.
  void RunTask(const std::string& task, const std::string& sys, const std::string& period_mode,
               scheduler::TaskRunner runner, std::chrono::system_clock::time_point started);

  Manager& cfg_;
  repository::SchedulerRepository& repo_;
  RunningTasks& running_;
  std::mutex runs_mu_;
  std::vector<Run> runs_;
};

}  // namespace rovalt::service
