#pragma once
// /api/setting-parameter and /api/setting-parameter-slik (the same five routes, differing in the
// prefixes they list) and POST /api/admin/refresh-sysparam. Every failure answers HTTP 500 "99";
// a body that is not a JSON object "Format request tidak valid", nothing written. Body keys are
// matched exactly: `keyname`, `keyvalue`, `keterangan`.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/common/parameter_service.h"
#include "modules/common/sysparam_service.h"

namespace rovalt::http {

class ParameterHandler {
 public:
  ParameterHandler(service::ParameterService& svc, service::SysParamService& sysparam)
      : svc_(svc), sysparam_(sysparam) {}

  void ListAll(Request& req, Response& res);
  void ListSlik(Request& req, Response& res);
  // POST: Upsert with the body's keyname as old and new key.
  void Create(Request& req, Response& res);
  void GetOne(Request& req, Response& res);
  // PUT /{id}: Upsert with {id} as old key and the body's keyname as new key.
  void Upsert(Request& req, Response& res);
  void Delete(Request& req, Response& res);
  // 200, text/plain "SysParam & CkpnParam cache cleared" (no envelope).
  void RefreshSysParam(Request& req, Response& res);

 private:
  service::ParameterService& svc_;
  service::SysParamService& sysparam_;
};

// The two groups under the /api group and the refresh route. REQUIRES: `h` outlives the router.
void RegisterSettingsRoutes(Router& api, ParameterHandler& h);

}  // namespace rovalt::http
