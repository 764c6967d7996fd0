#include "modules/obox/obox_txt_handler.h"

#include <filesystem>
#include <memory>

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "pkg/logger/logger.h"

namespace rovalt::obox {
namespace {

// The first envelope family, logged as every OBOX error reply is.
void Fail(http::Response& res, int status, const std::string& message) {
  ROVALT_LOG("❌ [OBOX API ERROR] Code: 99 | Message: {} | Data: <nil>", message);
  http::JSON(res, status, "99", message);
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
