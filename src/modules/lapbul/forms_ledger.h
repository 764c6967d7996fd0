#pragma once
// The ledger-based position forms 01 (balance sheet), 02 (profit and loss) and 01_1
// (administrative accounts): one row per template position for the combined office "000" and
// for every office of the report, each position the value of its account list in the month-end
// ledger. A run computes every row in memory (up to 4 offices at once, lookups only) and then
// rewrites the report's table in one transaction on one connection: DELETE, INSERT with running
// numbers from 1 ("000" first, offices ascending), Form 01's totals and Form 02's recap already
// in the rows, then Form 02's current-year profits carried into Form 01. A
// failure rolls the rewrite back and ends the job "error"; the table keeps its rows. Each row
// keeps the account list it was computed from in `kode_perk`: the report's own list wins over
// the template's, so a mapping edited in the report holds for the next run too.
//
// Balances are a LedgerDate (ledger_date.h) of the month's last day, exact to 1/10,000 rupiah,
// rounded to whole rupiah per position (halves away from zero); the lists follow its
// ParseAccountList, and a December report sees the balances as they stood before the year-end
// closing journal.

#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul {

// The calculators of codes "01", "02" and "011" (Job::acc must be set). They report under
// their own key and throw rovalt::Error for a failure that ends the job.
void HitungForm01(const Job& job);
void HitungForm02(const Job& job);
void HitungForm011(const Job& job);

}  // namespace rovalt::lapbul
