#pragma once
// The reply functions of every OBOX endpoint: the JSON writer, the logged error envelope and
// the one reading of a request field that may arrive as text or as a number. Stateless and
// thread-safe.

#include <optional>
#include <string>

#include "http/http_types.h"
#include "pkg/response/json.h"

namespace rovalt::obox {

// Content-Type "application/json", the status, the value and one line break.
void writeJSON(http::Response& res, int status, const json::OrderedJson& value);

// {"responseCode", "responseMessage"[, "responseData"]}, responseData only when `data` is given.
// Logs "❌ [OBOX API ERROR] Code: <code> | Message: <message> | Data: <data or <nil>>" first, so
// every refusal leaves its line in the log whoever answers it.
json::OrderedJson errorResponse(const std::string& code, const std::string& message,
                                const std::optional<json::OrderedJson>& data = std::nullopt);

// writeJSON of errorResponse(code, message): the usual shape of a refusal.
void writeError(http::Response& res, int status, const std::string& code,
                const std::string& message);

// A request field as text: absent (nullptr) or null → "", a text as it is, a number or a
// boolean in its printed form (2024 → "2024", 2.5 → "2.5", true → "true"), an array or object
// as its JSON text. Never trims.
std::string strVal(const json::Json* value);
// The member `key` of `obj` (exact name, else one differing only in letter case) through strVal.
std::string strVal(const json::Json& obj, std::string_view key);

}  // namespace rovalt::obox
