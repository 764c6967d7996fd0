#pragma once
// The form calculators the job frame dispatches to, one per job code (contract: obox_job.h).

#include "modules/obox/obox_job.h"

namespace rovalt::obox {

// CR006, new loans of the fortnight with the largest limits.
void RunCr006(const ObxJob& job);
// CR007, the loans whose limit grew most through a top-up in the fortnight.
void RunCr007(const ObxJob& job);
// OP001, the daily cash of each office over the fortnight (optionally merged into the head
// office).
void RunOp001(const ObxJob& job);
// OP002, the three largest placements at other banks.
void RunOp002(const ObxJob& job);
// OP003, the stock of blank passbooks and deposit certificates from the staff's entries.
void RunOp003(const ObxJob& job);

}  // namespace rovalt::obox
