#pragma once
// The frame every report module runs its background calculation jobs in: one job per lock key,
// its stop, its progress gate, its run-journal record and its end, however the job ends.
//
// Contract:
// - A key holds at most one job. A start on a held key is refused, unless the holder is only
//   settling (stopped, its end reached, or its code's progress already final): then the start
//   waits for it, at most the frame's settle bound, and starts once the key is free.
// - Jobs of other keys may run at the same time; a start's `conflicts` names the running jobs
//   of other keys that keep it from starting (treated as a held key: waited for while settling).
// - The journal records the start before the body runs, and the end (done, error, stopped)
//   before the end state shows in the progress store: whoever reads a final state may start the
//   key again at once and is not refused for the record still being written.
// - Stop closes the job's gate (its `mark` written under it, so no progress the job reports
//   lands after the stopped state), then requests the job's stop: every db::CancellableConn
//   bound to the job's context has its statement cut by KILL QUERY. The key stays held until
//   the job's task has ended.
// - The body's failure (an exception of any kind) ends the job; `end` turns the outcome into
//   the state written. The lock is given back on every way out.
// - The destructor stops every job and waits for their tasks to end.
//
// Thread-safe. No lock of the frame is held while a body, a mark's KILL or a journal write runs.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "modules/common/run_journal.h"
#include "pkg/database/database.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// A job's progress writes, until the job is stopped: after Close nothing written through it
// lands, so the stopped state its closer wrote stays.
class JobGate {
 public:
  // Update of the store, unless closed; returns whether it wrote.
  bool Write(progress::Store& store, std::string_view key, std::string_view status, int percent,
             std::string_view message);
  // Store::Init unless closed.
  bool Init(progress::Store& store, std::string_view key, std::string_view message);
  // Closes the gate; `last` (may be empty) runs under it, after the job's last write.
  void Close(const std::function<void()>& last);
  bool Closed() const;

 private:
  mutable std::mutex mu_;
  bool closed_ = false;
};

// How a job's body ended.
struct JobOutcome {
  bool stopped = false;              // its stop was requested (before or after the body ended)
  std::optional<std::string> error;  // the body threw: the failure's text
};

// The state a job ends with; an empty status writes nothing (the store's state is recorded).
struct JobEndState {
  std::string status;  // "done", "error", "stopped" or ""
  std::string message;
};

// What a job's body is handed.
struct JobRun {
  std::string key;
  std::string code;  // progress key and journal code
  std::string prefix;
  std::string periode;
  Context ctx;  // stopped by Stop
  std::shared_ptr<JobGate> gate;
  progress::Store* store = nullptr;

  // Progress under `key` through the gate.
  bool Report(std::string_view k, std::string_view status, int percent,
              std::string_view message) const {
    return gate->Write(*store, k, status, percent, message);
  }
};

// The identity of a running job, for the conflict rule and the modules' own lookups.
struct JobInfo {
  std::string key;
  std::string code;
  std::string prefix;
};

struct JobStart {
  std::string key;   // lock key
  std::string code;  // progress key, journal code
  std::string prefix;
  std::string periode;
  // The journal's database (empty pool or name: no record).
  db::PoolPtr pool;
  std::string reporting_db;
  // The progress entry's fresh start (Store::Init), written once the key is taken.
  std::string init_message;
  // A running job of another key that keeps this one from starting (may be empty).
  std::function<bool(const JobInfo&)> conflicts;
  // The work; throws for failure. Runs on a task of its own.
  std::function<void(JobRun&)> body;
  // The end state from the outcome; runs after the body, before the journal's end record.
  std::function<JobEndState(JobRun&, const JobOutcome&)> end;
  // Called by Stop after the stop is requested, outside every lock (cutting connections a
  // module tracks itself); may be empty.
  std::function<void()> on_stop;
};

enum class StartResult { kStarted, kBusy, kConflict };

class JobFrame {
 public:
  // `module`: the journal's module name; `settle`: how long a start waits for
  // a settling holder of its key or a conflicting job.
  JobFrame(std::string module, progress::Store& store, std::chrono::milliseconds settle);
  ~JobFrame();
  JobFrame(const JobFrame&) = delete;
  JobFrame& operator=(const JobFrame&) = delete;

  // Throws only when no task can be started for the job (its entry then reads "error").
  StartResult Start(JobStart start);
  // Stops the job holding `key`: `mark` (may be empty) runs under its gate, or alone when no
  // job holds the key. Returns whether a job held it. Does not wait for the job.
  bool Stop(const std::string& key, const std::function<void()>& mark);

  bool IsRunning(const std::string& key) const;
  // The first running job `pred` accepts.
  std::optional<JobInfo> Find(const std::function<bool(const JobInfo&)>& pred) const;
  // Waits until no job holds `key` or `ctx` is done.
  void WaitIdle(const std::string& key, const Context& ctx) const;

  // Start-up, before any job: the module's runs an earlier process left unfinished, shown in
  // the store as cut off (RunJournal::Recover).
  int RecoverCutOffRuns(const db::PoolPtr& pool, const std::string& reporting_db) const;

  progress::Store& store() const { return store_; }
  const RunJournal& journal() const { return journal_; }

 private:
  struct Held {
    uint64_t generation = 0;
    JobInfo info;
    std::stop_source stop;
    std::shared_ptr<JobGate> gate;
    std::function<void()> on_stop;
    bool ending = false;  // the body has returned
  };
  // REQUIRES: mu_ held.
  bool Settling(const Held& h) const;
  void Run(uint64_t generation, JobRun run, JobStart start);
  void Release(const std::string& key, uint64_t generation);

  progress::Store& store_;
  const std::chrono::milliseconds settle_;
  const RunJournal journal_;

  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::map<std::string, Held> held_;  // by key
  uint64_t next_generation_ = 1;
  int tasks_ = 0;
};

}  // namespace rovalt::service
