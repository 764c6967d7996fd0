#pragma once
// POST /api/compare/summary-allcols: {tableA, tableB, keyColumn, excludeColumns} (keys in any
// letter case) answered with the CompareSummaryResponse; 400 {"error":"bad_request","message":
// "Payload JSON tidak valid"} for a body of another shape or a refused table, 500
// {"error":"internal_error","message":"koneksi database utama tidak aktif"} without a main pool.

#include "http/http_types.h"
#include "modules/common/console/compare_service.h"

namespace rovalt::http {

class CompareHandler {
 public:
  explicit CompareHandler(service::CompareService& service) : service_(service) {}

  void CompareSummary(Request& req, Response& res);

 private:
  service::CompareService& service_;
};

}  // namespace rovalt::http
