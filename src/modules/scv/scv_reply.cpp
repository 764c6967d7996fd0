#include "modules/scv/scv_reply.h"

#include "http/handler_util.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {

void writeJSON(http::Response& res, int status, const json::OrderedJson& value) {
  res.Send(status, "application/json", json::EncodeDocument(value));
}

json::OrderedJson errorResponse(const std::string& code, const std::string& message,
                                const std::optional<json::OrderedJson>& data) {
  ROVALT_LOG("❌ [SCV API ERROR] Code: {} | Message: {} | Data: {}", code, message,
             data ? json::Encode(*data) : std::string("<nil>"));
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  if (data) j["responseData"] = *data;
  return j;
}

void writeError(http::Response& res, int status, const std::string& code,
                const std::string& message) {
  writeJSON(res, status, errorResponse(code, message));
}

std::string FieldText(const json::Json& obj, std::string_view key) {
  const json::Json* v = obj.is_object() ? http::Member(obj, key) : nullptr;
  if (!v || v->is_null()) return "";
  // The library prints integers plainly and floats in their shortest round-trip form.
  return std::string(utils::TrimSpace(v->is_string() ? v->get<std::string>() : v->dump()));
}

}  // namespace rovalt::scv
