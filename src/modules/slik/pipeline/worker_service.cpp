#include "modules/slik/pipeline/worker_service.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {
namespace {

using utils::Lower;

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

WorkerService::WorkerService(db::PoolPtr pool, service::SysParamGetter& sys_param,
                             const std::string& main_name)
    : store_(progress::NewStore()), sys_param_(sys_param), pool_(std::move(pool)) {
  db_main_name_ = Trim(main_name).empty() ? "bpr_db" : Trim(main_name);
  db_pelaporan_ = db_main_name_ + "_pelaporan";
  function_slik_ = std::make_unique<FunctionSlik>(pool_, db_main_name_, &sys_param_);
}

WorkerService::~WorkerService() {
  std::list<Task> tasks;
  {
    std::lock_guard lk(tasks_mu_);
    tasks.swap(tasks_);
  }
  for (Task& t : tasks) t.stop.request_stop();
  for (Task& t : tasks)
    if (t.thread.joinable()) t.thread.join();
}

void WorkerService::AddStep(const std::string& code, StepFactory factory, bool takes_dates) {
  std::lock_guard lk(cfg_mu_);
  steps_[Lower(code)] = StepEntry{std::move(factory), takes_dates};
}

bool WorkerService::IsRunning(const std::string& code) const {
  std::lock_guard lk(running_mu_);
  return running_.count(Lower(code)) > 0;
}

bool WorkerService::HasStep(const std::string& code) const {
  std::lock_guard lk(cfg_mu_);
  return steps_.count(Lower(code)) > 0;
}

std::string WorkerService::RunningStepOf(const std::string& prefix) const {
  std::lock_guard lk(running_mu_);
  for (const auto& [_, run] : running_)
    if (run.prefix == prefix) return run.code;
  return "";
}

void WorkerService::Start(const std::string& code, const std::string& periode,
                          const std::string& prefix, const std::string& hitung_debius,
                          const std::vector<std::string>& lunas_dates) {
  const std::string key = Lower(code);
  std::string mulai, selesai;
  if (lunas_dates.size() >= 2) {
    mulai = Trim(lunas_dates[0]);
    selesai = Trim(lunas_dates[1]);
  }
  std::stop_source stop;
  {
    std::lock_guard lk(running_mu_);
    if (running_.count(key)) throw Error("Form " + code + " sedang berjalan");
    for (const auto& [_, run] : running_)
      if (run.prefix == prefix) throw Error("Langkah " + run.code + " laporan ini masih berjalan");
    running_.emplace(key, RunEntry{stop, code, prefix});
  }
  store_->Init(code, "🚀 Memulai proses " + code + "...");

  StepArgs args;
  {
    std::lock_guard lk(cfg_mu_);
    args.pool = pool_;
    args.db_pelaporan = db_pelaporan_;
    args.audit = audit_;
  }
  journal_.Started(args.pool, args.db_pelaporan, code, prefix, periode);
  args.periode = periode;
  args.prefix_table = prefix;
  args.hitung_debius = hitung_debius;
  args.sys_param = &sys_param_;
  args.store = store_.get();

  ReapFinished();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lk(tasks_mu_);
  Task& task = tasks_.emplace_back();
  task.stop = stop;
  task.finished = finished;
  task.thread = std::thread([this, code, key, args = std::move(args), mulai, selesai, stop,
                             finished]() mutable {
    RunTask(code, key, std::move(args), mulai, selesai, stop);
    finished->store(true);
  });
}

void WorkerService::RunTask(const std::string& code, const std::string& key, StepArgs args,
                            const std::string& mulai, const std::string& selesai,
                            std::stop_source stop) {
  const Context ctx(stop.get_token());
  std::string failure;
  bool failed = false;
  try {
    StepEntry entry;
    bool known = false;
    {
      std::lock_guard lk(cfg_mu_);
      auto it = steps_.find(key);
      if (it != steps_.end()) {
        entry = it->second;
        known = true;
      }
    }
    if (!known) throw Error("Form kode " + code + " tidak dikenali");
    std::unique_ptr<SlikStep> step = entry.factory(args);
    if (entry.takes_dates && !mulai.empty() && !selesai.empty()) step->SetLunasDates(mulai, selesai);
    step->Run(ctx);
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();
  } catch (...) {
    // A step throwing something that is not an exception must still end its code and free it.
    failed = true;
    failure = "Gagal menjalankan proses " + code + ": kesalahan tak dikenal";
  }
  const std::string status = !failed ? "done" : stop.stop_requested() ? "stopped" : "error";
  // Recorded before the end state shows: the page starts the report's next step once it reads
  // the end, and the step holds its report until the key below is gone.
  journal_.Ended(args.pool, args.db_pelaporan, code, status);
  if (status == "done")
    store_->Update(code, "done", 100, "✅ Selesai. Proses " + code + " selesai diproses.");
  else if (status == "stopped")
    store_->Update(code, "stopped", 100, "🛑 Proses " + code + " dihentikan.");
  else
    store_->Update(code, "error", 100, failure);

  // Only now may the code start again: a start in between would re-Init an entry the end state
  // is still being written to.
  std::lock_guard lk(running_mu_);
  auto it = running_.find(key);
  // A stop followed by a new start put another run's source under the key: leave that one.
  if (it != running_.end() && it->second.stop == stop) running_.erase(it);
}

void WorkerService::Stop(const std::string& code) {
  std::optional<std::stop_source> run;
  {
    std::lock_guard lk(running_mu_);
    auto it = running_.find(Lower(code));
    if (it != running_.end()) {
      run = it->second.stop;
      running_.erase(it);
    }
  }
  // Written before the stop is requested: a step that ends at once must find this entry to
  // replace, never have its own end state overwritten by it. A step that has already ended
  // keeps its end state: its tables are complete.
  store_->UpdateUnlessFinal(code, "stopped", 100, "🛑 Proses " + code + " dihentikan pengguna.");
  if (run) run->request_stop();
}

void WorkerService::RecoverCutOffRuns() {
  db::PoolPtr pool;
  std::string reporting;
  {
    std::lock_guard lk(cfg_mu_);
    pool = pool_;
    reporting = db_pelaporan_;
  }
  journal_.Recover(pool, reporting, *store_);
  // The calculation's phase tables (side_debius), rebuilt by every run and dropped at its end.
  service::DropLeftoverTables(pool, reporting, "%\\_slik\\_temp\\_%",
                              "[A-Za-z0-9_]{1,42}_slik_temp_(debius|hapus_tagih)");
}

void WorkerService::ReapFinished() {
  std::list<Task> done;
  {
    std::lock_guard lk(tasks_mu_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
      auto next = std::next(it);
      if (it->finished->load()) done.splice(done.end(), tasks_, it);
      it = next;
    }
  }
  for (Task& t : done)
    if (t.thread.joinable()) t.thread.join();
}

void WorkerService::SetDB(db::PoolPtr pool) {
  function_slik_->SetDB(pool);
  std::lock_guard lk(cfg_mu_);
  pool_ = std::move(pool);
}

void WorkerService::SetDBName(const std::string& name) {
  function_slik_->SetDBName(name);
  std::lock_guard lk(cfg_mu_);
  db_main_name_ = name;
  db_pelaporan_ = name + "_pelaporan";
}

void WorkerService::SetAuditService(service::AuditService* audit) {
  std::lock_guard lk(cfg_mu_);
  audit_ = audit;
}

std::string WorkerService::DbMainName() const {
  std::lock_guard lk(cfg_mu_);
  return db_main_name_;
}

db::PoolPtr WorkerService::Pool() const {
  std::lock_guard lk(cfg_mu_);
  return pool_;
}

std::string WorkerService::DbPelaporan() const {
  std::lock_guard lk(cfg_mu_);
  return db_pelaporan_;
}

}  // namespace rovalt::slik::pipeline
