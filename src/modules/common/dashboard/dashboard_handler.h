#pragma once
// The dashboard endpoints under /api/dashboard. Every reply is HTTP 200 JSON with its keys in
// ascending order: {responseCode, responseMessage} ("00" or "99" with the failure's text), the
// list also {customReports} (and no message on success). A live session is enough.

#include "http/http_types.h"
#include "http/router.h"
#include "modules/common/dashboard/dashboard_service.h"

namespace rovalt::http {

class DashboardHandler {
 public:
  explicit DashboardHandler(service::DashboardService& svc) : svc_(svc) {}

  // GET /pelaporan: customReports, each {id, name, kode "CUSTOM", periode, due, status,
  // tanggal_update, color "gray"} in that order; due and tanggal_update RFC 3339 in the local
  // zone (due at local midnight), null when NULL.
  void GetPelaporan(Request& req, Response& res);
  // POST /pelaporan/custom {nama_laporan, periode, deadline}: "Laporan custom berhasil
  // ditambahkan"; a body that is no object of texts: "Format request tidak valid".
  void AddCustomPelaporan(Request& req, Response& res);
  // DELETE /pelaporan/custom/{id}: "Laporan custom berhasil dihapus" (also for an id no row
  // has); an id that is no signed 64-bit decimal: "ID tidak valid".
  void DeleteCustomPelaporan(Request& req, Response& res);
  // POST /pelaporan/status {kode, status, id, periodeCode}, member names in any case: "Status
  // berhasil diupdate". Texts of another type count as empty; `id` is a JSON number (truncated)
  // or a decimal text above 0, anything else no id.
  void UpdateStatus(Request& req, Response& res);

 private:
  service::DashboardService& svc_;
};

// The four routes under /dashboard of the /api group. REQUIRES: `h` outlives the router.
void RegisterDashboardRoutes(Router& api, DashboardHandler& h);

}  // namespace rovalt::http
