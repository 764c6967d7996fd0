#pragma once
// GET /api/audit/adjustments (also /api/audit, /api/audit/ and /api/adjustments): a page of the
// audit log as {success, data, total, page, limit}, always HTTP 200 with success true. Query
// parameters, all optional: modul, periode, prefixTable, formCode, page (1 when missing,
// unreadable or below 1), limit (50 likewise, at most 1000, capped before the offset is worked
// out and answered as capped).

#include <chrono>
#include <string>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/common/audit_service.h"

namespace rovalt::http {

// RFC 3339 in the machine's local zone, with the fraction of a second when there is one
// ("2025-11-30T10:20:30.5+07:00"; "Z" for a zero offset).
std::string Rfc3339Local(std::chrono::system_clock::time_point t);

class AuditHandler {
 public:
  explicit AuditHandler(service::AuditService& audit) : audit_(audit) {}

  void GetAdjustments(Request& req, Response& res);

 private:
  service::AuditService& audit_;
};

// REQUIRES: `h` outlives the router. Registered on the /api group (the page-file server hands
// only paths under /api to the router).
void RegisterAuditRoutes(Router& api, AuditHandler& h);

}  // namespace rovalt::http
