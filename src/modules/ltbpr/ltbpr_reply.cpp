/*
 * Writes LTBPR replies and reads text members from request bodies. Failures and outcomes both go
 * through the shared module writers; only a failure gets the extra "message" key, added after the
 * common envelope is built. The Text overloads never report an absent member, they just return "".
 */
#include "modules/ltbpr/ltbpr_reply.h"

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {

void WriteFailure(http::Response& res, int status, const std::string& code,
                  const std::string& message) {
  json::OrderedJson j = service::ModuleErrorResponse("LTBPR", code, message, std::nullopt);
  j["message"] = message;
  service::WriteModuleJson(res, status, j);
}

void WriteOutcome(http::Response& res, const std::string& code, const std::string& message,
                  const std::optional<json::OrderedJson>& data) {
  if (data)
    service::WriteModuleMessage(res, code, message, *data);
  else
    service::WriteModuleMessage(res, code, message);
}

std::string Text(const json::Json& obj, std::string_view key) {
  const json::Json* v = obj.is_object() ? http::Member(obj, key) : nullptr;
  if (!v || v->is_null()) return "";
  // Strings are taken without their JSON quotes; other values are dumped, so 12 becomes "12".
  return std::string(utils::TrimSpace(v->is_string() ? v->get<std::string>() : v->dump()));
}

std::string Text(const json::Json& obj, std::string_view key, std::string_view alias) {
  std::string v = Text(obj, key);
  // A first key holding only blanks trims to "" and so also falls back to the alias.
  return v.empty() ? Text(obj, alias) : v;
}

}  // namespace rovalt::ltbpr
