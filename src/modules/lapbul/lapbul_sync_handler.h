#pragma once
// The LAPBUL data endpoints: the five readers of the data service as GET routes (/profile,
// /kantor, /pejabat, /keuangan, /kredit-hijau), each taking the query parameter `periode`, with
// their own envelope: `success`, `responseCode` ("00" / "50"), `responseDesc`, `responseData`,
// `data` (left out on failure) and `message`. Failures answer status 500.
//
// The composition root mounts them under /api/v1/lapbul-sync and /api/lapbul-sync; a live
// session is needed (the chain's session slot).
//
// Thread-safe: the handler holds only the service.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_data_service.h"

namespace rovalt::lapbulsync {

class Handler {
 public:
  explicit Handler(Service* svc) : svc_(svc) {}

  // Hand the reconnect listener's values on to the service.
  void SetDB(const db::PoolPtr& pool) {
    if (svc_) svc_->SetDB(pool);
  }
  void SetDBName(const std::string& name) {
    if (svc_) svc_->SetDBName(name);
  }

  // The five routes on `r` (a group already under its prefix).
  void RegisterRoutes(http::Router& r);

  void GetProfile(http::Request& q, http::Response& r);
  void GetKantor(http::Request& q, http::Response& r);
  void GetPejabat(http::Request& q, http::Response& r);
  void GetKeuangan(http::Request& q, http::Response& r);
  void GetKreditHijau(http::Request& q, http::Response& r);

 private:
  Service* svc_;
};

}  // namespace rovalt::lapbulsync
