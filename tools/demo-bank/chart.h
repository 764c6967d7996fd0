#pragma once
// The chart of accounts (`perkiraan`): the fixed accounts and groups of the schema's code files,
// plus the detail accounts a bank of this size carries under each group of three digits.

#include <vector>

#include "schema.h"

namespace rovalt::demobank {

// The fixed `perkiraan` rows of the schema followed by the generated detail accounts: up to ten
// per three-digit group of classes 1, 2, 4 and 5 (code = group + "01".."10"), each inheriting
// its group's type and normal side, leaving out codes the fixed rows already hold. Depends on
// nothing but the schema, so every seed and scale has the same chart.
std::vector<CodeRow> ChartOfAccounts(const Schema& schema);

}  // namespace rovalt::demobank
