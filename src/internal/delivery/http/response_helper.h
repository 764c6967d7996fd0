#pragma once
// The two JSON writers of the handlers. Both set Content-Type "application/json", the status and
// the body (the system's JSON encoding with one trailing newline).

#include <string>

#include "internal/delivery/http/http_types.h"
#include "pkg/response/response.h"

namespace rovalt::http {

// The envelope reply. Nothing is logged.
void JSON(Response& res, int status, const std::string& code, const std::string& message,
          json::OrderedJson data = nullptr);

// A bare value (no envelope). A status above 399 first logs
// "⚠️ [HTTP ERROR RESPONSE <status>] <value>".
void WriteJSON(Response& res, int status, const json::OrderedJson& value);
void WriteJSON(Response& res, int status, const json::Json& value);

}  // namespace rovalt::http
