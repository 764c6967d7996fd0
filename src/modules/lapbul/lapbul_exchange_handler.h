#pragma once
// The /api/lapbul routes through which whole reports leave the system as files: the regulator's
// upload package (POST /generate-txt-folder) and the review workbook (POST /generate-excel-folder).
//
// Every route needs a live session (the chain's session slot). The period, prefix and kind are
// checked by the exporter before they become paths or headers; the download's name is built
// from the checked period only.
//
// Thread-safe: requests share only the target record and the exporter.

#include <memory>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_review_workbook.h"
#include "modules/lapbul/lapbul_target.h"
#include "modules/lapbul/lapbul_txt_export.h"

namespace rovalt::lapbul {

class LapbulExchangeHandler {
 public:
  LapbulExchangeHandler(std::shared_ptr<TargetHolder> target, LapbulTxtExport& txt)
      : target_(target), txt_(txt), workbook_(target) {}

  // Adds the routes to the /lapbul sub-router.
  void RegisterRoutes(http::Router& lapbul);

  void GenerateTxtFolder(http::Request& q, http::Response& r);
  void GenerateExcelFolder(http::Request& q, http::Response& r);

 private:
  // kodeSurat, else noSurat, else no_surat of the LAPBUL register row of the prefix ("" when
  // none or unreadable).
  std::string LetterNumber(const std::string& kode, const std::string& no, const std::string& prefix);

  std::shared_ptr<TargetHolder> target_;
  LapbulTxtExport& txt_;
  LapbulReviewWorkbook workbook_;
};

}  // namespace rovalt::lapbul
