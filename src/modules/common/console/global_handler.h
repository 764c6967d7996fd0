#pragma once
// POST /api/raw-query, /api/raw-query-sys and /api/raw-query-scv. The body is a JSON object of
// texts whose `query` (any letter case, missing = empty) is the statement. Every answer is HTTP
// 200 {responseCode, responseData, responseMessage} (keys in that order) but the refusal of a
// statement the session's role may not run, which is the rights layer's 403. A success carries
// the result's column names in the statement's order as `columns` first ({columns,
// responseCode, responseData, responseMessage}), beside the row objects whose keys are sorted.
// The rows are written into the reply text as they arrive; a failure replaces them with [] and
// "Terjadi kesalahan: <cause>".

#include <cstdint>
#include <functional>
#include <optional>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/common/console/global_service.h"

namespace rovalt::http {

// The role and the token of the request's live session, nullopt without one.
using SessionRole = std::function<std::optional<service::GlobalService::Caller>(const Request&)>;

class GlobalHandler {
 public:
  GlobalHandler(service::GlobalService& service, SessionRole role_of)
      : service_(service), role_of_(std::move(role_of)) {}

  void RawQuery(Request& req, Response& res) { Serve(service::ConsoleEndpoint::kMain, req, res); }
  void RawQuerySys(Request& req, Response& res) { Serve(service::ConsoleEndpoint::kSys, req, res); }
  void RawQueryScv(Request& req, Response& res) { Serve(service::ConsoleEndpoint::kScv, req, res); }

 private:
  void Serve(service::ConsoleEndpoint endpoint, Request& req, Response& res);

  service::GlobalService& service_;
  SessionRole role_of_;
};

}  // namespace rovalt::http
