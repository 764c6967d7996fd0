#pragma once
// The form calculators the job frame dispatches to, one per job code (contract: obox_job.h).

#include "modules/obox/obox_job.h"

namespace rovalt::obox {

// CR006, new loans of the fortnight with the largest limits.
void RunCr006(const ObxJob& job);
// LQ003 and LQ004, the ten parties with the largest funds in and out over the fortnight.
void RunLq003(const ObxJob& job);
void RunLq004(const ObxJob& job);
// OP003, the stock of blank passbooks and deposit certificates from the staff's entries.
void RunOp003(const ObxJob& job);

}  // namespace rovalt::obox
