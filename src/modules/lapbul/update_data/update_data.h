#pragma once
// The update-data pipeline: the job "updatedata" that finishes a LAPBUL report after its forms
// were calculated, in thirty fixed steps (the table in ud_steps.cpp), each reported in the job's
// progress entry with its Start and Done lines.
//
// Runs in the job's own task on one connection of the job, bound to its stop; steps 2 and 3 run
// part of their work beside it on a second one, bound alike (SideWork). There is no
// transaction across steps: a failed or stopped run keeps the work of its finished steps, and a
// new run starts again from the preamble.

#include <string>
#include <vector>

#include "modules/lapbul/update_data/ud_context.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul::update_data {

// One row of the step table.
struct UdStepDef {
  const char* name;    // as the progress messages show it
  UdOperation op;
  bool per_office;     // once per office of Form 02 (RunKantorJob), else once
  const char* office;  // the office a once-step is handed ("" for none)
};
// The thirty steps in their order.
const std::vector<UdStepDef>& Steps();

// i × 100 / total rounded to the nearest whole number.
int StepPercent(int i, int total);

// What a run may change from the server's defaults; the job itself uses none of it.
struct UdOptions {
  // innodb_lock_wait_timeout of the run's connection in seconds, restored afterwards; 0 keeps
  // the session's value.
  int lock_wait_seconds = 0;
};

// The calculator of "updatedata": preamble, then the steps in order. Returns on success with the
// entry "done" 100 "✅ Update Data Lapbul Selesai"; throws the failing step's error after
// writing "❌ Error [<step>]: <cause>", or the cancellation after a stop.
void HitungUpdateDataTask(const Job& job);
void HitungUpdateDataTask(const Job& job, const UdOptions& options);

// Runs `op` once for each office of `table` (distinct non-empty sandi_kantor, ascending), with
// s.office set to it; a stop between two offices throws the cancellation, the first failing
// office ends the run with its error. A missing table passes over with "⚠️".
void RunKantorJob(UdStep& s, const std::string& table, UdOperation op);

}  // namespace rovalt::lapbul::update_data
