#pragma once
// The customer list's endpoints under /api/sipesat: the reporter id, one page of the list and
// the upload workbook. JSON replies carry the envelope responseCode, responseDesc, responseData
// ("00" success, "40" refused input, "50" failure) as one object and a line feed; the workbook's
// failures are plain text. No state of its own.

#include <vector>

#include "http/http_types.h"
#include "modules/sipesat/sipesat_service.h"

namespace rovalt::sipesat {

class SipesatHandler {
 public:
  explicit SipesatHandler(SipesatService& service) : service_(service) {}

  void GetConfig(http::Request& req, http::Response& res);
  void SaveConfig(http::Request& req, http::Response& res);
  void GetData(http::Request& req, http::Response& res);
  void ExportExcel(http::Request& req, http::Response& res);

 private:
  SipesatService& service_;
};

// The filter of a request's query keys, with the defaults of a missing or bad value: mode
// "baru", today's quarter and year, page 1, page size 50 (-1 passes).
SipesatFilter FilterOf(const http::Request& req, const LocalDate& today);

struct SipesatRoute {
  const char* method;
  const char* path;
  void (SipesatHandler::*handle)(http::Request&, http::Response&);
};
// The routes under /sipesat of the /api group, in registration order.
extern const std::vector<SipesatRoute> kSipesatRoutes;

}  // namespace rovalt::sipesat
