/*
 * Builds and runs the statements that read and save schedules, record how a run ended and guard a
 * task with a server lock. Both row reads share one column list and one converter. The quoted
 * database name becomes part of the statement text, while task names and other values are bound as
 * parameters. Code that takes a lock stays on one connection until the release, because the server
 * ties such a lock to the session that took it.
 */
#include "modules/maintenance/scheduler_repository.h"

#include "pkg/utils/error.h"

namespace rovalt::repository {
namespace {

// ToRow reads these columns by position, so a column added, removed or moved here needs the same
// change to its indexes.
constexpr const char* kColumns =
    "id, task_name, description, enabled, schedule_type, day_of_month, hour, minute, period_mode, "
    "last_run, last_status, last_error";

// An identifier cannot be a bound parameter, so the database name has to be quoted into the text.
std::string Table(const std::string& sys) {
  return db::QuoteDatabase(sys) + ".sys_scheduler_config";
}

// Locks are server-wide while the table is per system database: the database's name keeps two
// installations on one server (or two test runs) out of each other's way, and every
// workstation of one installation meets the same lock.
std::string LockName(const std::string& sys, const std::string& task) {
  // For example, system database "app_sys" and task "X" give "rovalt_task_app_sys.X". Taking and
  // releasing must both build the name here, or the release would miss the lock.
  return "rovalt_task_" + sys + "." + task;
}

// NULL, empty, non-numeric and out-of-range text all give 0, so one odd cell does not make the
// whole list fail. stoll stops at the first character that is no digit, so "12abc" reads as 12.
int64_t IntOr0(const std::optional<std::string>& v) {
  if (!v || v->empty()) return 0;
  try {
    return std::stoll(*v);
  } catch (const std::exception&) {
    return 0;
  }
}

SchedulerConfigRow ToRow(const db::Row& r) {
  SchedulerConfigRow row;
  row.id = IntOr0(r[0]);
  row.task_name = r[1].value_or("");
  row.description = r[2];
  row.enabled = IntOr0(r[3]);
  row.schedule_type = r[4].value_or("");
  row.day_of_month = IntOr0(r[5]);
  row.hour = IntOr0(r[6]);
  row.minute = IntOr0(r[7]);
  row.period_mode = r[8];
  row.last_run = r[9];
  row.last_status = r[10];
  row.last_error = r[11];
  return row;
}

// Binds SQL NULL for an absent value, so it is not stored as an empty string.
db::Value OrNull(const std::optional<std::string>& v) {
  return v ? db::Value(*v) : db::Value(db::Null{});
}

}  // namespace

TaskLock::~TaskLock() {
  // A moved-from lock has no connection left, so only the last owner releases.
  if (!conn_) return;
  try {
    conn_->Query("SELECT RELEASE_LOCK(?)", {name_});
  } catch (const std::exception&) {
    // A connection that failed here is closed rather than kept, and the server drops a
    // session's locks with it.
  }
}

db::PoolPtr SchedulerRepository::Sys() const {
  db::PoolPtr sys = pool_.GetSys();
  if (!sys) throw Error("database sys belum terhubung");
  return sys;
}

void SchedulerRepository::EnsureTable(const std::string& sys) {
  Sys()->Exec("CREATE TABLE IF NOT EXISTS " + Table(sys) +
              " (id INT AUTO_INCREMENT PRIMARY KEY, task_name VARCHAR(100) UNIQUE NOT NULL, "
              "description VARCHAR(255), enabled INT DEFAULT 0, "
              "schedule_type VARCHAR(50) DEFAULT 'monthly', day_of_month INT DEFAULT 1, "
              "hour INT DEFAULT 1, minute INT DEFAULT 0, "
              "period_mode VARCHAR(50) DEFAULT 'PREVIOUS_MONTH', last_run DATETIME NULL, "
              "last_status VARCHAR(50) NULL, last_error TEXT NULL)");
}

std::vector<SchedulerConfigRow> SchedulerRepository::GetConfigs(const std::string& sys) {
  const db::ResultSet rs =
      Sys()->Query(std::string("SELECT ") + kColumns + " FROM " + Table(sys) + " ORDER BY id");
  std::vector<SchedulerConfigRow> rows;
  rows.reserve(rs.rows.size());
  for (const db::Row& r : rs.rows) rows.push_back(ToRow(r));
  return rows;
}

std::optional<SchedulerConfigRow> SchedulerRepository::GetConfig(const std::string& sys,
                                                                 const std::string& task) {
  const db::ResultSet rs = Sys()->Query(
      std::string("SELECT ") + kColumns + " FROM " + Table(sys) + " WHERE task_name = ?", {task});
  if (rs.rows.empty()) return std::nullopt;
  return ToRow(rs.rows[0]);
}

void SchedulerRepository::UpdateConfig(const std::string& sys, const SchedulerConfigUpdate& u) {
  // Values are bound by position: the list must follow the order of the placeholders, with the
  // task name last for the WHERE clause.
  Sys()->Exec("UPDATE " + Table(sys) +
                  " SET enabled = ?, schedule_type = ?, day_of_month = ?, hour = ?, minute = ?, "
                  "period_mode = ? WHERE task_name = ?",
              {u.enabled, u.schedule_type, u.day_of_month, u.hour, u.minute, OrNull(u.period_mode),
               u.task_name});
}

void SchedulerRepository::UpdateStatus(const std::string& sys, const std::string& task,
                                       const std::string& status,
                                       const std::optional<std::string>& error) {
  // Starting a run stamps last_run with the database's clock, so workstations whose clocks differ
  // still write comparable times. The error argument is ignored here, and clearing last_error
  // removes the message of the previous run.
  if (status == "RUNNING") {
    Sys()->Exec("UPDATE " + Table(sys) +
                    " SET last_status = 'RUNNING', last_run = NOW(), last_error = NULL "
                    "WHERE task_name = ?",
                {task});
    return;
  }
  Sys()->Exec("UPDATE " + Table(sys) + " SET last_status = ?, last_error = ? WHERE task_name = ?",
              {status, OrNull(error), task});
}

std::optional<TaskLock> SchedulerRepository::TryLockTask(const std::string& sys,
                                                         const std::string& task) {
  // The deadline limits the wait for a connection to 30 seconds; the lock request itself does not
  // wait.
  db::Conn conn = Sys()->Acquire(std::chrono::steady_clock::now() + std::chrono::seconds(30));
  const db::ResultSet rs = conn.Query("SELECT GET_LOCK(?, 0)", {LockName(sys, task)});
  // GET_LOCK answers 1 when taken, 0 when another session holds it and NULL on an error. NULL is
  // read as "0", so anything but a clear 1 counts as not locked.
  const bool got = !rs.rows.empty() && rs.rows[0][0].value_or("0") == "1";
  if (!got) return std::nullopt;
  // The connection moves into the returned object, so the session holding the lock stays out of
  // other callers' hands until the release.
  return TaskLock(std::move(conn), LockName(sys, task));
}

std::vector<std::string> SchedulerRepository::FailAbandonedRuns(const std::string& sys,
                                                               const std::string& error) {
  const std::string table = Table(sys);
  // One connection serves the whole loop, since RELEASE_LOCK works only from the session that took
  // the lock.
  db::Conn conn = Sys()->Acquire(std::chrono::steady_clock::now() + std::chrono::seconds(30));
  const db::ResultSet rs =
      conn.Query("SELECT task_name FROM " + table + " WHERE last_status = 'RUNNING' ORDER BY id");
  std::vector<std::string> failed;
  for (const db::Row& r : rs.rows) {
    const std::string task = r[0].value_or("");
    // Taking the lock, rather than only asking whether it is free, keeps a workstation that
    // starts the task at this moment from having its fresh "RUNNING" overwritten.
    const db::ResultSet got = conn.Query("SELECT GET_LOCK(?, 0)", {LockName(sys, task)});
    if (got.rows.empty() || got.rows[0][0].value_or("0") != "1") continue;
    try {
      // The status is tested again under the lock because a run may have ended between the SELECT
      // and GET_LOCK. Its row then says, for example, "SUCCESS", no row is affected, and the task
      // is left out of the result.
      const db::ExecResult res = conn.Exec(
          "UPDATE " + table +
              " SET last_status = 'FAILED', last_error = ? WHERE task_name = ? AND "
              "last_status = 'RUNNING'",
          {error, task});
      if (res.affected_rows > 0) failed.push_back(task);
    } catch (...) {
      // Releases before passing the error on; otherwise the lock would stay with the session and
      // block later runs of this task for as long as the connection lives.
      conn.Query("SELECT RELEASE_LOCK(?)", {LockName(sys, task)});
      throw;
    }
    conn.Query("SELECT RELEASE_LOCK(?)", {LockName(sys, task)});
  }
  return failed;
}

}  // namespace rovalt::repository
