#pragma once
// The LAPBUL calculation engine's job control: one background job per form code, its progress
// entry, its stop, and the tables that say which calculator a code runs.
//
// A job is started under its canonical code (NormalizeLapbulFormCode) and holds the lock of its
// calculator (LockKey): "09" and "09_1" share one lock, so they never run at once. A job keeps the
// pool and names it started with; a reconnect only affects later jobs. A stop cuts the running
// statement: every connection a job takes through Job::Acquire is bound to its stop, and Stop
// sends KILL QUERY for each from another connection; later statements fail at once.
//
// Thread-safe. The destructor stops every job and waits for their tasks to end.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/common/job_frame.h"
#include "modules/common/run_journal.h"
#include "modules/lapbul/lapbul_target.h"
#include "pkg/database/database.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/context.h"

namespace rovalt::service {
class AccService;
class AuditService;
class SysParamService;
}  // namespace rovalt::service
namespace rovalt::lapbul::calc {
class AuditCollector;
}

namespace rovalt::lapbul {

// Lower-cased, trimmed, one leading "form", "_", "-" dropped; the four-digit page codes mapped
// ("0601" → "061", "0100" → "01"); anything else unchanged.
std::string NormalizeLapbulFormCode(std::string_view code);

// The calculator lock of a canonical code: "09_1"/"091" → "09", "14_1"/"141" → "14",
// "00_15" → "0015", "06_2" → "062", "update-data" → "updatedata", "01_1" → "011"; others are
// their own.
std::string LockKey(const std::string& canonical);

// The codes that run as office-by-product parallel runs.
bool IsParallelCode(const std::string& canonical);

// Whether a canonical code names a calculator: one of the single-run dispatch (under its lock)
// or a parallel code. Only such a code's runs are journalled and warned about.
bool NamesCalculator(const std::string& canonical);

// The order a parallel run starts its (office, product) pairs in: each office's first pair in
// the offices' order of first appearance, then each one's second, and so on; each office keeps
// its own order. The pairs of one office share its lookups, so pairs started together should
// be of different offices.
std::vector<std::pair<std::string, std::string>> InterleaveOffices(
    std::vector<std::pair<std::string, std::string>> pairs);

// The connections of one job, so that a stop can cut their running statements.
class JobConns {
 public:
  void Add(uint64_t id);
  void Remove(uint64_t id);
  // Sends KILL QUERY for every registered connection through a connection of `pool`.
  void KillAll(db::Pool& pool);

 private:
  std::mutex mu_;
  std::set<uint64_t> ids_;
};

// A connection bound to a job's stop for as long as the handle lives.
class BoundConn {
 public:
  BoundConn(db::Conn conn, uint64_t id, std::shared_ptr<JobConns> conns)
      : conn_(std::move(conn)), id_(id), conns_(std::move(conns)) {}
  BoundConn(BoundConn&&) = default;
  ~BoundConn() {
    // Unbound before it goes back to the pool, so a late KILL never reaches another user.
    if (conns_) conns_->Remove(id_);
  }
  db::Conn& operator*() { return conn_; }
  db::Conn* operator->() { return &conn_; }

 private:
  db::Conn conn_;
  uint64_t id_;
  std::shared_ptr<JobConns> conns_;
};

// What a calculator is handed. Copies of the start's pool and names; `ctx` is stopped by Stop.
struct Job {
  std::string code;     // canonical code of the start ("09_1")
  std::string periode;  // as sent (YYYYMM expected)
  std::string prefix;   // report prefix
  std::shared_ptr<const Target> target;
  Context ctx;
  progress::Store* store = nullptr;
  std::shared_ptr<JobConns> conns;
  // The process's ledger-balance cache and settings lookup (null when the engine has none).
  service::AccService* acc = nullptr;
  service::SysParamService* sysparam = nullptr;
  service::AuditService* audit_service = nullptr;  // may be absent
  // Parallel runs of the account-level forms: the work table (`db`.`table`, quoted) a pair
  // writes into, and the run's audit entries, which the coordinator publishes with the rows.
  std::string write_table;
  std::shared_ptr<calc::AuditCollector> audit;
  // Parallel runs: the offices of the run's pairs, each once, in the order the pairs start.
  std::vector<std::string> run_offices;
  // The job's progress writes; closed by Stop, so nothing reported later hides the stop.
  std::shared_ptr<service::JobGate> gate;

  // A connection of the job's pool bound to its stop. Throws rovalt::Error "proses dibatalkan"
  // once stopped, and when the pool is missing.
  BoundConn Acquire() const;
  // Progress under `key` (a calculator's own form key).
  void Report(const std::string& key, const std::string& status, int percent,
              const std::string& message) const {
    if (gate) gate->Write(*store, key, status, percent, message);
    else store->Update(key, status, percent, message);
  }
};

// Empties `qualified` (`db`.`table`, already quoted) on one pinned connection of the job: the
// TRUNCATE waits at most 3 s for a lock (the session's lock_wait_timeout, restored afterwards),
// then falls back to a DELETE of at most 30 s. Returns the failure text, empty when emptied.
std::string SafeTruncate(const Job& job, const std::string& qualified);

// The report's offices: its Form 00_4, else the template 00_4, else app_kode_kantor's
// sandi_cabang; the first source with an office wins, a failing one counts as empty.
std::vector<std::string> GetKantorList(const Job& job);

// Deletes the rows of offices outside '' , "000" and `kantor` from the report's position and
// detail tables; an empty list deletes nothing; a failing table is passed over.
void CleanupUnregisteredKantor(const Job& job, const std::vector<std::string>& kantor);

// A single-run calculator: returns normally for success, throws rovalt::Error for failure.
using Calculator = std::function<void(const Job&)>;
// A pair calculator of a parallel run (office, product; product empty for "0016").
using PairCalculator =
    std::function<void(const Job&, const std::string& kantor, const std::string& produk)>;

class WorkerService {
 public:
  explicit WorkerService(std::shared_ptr<TargetHolder> target);
  ~WorkerService();
  WorkerService(const WorkerService&) = delete;
  WorkerService& operator=(const WorkerService&) = delete;

  // Replaces the calculator of a canonical code (and of the codes sharing its lock), or a
  // parallel code's pair calculator. Meant for start-up and tests; jobs under way keep theirs.
  void SetCalculator(const std::string& code, Calculator calc);
  void SetPairCalculator(const std::string& code, PairCalculator calc);
  // The shared services every later job is handed; both outlive the service. Start-up only.
  void SetServices(service::AccService* acc, service::SysParamService* sysparam);
  // The services SetServices handed over (null before it): the report resume reads the ledger
  // through the same cache.
  service::AccService* acc() const { return acc_; }
  service::SysParamService* sysparam() const { return sysparam_; }
  // The audit log later jobs write their automatic corrections to; outlives the service.
  void SetAuditService(service::AuditService* audit);
  // Run-wide steps of a parallel code around its pairs (its lookup caches): `before` after the
  // period and the pairs are known, `after` once the pairs have ended, whatever their outcome.
  // A throwing `before` ends the run "error" with the table untouched.
  // `finish` runs once every pair has succeeded, before the rows are published, on the work
  // table (Job::write_table); a throwing `finish` ends the run "error" with the form untouched.
  struct RunHooks {
    // Before the pairs are looked for, with the job's period and prefix already checked; `after`
    // then runs however the run ends.
    std::function<void(const Job&)> start;
    std::function<void(const Job&)> before;
    std::function<void(const Job&)> after;
    std::function<void(const Job&)> finish;
  };
  void SetRunHooks(const std::string& code, RunHooks hooks);

  bool IsRunning(std::string_view code) const;
  // The canonical code of the running job of report `prefix` that keeps `code` from starting
  // (Update Data runs alone on its report; Forms 06 and 06_1 wait for each other), or "".
  std::string RunningCodeOf(const std::string& prefix, std::string_view code) const;
  // Starts the job of `code` unless its calculator's lock is held, or it is Update Data while a
  // form of the same report runs, or a form while the report's Update Data runs (Update Data
  // reads and rewrites the forms), or Form 06_1 while the report's Form 06 runs or the other way
  // round (06_1 is built from 06's rows); returns whether it started. Forms of one report otherwise run
  // side by side. A job in the way that has been stopped, or has written its end state and is
  // only clearing up, is waited for (at most 30 s), so a sequence that starts the next key once
  // the last one reads final is not refused. The start and the end of the job are recorded in
  // the run journal, the end before the end state shows (service::JobFrame), unless the code
  // names no calculator or the period is no month: that job still ends "error", unrecorded.
  bool Start(std::string_view code, const std::string& periode, const std::string& prefix);
  // Cuts the job holding the code's lock and marks the code's entry stopped, unless the entry
  // has already ended (a finished form keeps "done"). The lock stays held until the job's task
  // has ended.
  void Stop(std::string_view code);
  // Start-up, before any job: the jobs the end of an earlier process cut off read "error"
  // kRunCutOffMessage; the work tables of parallel runs left behind are dropped.
  void RecoverCutOffRuns();
  progress::ProgressState GetProgress(std::string_view code) const;
  // Waits until the code's lock is free (the job's task has ended) or `ctx` is done.
  void WaitIdle(std::string_view code, const Context& ctx) const;
  // Waits until RunningCodeOf(prefix, code) is empty or `ctx` is done.
  void WaitReportIdle(const std::string& prefix, std::string_view code, const Context& ctx) const;

  progress::Store& store() { return *store_; }
  std::shared_ptr<const Target> target() const { return target_->Get(); }

  // The canonical codes (other than Update Data) whose latest job was on report `prefix` and
  // ended "error" or was cut off, from the run journal of the job's target.
  static std::vector<std::string> FailedForms(const Job& job);

  // The text a job ends with when its calculator is not part of this version.
  static std::string NotBuilt(const std::string& code);

 private:
  // The job of a parallel code, without its end state (the frame writes it): throws for failure,
  // its run-wide clean-up and its work table's drop done on every way out.
  void RunParallel(Job job, PairCalculator pair, RunHooks hooks);

  std::shared_ptr<TargetHolder> target_;
  std::unique_ptr<progress::Store> store_;

  mutable std::mutex mu_;  // the tables below
  std::map<std::string, Calculator> calculators_;
  std::map<std::string, PairCalculator> pair_calculators_;
  service::AccService* acc_ = nullptr;
  service::SysParamService* sysparam_ = nullptr;
  service::AuditService* audit_ = nullptr;
  std::map<std::string, RunHooks> run_hooks_;
  // Last: destroyed first, so the jobs it stops and waits for still find the service whole.
  service::JobFrame frame_;
};

}  // namespace rovalt::lapbul
