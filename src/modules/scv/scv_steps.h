#pragma once
// The SCV calculation steps the job service dispatches by code.

#include <functional>
#include <string>

#include "modules/scv/scv_job.h"

namespace rovalt::scv {

// DN: the report's customers into <prefix>_scv_nasabah.
std::string RunDn(const ScvJob& job);
// For tests: called by DN after each committed-to-the-transaction batch (1, 2, ...), on the
// step's thread; empty in production. Lets a test hold a run mid-way and stop it.
void SetDnBatchHookForTest(std::function<void(int batch)> hook);

// DK: the report's liabilities into <prefix>_scv_kewajiban; its hook is called by the writer
// that wrote the n-th batch into the run's work table.
std::string RunDk(const ScvJob& job);
void SetDkBatchHookForTest(std::function<void(int batch)> hook);

// DS: the report's savings and time deposits into <prefix>_scv_simpanan and their joint shares;
// its hook is called after each full batch of accounts.
std::string RunDs(const ScvJob& job);
void SetDsBatchHookForTest(std::function<void(int batch)> hook);

// updateData: the joint holders without a customer row added, the rows of customers the report
// does not hold removed, each with its audit entry; its hook is called after each clean-up
// (1 to 5) inside the run's transaction.
std::string RunUpdateData(const ScvJob& job);
void SetUpdateDataHookForTest(std::function<void(int cleanup)> hook);

}  // namespace rovalt::scv
