#pragma once
// Form 05, the placements with other banks: one row per interbank placement with a positive
// balance at the month end, from the core's placement module or from its interbank register,
// and the side table of deposit-insurance rates per placement.

#include <string>
#include <vector>

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

const std::vector<std::string>& Form05ColumnNames();

// The single-mode calculator: the form, its rates and its automatic audit entries are replaced
// in one transaction, or left as they were. The rate table is re-created and `aba`.`tgl_register`
// added before it (DDL commits on its own).
void HitungForm05Task(const Job& job);

}  // namespace rovalt::lapbul::calc
