#pragma once
// The OBOX calculation jobs: one background job per job code (cr006 … op003, updatedata) on the
// common job frame, its start checks, its progress in one store, its stop.
//
// A start is refused before anything runs when its prefix fails the prefix rule, its period is
// neither a real date (yyyymmdd) nor a real month (yyyymm), the register holds no OBOX report of
// the prefix, or the period is not that report's. An empty, "null" or "undefined" prefix is the
// period's routine report `<periode>_0`. A job hands its calculator the report's date.
//
// Stop writes "stopped" at once; what the job reports afterwards is dropped, and its key stays
// held until its task has ended (a start waits up to five seconds for that). A successful run
// refreshes the form's attachment flags before it reads "done".
//
// Thread-safe. The destructor stops every job and waits for their tasks to end.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "modules/common/core_indexes.h"
#include "modules/common/job_frame.h"
#include "modules/common/report_target.h"
#include "modules/obox/obox_job.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/context.h"

namespace rovalt::service {
class AccService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::obox {

// The core indexes the forms read through, made before a form runs: the loans' collateral and
// transactions by account, the transactions of one code by date, the loans by debtor, the
// customers by reporting number, and the histories' balances by date.
inline constexpr service::CoreIndex kOboxCoreIndexes[] = {
    service::kIdxRelasiRek,       service::kIdxRelasiId,        service::kIdxAgunanId,
    service::kIdxKretransRekKode, service::kIdxKretransKodeTgl, service::kIdxKreditNasabah,
    service::kIdxNasabahCifSlik,  service::kIdxKreditHistTgl,   service::kIdxTabungHistTgl,
    service::kIdxDepositoHistTgl,
};

// The job code of a request's code: trimmed, lower-cased ("updateData" → "updatedata").
std::string NormalizeJobCode(std::string_view code);

// The closing step of a run: three steps of progress over at least 600 ms, no table touched.
void RunUpdateData(const ObxJob& job);

struct ObxStartReply {
  bool started = false;
  std::string message;
};

class ObxWorkerService {
 public:
  // `store`: where every job's progress goes (the process's OBOX store unless told).
  ObxWorkerService(std::shared_ptr<service::ReportTargetHolder> target,
                   service::SysParamService* sysparam, service::AccService* acc,
                   progress::Store& store = progress::OboxProgress());
  ~ObxWorkerService();
  ObxWorkerService(const ObxWorkerService&) = delete;
  ObxWorkerService& operator=(const ObxWorkerService&) = delete;

  // Replaces the calculator of a known job code; later starts take it (start-up and tests).
  void SetWorker(std::string_view code, ObxWorker worker);

  // The start checks, then the job: its reply ("Worker Form <kode> dimulai." when started).
  ObxStartReply Start(std::string_view code, const std::string& periode, const std::string& prefix);
  // Marks the code "stopped" (unless it has already ended) and cuts its job, if one runs.
  void Stop(std::string_view code);
  bool IsRunning(std::string_view code) const;
  // Whether `code` (any case) names a job: a form of the form table or the closing step.
  bool Knows(std::string_view code) const { return workers_.count(NormalizeJobCode(code)) > 0; }
  progress::ProgressState GetProgress(std::string_view code) const;
  // Waits until no job holds the code or `ctx` is done.
  void WaitIdle(std::string_view code, const Context& ctx) const;
  // Start-up, before any job: the jobs the end of an earlier process cut off read "error".
  void RecoverCutOffRuns();

  std::shared_ptr<const service::ReportTarget> target() const { return target_->Get(); }

 private:
  // The start check's failure text, or "" with `prefix` and `periode` the report's.
  std::string CheckStart(std::string& prefix, std::string& periode, const std::string& raw_prefix);

  std::shared_ptr<service::ReportTargetHolder> target_;
  service::SysParamService* sysparam_;
  service::AccService* acc_;
  progress::Store& store_;

  mutable std::mutex mu_;
  std::map<std::string, ObxWorker> workers_;  // by job code
  // Last: destroyed first, so the jobs it stops and waits for still find the service whole.
  service::JobFrame frame_;
};

}  // namespace rovalt::obox
