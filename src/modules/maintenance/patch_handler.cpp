/*
 * Serves the patch routes as a thin layer over the patch service. A POST runs the patch inside the
 * request and turns its results into one reply, while the two GET routes only read the shared
 * progress store, under the same "patch" key the service writes, so another connection can follow
 * a run under way.
 */
#include "modules/maintenance/patch_handler.h"

#include "http/progress_stream.h"
#include "http/response_helper.h"
#include "pkg/progress/progress.h"

namespace rovalt::http {

void PatchHandler::RunPatch(Request& req, Response& res) {
  json::OrderedJson body = json::OrderedJson::object();
  const auto results = svc_.RunPatch(req.deadline);
  // No value means another run holds the running flag, so nothing was executed and the list is
  // empty.
  if (!results) {
    body["message"] = "Patch sedang berjalan, tunggu hingga selesai.";
    body["results"] = json::OrderedJson::array();
    body["success"] = false;
    WriteJSON(res, 200, body);
    return;
  }
  // One failed statement makes the whole reply unsuccessful, though every result is still listed.
  bool ok = true;
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& r : *results) {
    ok = ok && r.success;
    list.push_back(r.ToJson());
  }
  body["message"] = ok ? "Patch master selesai dijalankan." : "Patch dijalankan dengan beberapa peringatan.";
  body["results"] = std::move(list);
  body["success"] = ok;
  WriteJSON(res, 200, body);
}

void PatchHandler::GetProgress(Request&, Response& res) {
  WriteJSON(res, 200, progress::PatchProgress().Get("patch").ToJson());
}

void PatchHandler::StreamProgress(Request&, Response& res) {
  StreamSSE(res, progress::PatchProgress(), "patch");
}

void RegisterPatchRoutes(Router& api, PatchHandler& h) {
  api.Post("/patch-aplikasi", [&h](Request& req, Response& res) { h.RunPatch(req, res); });
  api.Get("/patch-aplikasi/progress", [&h](Request& req, Response& res) { h.GetProgress(req, res); });
  api.Get("/patch-aplikasi/stream", [&h](Request& req, Response& res) { h.StreamProgress(req, res); });
}

}  // namespace rovalt::http
