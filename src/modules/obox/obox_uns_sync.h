#pragma once
// The attachment flags: `status_uns` of a form's rows is "1" where an attachment of the report
// refers to the row, "0" elsewhere. The job frame calls it after every successful form run.

#include <string>

#include "modules/common/report_target.h"

namespace rovalt::obox {

// Recomputes the flags of the form of `code` in report `prefix`: a job code or a regulator's
// form code, any case, with or without "-A" ("cr006", "CR006-A"); all eleven forms when `code`
// is empty or "all"; nothing for "updatedata" or an unknown code. One statement per form, so a
// form's flags change all at once. Nothing happens without the report's attachments table.
// Never throws: a failure is logged and leaves that form's flags as they were.
void SyncStatusUns(const service::ReportTarget& target, const std::string& prefix,
                   const std::string& code);

}  // namespace rovalt::obox
