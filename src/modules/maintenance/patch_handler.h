#pragma once
// /api/patch-aplikasi: start a schema patch run, poll its progress, or follow it as an event
// stream. Every reply of a run is HTTP 200 {message, results, success}.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/maintenance/patch_service.h"

namespace rovalt::http {

class PatchHandler {
 public:
  explicit PatchHandler(service::PatchService& svc) : svc_(svc) {}

  // POST: runs the whole patch within the request (no body is read), bounded by the request's
  // deadline. A run started while another one is in progress is refused with success false.
  void RunPatch(Request& req, Response& res);
  // GET .../progress: the "patch" progress state (status "idle" before any run).
  void GetProgress(Request& req, Response& res);
  // GET .../stream: the same state as server-sent events, ending at the first final state.
  void StreamProgress(Request& req, Response& res);

 private:
  service::PatchService& svc_;
};

// Binds the three routes under the /api group: POST /patch-aplikasi, GET
// /patch-aplikasi/progress and GET /patch-aplikasi/stream.
// REQUIRES: `h` outlives the router.
void RegisterPatchRoutes(Router& api, PatchHandler& h);

}  // namespace rovalt::http
