#pragma once
// /api/updater: check for a newer release, read the download's progress, start the download in
// the background, restart the program.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/maintenance/updater_service.h"

namespace rovalt::http {

class UpdaterHandler {
 public:
  explicit UpdaterHandler(service::UpdaterService& svc) : svc_(svc) {}

  // GET .../check: 200 {"data": CheckUpdateResponse, "success": true}; 500 "99"
  // "Gagal memeriksa pembaruan: <cause>".
  void CheckUpdate(Request& req, Response& res);
  // GET .../progress: the DownloadProgress as it stands.
  void GetProgress(Request& req, Response& res);
  // POST .../download: starts the download and answers at once ("started"), or, while one
  // runs, starts nothing ("running").
  void DownloadUpdate(Request& req, Response& res);
  // POST .../restart: "Aplikasi sedang di-restart..." once the entry has the request; 500 "99"
  // "Gagal restart aplikasi: <cause>" when the program cannot be started again.
  void RestartApp(Request& req, Response& res);

 private:
  service::UpdaterService& svc_;
};

// GET /updater/check, GET /updater/progress, POST /updater/download, POST /updater/restart under
// the /api group. REQUIRES: `h` outlives the router.
void RegisterUpdaterRoutes(Router& api, UpdaterHandler& h);

}  // namespace rovalt::http
