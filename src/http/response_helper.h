#pragma once
// The two JSON writers of the handlers. Both set Content-Type "application/json", the status and
// the body (the system's JSON encoding with one trailing newline).

#include <string>

#include "http/http_types.h"
#include "pkg/response/response.h"

namespace rovalt::http {

// The envelope reply. Nothing is logged.
void JSON(Response& res, int status, const std::string& code, const std::string& message,
          json::OrderedJson data = nullptr);

// A bare value (no envelope). A status above 399 first logs
// "⚠️ [HTTP ERROR RESPONSE <status>] <value>".
void WriteJSON(Response& res, int status, const json::OrderedJson& value);
void WriteJSON(Response& res, int status, const json::Json& value);

// 403 with the envelope "01" "Anda tidak memiliki hak akses untuk fitur ini." plus `success`
// false and `message` with the same text (the maintenance screens read those two).
void RefuseAccess(Response& res);

}  // namespace rovalt::http
