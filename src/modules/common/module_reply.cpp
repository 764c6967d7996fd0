#include "modules/common/module_reply.h"

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::service {

void WriteModuleJson(http::Response& res, int status, const json::OrderedJson& value) {
  res.Send(status, "application/json", json::EncodeDocument(value));
}

json::OrderedJson ModuleErrorResponse(std::string_view tag, const std::string& code,
                                      const std::string& message,
                                      const std::optional<json::OrderedJson>& data) {
  ROVALT_LOG("❌ [{} API ERROR] Code: {} | Message: {} | Data: {}", tag, code, message,
             data ? json::Encode(*data) : std::string("<nil>"));
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  if (data) j["responseData"] = *data;
  return j;
}

void WriteModuleMessage(http::Response& res, const std::string& code, const std::string& message) {
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  WriteModuleJson(res, 200, j);
}

void WriteModuleMessage(http::Response& res, const std::string& code, const std::string& message,
                        const json::OrderedJson& data) {
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  j["responseData"] = data;
  WriteModuleJson(res, 200, j);
}

int ModuleFailureStatus(const std::exception& e) {
  return dynamic_cast<const InvalidInput*>(&e) ? 400 : 500;
}

void WriteModuleFailure(http::Response& res, std::string_view tag, const std::exception& e) {
  WriteModuleJson(res, ModuleFailureStatus(e), ModuleErrorResponse(tag, "99", e.what(), std::nullopt));
}

}  // namespace rovalt::service
