#pragma once
// Small pieces the layers of this folder share.

#include <string>
#include <string_view>

#include "http/http_types.h"
#include "pkg/utils/strings.h"

namespace rovalt::http::middleware {

// What an exception that is not a std::exception is reported as.
inline constexpr std::string_view kUnknownPanic = "pengecualian tidak dikenal";

// Answers with `status` and the envelope {"responseCode":"01","responseMessage":message,
// "responseData":null} as application/json.
void Refuse(Response& res, int status, const std::string& message);

// The path as it came on the wire (the decoded one when the adapter gave none): what log lines
// show, so a decoded line break in a path can never start a forged log line.
const std::string& LoggedPath(const Request& req);

using utils::Lower;

}  // namespace rovalt::http::middleware
