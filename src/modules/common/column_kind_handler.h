#pragma once
// GET /api/column-kinds?table=<table>&columns=<name,name,…>: the column classifier's class of
// each named column (tablemap::ClassifyColumn), so that the page's tables decide what a total may
// add by the same rule the workbooks write their cells by. `table` may be empty or unknown: the
// names alone decide then. Answers 200 {"responseCode": "00", "responseMessage": "OK",
// "responseData": {<column as asked>: "date"|"currency"|"decimal"|"integer"|"code"|"text"}}; a
// request without columns gets an empty object. Stateless; reads no database.

#include "http/http_types.h"
#include "http/router.h"

namespace rovalt::http {

void GetColumnKinds(Request& req, Response& res);

// Registered on the /api group; a live session is needed as for every route there.
void RegisterColumnKindRoutes(Router& api);

}  // namespace rovalt::http
