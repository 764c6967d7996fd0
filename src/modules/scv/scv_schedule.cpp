#include "modules/scv/scv_schedule.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "modules/scv/scv_names.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::scv {
namespace {

using namespace std::chrono_literals;

// A form takes minutes; waking this often keeps the run's end close to the form's and costs
// nothing. Waits for a held form wake at once when it is freed.
constexpr auto kPoll = 250ms;
// Between a form's job ending and its end state showing, a few milliseconds at most.
constexpr auto kSettlePoll = 20ms;

std::mutex g_hook_mu;
std::function<void(const std::string&)> g_wait_hook;

void NotifyWaiting(const std::string& code) {
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lk(g_hook_mu);
    hook = g_wait_hook;
  }
  if (hook) hook(code);
}

std::string Joined(const std::vector<std::string>& codes) {
  std::string out;
  for (const auto& c : codes) out += (out.empty() ? "" : ", ") + c;
  return out;
}

bool AnyFormRunning(const ScvWorkerService& worker) {
  for (const auto& code : ScheduledFormCodes())
    if (worker.IsRunning(code)) return true;
  return false;
}

void WaitFree(const ScvWorkerService& worker, const std::string& code) {
  while (worker.IsRunning(code))
    worker.WaitIdle(code, Context(std::chrono::steady_clock::now() + kPoll));
}

// The form's end state. The state counts once the code is free and final: a stop writes
// "stopped" while the job still winds down.
progress::ProgressState WaitEnd(const ScvWorkerService& worker, const std::string& code) {
  for (;;) {
    WaitFree(worker, code);
    progress::ProgressState st = worker.GetProgress(code);
    if (progress::IsFinal(st.status)) return st;
    std::this_thread::sleep_for(kSettlePoll);
  }
}

// Runs the form for the report, or takes over the wait for a run of it started by hand for the
// same report; a run of it for another report, or one already stopped, is waited out first,
// then the form starts.
progress::ProgressState RunForm(ScvWorkerService& worker, const std::string& code,
                                const std::string& period, const std::string& prefix) {
  int idle_refusals = 0;
  for (;;) {
    if (const auto held = worker.RunningPrefix(code)) {
      // A run of the report already stopped and winding down is not taken for the form's end.
      if (*held == prefix && !progress::IsFinal(worker.GetProgress(code).status)) {
        ROVALT_LOG("⏳ [SCHEDULER SCV] Form {} laporan {} sedang berjalan; ditunggu sampai selesai",
                   code, prefix);
        NotifyWaiting(code);
        return WaitEnd(worker, code);
      }
      WaitFree(worker, code);
      continue;
    }
    const ScvStartReply reply = worker.Start(code, period, prefix);
    if (reply.started) return WaitEnd(worker, code);
    if (worker.IsRunning(code)) continue;
    // A form that keeps this one from starting is waited out; a refusal with nothing running
    // (told twice, so a job ending in between is not taken for it) is the run's end.
    if (AnyFormRunning(worker)) {
      idle_refusals = 0;
      std::this_thread::sleep_for(kPoll);
      continue;
    }
    if (++idle_refusals >= 2) throw Error(reply.message);
    std::this_thread::sleep_for(kSettlePoll);
  }
}

bool ReportRegistered(const service::ReportTargetHolder& target, const std::string& prefix) {
  const auto t = target.Get();
  if (!t || !t->pool)
    throw Error("Gagal membaca register laporan SCV: database utama belum terhubung");
  try {
    return !t->pool
                ->Query("SELECT 1 FROM " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                            " WHERE kode_laporan = ? AND prefix_table = ? LIMIT 1",
                        {std::string(kModuleCode), prefix})
                .rows.empty();
  } catch (const std::exception& e) {
    throw Wrap("Gagal membaca register laporan SCV", e);
  }
}

}  // namespace

const std::vector<std::string>& ScheduledFormCodes() {
  static const std::vector<std::string> kCodes = {"DN", "DK", "DS", "updateData"};
  return kCodes;
}

void SetScheduleWaitHookForTest(std::function<void(const std::string& code)> hook) {
  std::lock_guard lk(g_hook_mu);
  g_wait_hook = std::move(hook);
}

void RunScvPeriod(ScvWorkerService& worker, const service::ReportTargetHolder& target,
                  const std::string& period) {
  if (!IsValidPeriode(period)) throw Error("Parameter periode tidak valid: " + period);
  const std::string prefix = period + "_0";
  if (!ReportRegistered(target, prefix))
    throw Error("laporan SCV periode " + period + " belum dibuat");

  std::vector<std::string> absent;
  for (const auto& code : ScheduledFormCodes())
    if (!worker.HasStep(code)) absent.push_back(code);
  if (!absent.empty())
    throw Error("perhitungan SCV periode " + period + ": form " + Joined(absent) +
                " belum tersedia");

  const std::string& update = ScheduledFormCodes().back();
  std::vector<std::string> failed;
  for (const auto& code : ScheduledFormCodes()) {
    if (code == update && !failed.empty()) {
      ROVALT_LOG("⚠️ [SCHEDULER SCV] Form {} laporan {} tidak dijalankan: form {} gagal", code,
                 prefix, Joined(failed));
      break;
    }
    const progress::ProgressState end = RunForm(worker, code, period, prefix);
    if (end.status == "stopped") {
      ROVALT_LOG("⏹️ [SCHEDULER SCV] Form {} laporan {} dihentikan: {}", code, prefix,
                 end.message);
      throw Error(end.message);
    }
    if (end.status != "done") {
      ROVALT_LOG("❌ [SCHEDULER SCV] Form {} laporan {} gagal: {}", code, prefix, end.message);
      failed.push_back(code);
    }
  }
  if (!failed.empty())
    throw Error("perhitungan SCV periode " + period + ": " + std::to_string(failed.size()) +
                " form gagal (" + Joined(failed) + ")");
  ROVALT_LOG("✅ [SCHEDULER SCV] Perhitungan terjadwal laporan {} selesai", prefix);
}

}  // namespace rovalt::scv
