#pragma once
// Where a module's background runs are recorded durably: the progress stores live in memory, so
// without this a run cut off by the end of the process (a crash, kill -9, the machine switched
// off) read "Idle" after the restart, and its report looked computed.
//
// T = `<reporting>`.`sys_job_run`, one row per module and job code: the latest run of that code,
// its report and its state ("processing" from its start until its end writes "done", "error" or
// "stopped"; "terputus" once a start-up found it never ended). T is made on first use. The table
// is the system's own bookkeeping: a backup leaves it out.
//
// Thread-safe and stateless: every call takes the pool and the name it is given. The journal
// never fails a run: a write that cannot be made is logged and passed over.

#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/progress/progress.h"

namespace rovalt::service {

// The message of a run that the end of the process cut off, shown until its code runs again.
inline constexpr const char* kRunCutOffMessage = "Proses terhenti karena aplikasi ditutup";
inline constexpr const char* kRunJournalTable = "sys_job_run";

class RunJournal {
 public:
  // `module`: "SLIK", "LAPBUL" (at most 20 characters).
  explicit RunJournal(std::string module) : module_(std::move(module)) {}

  // The start of `code`'s run on report `prefix`. Does nothing without a pool or a name.
  void Started(const db::PoolPtr& pool, const std::string& reporting_db, const std::string& code,
               const std::string& prefix, const std::string& periode) const;
  // Its end state ("done", "error", "stopped").
  void Ended(const db::PoolPtr& pool, const std::string& reporting_db, const std::string& code,
             const std::string& status) const;
  // Once, at start-up, before any run of the module starts: every run of the module that never
  // ended becomes "terputus", and each "terputus" run is written into `store` under its code as
  // "error", 100 %, kRunCutOffMessage. Returns how many were shown; never throws.
  int Recover(const db::PoolPtr& pool, const std::string& reporting_db,
              progress::Store& store) const;
  // The codes (lower-cased, in order) whose latest run was on report `prefix` and failed or was
  // cut off: what a step built on them should warn about. Empty when nothing can be read.
  std::vector<std::string> FailedOn(const db::PoolPtr& pool, const std::string& reporting_db,
                                    const std::string& prefix) const;
  // Forgets the module's runs on report `prefix`: a report made or deleted under a prefix
  // inherits no failure of an earlier report there. Logged, never throws.
  void ForgetReport(const db::PoolPtr& pool, const std::string& reporting_db,
                    const std::string& prefix) const;

 private:
  std::string module_;
};

// Drops the base tables of `db` whose name matches `pattern` whole (ECMAScript; `like` narrows
// the server's search first): the work tables of a module's own naming that a cut-off run left
// behind. Call only while no run that makes such tables is under way. Returns the names dropped;
// never throws (what cannot be read or dropped is logged).
std::vector<std::string> DropLeftoverTables(const db::PoolPtr& pool, const std::string& db,
                                            const std::string& like, const std::string& pattern);

}  // namespace rovalt::service
