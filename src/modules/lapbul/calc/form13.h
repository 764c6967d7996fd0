#pragma once
// Form 13, the funds other banks keep with the bank: one row per interbank liability with a
// positive balance at the month end, from the core's liability module or from its interbank
// register, whose balances it first refreshes from the ledger.

#include <string>
#include <vector>

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

const std::vector<std::string>& Form13ColumnNames();

// "3…" → "02"; "2…" or empty → "01"; others as they are.
std::string Form13Jenis(const std::string& jenis);

// The single-mode calculator: the form, and in the register mode the register's balances, are
// replaced in one transaction, or left as they were.
void HitungForm13Task(const Job& job);

}  // namespace rovalt::lapbul::calc
