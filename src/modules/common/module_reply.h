#pragma once
// The reply envelope every report module answers with: the JSON writer and the logged error
// envelope. The log line carries the module's tag ("❌ [<TAG> API ERROR] …") so a refusal shows
// which module gave it. Stateless and thread-safe.

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "pkg/response/json.h"

namespace rovalt::service {

// Content-Type "application/json", the status, the value and one line break.
void WriteModuleJson(http::Response& res, int status, const json::OrderedJson& value);

// {"responseCode", "responseMessage"[, "responseData"]}; responseData only when `data` is given.
// Logs "❌ [<tag> API ERROR] Code: … | Message: … | Data: <data or <nil>>" first.
json::OrderedJson ModuleErrorResponse(std::string_view tag, const std::string& code,
                                      const std::string& message,
                                      const std::optional<json::OrderedJson>& data);

// 200 {"responseCode": code, "responseMessage": message}: a plain acknowledgement.
void WriteModuleMessage(http::Response& res, const std::string& code, const std::string& message);
// 200 {"responseCode": code, "responseMessage": message, "responseData": data}.
void WriteModuleMessage(http::Response& res, const std::string& code, const std::string& message,
                        const json::OrderedJson& data);

// The status a failure answers with: 400 for bad input (rovalt::InvalidInput), 500 for the rest.
int ModuleFailureStatus(const std::exception& e);

// The logged error envelope of a failure: ModuleFailureStatus(e), code "99", the cause as the
// message, the log line under `tag`.
void WriteModuleFailure(http::Response& res, std::string_view tag, const std::exception& e);

}  // namespace rovalt::service
