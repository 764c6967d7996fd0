#pragma once
// The unattended computation of one SCV month: what the scheduler's "SCV" task runs. Each form
// goes through the dialog's job service, so a form already started by hand for the report is
// waited for and taken as the run's, never started a second time.

#include <functional>
#include <string>
#include <vector>

#include "modules/common/report_target.h"
#include "modules/scv/scv_worker_service.h"

namespace rovalt::scv {

// The forms of a whole run in the order they build on one another.
const std::vector<std::string>& ScheduledFormCodes();

// Computes the routine report `<period>_0` form by form through `worker`, each to its end;
// `target` names the core database holding the register. Never creates a report. Returns when
// every form ended "done". Throws rovalt::Error
//  - "laporan SCV periode <period> belum dibuat" when the register has no such report;
//  - "perhitungan SCV periode <period>: form <codes> belum tersedia" when the worker has no step
//    for some form (nothing started: a partial run must never read as a finished one);
//  - a stopped form's own end message (nothing later starts);
//  - "perhitungan SCV periode <period>: <n> form gagal (<codes>)" once DN, DK and DS have ended
//    and some ended "error"; the data update then does not start, as in the dialog, where it
//    would clean customers away on the strength of an incomplete calculation.
void RunScvPeriod(ScvWorkerService& worker, const service::ReportTargetHolder& target,
                  const std::string& period);

// For tests: called with the form's code when the run meets that form already running for its
// report and waits for it instead of starting it; empty in production.
void SetScheduleWaitHookForTest(std::function<void(const std::string& code)> hook);

}  // namespace rovalt::scv
