/*
 * Turns requests into calls on the shared worker service and answers in JSON; a refused start or
 * stop shows only in the success flag, as the status stays 200.
 */
#include "modules/obox/obox_hitung_handler.h"

#include "pkg/response/json.h"

namespace rovalt::obox {
namespace {

void Answer(http::Response& r, bool success, const std::string& message) {
  json::OrderedJson o;
  o["message"] = message;
  o["success"] = success;
  r.Send(200, "application/json", json::EncodeDocument(o));
}

}  // namespace

void OboxHitungHandler::Start(http::Request& q, http::Response& r) {
  const ObxStartReply reply =
      worker_.Start(q.Param("kode"), q.Query("periode"), q.Query("prefixTable"));
  Answer(r, reply.started, reply.message);
}

void OboxHitungHandler::Progress(http::Request& q, http::Response& r) {
  r.Send(200, "application/json", json::EncodeDocument(worker_.GetProgress(q.Param("kode")).ToJson()));
}

void OboxHitungHandler::Stop(http::Request& q, http::Response& r) {
  // Normalized once, so the status check, the stop and both reply texts use the same code.
  const std::string code = NormalizeJobCode(q.Param("kode"));
  // Any other status, such as "done", answers success false without calling the worker's Stop.
  if (worker_.GetProgress(code).status != "processing")
    return Answer(r, false, "❌ Tidak ada proses berjalan untuk Form " + code + ".");
  worker_.Stop(code);
  Answer(r, true, "Proses Form " + code + " dihentikan.");
}

}  // namespace rovalt::obox
