#pragma once
// The task scheduler's public face. Report modules register what a scheduled run of their task
// computes; the entry starts and stops the one-minute tick. Everything else of the scheduler
// (its table, endpoints and due rule) stays inside the maintenance module.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::scheduler {

// What a runner is handed when its task starts.
struct TaskRun {
  std::string task_name;
  // As stored in the task's row ("PREVIOUS_MONTH", "CURRENT_MONTH", or whatever was saved);
  // "PREVIOUS_MONTH" when the row has none.
  std::string period_mode;
  // The start of the run: the minute checked for a scheduled run, the request's time for a run
  // started by hand.
  std::chrono::system_clock::time_point started;
  // The wall clock of `started` in Asia/Jakarta (the computer's own zone when the zone database
  // lacks it).
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Runs the task's whole job and returns when it has ended. Returning means "SUCCESS"; an
// exception means "FAILED" with its what() stored as the row's last_error. Runs on a thread of
// its own; several different tasks may run at once, one task never twice at once (per process,
// and across workstations sharing a system database).
using TaskRunner = std::function<void(const TaskRun&)>;

// Makes `task_name` runnable (replacing an earlier runner of that name). A task without a
// runner is never reported as done: a run request is refused and a due task is recorded
// "FAILED". Thread-safe; meant to be called while the composition root is built.
void RegisterTaskRunner(const std::string& task_name, TaskRunner runner);

// The report period YYYYMM that the run's period_mode names: its own month for "CURRENT_MONTH",
// the month before for "PREVIOUS_MONTH" (either in any letter case). Throws rovalt::Error
// "period_mode tidak dikenal: <value>" for anything else.
std::string ReportPeriod(const TaskRun& run);

// The failure of a run whose routine report (kind "0") of the period does not exist: a
// scheduled run never creates a report. "laporan <task> periode <YYYYMM> belum dibuat".
Error ReportMissing(const std::string& task_name, const std::string& period);

// Whether any task run of this process is still under way (the entry does not wait for them at
// shutdown).
bool AnyTaskRunning();

// The tick the entry owns: its own scheduler service over the pool set (sharing the process's
// running set with the endpoints) and the one-minute loop.
class SchedulerTick {
 public:
  // REQUIRES: `cfg` and `pool` outlive this object.
  SchedulerTick(Manager& cfg, db::DBPool& pool);
  ~SchedulerTick();
  SchedulerTick(const SchedulerTick&) = delete;
  SchedulerTick& operator=(const SchedulerTick&) = delete;

  // Starts the loop; the first check comes one period (60 s) later.
  void Start();
  // Ends the loop and waits for it (a check under way finishes first). Runs already started
  // go on. Idempotent.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rovalt::scheduler
