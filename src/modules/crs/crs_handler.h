#pragma once
// The /api/crs endpoints: each reads its input, calls one CrsService operation with the
// request's context and answers with the CRS envelope (crs_checks.h), or with the file for a
// download. The route table is crs_routes.cpp. Stateless beyond the service; thread-safe.

#include "http/http_types.h"
#include "modules/crs/crs_service.h"

namespace rovalt::crs {

class CrsHandler {
 public:
  explicit CrsHandler(CrsService& svc) : svc_(svc) {}

  void ListLaporan(http::Request& q, http::Response& s);
  void CreateLaporan(http::Request& q, http::Response& s);
  void DeleteLaporan(http::Request& q, http::Response& s);
  void GetConfig(http::Request& q, http::Response& s);
  void SaveConfig(http::Request& q, http::Response& s);
  void GetSummary(http::Request& q, http::Response& s);
  void HitungDomestik(http::Request& q, http::Response& s);
  void ListDomestik(http::Request& q, http::Response& s);
  void UpdateDomestik(http::Request& q, http::Response& s);
  void ListInternasional(http::Request& q, http::Response& s);
  void UpdateInternasional(http::Request& q, http::Response& s);
  void SaveControllingPerson(http::Request& q, http::Response& s);
  void DeleteControllingPerson(http::Request& q, http::Response& s);
  void ListNasabahExt(http::Request& q, http::Response& s);
  void SaveNasabahExt(http::Request& q, http::Response& s);
  void DeleteNasabahExt(http::Request& q, http::Response& s);
  void LookupNasabah(http::Request& q, http::Response& s);

  // The international calculation and the three downloads (defined with their services).
  void HitungInternasional(http::Request& q, http::Response& s);
  void ExportDomestikXML(http::Request& q, http::Response& s);
  void ExportDomestikExcel(http::Request& q, http::Response& s);
  void ExportInternasionalXML(http::Request& q, http::Response& s);

  CrsService& service() { return svc_; }

 private:
  CrsService& svc_;
};

}  // namespace rovalt::crs
