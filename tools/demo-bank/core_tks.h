#pragma once
// What the soundness rating's ratio work paper reads of the core beside the balances: on a loan
// its collateral kind and binding, the allowance its class requires and the collateral that
// counts against it; on a placement its month-end balance and allowance. Each from a stream of
// its own, so no other value of the bank moves.

#include <cstddef>
#include <cstdint>

#include "loader.h"
#include "model.h"

namespace rovalt::demobank {

// The collateral and allowance columns of loan `index` of `b` as it stands on a day (`s`):
// `jenis_agunan` ("01" cash or deposit, "02" gold, others; none on unsecured loans),
// `ikatan_agunan` (a typed text, some naming "deposito", "emas" or "KPR"), `nilai_ppapwd` and
// `jaminan_diperhitungkan`. The kind, binding and counted share belong to the loan, the amounts
// follow its balance and class of the day.
void TksLoanColumns(BulkInsert& ins, const Bank& b, size_t index, const LoanDay& s);

// A loan's loss allowance on a day: half its balance from substandard on, else 1 %.
int64_t LoanAllowance(const LoanDay& s);

// The live loan table's class number and loss allowance, as its snapshot of the same day has them.
void TksLoanClass(BulkInsert& ins, const LoanDay& s);

// The live placement table's balance and allowance, as its history of the same day has them.
void TksPlacementColumns(BulkInsert& ins, int64_t balance);

}  // namespace rovalt::demobank
