#pragma once
// The pool and database names the LAPBUL service and handler work on (the shared report target).

#include "modules/common/report_target.h"

namespace rovalt::lapbul {

using Target = service::ReportTarget;
using TargetHolder = service::ReportTargetHolder;

}  // namespace rovalt::lapbul
