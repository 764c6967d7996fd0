#include "modules/obox/obox_txt_handler.h"

#include <filesystem>
#include <memory>

#include "http/handler_util.h"
#include "modules/obox/obox_reply.h"

namespace rovalt::obox {
namespace {

// The responseCode/responseMessage envelope with a null responseData, logged as every OBOX
// error reply is.
void Fail(http::Response& res, int status, const std::string& message) {
  json::OrderedJson reply = errorResponse("99", message);
  reply["responseData"] = nullptr;
  writeJSON(res, status, reply);
}

// A text member, "" when absent, null or not a text.
std::string Text(const json::Json& body, std::string_view key) {
  const json::Json* v = http::Member(body, key);
  return v && v->is_string() ? v->get<std::string>() : "";
}

}  // namespace

void OboxTxtHandler::GenerateTxtFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  if (!body) return Fail(res, 400, "Payload JSON tidak valid");
  const std::string periode = Text(*body, "periode");
  auto work = std::make_shared<service::ExportWork>();
  try {
    *work = export_.Generate(Context(req.deadline), periode, Text(*body, "prefixTable"),
                             Text(*body, "jenisLaporan"));
  } catch (const std::exception& e) {
    return Fail(res, http::FailureStatus(e), e.what());
  }
  // The period passed ReportDate, so it is digits alone and safe in the header.
  const std::string name = std::filesystem::path(work->zip()).filename().string();
  service::SendExportWork(res, std::move(work), "application/zip", name);
}

}  // namespace rovalt::obox
