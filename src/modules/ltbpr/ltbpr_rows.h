#pragma once
// The form rows API of one form table of a report (/{formName}): values shaped for their
// columns by the table's declared types. Every name in a statement comes from the catalogue or
// a checked prefix, back-quoted; every value is bound. Stateless: each call reads the pool and names it is given; thread-safe.

#include "http/http_types.h"
#include "modules/common/report_target.h"

namespace rovalt::ltbpr {

// GET /{formName}?periode|prefixTable: with `periode` {success, periode, table, rows, count,
// message}, else the bare array; dates as YYYYMMDD. forma0301 reads its first row (404 when none).
void DynamicGet(const service::ReportTarget& t, http::Request& req, http::Response& res);
// POST /{formName}: insert, or update when the body's id names a row; {success, mode,
// insertedId | affectedRows, truncated (columns whose text was cut to fit)}.
void DynamicPost(const service::ReportTarget& t, http::Request& req, http::Response& res);
// DELETE /{formName} {prefixTable, body: {id}}.
void DynamicDelete(const service::ReportTarget& t, http::Request& req, http::Response& res);

}  // namespace rovalt::ltbpr
