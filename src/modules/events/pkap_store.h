#pragma once
// The PKAP/EKAP report as the shared report routes serve it: its schema, the checks and defaults
// of a save, and its files.

#include "modules/events/event_report.h"
#include "modules/events/pkap.h"

namespace rovalt::events {

const ReportSchema& PkapSchema();
// Kind PKAP or EKAP (else InvalidInput "jenis_laporan tidak valid: <k>"), a real period, a
// submission kind R or K, a six-digit sector; defaults of sector, submission, issuer flag and
// purpose.
void PreparePkap(Row& report);
// An empty component code becomes the form's own (0301, 0101, 0103).
void PreparePkapRow(std::string_view key, Row& row);
BuiltFiles BuildPkapFiles(const Row& report, const std::string& bank);

}  // namespace rovalt::events
