#include "modules/common/console/global_handler.h"

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"

namespace rovalt::http {
namespace {

constexpr const char* kSuccessData = ",\"responseCode\":\"00\",\"responseData\":";
constexpr const char* kSuccessTail = ",\"responseMessage\":\"Query berhasil\"}\n";

void Failure(Response& res, const std::string& message) {
  std::string body = "{\"responseCode\":\"99\",\"responseData\":[],\"responseMessage\":";
  json::AppendQuoted(body, message);
  body += "}\n";
  res.Send(200, "application/json", std::move(body));
}

// The statement of a body that is a JSON object whose members are all texts.
std::optional<std::string> StatementOf(const std::string& body) {
  auto obj = ParseObject(body);
  if (!obj) return std::nullopt;
  for (const auto& [key, value] : obj->items()) {
    if (!value.is_string()) return std::nullopt;
  }
  const json::Json* q = Member(*obj, "query");
  return q ? q->get<std::string>() : std::string();
}

}  // namespace

void GlobalHandler::Serve(service::ConsoleEndpoint endpoint, Request& req, Response& res) {
  const std::optional<std::string> statement = StatementOf(req.body);
  if (!statement) {
    Failure(res, "Format query tidak valid");
    return;
  }
  const std::optional<service::GlobalService::Caller> caller = role_of_(req);
  if (!caller) {
    RefuseAccess(res);
    return;
  }
  std::string body, columns;
  try {
    service_.Run(endpoint, Context(req.deadline), *statement, *caller, body, columns);
  } catch (const Forbidden&) {
    RefuseAccess(res);
    return;
  } catch (const std::exception& e) {
    body = std::string();  // lets the partial answer's memory go before the reply is built
    Failure(res, std::string("Terjadi kesalahan: ") + e.what());
    return;
  }
  // The column list is known only once the rows are written; it goes in front of them in place.
  body.insert(0, "{\"columns\":" + (columns.empty() ? std::string("[]") : columns) + kSuccessData);
  body += kSuccessTail;
  res.Send(200, "application/json", std::move(body));
}

}  // namespace rovalt::http
