#pragma once
// The reply functions of every SCV endpoint, over the shared JSON writer: the writer itself, the
// logged error envelope, and the one reading of a body field that may come as text or number.
// Stateless and thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "pkg/response/json.h"

namespace rovalt::scv {

// Content-Type "application/json", the status, the value and one line break.
void writeJSON(http::Response& res, int status, const json::OrderedJson& value);

// {"responseCode", "responseMessage"[, "responseData"]}; responseData only when `data` is given.
// Logs "❌ [SCV API ERROR] Code: … | Message: … | Data: …" first, so that every refusal leaves
// its line whoever answers it.
json::OrderedJson errorResponse(const std::string& code, const std::string& message,
                                const std::optional<json::OrderedJson>& data = std::nullopt);

// writeJSON of errorResponse(code, message).
void writeError(http::Response& res, int status, const std::string& code,
                const std::string& message);

// The member `key` (exact name, else one differing only in letter case) as trimmed text:
// absent or null "", a number in its plain printed form (2025 → "2025"), a boolean "true" or
// "false", anything else as its JSON text.
std::string FieldText(const json::Json& obj, std::string_view key);

}  // namespace rovalt::scv
