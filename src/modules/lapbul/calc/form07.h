#pragma once
// Form 07, the foreclosed collateral: one row per foreclosed loan and collateral record, the
// account's initial and net value shared out over its records in whole rupiah.

#include <cstdint>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

const std::vector<std::string>& Form07ColumnNames();

// `total` in `parts` whole-rupiah shares, the remainder on the first (parts ≥ 1).
std::vector<int64_t> Shares(int64_t total, size_t parts);

// The single-mode calculator: the form is replaced in one transaction, or left as it was.
void HitungForm07Task(const Job& job);

}  // namespace rovalt::lapbul::calc
