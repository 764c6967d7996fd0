#pragma once
// The form calculators the job frame dispatches to, one per job code (contract: obox_job.h).

#include "modules/obox/obox_job.h"

namespace rovalt::obox {

// CR006, new loans of the fortnight with the largest limits.
void RunCr006(const ObxJob& job);
// CR007, the loans whose limit grew most through a top-up in the fortnight.
void RunCr007(const ObxJob& job);
// CR008, the loans whose balance fell the most through the fortnight's repayments.
void RunCr008(const ObxJob& job);
// CR009, the loans whose quality changed over the fortnight with the largest balances.
void RunCr009(const ObxJob& job);
// LQ003 and LQ004, the ten parties with the largest funds in and out over the fortnight.
void RunLq003(const ObxJob& job);
void RunLq004(const ObxJob& job);
// LQ005, the weekly cash ratio of the report date and the date a week before it.
void RunLq005(const ObxJob& job);
// LQ006, the loan-to-deposit ratio of the report date and the date a week before it.
void RunLq006(const ObxJob& job);
// OP001, the daily cash of each office over the fortnight (optionally merged into the head
// office).
void RunOp001(const ObxJob& job);
// OP002, the three largest placements at other banks.
void RunOp002(const ObxJob& job);
// OP003, the stock of blank passbooks and deposit certificates from the staff's entries.
void RunOp003(const ObxJob& job);

}  // namespace rovalt::obox
