#pragma once
// The four GET routes behind the report preview's check and summary panels, under /api/lapbul:
// /validasi-silang and /komparasi (status 200 with `success` and `data` or `error`), /resume and
// /resume-core (the bare object of figures, or status 500 with a plain-text message).
//
// Query parameters are passed on as sent (missing: ""); the services check the prefixes before
// any SQL. Every route needs a live session (the chain's session slot).
//
// Thread-safe: the handler holds only references to the two services.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_checks.h"
#include "modules/lapbul/lapbul_resume.h"

namespace rovalt::lapbul {

class LapbulCheckHandler {
 public:
  LapbulCheckHandler(ValidasiKomparasiService& checks, LapbulResumeService& resume)
      : checks_(checks), resume_(resume) {}

  // Adds the routes to the /lapbul sub-router.
  void RegisterRoutes(http::Router& lapbul);

  void GetValidasiSilang(http::Request& q, http::Response& r);
  void GetKomparasi(http::Request& q, http::Response& r);
  void GetResume(http::Request& q, http::Response& r);
  void GetResumeCore(http::Request& q, http::Response& r);

 private:
  ValidasiKomparasiService& checks_;
  LapbulResumeService& resume_;
};

}  // namespace rovalt::lapbul
