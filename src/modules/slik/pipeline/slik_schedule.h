#pragma once
// The unattended computation of one SLIK month: what the scheduler's "SLIK" and "SLIK_LUNAS"
// tasks run. The steps go through the same runner as the dialog's, so a step already started by
// hand is waited for, never run twice at once.

#include <string>
#include <vector>

#include "modules/slik/pipeline/worker_service.h"
#include "pkg/database/database.h"

namespace rovalt::slik::pipeline {

// The four step codes in the dialog's order, as the dialog sends them.
const std::vector<std::string>& ScheduledStepCodes();

// Computes the routine report `<period>_0` step by step through `worker`, each step to its end.
// `main` is the core-banking pool that holds the register (`worker.DbMainName()`). Never creates
// a report. Throws rovalt::Error
//  - "laporan SLIK periode <period> belum dibuat" when the register has no such report (nothing
//    started);
//  - the step's own end message when a step ends "error" or "stopped" (later steps do not run:
//    each one works on what the one before it left).
// Blocks until the last step has ended.
void RunSlikPeriod(WorkerService& worker, const db::PoolPtr& main, const std::string& period);

// The same for the paid-off report ("SLIK_LUNAS") whose range ends in `period` (the latest
// ending one, then the newest row, when several do), its range handed to every step. Throws
// "laporan SLIK_LUNAS periode <period> belum dibuat" when there is none.
void RunSlikLunasPeriod(WorkerService& worker, const db::PoolPtr& main,
                        const std::string& period);

}  // namespace rovalt::slik::pipeline
