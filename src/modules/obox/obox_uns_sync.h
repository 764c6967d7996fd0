#pragma once
// The attachment flags: `status_uns` of a form's rows is "1" where an attachment of the report
// refers to the row, "0" elsewhere. The job frame calls it after every successful form run.

#include <string>

#include "modules/common/report_target.h"

namespace rovalt::obox {

// Recomputes the flags of the form of job `code` in report `prefix` (all eleven forms when
// `code` is empty; nothing for "updatedata" or an unknown code). Never throws: a failure is
// logged and leaves the flags as they were.
void SyncStatusUns(const service::ReportTarget& target, const std::string& prefix,
                   const std::string& code);

}  // namespace rovalt::obox
