#pragma once
// The reply of every report form's distinct-value route (<form data path>/distinct), which fills
// the checklist of a column's filter popover.

#include <string>

#include "http/http_types.h"
#include "pkg/database/database.h"

namespace rovalt::http {

// Answers with the distinct values of the query key `column` in `table` (an expression the route
// built from one of the server's own database names and the form's working table; see
// FetchDistinctValues for the check it must pass):
//   200 {"success":true,"column":<as sent>,"values":[{value,label,count}…] or null when empty}
//   400 {"success":false,"error":"Parameter column wajib disertakan"} without a column
//   400 {"success":false,"error":"nama kolom tidak valid"} for a column without a letter, digit
//       or "_"
//   500 {"success":false,"error":<text>} when the table expression is refused or the query fails
// With `accepts_limit`, the query key `limit` bounds the list (missing, non-numeric or not
// positive: 100000; at most 200000); without it the default of 100000 holds.
void AnswerDistinct(const Request& req, Response& res, db::Pool& pool, const std::string& table,
                    bool accepts_limit);

}  // namespace rovalt::http
