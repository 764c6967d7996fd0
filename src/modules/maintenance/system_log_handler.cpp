#include "modules/maintenance/system_log_handler.h"

#include <filesystem>
#include <string>
#include <vector>

#include "http/file_server.h"
#include "http/handler_util.h"
#include "http/response_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"

namespace rovalt::http {
namespace {

constexpr int kDefaultLimit = 400;
constexpr const char* kLogFile = "rovalt.log";

int LimitOf(const Request& req) {
  const auto v = ParseInteger(req.Query("limit"));
  if (!v || *v <= 0) return kDefaultLimit;
  // GetRecentLines counts in int; a larger limit than that keeps every line anyway.
  return *v > INT32_MAX ? INT32_MAX : static_cast<int>(*v);
}

}  // namespace

void SystemLogHandler::GetLogs(Request& req, Response& res) {
  const std::vector<std::string> lines = logger::GetRecentLines(LimitOf(req));
  json::Json body = json::Json::object();
  body["success"] = true;
  // An empty file is an empty list, never null: the viewer iterates over it.
  body["logs"] = json::Json::array();
  for (const auto& l : lines) body["logs"].push_back(l);
  body["log_dir"] = logger::CurrentLogDir();
  body["count"] = lines.size();
  WriteJSON(res, 200, body);
}

void SystemLogHandler::ClearLogs(Request&, Response& res) {
  try {
    logger::ClearLogs();
  } catch (const std::exception& e) {
    WriteJSON(res, 500,
              json::Json{{"success", false}, {"message", Wrap("Gagal membersihkan log", e).what()}});
    return;
  }
  WriteJSON(res, 200,
            json::Json{{"success", true}, {"message", "File log sistem berhasil dikosongkan."}});
}

void SystemLogHandler::DownloadLogs(Request& req, Response& res) {
  const std::filesystem::path file = std::filesystem::path(logger::CurrentLogDir()) / kLogFile;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    res.Send(404, "text/plain; charset=utf-8", "File log belum tersedia");
    return;
  }
  res.SetHeader("Content-Disposition", "attachment; filename=\"rovalt.log\"");
  res.SetHeader("Content-Type", "text/plain; charset=utf-8");
  ServeFile(req, res, file);
  // Deleted between the check and the read: the same answer as before it existed.
  if (res.status() == 404) {
    res.headers().Remove("Content-Disposition");
    res.ClearBody();
    res.Send(404, "text/plain; charset=utf-8", "File log belum tersedia");
  }
}

void RegisterSystemLogRoutes(Router& api, SystemLogHandler& h) {
  for (const char* prefix : {"/system/logs", "/logs"}) {
    api.Group(prefix, [&h](Router& r) {
      r.Get("/", [&h](Request& q, Response& s) { h.GetLogs(q, s); });
      r.Delete("/", [&h](Request& q, Response& s) { h.ClearLogs(q, s); });
      r.Get("/download", [&h](Request& q, Response& s) { h.DownloadLogs(q, s); });
    });
  }
}

}  // namespace rovalt::http
