#pragma once
// The LSF report as the shared report routes serve it: its schema, the checks and defaults of a
// save, and its files.

#include "modules/events/event_report.h"
#include "modules/events/lsf.h"

namespace rovalt::events {

const ReportSchema& LsfSchema();
// Kind RAKB, LAKB or LSFQ (else InvalidInput "kode_laporan tidak valid: <k>"), an empty period
// code "A" (RAKB, LAKB) or "Q" (LSFQ), a real period, a submission kind R or K, a six-digit
// sector and a two-digit business type.
void PrepareLsf(Row& report);
BuiltFiles BuildLsfFiles(const Row& report, const std::string& bank);

}  // namespace rovalt::events
