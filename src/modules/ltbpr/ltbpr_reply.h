#pragma once
// The envelope of the LTBPR endpoints: {"responseCode", "responseMessage"[, "message"]
// [, "responseData"]}; a failure repeats its text under "message", as the page reads it there.
// Stateless and thread-safe.

#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "pkg/response/json.h"

namespace rovalt::ltbpr {

// A failure: logged with the module's tag, the text under both keys.
void WriteFailure(http::Response& res, int status, const std::string& code,
                  const std::string& message);
// 200 with the code and message (no "message" key), and responseData when given.
void WriteOutcome(http::Response& res, const std::string& code, const std::string& message,
                  const std::optional<json::OrderedJson>& data = std::nullopt);

// The member `key` (exact name, else one differing only in letter case) as trimmed text:
// absent or null "", a number in its plain printed form, anything else as its JSON text.
std::string Text(const json::Json& obj, std::string_view key);
// The first of two keys whose text is not empty.
std::string Text(const json::Json& obj, std::string_view key, std::string_view alias);

}  // namespace rovalt::ltbpr
