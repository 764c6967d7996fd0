#pragma once
// Loans that left the books during the month: listed in the previous month's nominative table
// and absent from this month's (or listed at balance 0) are reported once more as paid off
// ("02", balance 0, last month's collectibility), unless written off this month or already
// reported by a paid-off range report. A missing previous table is built first (table
// preparation of the previous month) and that month registered.

#include "modules/slik/pipeline/side_common.h"

namespace rovalt::slik::pipeline {

// Throws rovalt::Error "Gagal memproses laporan bulanan lunas: …" when the comparison fails.
void processLaporanBulananLunas(const Context& ctx, const SideArgs& a);

}  // namespace rovalt::slik::pipeline
