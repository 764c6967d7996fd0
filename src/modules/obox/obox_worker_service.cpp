#include "modules/obox/obox_worker_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>

#include "modules/common/core_indexes.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_uns_sync.h"
#include "modules/obox/obox_workers.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

using namespace std::chrono_literals;

// A stopped job frees its code this long after the stop at the latest, as its statements are
// cut: a start meeting it waits for it rather than being refused.
constexpr auto kSettle = 5s;

std::string Elapsed(std::chrono::steady_clock::time_point since) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - since);
  return std::to_string(ms.count()) + "ms";
}

// Waits `d` unless the job is stopped first; throws "dibatalkan" then.
void StoppableWait(const ObxJob& job, std::chrono::milliseconds d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  cv.wait_for(lk, job.ctx.stop_token(), d, [] { return false; });
  job.CheckStop();
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

int Num(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// "yyyymmdd" naming a day of the calendar, or "yyyymm" a month.
bool IsRealPeriode(std::string_view p) {
  if (!AllDigits(p) || (p.size() != 8 && p.size() != 6)) return false;
  const int y = Num(p.substr(0, 4));
  const int m = Num(p.substr(4, 2));
  if (y < 1 || m < 1 || m > 12) return false;
  if (p.size() == 6) return true;
  const int d = Num(p.substr(6, 2));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int last = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return d >= 1 && d <= last;
}

// A prefix the page sends when it has none.
bool IsMissingPrefix(const std::string& prefix) {
  const std::string p = utils::Lower(prefix);
  return p.empty() || p.find("null") != std::string::npos ||
         p.find("undefined") != std::string::npos;
}

}  // namespace

std::string NormalizeJobCode(std::string_view code) {
  return utils::Lower(utils::TrimSpace(code));
}

void RunUpdateData(const ObxJob& job) {
  job.Report(10, "🔄 Mempersiapkan validasi data OBOX...");
  job.Report(40, "🔄 Menjalankan pemeriksaan konsistensi data...");
  StoppableWait(job, 300ms);
  job.CheckStop();
  job.Report(75, "🔄 Memperbarui status kelayakan laporan...");
  StoppableWait(job, 300ms);
  job.Report(100, "✅ Update Data OBOX Selesai");
}

ObxWorkerService::ObxWorkerService(std::shared_ptr<service::ReportTargetHolder> target,
                                   service::SysParamService* sysparam, service::AccService* acc,
                                   progress::Store& store)
    : target_(std::move(target)),
      sysparam_(sysparam),
      acc_(acc),
      store_(store),
      frame_("OBOX", store, kSettle) {
  workers_["cr006"] = RunCr006;
  workers_["cr007"] = RunCr007;
  workers_["cr008"] = RunCr008;
  workers_["cr009"] = RunCr009;
  workers_["lq003"] = RunLq003;
  workers_["lq004"] = RunLq004;
  workers_["lq005"] = RunLq005;
  workers_["lq006"] = RunLq006;
  workers_["op001"] = RunOp001;
  workers_["op002"] = RunOp002;
  workers_["op003"] = RunOp003;
  workers_[std::string(kUpdateDataCode)] = RunUpdateData;
}

ObxWorkerService::~ObxWorkerService() = default;

void ObxWorkerService::SetWorker(std::string_view code, ObxWorker worker) {
  const std::string c = NormalizeJobCode(code);
  std::lock_guard lk(mu_);
  if (workers_.count(c)) workers_[c] = std::move(worker);
}

std::string ObxWorkerService::CheckStart(std::string& prefix, std::string& periode,
                                         const std::string& raw_prefix) {
  const std::shared_ptr<const service::ReportTarget> t = target_->Get();
  if (IsMissingPrefix(prefix)) {
    prefix = periode + "_0";
    ROVALT_LOG("⚠️ [OBOX Worker] prefixTable '{}' tidak valid, dinormalisasi menjadi: '{}'",
               raw_prefix, prefix);
    // The register rows of the date saved without a prefix are that routine report's.
    if (IsValidPrefix(prefix) && IsRealPeriode(periode) && periode.size() == 8 && t && t->pool) {
      try {
        t->pool->Exec("UPDATE " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                          " SET prefix_table = ?, jenis_pelaporan = '0' WHERE kode_laporan = "
                          "'OBOX' AND periode = ? AND (prefix_table IS NULL OR prefix_table = '' "
                          "OR LOWER(prefix_table) LIKE '%null%' OR LOWER(prefix_table) LIKE "
                          "'%undefined%')",
                      {prefix, periode});
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [OBOX Worker] Perbaikan prefix register periode {} gagal: {}", periode,
                   e.what());
      }
    }
  }
  if (!IsValidPrefix(prefix)) return "prefixTable tidak valid";
  if (!IsRealPeriode(periode)) return "periode tidak valid: " + periode;
  std::optional<std::string> report_date;
  if (t && t->pool) {
    try {
      auto rs = t->pool->Query("SELECT periode FROM " +
                                   db::QuoteIdent(t->main_name, "status_pelaporan") +
                                   " WHERE kode_laporan = 'OBOX' AND prefix_table = ? ORDER BY id "
                                   "DESC LIMIT 1",
                               {prefix});
      if (!rs.rows.empty()) report_date = rs.rows[0][0].value_or("");
    } catch (const std::exception& e) {
      // A register that cannot be read confirms no report: nothing starts.
      ROVALT_LOG("⚠️ [OBOX Worker] Register laporan prefix {} tidak terbaca: {}", prefix, e.what());
    }
  }
  if (!report_date) return "⚠️ Laporan OBOX dengan prefix " + prefix + " tidak ditemukan.";
  const std::string row = std::string(utils::TrimSpace(*report_date));
  if (row.compare(0, periode.size(), periode) != 0 || row.size() != 8)
    return "periode " + periode + " tidak sesuai dengan laporan " + prefix;
  periode = row;
  return "";
}

ObxStartReply ObxWorkerService::Start(std::string_view raw, const std::string& raw_periode,
                                      const std::string& raw_prefix) {
  const std::string code = NormalizeJobCode(raw);
  const std::string upper = utils::Upper(code);
  std::string periode = std::string(utils::TrimSpace(raw_periode));
  std::string prefix = std::string(utils::TrimSpace(raw_prefix));
  if (std::string failure = CheckStart(prefix, periode, raw_prefix); !failure.empty())
    return {false, failure};

  ObxWorker worker;
  {
    std::lock_guard lk(mu_);
    if (auto it = workers_.find(code); it != workers_.end()) worker = it->second;
  }
  if (!worker) {
    const std::string failure = "Form code '" + code + "' tidak dikenali";
    ROVALT_LOG("❌ [OBOX Form {}] Gagal membuat task: {}", upper, failure);
    store_.Init(code, "🚀 Memulai perhitungan Form " + upper + "...");
    store_.Update(code, "error", 100, failure);
    return {false, failure};
  }

  ObxJob job;
  job.code = code;
  job.periode = periode;
  job.prefix = prefix;
  job.target = target_->Get();
  job.sysparam = sysparam_;
  job.acc = acc_;

  service::JobStart s;
  s.key = code;
  s.code = code;
  s.prefix = prefix;
  s.periode = periode;
  if (job.target) {
    s.pool = job.target->pool;
    s.reporting_db = job.target->reporting_name;
  }
  s.init_message = "🚀 Memulai perhitungan Form " + upper + "...";
  const auto started = std::make_shared<std::chrono::steady_clock::time_point>(
      std::chrono::steady_clock::now());
  s.body = [job, worker = std::move(worker)](service::JobRun& run) mutable {
    job.ctx = run.ctx;
    job.report = [&run](int percent, const std::string& message) {
      run.Report(run.code, "processing", percent, message);
    };
    if (job.target)
      service::EnsureCoreIndexes(job.ctx, job.target->pool, job.target->main_name, kOboxCoreIndexes,
                                 "OBOX");
    worker(job);
    job.report = nullptr;
    if (!job.Stopped() && job.target) SyncStatusUns(*job.target, job.prefix, job.code);
  };
  s.end = [upper, started](service::JobRun&,
                           const service::JobOutcome& o) -> service::JobEndState {
    // Stopped: the stopped state Stop wrote stays.
    if (o.stopped) return {};
    if (o.error) {
      ROVALT_LOG("❌ [OBOX Form {}] Gagal perhitungan setelah {}: {}", upper, Elapsed(*started),
                 *o.error);
      return {"error", "❌ Error: " + *o.error};
    }
    ROVALT_LOG("✅ [OBOX Form {}] Selesai dihitung dan disimpan dalam {}", upper, Elapsed(*started));
    return {"done", "✅ Form " + upper + " selesai dihitung dan disimpan."};
  };
  ROVALT_LOG("🚀 [OBOX Form {}] Memulai perhitungan (periode: {}, prefix: {})...", upper, periode,
             prefix);
  if (frame_.Start(std::move(s)) != service::StartResult::kStarted)
    return {false, "⚠️ Form " + code + " sedang berjalan."};
  return {true, "Worker Form " + code + " dimulai."};
}

void ObxWorkerService::Stop(std::string_view raw) {
  const std::string code = NormalizeJobCode(raw);
  const std::string upper = utils::Upper(code);
  ROVALT_LOG("🛑 [OBOX Form {}] Menghentikan proses...", upper);
  // A job that has already ended keeps its state (its form is complete).
  frame_.Stop(code, [&] {
    store_.UpdateUnlessFinal(code, "stopped", 100,
                             "🛑 Proses Form " + upper + " dihentikan oleh pengguna.");
  });
}

bool ObxWorkerService::IsRunning(std::string_view code) const {
  return frame_.IsRunning(NormalizeJobCode(code));
}

progress::ProgressState ObxWorkerService::GetProgress(std::string_view code) const {
  return store_.Get(NormalizeJobCode(code));
}

void ObxWorkerService::WaitIdle(std::string_view code, const Context& ctx) const {
  frame_.WaitIdle(NormalizeJobCode(code), ctx);
}

void ObxWorkerService::RecoverCutOffRuns() {
  const std::shared_ptr<const service::ReportTarget> t = target_->Get();
  if (t) frame_.RecoverCutOffRuns(t->pool, t->reporting_name);
}

}  // namespace rovalt::obox
