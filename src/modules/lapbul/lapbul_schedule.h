#pragma once
// The unattended computation of one LAPBUL month: what the scheduler's "LAPBUL" task runs.

#include <string>

#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul {

// The dialog's 30 keys, in run order, "updateData" last.
const std::vector<std::string>& CalculationKeys();

// Computes the routine report `<period>_0` key by key through `worker` (same starts and locks as
// the endpoints), each to its end, going on after failures. Never creates a report. Throws
// rovalt::Error "laporan LAPBUL periode <period> belum dibuat" when the register has no such
// report (nothing started), and "perhitungan LAPBUL periode <period>: <n> form gagal (<codes>)"
// when keys did not end "done". Blocks until the last key has ended.
void RunLapbulPeriod(WorkerService& worker, const std::string& period);

}  // namespace rovalt::lapbul
