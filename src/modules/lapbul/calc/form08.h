#pragma once
// Form 08, the fixed assets and inventory per office and regulator type: a skeleton of zero rows
// from the inventory master, then the amounts of the inventory transactions added onto them.

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

// The single-mode calculator: delete, skeleton and updates in one transaction, so a failure or
// a stop leaves the form as it was.
void HitungForm08Task(const Job& job);

}  // namespace rovalt::lapbul::calc
