#include "modules/common/job_frame.h"

#include <algorithm>
#include <exception>
#include <thread>


namespace rovalt::service {

using namespace std::chrono_literals;

bool JobGate::Write(progress::Store& store, std::string_view key, std::string_view status,
                    int percent, std::string_view message) {
  std::lock_guard lk(mu_);
  if (closed_) return false;
  store.Update(key, status, percent, message);
  return true;
}

bool JobGate::Init(progress::Store& store, std::string_view key, std::string_view message) {
  std::lock_guard lk(mu_);
  if (closed_) return false;
  store.Init(key, message);
  return true;
}

void JobGate::Close(const std::function<void()>& last) {
  std::lock_guard lk(mu_);
  closed_ = true;
  if (last) last();
}

bool JobGate::Closed() const {
  std::lock_guard lk(mu_);
  return closed_;
}

JobFrame::JobFrame(std::string module, progress::Store& store, std::chrono::milliseconds settle)
    : store_(store), settle_(settle), journal_(std::move(module)) {}

JobFrame::~JobFrame() {
  std::vector<std::stop_source> stops;
  {
    std::lock_guard lk(mu_);
    for (auto& [_, h] : held_) stops.push_back(h.stop);
  }
  for (auto& s : stops) s.request_stop();
  std::unique_lock lk(mu_);
  cv_.wait(lk, [this] { return tasks_ == 0; });
}

bool JobFrame::Settling(const Held& h) const {
  return h.ending || h.stop.stop_requested() || h.gate->Closed() ||
         progress::IsFinal(store_.Get(h.info.code).status);
}

StartResult JobFrame::Start(JobStart start) {
  JobRun run;
  run.key = start.key;
  run.code = start.code;
  run.prefix = start.prefix;
  run.periode = start.periode;
  run.store = &store_;
  run.gate = std::make_shared<JobGate>();
  uint64_t generation = 0;
  {
    std::unique_lock lk(mu_);
    const auto until = std::chrono::steady_clock::now() + settle_;
    for (;;) {
      const Held* blocker = nullptr;
      StartResult why = StartResult::kBusy;
      if (auto it = held_.find(start.key); it != held_.end()) {
        blocker = &it->second;
      } else if (start.conflicts) {
        for (const auto& [key, h] : held_)
          if (start.conflicts(h.info)) {
            blocker = &h;
            why = StartResult::kConflict;
            break;
          }
      }
      if (!blocker) break;
      // A holder still at work refuses the start; one only settling is waited for.
      if (!Settling(*blocker) || std::chrono::steady_clock::now() >= until) return why;
      cv_.wait_until(lk, std::min(until, std::chrono::steady_clock::now() + 100ms));
    }
    Held h;
    h.generation = generation = next_generation_++;
    h.info = JobInfo{start.key, start.code, start.prefix};
    h.gate = run.gate;
    h.on_stop = start.on_stop;
    run.ctx = Context(h.stop.get_token());
    held_.emplace(start.key, std::move(h));
    ++tasks_;
    // Under the lock: a start meeting this key must see the fresh entry, not the last run's end.
    run.gate->Init(store_, start.code, start.init_message);
  }
  journal_.Started(start.pool, start.reporting_db, start.code, start.prefix, start.periode);
  const std::string key = start.key;
  const std::string code = start.code;
  const db::PoolPtr pool = start.pool;
  const std::string reporting_db = start.reporting_db;
  try {
    std::thread([this, generation, run = std::move(run), start = std::move(start)]() mutable {
      Run(generation, std::move(run), std::move(start));
    }).detach();
  } catch (const std::exception& e) {
    // No task to end it: the job ends here, and the key is free again.
    journal_.Ended(pool, reporting_db, code, "error");
    store_.Update(code, "error", 100, std::string("❌ Error: ") + e.what());
    Release(key, generation);
    throw;
  }
  return StartResult::kStarted;
}

void JobFrame::Run(uint64_t generation, JobRun run, JobStart start) {
  const std::string key = run.key;
  {
    JobOutcome outcome;
    try {
      run.ctx.Check();
      if (!start.body) throw std::runtime_error("worker tidak ditemukan untuk Form " + run.code);
      start.body(run);
    } catch (const std::exception& e) {
      outcome.error = e.what();
    } catch (...) {
      outcome.error = "kegagalan tak dikenal di dalam perhitungan";
    }
    outcome.stopped = run.ctx.Stopped();
    {
      std::lock_guard lk(mu_);
      if (auto it = held_.find(key); it != held_.end() && it->second.generation == generation)
        it->second.ending = true;
    }
    JobEndState end;
    try {
      if (start.end) end = start.end(run, outcome);
    } catch (const std::exception& e) {
      end = {"error", std::string("❌ Error: ") + e.what()};
    }
    // The record first: a page that reads the final state may start the key again at once.
    std::string status = end.status.empty() ? store_.Get(run.code).status : end.status;
    if (!progress::IsFinal(status)) status = outcome.stopped ? "stopped" : "error";
    journal_.Ended(start.pool, start.reporting_db, run.code, status);
    if (!end.status.empty()) store_.Update(run.code, end.status, 100, end.message);
    // What the job holds (its calculators' captures) goes before the key is free.
    start = JobStart{};
    run = JobRun{};
  }
  Release(key, generation);
}

void JobFrame::Release(const std::string& key, uint64_t generation) {
  std::lock_guard lk(mu_);
  if (auto it = held_.find(key); it != held_.end() && it->second.generation == generation)
    held_.erase(it);
  --tasks_;
  cv_.notify_all();
}

bool JobFrame::Stop(const std::string& key, const std::function<void()>& mark) {
  std::shared_ptr<JobGate> gate;
  std::stop_source stop;
  std::function<void()> on_stop;
  {
    std::lock_guard lk(mu_);
    if (auto it = held_.find(key); it != held_.end()) {
      gate = it->second.gate;
      stop = it->second.stop;
      on_stop = it->second.on_stop;
    }
  }
  if (!gate) {
    if (mark) mark();
    return false;
  }
  gate->Close(mark);
  // Outside every lock: the stop's callbacks send KILL QUERY and wait for the server.
  stop.request_stop();
  if (on_stop) on_stop();
  std::lock_guard lk(mu_);
  cv_.notify_all();
  return true;
}

bool JobFrame::IsRunning(const std::string& key) const {
  std::lock_guard lk(mu_);
  return held_.count(key) > 0;
}

std::optional<JobInfo> JobFrame::Find(const std::function<bool(const JobInfo&)>& pred) const {
  std::lock_guard lk(mu_);
  for (const auto& [_, h] : held_)
    if (pred(h.info)) return h.info;
  return std::nullopt;
}

void JobFrame::WaitIdle(const std::string& key, const Context& ctx) const {
  std::unique_lock lk(mu_);
  while (held_.count(key) && !ctx.Done()) cv_.wait_for(lk, 200ms);
}

int JobFrame::RecoverCutOffRuns(const db::PoolPtr& pool, const std::string& reporting_db) const {
  if (!pool) return 0;
  return journal_.Recover(pool, reporting_db, store_);
}

}  // namespace rovalt::service
