#pragma once
// Loans that left the books during the month: listed in the previous month's nominative table
// and absent from this month's (or listed at balance 0) are reported once more as paid off
// ("02", balance 0, last month's collectibility), unless written off this month or already
// reported by a paid-off range report. A missing previous table is built first (table
// preparation of the previous month) and that month registered.

#include <exception>
#include <vector>

#include "modules/slik/pipeline/side_common.h"

namespace rovalt::slik::pipeline {

// The phase's rows read ahead, while the main stream runs, when the previous month's nominative
// table exists already (`taken`; otherwise the phase builds that table first and reads them
// itself): in query order, each account once, the excluded left out. A failed read is kept in
// `failure` for the phase to report in its turn.
struct BulananLunasAhead {
  bool taken = false;
  std::vector<SlikRow> rows;
  std::exception_ptr failure;
};
BulananLunasAhead readLaporanBulananLunasAhead(const Context& ctx, const SideArgs& a);

// `ahead`: the rows read before (null or not taken: read here). Throws rovalt::Error
// "Gagal memproses laporan bulanan lunas: …" when the comparison fails.
void processLaporanBulananLunas(const Context& ctx, const SideArgs& a,
                                BulananLunasAhead* ahead = nullptr);

}  // namespace rovalt::slik::pipeline
