/*
 * Passes the path's code and the query's values to the worker and writes its answer as JSON.
 */
#include "modules/scv/scv_hitung_handler.h"

#include "modules/scv/scv_reply.h"

namespace rovalt::scv {
namespace {

// A refused start also goes out this way, so a client must read `success` and not the HTTP status.
// The ordered object keeps `success` ahead of `message`.
void Answer(http::Response& r, bool success, const std::string& message) {
  json::OrderedJson o;
  o["success"] = success;
  o["message"] = message;
  writeJSON(r, 200, o);
}

}  // namespace

void ScvHitungHandler::Start(http::Request& q, http::Response& r) {
  const ScvStartReply reply =
      worker_.Start(q.Param("kode"), q.Query("periode"), q.Query("prefixTable"));
  Answer(r, reply.started, reply.message);
}

void ScvHitungHandler::Progress(http::Request& q, http::Response& r) {
  writeJSON(r, 200, worker_.GetProgress(q.Param("kode")).ToJson());
}

void ScvHitungHandler::Stop(http::Request& q, http::Response& r) {
  const std::string code = q.Param("kode");
  // No result is read here, so the reply is the same whether or not a job was running.
  worker_.Stop(code);
  Answer(r, true, "Proses Form " + code + " dihentikan.");
}

}  // namespace rovalt::scv
