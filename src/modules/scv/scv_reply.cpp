/*
 * Ties the shared reply functions to the SCV tag and reads body fields leniently. Control runs
 * from writeError through errorResponse, which builds the envelope, to writeJSON, which sends it.
 */
#include "modules/scv/scv_reply.h"

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {

void writeJSON(http::Response& res, int status, const json::OrderedJson& value) {
  service::WriteModuleJson(res, status, value);
}

json::OrderedJson errorResponse(const std::string& code, const std::string& message,
                                const std::optional<json::OrderedJson>& data) {
  return service::ModuleErrorResponse("SCV", code, message, data);
}

void writeError(http::Response& res, int status, const std::string& code,
                const std::string& message) {
  writeJSON(res, status, errorResponse(code, message));
}

std::string FieldText(const json::Json& obj, std::string_view key) {
  // A body that is an array or a plain value counts as having no members, so callers get ""
  // instead of an exception.
  const json::Json* v = obj.is_object() ? http::Member(obj, key) : nullptr;
  if (!v || v->is_null()) return "";
  // The library prints integers plainly and floats in their shortest round-trip form.
  return std::string(utils::TrimSpace(v->is_string() ? v->get<std::string>() : v->dump()));
}

}  // namespace rovalt::scv
