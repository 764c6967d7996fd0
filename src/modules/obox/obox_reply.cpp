/*
 * Gives the shared reply code this module's name, "OBOX", and turns JSON values into text
 * according to their type. writeError joins the two reply steps: errorResponse builds and logs the
 * envelope, then writeJSON sends it.
 */
#include "modules/obox/obox_reply.h"

#include <cstdint>
#include <limits>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::obox {

void writeJSON(http::Response& res, int status, const json::OrderedJson& value) {
  service::WriteModuleJson(res, status, value);
}

json::OrderedJson errorResponse(const std::string& code, const std::string& message,
                                const std::optional<json::OrderedJson>& data) {
  return service::ModuleErrorResponse("OBOX", code, message, data);
}

void writeError(http::Response& res, int status, const std::string& code,
                const std::string& message) {
  writeJSON(res, status, errorResponse(code, message));
}

std::string strVal(const json::Json* value) {
  if (!value || value->is_null()) return "";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_boolean()) return utils::ToString(utils::DbValue::Bool(value->get<bool>()));
  // Unsigned first: the library counts an unsigned number as an integer as well.
  if (value->is_number_unsigned()) {
    const uint64_t u = value->get<uint64_t>();
    // Up to 9223372036854775807 the value fits a signed integer; above that the cast would print a
    // negative number, so the unsigned value is printed directly.
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return utils::ToString(utils::DbValue::Int(static_cast<int64_t>(u)));
    return std::to_string(u);
  }
  if (value->is_number_integer()) return utils::ToString(utils::DbValue::Int(value->get<int64_t>()));
  if (value->is_number_float()) return utils::ToString(utils::DbValue::Float(value->get<double>()));
  return value->dump();
}

std::string strVal(const json::Json& obj, std::string_view key) {
  // A body that is not an object reads as if the member were absent, giving "", so callers need
  // only one emptiness test.
  return strVal(obj.is_object() ? http::Member(obj, key) : nullptr);
}

}  // namespace rovalt::obox
