#pragma once
// The SLIK step runner: starts one step per code as a background task, keeps one stop source
// per running code, and records the step's end state in its own progress store.
//
// Thread-safety: every public call is safe from any thread. `running_` is guarded by
// `running_mu_` alone, held for the map operation only and never together with the store's lock;
// the pool and names by `cfg_mu_`. The destructor stops every run and waits for its task.

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "modules/common/run_journal.h"
#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/slik_step.h"
#include "pkg/database/database.h"
#include "pkg/progress/progress.h"

namespace rovalt::slik::pipeline {

class WorkerService {
 public:
  // `main_name` empty means "bpr_db"; `sys_param` outlives the runner.
  WorkerService(db::PoolPtr pool, service::SysParamGetter& sys_param, const std::string& main_name);
  ~WorkerService();
  WorkerService(const WorkerService&) = delete;
  WorkerService& operator=(const WorkerService&) = delete;

  // Makes `code` (any letter case) a step of the runner, replacing an earlier one; `takes_dates`
  // says whether the paid-off range is handed over. The step table is filled while the
  // composition root is built (and by tests); later steps add themselves here.
  void AddStep(const std::string& code, StepFactory factory, bool takes_dates);

  bool IsRunning(const std::string& code) const;
  // Whether `code` (any letter case) is a step of the runner.
  bool HasStep(const std::string& code) const;
  // The code (as its start gave it) of the step of report `prefix` that is running, or "".
  std::string RunningStepOf(const std::string& prefix) const;

  // Starts the step under `code` in the background. Throws rovalt::Error "Form <code> sedang
  // berjalan" when that code already runs, and "Langkah <running> laporan ini masih berjalan"
  // when another step of the same report (`prefix`) runs: the steps of one report read and
  // rewrite the same tables. Steps of different reports run side by side. `lunas_dates`: the
  // first two elements, trimmed, are handed to the step only when both are non-empty. The start
  // and the end of the run are recorded in the module's run journal.
  void Start(const std::string& code, const std::string& periode, const std::string& prefix,
             const std::string& hitung_debius, const std::vector<std::string>& lunas_dates);

  // Requests the stop of the code's run (if any) and writes "stopped" at once, unless the run has
  // already ended (its end state stays); the run's own end state follows.
  void Stop(const std::string& code);

  // Start-up, before any step runs: the runs the end of an earlier process cut off read "error"
  // kRunCutOffMessage; the work tables such a run left behind are dropped.
  void RecoverCutOffRuns();

  void SetDB(db::PoolPtr pool);
  // REQUIRES: `name` non-empty and trimmed (the reconnect listener checks).
  void SetDBName(const std::string& name);
  void SetAuditService(service::AuditService* audit);

  progress::Store& store() { return *store_; }
  // The process's one segment-builder state, handed to every calculation run; re-pointed with
  // the runner by SetDB and SetDBName.
  FunctionSlik& function_slik() { return *function_slik_; }
  std::string DbMainName() const;
  db::PoolPtr Pool() const;
  std::string DbPelaporan() const;

 private:
  struct StepEntry {
    StepFactory factory;
    bool takes_dates = false;
  };
  struct RunEntry {
    std::stop_source stop;
    std::string code;    // as the start gave it
    std::string prefix;  // the report's
  };
  struct Task {
    std::stop_source stop;
    std::shared_ptr<std::atomic<bool>> finished;
    std::thread thread;
  };

  void RunTask(const std::string& code, const std::string& key, StepArgs args,
               const std::string& mulai, const std::string& selesai, std::stop_source stop);
  void ReapFinished();

  std::unique_ptr<progress::Store> store_;
  service::SysParamGetter& sys_param_;
  std::unique_ptr<FunctionSlik> function_slik_;

  mutable std::mutex cfg_mu_;
  db::PoolPtr pool_;
  std::string db_main_name_;
  std::string db_pelaporan_;
  service::AuditService* audit_ = nullptr;
  std::map<std::string, StepEntry> steps_;  // lower-cased code

  mutable std::mutex running_mu_;
  std::map<std::string, RunEntry> running_;  // lower-cased code
  const service::RunJournal journal_{"SLIK"};

  std::mutex tasks_mu_;
  std::list<Task> tasks_;
};

}  // namespace rovalt::slik::pipeline
