#pragma once
// POST /api/obox/generate-txt-folder: the body's period and prefix to the upload package, sent
// as the reply's ZIP. Thread-safe (each request has its own work folder).

#include "http/http_types.h"
#include "modules/obox/obox_txt_export.h"

namespace rovalt::obox {

class OboxTxtHandler {
 public:
  explicit OboxTxtHandler(OboxTxtExport& exporter) : export_(exporter) {}

  // Body {"periode", "prefixTable", "jenisLaporan", "kodeSurat"}, all optional texts. Answers
  // 200 "application/zip" with `attachment; filename="OBOX_<periode>_<stamp>.zip"`; a body that
  // is no JSON object 400 "99" "Payload JSON tidak valid"; the export's refusals 400 "99" with
  // their text; other failures 500 "99".
  void GenerateTxtFolder(http::Request& req, http::Response& res);

 private:
  OboxTxtExport& export_;
};

}  // namespace rovalt::obox
