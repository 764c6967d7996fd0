#pragma once
// What the administration handlers share: reading JSON bodies the way the page sends them (keys
// in any letter case, unknown keys ignored) and turning a service's outcome into the envelope.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "http/response_helper.h"
#include "pkg/utils/error.h"
#include "pkg/response/json.h"

namespace rovalt::http {

// The body as a JSON object; nullopt when it is not JSON or not an object.
std::optional<json::Json> ParseObject(const std::string& body);

// The member `key`: the exact name first, else the first whose name differs only in letter case;
// nullptr when absent.
const json::Json* Member(const json::Json& obj, std::string_view key);

// Each reader leaves `out` alone when the member is absent or null and returns false when it has
// another type than the field's.
bool ReadText(const json::Json& obj, std::string_view key, std::string& out);
bool ReadText(const json::Json& obj, std::string_view key, std::optional<std::string>& out);
bool ReadInt(const json::Json& obj, std::string_view key, int64_t& out);
bool ReadInt(const json::Json& obj, std::string_view key, std::optional<int64_t>& out);

// A decimal integer with an optional sign and nothing else; nullopt otherwise.
std::optional<int64_t> ParseInteger(std::string_view text);

// The HTTP status a failure answers with, for handlers that write their own reply shape:
// InvalidInput 400, Forbidden 403, NotFound 404, any other failure 500.
inline int FailureStatus(const std::exception& e) {
  if (dynamic_cast<const InvalidInput*>(&e)) return 400;
  if (dynamic_cast<const Forbidden*>(&e)) return 403;
  if (dynamic_cast<const rovalt::NotFound*>(&e)) return 404;
  return 500;
}

// Runs `work` (which writes the success reply) and answers its refusals: InvalidInput → 400 "02"
// with its text, Forbidden → the 403 refusal, any other failure → 500 "99" with
// `failure_prefix` + ": " + the cause.
template <class Work>
void Answer(Response& res, std::string_view failure_prefix, Work&& work) {
  try {
    work();
  } catch (const InvalidInput& e) {
    JSON(res, 400, "02", e.what());
  } catch (const Forbidden&) {
    RefuseAccess(res);
  } catch (const std::exception& e) {
    JSON(res, 500, "99", Wrap(failure_prefix, e).what());
  }
}

}  // namespace rovalt::http
