#include <exception>
#include <memory>

#include "modules/common/audit_service.h"
#include "modules/lapbul/lapbul_rekap.h"
#include "modules/lapbul/update_data/update_data.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul::update_data {

namespace {

constexpr const char* kPreamble = "Update Data";

// Only the pipeline's own corrections are cleared: the applied manual adjustments keep their
// entries (their amounts stay applied), and so do the calculators'.
void ClearOwnCorrections(const Job& job) {
  if (!job.audit_service) return;
  try {
    job.audit_service->ClearByPeriode(job.ctx, "LAPBUL", job.periode, job.prefix,
                                      "PENYESUAIAN_SELISIH", "form");
  } catch (const std::exception& e) {
    job.ctx.Check();
    ROVALT_LOG("⚠️ [LAPBUL updatedata] Audit lama tidak terhapus: {}", e.what());
  }
}

// Form 01's offices, descending; nothing when the table cannot be read.
std::vector<std::string> Form01Offices(UdStep& s) {
  std::vector<std::string> out;
  try {
    auto rs = s.conn.Query("SELECT DISTINCT sandi_kantor FROM " + s.Table("01") +
                           " WHERE sandi_kantor <> '' ORDER BY sandi_kantor DESC");
    for (const auto& row : rs.rows)
      if (row[0] && !row[0]->empty()) out.push_back(*row[0]);
  } catch (const std::exception& e) {
    s.Check();
    s.Warn("lbi_2018_01", std::string("daftar kantor tidak terbaca: ") + e.what());
  }
  return out;
}

// The session's lock-wait limit for the run, put back when the run ends.
class LockWait {
 public:
  LockWait(db::Conn& conn, int seconds) : conn_(conn) {
    if (seconds <= 0) return;
    auto rs = conn_.Query("SELECT @@SESSION.innodb_lock_wait_timeout");
    old_ = rs.rows.at(0).at(0).value_or("50");
    conn_.Exec("SET SESSION innodb_lock_wait_timeout = ?", {int64_t{seconds}});
  }
  ~LockWait() {
    if (old_.empty()) return;
    try {
      conn_.Exec("SET SESSION innodb_lock_wait_timeout = ?", {int64_t{std::stoll(old_)}});
    } catch (const std::exception&) {
      // A connection that cannot take this statement is not kept by its pool either.
    }
  }

 private:
  db::Conn& conn_;
  std::string old_;
};

}  // namespace

int StepPercent(int i, int total) { return (i * 200 + total) / (total * 2); }

void RunKantorJob(UdStep& s, const std::string& table, UdOperation op) {
  std::vector<std::string> offices;
  if (auto rs = Query(s, table,
                      "SELECT DISTINCT sandi_kantor FROM " + table +
                          " WHERE sandi_kantor <> '' ORDER BY sandi_kantor"))
    for (const auto& row : rs->rows)
      if (row[0] && !row[0]->empty()) offices.push_back(*row[0]);
  const std::string keep = s.office;
  for (const std::string& k : offices) {
    s.Check();
    s.office = k;
    op(s);
    if (StatementTrace* t = StatementTrace::Current()) t->Flush(s.name);
  }
  s.office = keep;
}

void HitungUpdateDataTask(const Job& job) { HitungUpdateDataTask(job, UdOptions{}); }

void HitungUpdateDataTask(const Job& job, const UdOptions& options) {
  BoundConn conn = job.Acquire();
  LockWait lock_wait(*conn, options.lock_wait_seconds);
  const std::string stem = FormTableStem(job.target->reporting_name, job.prefix);
  const std::unique_ptr<StatementTrace> trace = StatementTrace::FromEnv(*conn);

  ClearOwnCorrections(job);

  std::vector<std::string> registered = GetKantorList(job);
  std::vector<std::string> kantor01;
  UdStep pre{job, *conn, stem, kantor01, registered, kPreamble, ""};
  // An empty list would mean "no office is registered" and delete every office's rows.
  if (registered.empty()) {
    pre.Warn("kantor terdaftar", "tidak ditemukan, pembersihan kantor dilewati");
    registered = {"001"};
  } else {
    CleanupUnregisteredKantor(job, registered);
  }
  kantor01 = Form01Offices(pre);
  if (kantor01.empty()) {
    kantor01 = registered;
    kantor01.push_back("000");
  }
  if (trace) trace->Flush(kPreamble);

  RunNotes notes;
  const std::vector<UdStepDef>& steps = Steps();
  const int total = static_cast<int>(steps.size());
  for (int i = 1; i <= total; ++i) {
    const UdStepDef& def = steps[i - 1];
    if (job.ctx.Stopped()) {
      job.Report(job.code, "stopped", 100, "🛑 Proses dihentikan oleh pengguna.");
      job.ctx.Check();
    }
    const int pct = StepPercent(i, total);
    const std::string counter =
        std::to_string(pct) + "% (" + std::to_string(i) + "/" + std::to_string(total) + ")";
    job.Report(job.code, "processing", pct, "⏳ Start [" + std::string(def.name) + "] " + counter);
    UdStep s{job, *conn, stem, kantor01, registered, def.name, def.office, &notes};
    try {
      if (def.per_office)
        RunKantorJob(s, s.Table("02"), def.op);
      else
        def.op(s);
    } catch (const std::exception& e) {
      job.Report(job.code, "error", 100,
                 "❌ Error [" + std::string(def.name) + "]: " + std::string(e.what()));
      throw;
    }
    if (trace) trace->Flush(def.name);
    job.Report(job.code, "processing", pct, "✅ Done [" + std::string(def.name) + "] " + counter);
  }
  // The corrections balance the forms as they stand: a form whose last calculation failed
  // (an empty Form 06, say) makes figures that look done and are not.
  // So do a correction held back and an office whose balance differs: a plain end would hide
  // them among the log lines.
  const std::vector<std::string> failed = WorkerService::FailedForms(job);
  std::string warnings;
  if (!failed.empty()) {
    std::string list;
    for (const std::string& c : failed) list += (list.empty() ? "" : ", ") + c;
    warnings = "perhitungan Form " + list +
               " gagal; hitung ulang form tersebut lalu jalankan Update Data lagi";
  }
  for (const std::string& f : notes.findings) warnings += (warnings.empty() ? "" : "; ") + f;
  if (!warnings.empty()) {
    job.Report(job.code, "done", 100, "⚠️ Update Data Lapbul selesai dengan peringatan: " + warnings);
    return;
  }
  job.Report(job.code, "done", 100, "✅ Update Data Lapbul Selesai");
}

}  // namespace rovalt::lapbul::update_data
