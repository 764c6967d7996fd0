#include "http/response_helper.h"

#include "pkg/logger/logger.h"

namespace rovalt::http {

void JSON(Response& res, int status, const std::string& code, const std::string& message,
          json::OrderedJson data) {
  res.Send(status, "application/json",
           json::EncodeDocument(response::Envelope(code, message, std::move(data))));
}

template <class J>
static void WriteValue(Response& res, int status, const J& value) {
  std::string body = json::EncodeDocument(value);
  if (status > 399) {
    ROVALT_LOG("⚠️ [HTTP ERROR RESPONSE {}] {}", status, json::Encode(value));
  }
  res.Send(status, "application/json", std::move(body));
}

void WriteJSON(Response& res, int status, const json::OrderedJson& value) {
  WriteValue(res, status, value);
}
void WriteJSON(Response& res, int status, const json::Json& value) {
  WriteValue(res, status, value);
}

void RefuseAccess(Response& res) {
  static constexpr const char* kNoRight = "Anda tidak memiliki hak akses untuk fitur ini.";
  json::OrderedJson body = response::Envelope(response::kCodeUnauthorized, kNoRight);
  body["success"] = false;
  body["message"] = kNoRight;
  res.Send(403, "application/json", json::EncodeDocument(body));
}

}  // namespace rovalt::http
