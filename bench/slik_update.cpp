// SLIK data update benchmark (driven by slik_update.sh) on a demo bank whose report 202512_0 the
// calculation benchmark has just calculated: the "UpdateData" step run once. Prints each phase
// with its start (seconds since the step's start), the statements it issued and its three
// slowest, the step's summary line, and one PHASE line per phase with its seconds and the F01
// rows, for the script to compare.
//   run <main-db>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/null_sink.h>

#include "bank_settings.h"
#include "bench_env.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/update_data_worker.h"
#include "modules/slik/pipeline/worker_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

progress::ProgressState RunStep(slik::pipeline::WorkerService& runner, const std::string& code) {
  runner.Start(code, "202512", "202512_0", "YA", {});
  while (runner.IsRunning(code)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return runner.store().Get(code);
}

struct Stamp {
  int percent;
  double seconds;
  int statements;
  size_t timings;  // the step's timed statements so far
};

// The slowest statements of a phase (timings [from, to) of the step): three, or
// ROVALT_BENCH_SLOWEST of them.
void PrintSlowest(const std::vector<slik::pipeline::UpdateDataWorker::Timing>& all, size_t from,
                  size_t to) {
  std::vector<const slik::pipeline::UpdateDataWorker::Timing*> phase;
  for (size_t i = from; i < std::min(to, all.size()); ++i) phase.push_back(&all[i]);
  std::sort(phase.begin(), phase.end(), [](auto* a, auto* b) { return a->ms > b->ms; });
  const char* env = std::getenv("ROVALT_BENCH_SLOWEST");
  const size_t n = env ? std::strtoul(env, nullptr, 10) : 3;
  for (size_t i = 0; i < std::min(n, phase.size()); ++i)
    std::printf("             %9.1f ms  %s\n", phase[i]->ms, phase[i]->label.c_str());
}

int Run(const std::string& main_db) {
  auto pool = db::Pool::Create(Account(main_db));
  BankSettings settings;
  settings.Read(*pool, main_db);
  const std::string rep = main_db + "_pelaporan";
  // ROVALT_BENCH_LOG=1 keeps the step's own lines (slow statements among them).
  if (!std::getenv("ROVALT_BENCH_LOG")) {
    logger::Get()->sinks().clear();
    logger::Get()->sinks().push_back(std::make_shared<spdlog::sinks::null_sink_mt>());
  }
  const std::string f01 = db::QuoteIdent(rep, "202512_0_slik_f01");

  slik::pipeline::WorkerService runner(pool, settings, main_db);
  std::mutex mu;
  std::vector<Stamp> stamps;
  Clock::time_point t0;
  // The step's statement times as of its last phase (the step is gone after its run).
  std::vector<slik::pipeline::UpdateDataWorker::Timing> timings;
  runner.AddStep(
      slik::pipeline::kUpdateDataCode,
      [&](const slik::pipeline::StepArgs& a) {
        auto w = std::make_unique<slik::pipeline::UpdateDataWorker>(a);
        auto* self = w.get();
        w->SetPhaseHook([&, self](int pct, const Context&) {
          std::lock_guard lk(mu);
          stamps.push_back({pct, Seconds(t0), self->StatementCount(), self->Timings().size()});
          timings = self->Timings();
        });
        return w;
      },
      false);

  const int64_t rows = std::stoll(*pool->Query("SELECT COUNT(*) FROM " + f01).rows[0][0]);
  std::printf("UpdateData, %lld F01 rows before the step:\n", static_cast<long long>(rows));
  t0 = Clock::now();
  const auto st = RunStep(runner, slik::pipeline::kUpdateDataCode);
  const double total = Seconds(t0);
  std::printf("status %s: %s (%.2f s)\n", st.status.c_str(), st.message.c_str(), total);
  for (const std::string& line : st.logs)
    if (line.find("📊") != std::string::npos) std::printf("  %s\n", line.c_str());
  // A phase ends where the next one starts (the last one at the step's end).
  for (size_t i = 0; i < stamps.size(); ++i) {
    const double end = i + 1 < stamps.size() ? stamps[i + 1].seconds : total;
    const int stmts = (i + 1 < stamps.size() ? stamps[i + 1].statements : stamps[i].statements) -
                      stamps[i].statements;
    std::printf("  %7.3f s  %3d %%  %3d statements\n", stamps[i].seconds, stamps[i].percent, stmts);
    PrintSlowest(timings, stamps[i].timings, i + 1 < stamps.size() ? stamps[i + 1].timings : SIZE_MAX);
    std::printf("PHASE percent=%d seconds=%.4f statements=%d f01_rows=%lld\n", stamps[i].percent,
                end - stamps[i].seconds, stmts, static_cast<long long>(rows));
  }
  std::printf("RESULT seconds=%.3f f01_rows=%lld\n", total, static_cast<long long>(rows));
  return st.status == "done" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 3 && std::string(argv[1]) == "run") return Run(argv[2]);
    std::cerr << "usage: bench_slik_update run <main-db>\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "bench_slik_update: " << e.what() << "\n";
    return 1;
  }
}
