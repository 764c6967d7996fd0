#pragma once
// GET /api/perkiraan, /api/nasabah and /api/aba: the reference lists as bare JSON lists (HTTP
// 200, "[]" when empty); a failure answers 500 {error, detail} with the endpoint's text and the
// cause, never a partial list. Query parameters are ignored; a live session is enough.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/common/reference_service.h"

namespace rovalt::http {

class ReferenceHandler {
 public:
  explicit ReferenceHandler(service::ReferenceService& svc) : svc_(svc) {}

  void GetPerkiraan(Request& req, Response& res);
  void GetNasabah(Request& req, Response& res);
  void GetAba(Request& req, Response& res);

 private:
  service::ReferenceService& svc_;
};

// GET /perkiraan, /nasabah and /aba on the /api group. REQUIRES: `h` outlives the router.
void RegisterReferenceRoutes(Router& api, ReferenceHandler& h);

}  // namespace rovalt::http
