#pragma once
// Wires the loan-form calculators into the engine: their pair calculators and the run-wide steps
// around a run (the lookup cache reset before and after, the end-of-contract preload of Form 06).

namespace rovalt::lapbul {
class WorkerService;
}

namespace rovalt::lapbul::calc {

// Start-up only (from the engine's constructor): the cache it creates lives as long as `w`.
void InstallLoanForms(WorkerService& w);

}  // namespace rovalt::lapbul::calc
