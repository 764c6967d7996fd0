/*
 * Builds the reply record; the insertion order below is the member order in the output, so keep
 * it.
 */
#include "pkg/response/response.h"

namespace rovalt::response {

json::OrderedJson Envelope(const std::string& code, const std::string& message,
                           json::OrderedJson data) {
  json::OrderedJson env = json::OrderedJson::object();
  env["responseCode"] = code;
  env["responseMessage"] = message;
  env["responseData"] = std::move(data);
  return env;
}

}  // namespace rovalt::response
