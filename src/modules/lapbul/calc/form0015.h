#pragma once
// Form 00_15, the month's transaction counts and amounts per template row: the savings and
// deposit codes mapped onto each row, two rows from the ledger and the interbank transactions,
// and the totals rolled up.

#include <string>
#include <vector>

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

// A row's code list split at ",", ";" and blanks; codes trimmed, empty ones dropped, each once.
std::vector<std::string> SplitTransCodes(const std::string& list);

// The single-mode calculator: seed, zeroing, updates and roll-up in one transaction, so a failed
// statement or a stop leaves the form as it was. Progress always under "0015".
void HitungForm0015Task(const Job& job);

}  // namespace rovalt::lapbul::calc
