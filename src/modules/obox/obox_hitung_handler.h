#pragma once
// The calculation endpoints under /api/obox/hitung/{kode}: start, progress and stop of a form's
// job. Every reply is HTTP 200 JSON; the code in the replies is the path's, lower-cased.
//
// Every route needs a live session (the /api group's guard). Thread-safe.

#include "http/router.h"
#include "modules/obox/obox_worker_service.h"

namespace rovalt::obox {

class OboxHitungHandler {
 public:
  explicit OboxHitungHandler(ObxWorkerService& worker) : worker_(worker) {}

  // POST …/hitung?periode=&prefixTable=: {"message", "success"}.
  void Start(http::Request& q, http::Response& r);
  // GET …/progress: the code's progress state.
  void Progress(http::Request& q, http::Response& r);
  // POST …/stop: only a "processing" code is stopped.
  void Stop(http::Request& q, http::Response& r);

 private:
  ObxWorkerService& worker_;
};

}  // namespace rovalt::obox
