/*
 * Turns a start request into a background job and maps its end to a progress state. Start checks
 * for running jobs, looks up the step, checks the inputs, then packs an ScvJob into the body and
 * end callbacks of a JobStart that frame_ runs. The body runs the step and the end callback picks
 * the final text; the two share one summary string. Stop and the query methods go to the frame or
 * the store without taking start_mu_, so they can be called while a Start is still waiting.
 */
#include "modules/scv/scv_worker_service.h"

#include <chrono>
#include <cstdio>

#include "modules/scv/scv_names.h"
#include "modules/scv/scv_steps.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

using namespace std::chrono_literals;

// A stopped job frees its code this long after the stop at the latest, as its statements are
// cut: a start meeting it waits for it rather than being refused.
constexpr auto kSettle = 5s;

constexpr const char* kStopped = "⏹️ Proses dihentikan oleh user.";

// 850ms, 4.25s, 1m4.25s.
std::string Elapsed(std::chrono::steady_clock::time_point since) {
  // The steady clock keeps a change of the system time out of the figure. Minutes are the largest
  // unit: 3725.5 s gives 62 whole minutes and a rest of 5.5, printed as 62m5.50s.
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  char buf[48];
  if (s < 1) std::snprintf(buf, sizeof(buf), "%.0fms", s * 1000);
  else if (s < 60) std::snprintf(buf, sizeof(buf), "%.2fs", s);
  else std::snprintf(buf, sizeof(buf), "%dm%.2fs", static_cast<int>(s / 60), s - 60 * static_cast<int>(s / 60));
  return buf;
}

// A throw that no step owns: the run still ends, as "error", and the process goes on.
Error Panic(const std::string& code, std::string_view what) {
  ROVALT_LOG("🔥 [SCV Form {}] CRITICAL PANIC RECOVERED: {}", code, what);
  return Error("Panic terjadi saat perhitungan: " + std::string(what));
}

}  // namespace

// The keys are the exact codes Start accepts. A new code needs its entry here, and the refusal
// text in Start, which lists the names by hand, has to follow.
ScvSteps ProductionSteps() {
  return ScvSteps{{"DN", RunDn}, {"DK", RunDk}, {"DS", RunDs}, {"updateData", RunUpdateData}};
}

// The service and the frame write to the same store, held by reference, and the handles are plain
// pointers copied into each job. Whatever they point to has to outlive the jobs.
ScvWorkerService::ScvWorkerService(std::shared_ptr<service::ReportTargetHolder> target,
                                   ScvHandles handles, ScvSteps steps, progress::Store& store)
    : target_(std::move(target)),
      handles_(handles),
      steps_(std::move(steps)),
      store_(store),
      frame_("SCV", store, kSettle) {}

ScvWorkerService::~ScvWorkerService() = default;

// Runs the cheap shape checks first, so a malformed prefix or period is refused before the
// database is asked. The first failing check decides the message.
std::string ScvWorkerService::CheckInputs(const std::string& periode,
                                          const std::string& prefix) const {
  if (!IsValidPrefix(prefix)) return "Parameter prefixTable tidak valid: " + prefix;
  if (!IsValidPeriode(periode)) return "Parameter periode tidak valid: " + periode;
  // The prefix names the report's tables; a run of another month would fill them.
  if (prefix.compare(0, 6, periode) != 0) return "Parameter prefixTable tidak valid: " + prefix;
  const auto t = target_->Get();
  if (!t || !t->pool) return "koneksi database utama belum tersedia";
  try {
    // The table name goes through QuoteIdent because an identifier cannot be a bound parameter;
    // the module code and the prefix are bound as values.
    if (t->pool
            ->Query("SELECT 1 FROM " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                        " WHERE kode_laporan = ? AND prefix_table = ? LIMIT 1",
                    {std::string(kModuleCode), prefix})
            .rows.empty())
      return "laporan SCV " + prefix + " belum dibuat";
  } catch (const std::exception& e) {
    // A register that cannot be read counts as a refusal, so no job starts on an unconfirmed
    // report.
    return "gagal membaca register laporan SCV: " + std::string(e.what());
  }
  return "";
}

ScvStartReply ScvWorkerService::Start(std::string_view code_in, std::string_view periode_in,
                                      std::string_view prefix_in) {
  const std::string code(code_in);
  // Held until Start returns, including the time the frame waits for a stopped job of this code to
  // wind down. Starts of other codes queue behind that wait.
  std::lock_guard lock(start_mu_);
  // A stopped job winding down is not "running": the frame waits for it below.
  if (frame_.IsRunning(code) && !progress::IsFinal(store_.Get(code).status))
    return {false, "⚠️ Form " + code + " sedang berjalan."};
  // The update step reads what DN, DK and DS write: it waits for their end, never races it.
  if (code == "updateData")
    for (const char* input : {"DN", "DK", "DS"})
      if (frame_.IsRunning(input) && !progress::IsFinal(store_.Get(input).status))
        return {false, "⚠️ Form " + std::string(input) + " sedang berjalan."};
  // The lookup is by exact code, so "dn" finds nothing and is refused even though the store would
  // read DN's entry for it.
  const auto step = steps_.find(code);
  if (step == steps_.end())
    return {false, "❌ Form " + code + " tidak dikenali. Gunakan DN, DK, DS, atau updateData."};
  const std::string periode(utils::TrimSpace(periode_in));
  const std::string prefix(utils::TrimSpace(prefix_in));
  if (std::string refusal = CheckInputs(periode, prefix); !refusal.empty()) return {false, refusal};

  // The job gets its own copies of the strings and pointers, since it runs on after Start has
  // returned. The audit service is read once here, so a later SetAuditService does not reach this
  // run.
  ScvJob job;
  job.code = code;
  job.periode = periode;
  job.prefix = prefix;
  job.target = target_->Get();
  job.sysparam = handles_.sysparam;
  job.refmap = handles_.refmap;
  job.columns = handles_.columns;
  job.queries = handles_.queries;
  job.deposits = handles_.deposits;
  job.audit = audit_.load();

  service::JobStart s;
  // The key is what the frame tells jobs apart by. Using the code allows one job per code, and
  // RunningPrefix searches by the same value.
  s.key = code;
  s.code = code;
  s.prefix = prefix;
  s.periode = periode;
  s.pool = job.target->pool;
  s.reporting_db = job.target->reporting_name;
  s.init_message = "🚀 Memulai proses...";
  const auto started = std::chrono::steady_clock::now();
  // Shared by both callbacks: the body writes the step's summary and the end callback reads it,
  // after the locals of Start are gone.
  auto summary = std::make_shared<std::string>();
  // Mutable because the captured job gets its context and record callback only once the run
  // exists. The record callback refers to run, so a step must not keep it beyond the run.
  s.body = [job, run_step = step->second, summary](service::JobRun& run) mutable {
    job.ctx = run.ctx;
    job.record = [&run](std::string_view status, int percent, const std::string& message) {
      run.Report(run.code, status, percent, message);
    };
    try {
      *summary = run_step(job);
    } catch (const Error&) {
      // An Error already carries the text for the user and passes through unchanged. This clause
      // stands before the wider ones, as the last of them would wrap it as a panic.
      throw;
    } catch (const std::exception& e) {
      throw Panic(job.code, e.what());
    } catch (...) {
      throw Panic(job.code, "kegagalan tak dikenal");
    }
  };
  s.end = [code, started, summary](service::JobRun&,
                                   const service::JobOutcome& o) -> service::JobEndState {
    // Stopped: the state the stop wrote stays.
    if (o.stopped) return {};
    if (o.error) {
      ROVALT_LOG("❌ [SCV Form {}] Gagal perhitungan setelah {}: {}", code, Elapsed(started),
                 *o.error);
      return {"error", *o.error};
    }
    ROVALT_LOG("✅ [SCV Form {}] Perhitungan selesai dalam {}", code, Elapsed(started));
    // A step that returns an empty summary still ends with a readable text: for DN it is "✅ Form
    // DN selesai."
    return {"done", summary->empty() ? "✅ Form " + code + " selesai." : *summary};
  };
  ROVALT_LOG("🚀 [SCV Form {}] Memulai proses perhitungan (periode: {}, prefix: {})...", code,
             periode, prefix);
  try {
    // A code still held after the settle time comes back as a result other than kStarted, while
    // other failures arrive as exceptions. Both become a refusal, so the caller gets a reply
    // either way.
    if (frame_.Start(std::move(s)) != service::StartResult::kStarted)
      return {false, "Form " + code + " sedang berjalan"};
  } catch (const std::exception& e) {
    return {false, "❌ Gagal memulai Form " + code + ": " + e.what()};
  }
  return {true, "Worker Form " + code + " dimulai."};
}

void ScvWorkerService::Stop(std::string_view code_in) {
  const std::string code(code_in);
  ROVALT_LOG("🛑 [SCV Form {}] Menghentikan proses...", code);
  // The store folds case: "dn" names DN's entry, which a stop of "dn" must not relabel while
  // DN runs on.
  for (const auto& [known, _] : steps_)
    if (known != code && utils::Lower(known) == utils::Lower(code) && frame_.IsRunning(known))
      return;
  // The callback borrows code and this, so it has to run before the call returns.
  frame_.Stop(code, [&] { store_.Update(code, "stopped", 100, kStopped); });
}

// Stays true while a stopped job winds down, which is why Start also looks at the stored status
// before it refuses.
bool ScvWorkerService::IsRunning(std::string_view code) const {
  return frame_.IsRunning(std::string(code));
}

std::optional<std::string> ScvWorkerService::RunningPrefix(std::string_view code) const {
  const auto held = frame_.Find([&](const service::JobInfo& j) { return j.key == code; });
  if (!held) return std::nullopt;
  return held->prefix;
}

progress::ProgressState ScvWorkerService::GetProgress(std::string_view code) const {
  return store_.Get(code);
}

void ScvWorkerService::WaitIdle(std::string_view code, const Context& ctx) const {
  frame_.WaitIdle(std::string(code), ctx);
}

// Does nothing when there is no target or pool. Otherwise it uses the same pool and reporting name
// that Start gives each job.
void ScvWorkerService::RecoverCutOffRuns() {
  const auto t = target_->Get();
  if (t && t->pool) frame_.RecoverCutOffRuns(t->pool, t->reporting_name);
}

}  // namespace rovalt::scv
