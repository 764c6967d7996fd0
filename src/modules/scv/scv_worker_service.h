#pragma once
// The SCV calculation jobs: one background job per calculation code on the common job frame,
// the start checks, progress in one store (the process's SCV store unless told), the stop.
//
// Codes are exact ("DN", never "dn"); the codes the step table lacks are refused as not
// recognised, so a code whose step is not built never reads "done". The progress store folds
// letter case, so "dn" reads the entry of DN.
//
// A start is refused, with nothing written or started, when its code is running (a stopped job
// still winding down does not count: the start waits for it, at most five seconds), the code is
// unknown, the prefix or period has the wrong shape, the prefix is not of that period, or the
// register holds no SCV report of the prefix.
//
// A run's end: the step's summary "done", 100; a rovalt::Error its bare text "error", 100; any
// other throw is logged as a recovered panic and reads "error", 100, "Panic terjadi saat
// perhitungan: <what>". Stop writes "stopped", 100 at once (also for a code that never ran),
// after which nothing the run reports lands; the frame tells runs of one code apart, so an old
// run's end never frees or writes over a newer one.
//
// Thread-safe. The destructor stops every job and waits for their tasks to end.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "modules/common/job_frame.h"
#include "modules/common/report_target.h"
#include "modules/scv/scv_job.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/context.h"

namespace rovalt::scv {

// The step of each code, by exact code.
using ScvSteps = std::map<std::string, ScvStep, std::less<>>;

// The steps built so far: DN, DS.
ScvSteps ProductionSteps();

// What every job is handed besides its report; any may be absent in tests.
struct ScvHandles {
  service::SysParamService* sysparam = nullptr;
  utils::RefMappingManager* refmap = nullptr;
  utils::DbColumnHelper* columns = nullptr;
  const QueryGenerator* queries = nullptr;
  DepositoHelper* deposits = nullptr;
};

struct ScvStartReply {
  bool started = false;
  std::string message;
};

class ScvWorkerService {
 public:
  ScvWorkerService(std::shared_ptr<service::ReportTargetHolder> target, ScvHandles handles,
                   ScvSteps steps, progress::Store& store = progress::ScvProgress());
  ~ScvWorkerService();
  ScvWorkerService(const ScvWorkerService&) = delete;
  ScvWorkerService& operator=(const ScvWorkerService&) = delete;

  // Later starts hand it to their steps.
  void SetAuditService(service::AuditService* audit) { audit_.store(audit); }

  // The start checks, then the job: "Worker Form <code> dimulai." when started.
  ScvStartReply Start(std::string_view code, std::string_view periode, std::string_view prefix);
  // Records "stopped" and cuts the code's job, if one runs.
  void Stop(std::string_view code);
  bool IsRunning(std::string_view code) const;
  // Whether the step table has a step for the exact code.
  bool HasStep(std::string_view code) const { return steps_.find(code) != steps_.end(); }
  // The report prefix of the job holding the code, if one runs.
  std::optional<std::string> RunningPrefix(std::string_view code) const;
  progress::ProgressState GetProgress(std::string_view code) const;
  // Waits until no job holds the code or `ctx` is done.
  void WaitIdle(std::string_view code, const Context& ctx) const;
  // Start-up, before any job: the runs an earlier process left unfinished read cut off.
  void RecoverCutOffRuns();

 private:
  // The refusal of the start inputs, or "".
  std::string CheckInputs(const std::string& periode, const std::string& prefix) const;

  std::shared_ptr<service::ReportTargetHolder> target_;
  const ScvHandles handles_;
  const ScvSteps steps_;
  progress::Store& store_;
  std::atomic<service::AuditService*> audit_{nullptr};
  // Held from the running checks to the frame's start, so that the update step and a form it
  // reads can never both pass their checks and start side by side.
  std::mutex start_mu_;
  // Last: destroyed first, so the jobs it stops and waits for still find the service whole.
  service::JobFrame frame_;
};

}  // namespace rovalt::scv
