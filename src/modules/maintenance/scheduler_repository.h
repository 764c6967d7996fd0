#pragma once
// SQL of the scheduler's table sys_scheduler_config in the system database, and the database
// lock that keeps one task from running twice at once across workstations that share that
// database. Every call asks the pool set for the system pool and names the table with the
// system database's name it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::repository {

// One row as stored; NULL integers read as 0, a NULL schedule type as "".
struct SchedulerConfigRow {
  int64_t id = 0;
  std::string task_name;
  std::optional<std::string> description;
  int64_t enabled = 0;
  std::string schedule_type;
  int64_t day_of_month = 0;
  int64_t hour = 0;
  int64_t minute = 0;
  std::optional<std::string> period_mode;
  std::optional<std::string> last_run;  // DATETIME text as the server sent it
  std::optional<std::string> last_status;
  std::optional<std::string> last_error;
};

// The fields a save may change; none is checked (a row with values out of range is never due).
struct SchedulerConfigUpdate {
  std::string task_name;
  int64_t enabled = 0;
  std::string schedule_type;
  int64_t day_of_month = 0;
  int64_t hour = 0;
  int64_t minute = 0;
  std::optional<std::string> period_mode;
};

// A held database lock of one task, on a connection of its own that the lock lives on;
// released (RELEASE_LOCK) when the object goes. Move-only; one thread at a time.
class TaskLock {
 public:
  TaskLock(db::Conn conn, std::string name) : conn_(std::move(conn)), name_(std::move(name)) {}
  TaskLock(TaskLock&& o) noexcept : conn_(std::move(o.conn_)), name_(std::move(o.name_)) {
    o.conn_.reset();
  }
  TaskLock& operator=(TaskLock&&) = delete;
  ~TaskLock();

 private:
  std::optional<db::Conn> conn_;
  std::string name_;
};

// Every method throws rovalt::Error "database sys belum terhubung" without a system pool, and
// the server's error otherwise. Thread-safe.
class SchedulerRepository {
 public:
  explicit SchedulerRepository(db::DBPool& pool) : pool_(pool) {}

  // CREATE TABLE IF NOT EXISTS with this module's definition (the system patch's own, with NOT
  // NULL columns, may be there instead; both are read alike).
  void EnsureTable(const std::string& sys);
  // All rows in id order; [] for an empty table.
  std::vector<SchedulerConfigRow> GetConfigs(const std::string& sys);
  // The row of that task name; nullopt when there is none.
  std::optional<SchedulerConfigRow> GetConfig(const std::string& sys, const std::string& task);
  // Sets the six schedule fields of the row with that task name; no row is no error.
  void UpdateConfig(const std::string& sys, const SchedulerConfigUpdate& update);
  // "RUNNING": last_run becomes the database's current time and last_error NULL; any other
  // status keeps last_run and stores `error` (NULL without one).
  void UpdateStatus(const std::string& sys, const std::string& task, const std::string& status,
                    const std::optional<std::string>& error);

  // GET_LOCK('rovalt_task_<sys>.<task>', 0) on the system server: nullopt when another session
  // holds it (a run on this or another workstation).
  std::optional<TaskLock> TryLockTask(const std::string& sys, const std::string& task);

  // Rows left "RUNNING" whose task lock nobody holds (their run ended with its process) become
  // "FAILED" with `error`; a row whose lock is held is a live run elsewhere and stays. Returns
  // the task names changed.
  std::vector<std::string> FailAbandonedRuns(const std::string& sys, const std::string& error);

 private:
  db::PoolPtr Sys() const;
  db::DBPool& pool_;
};

}  // namespace rovalt::repository
