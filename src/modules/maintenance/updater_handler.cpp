#include "modules/maintenance/updater_handler.h"

#include "http/response_helper.h"

namespace rovalt::http {

void UpdaterHandler::CheckUpdate(Request&, Response& res) {
  try {
    const auto info = svc_.CheckUpdate();
    json::OrderedJson body;
    body["data"] = info.ToJson();
    body["success"] = true;
    WriteJSON(res, 200, body);
  } catch (const std::exception& e) {
    JSON(res, 500, response::kCodeServerError, std::string("Gagal memeriksa pembaruan: ") + e.what());
  }
}

void UpdaterHandler::GetProgress(Request&, Response& res) {
  WriteJSON(res, 200, svc_.GetProgress().ToJson());
}

void UpdaterHandler::DownloadUpdate(Request&, Response& res) {
  if (svc_.StartDownload()) {
    JSON(res, 200, response::kCodeSuccess, "Proses pengunduhan pembaruan dimulai di latar belakang.",
         json::OrderedJson{{"status", "started"}});
  } else {
    JSON(res, 200, response::kCodeSuccess,
         "Proses pengunduhan pembaruan sudah berjalan di latar belakang.",
         json::OrderedJson{{"status", "running"}});
  }
}

void UpdaterHandler::RestartApp(Request&, Response& res) {
  try {
    svc_.RestartApp();
    JSON(res, 200, response::kCodeSuccess, "Aplikasi sedang di-restart...");
  } catch (const std::exception& e) {
    JSON(res, 500, response::kCodeServerError, std::string("Gagal restart aplikasi: ") + e.what());
  }
}

void RegisterUpdaterRoutes(Router& api, UpdaterHandler& h) {
  api.Get("/updater/check", [&h](Request& q, Response& s) { h.CheckUpdate(q, s); });
  api.Get("/updater/progress", [&h](Request& q, Response& s) { h.GetProgress(q, s); });
  api.Post("/updater/download", [&h](Request& q, Response& s) { h.DownloadUpdate(q, s); });
  api.Post("/updater/restart", [&h](Request& q, Response& s) { h.RestartApp(q, s); });
}

}  // namespace rovalt::http
