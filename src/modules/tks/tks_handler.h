#pragma once
// The soundness-rating routes: one table, mounted by TksModule under /api/tks and /api/v1/tks
// (both behind the session check of the chain; no menu right is needed). Replies are the
// success / message / data envelope written by writeJSON.

#include <functional>

#include "http/router.h"
#include "modules/tks/tks_service.h"
#include "pkg/response/json.h"

namespace rovalt::tks {

// Content-Type application/json, the status, the value as JSON (<, > and & escaped) and a line
// break.
void writeJSON(http::Response& res, int status, const json::OrderedJson& value);
// The envelopes every TKS route answers with: success false and the message; success true,
// the message when not empty, and the data.
void ReplyFailure(http::Response& res, int status, const std::string& message);
// The refusal of a typed value that does not fit its column: HTTP 400, `message` and the column
// as `field`.
void ReplyMisfit(http::Response& res, const std::string& message, const std::string& field);
void ReplyData(http::Response& res, json::OrderedJson data, const std::string& message = "");

class TksHandler {
 public:
  explicit TksHandler(TksService& svc) : svc_(svc) {}

  // The routes relative to one mount.
  void RegisterRoutes(http::Router& r);

  void GetMeta(http::Request& q, http::Response& s);
  void ListLaporan(http::Request& q, http::Response& s);
  void GetLaporanByPeriode(http::Request& q, http::Response& s);
  void DeleteLaporan(http::Request& q, http::Response& s);
  void SaveLaporan(http::Request& q, http::Response& s);
  void SimulateCalculate(http::Request& q, http::Response& s);
  void TarikLapbul(http::Request& q, http::Response& s);

  // Extra routes of the module's other parts, registered on every mount after the table above.
  void AddRoutes(std::function<void(http::Router&)> fn) { extra_.push_back(std::move(fn)); }

 private:
  TksService& svc_;
  std::vector<std::function<void(http::Router&)>> extra_;
};

}  // namespace rovalt::tks
