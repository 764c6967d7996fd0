#pragma once
// The calculation endpoints under /api/scv/hitung/{kode}: start, progress and stop of a code's
// job. Every reply is HTTP 200 JSON; the code is the path's, exactly as sent.
//
// Every route needs a live session (the /api group's guard). Thread-safe.

#include "http/http_types.h"
#include "modules/scv/scv_worker_service.h"

namespace rovalt::scv {

class ScvHitungHandler {
 public:
  explicit ScvHitungHandler(ScvWorkerService& worker) : worker_(worker) {}

  // POST …/hitung?periode=&prefixTable=: {"success", "message"}.
  void Start(http::Request& q, http::Response& r);
  // GET …/progress: the code's progress state ("idle", 0, "Idle" for a code never run).
  void Progress(http::Request& q, http::Response& r);
  // POST …/stop: always success, "Proses Form <code> dihentikan.".
  void Stop(http::Request& q, http::Response& r);

 private:
  ScvWorkerService& worker_;
};

}  // namespace rovalt::scv
