#pragma once
// The calculation endpoints under /api/lapbul/hitung/{kode}: start, progress and stop of a form's
// calculation job. A start is refused before anything runs when the report prefix is not
// `YYYYMM_k` (400) or names no LAPBUL report in the register.
//
// Every route needs a live session (the chain's session slot). Thread-safe.

#include "http/router.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::lapbul {

class LapbulHitungHandler {
 public:
  explicit LapbulHitungHandler(WorkerService& worker) : worker_(worker) {}

  void StartHitung(http::Request& q, http::Response& r);
  void GetProgress(http::Request& q, http::Response& r);
  void StopHitung(http::Request& q, http::Response& r);

  // Mounts the three routes on the /lapbul sub-router.
  void RegisterRoutes(http::Router& lapbul);

 private:
  WorkerService& worker_;
};

}  // namespace rovalt::lapbul
