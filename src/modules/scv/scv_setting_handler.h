#pragma once
// /api/setting-parameter-scv: the SCV settings of `sys_mysysid`, over the shared settings
// service, and only those: every operation refuses a key that does not begin with "SCV" (any
// letter case), so this screen can neither read nor rename nor delete another module's setting.
// Every write drops the old and the new key from the settings cache, so the next export or
// calculation reads the saved value without a restart. Replies HTTP 200 in the envelope
// `responseCode` ("00"/"99"), `responseMessage`[, `responseData`]. Thread-safe.

#include "http/http_types.h"

namespace rovalt::service {
class ParameterService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::scv {

class ScvSettingHandler {
 public:
  // Both outlive the handler.
  ScvSettingHandler(service::ParameterService& params, service::SysParamService& sysparam)
      : params_(params), sysparam_(sysparam) {}

  void List(http::Request& req, http::Response& res);    // GET /
  void GetOne(http::Request& req, http::Response& res);  // GET /{id}
  void Create(http::Request& req, http::Response& res);  // POST /
  void Update(http::Request& req, http::Response& res);  // PUT /{id}: a missing key is refused
  void Delete(http::Request& req, http::Response& res);  // DELETE /{id}

 private:
  service::ParameterService& params_;
  service::SysParamService& sysparam_;
};

}  // namespace rovalt::scv
