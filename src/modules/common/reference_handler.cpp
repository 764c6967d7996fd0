/*
 * Serves the three reference lists over HTTP. Each endpoint hands Answer its failure text and a
 * reader that calls the service under the request's deadline, and Answer turns the outcome into
 * one response.
 */
#include "modules/common/reference_handler.h"

#include <functional>
#include <string>

#include "http/response_helper.h"
#include "pkg/response/json.h"

namespace rovalt::http {
namespace {

// The list is complete before anything is sent, so a failure halfway through reading can still
// become a 500. `read` runs before Answer returns, which is why the callers' lambdas may capture
// by reference.
void Answer(Response& res, const char* failure,
            const std::function<service::LookupList()>& read) {
  service::LookupList list;
  try {
    list = read();
  } catch (const std::exception& e) {
    json::OrderedJson body = json::OrderedJson::object();
    body["error"] = failure;
    body["detail"] = e.what();
    WriteJSON(res, 500, body);
    return;
  }
  // The body ends with a newline, so an empty list goes out as "[]" and a line break.
  list.json += '\n';
  res.Send(200, "application/json", std::move(list.json));
}

}  // namespace

void ReferenceHandler::GetPerkiraan(Request& req, Response& res) {
  Answer(res, "Gagal mengambil data perkiraan",
         [&] { return svc_.GetPerkiraan(Context(req.deadline)); });
}

void ReferenceHandler::GetNasabah(Request& req, Response& res) {
  Answer(res, "Gagal mengambil data nasabah",
         [&] { return svc_.GetNasabah(Context(req.deadline)); });
}

void ReferenceHandler::GetAba(Request& req, Response& res) {
  Answer(res, "Gagal mengambil data aba", [&] { return svc_.GetAba(Context(req.deadline)); });
}

void RegisterReferenceRoutes(Router& api, ReferenceHandler& h) {
  api.Get("/perkiraan", [&h](Request& q, Response& s) { h.GetPerkiraan(q, s); });
  api.Get("/nasabah", [&h](Request& q, Response& s) { h.GetNasabah(q, s); });
  api.Get("/aba", [&h](Request& q, Response& s) { h.GetAba(q, s); });
}

}  // namespace rovalt::http
