#pragma once
// The log endpoints, the same three routes under /api/system/logs and /api/logs: the tail of the
// current log file, emptying it, and downloading it. They serve the log viewer of a page that runs
// in a plain browser (inside the window the page asks the desktop object instead). Every route
// needs a live session (the chain's session slot), nothing more.

#include "http/http_types.h"
#include "http/router.h"

namespace rovalt::http {

class SystemLogHandler {
 public:
  // GET: 200 {count, log_dir, logs, success: true} with the last `limit` lines, oldest first
  // (`limit` a decimal integer above 0, else 400). An empty file answers `logs` [] and count 0; a
  // missing one the logger's single "Belum ada catatan log di: <path>" line. Never fails.
  void GetLogs(Request& req, Response& res);
  // DELETE: empties rovalt.log under the log writer's lock; 200 {message, success: true}, or 500
  // {message: "Gagal membersihkan log: <cause>", success: false}.
  void ClearLogs(Request& req, Response& res);
  // GET /download: rovalt.log as the attachment "rovalt.log" (text/plain; charset=utf-8) with
  // Last-Modified, If-Modified-Since and byte ranges; 404 "File log belum tersedia" (plain text)
  // while the file does not exist.
  void DownloadLogs(Request& req, Response& res);
};

// Mounts GET "/", DELETE "/" and GET "/download" at "/system/logs" and at "/logs" of `api` (the
// /api group). REQUIRES: `h` outlives the router.
void RegisterSystemLogRoutes(Router& api, SystemLogHandler& h);

}  // namespace rovalt::http
