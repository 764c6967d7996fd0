#pragma once
// Wires the borrowing, asset, count and counterparty calculators (Forms 00_7, 08, 17, 00_15,
// 00_16) into the engine, with the step that ends a Form 00_16 run before its rows are published.

namespace rovalt::lapbul {
class WorkerService;
}

namespace rovalt::lapbul::calc {

// Start-up only (from the engine's constructor, after InstallLoanForms).
void InstallAssetForms(WorkerService& w);

}  // namespace rovalt::lapbul::calc
