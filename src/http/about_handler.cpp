#include "http/about_handler.h"

#include "http/response_helper.h"

namespace rovalt::http {

void AboutHandler::Health(Request&, Response& res) const {
  JSON(res, 200, response::kCodeSuccess, "Healthy", json::OrderedJson::array());
}

void AboutHandler::GetAbout(Request&, Response& res) const {
  res.Send(200, "application/json", json::EncodeDocument(json::Json{{"appName", kAppName}}));
}

Handler AppInfoHandler(const Manager& cfg) {
  return [&cfg](Request&, Response& res) {
    auto c = cfg.GetConfig();
    json::Json body = {
        {"app_name", kAppName}, {"version", kAppVersion}, {"bpr_name", c->server.bpr_name}};
    res.Send(200, "application/json", json::EncodeDocument(body));
  };
}

}  // namespace rovalt::http
