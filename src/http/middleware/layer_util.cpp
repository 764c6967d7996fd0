/*
 * Builds the JSON refusal the layers send and picks the path their log lines show.
 */
#include "http/middleware/layer_util.h"

#include "pkg/response/json.h"

namespace rovalt::http::middleware {

void Refuse(Response& res, int status, const std::string& message) {
  res.Send(status, "application/json",
           json::EncodeDocument(json::OrderedJson{
               {"responseCode", "01"}, {"responseMessage", message}, {"responseData", nullptr}}));
}

// The result refers into req, so it must not outlive the request.
const std::string& LoggedPath(const Request& req) {
  return req.raw_path.empty() ? req.path : req.raw_path;
}

}  // namespace rovalt::http::middleware
