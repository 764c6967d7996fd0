#pragma once
// The /api/lapbul routes through which whole reports come back as files: regulator text files
// or ZIP archives of them (POST /import-txt-folder) and a workbook of form tables
// (POST /import-excel-folder). Both answer 200 with responseCode "00" or "99".
//
// Every route needs a live session (the chain's session slot). Uploads are bounded (256 MiB of
// text files in all; one workbook of 256 MiB): a body that cannot fit is answered 413 "02"
// "berkas unggahan melebihi batas 256 MiB" from the request head, before a byte is read; prefixes
// are checked before any statement.
//
// Thread-safe: requests share only the target record and the service.

#include <memory>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/lapbul_target.h"
#include "modules/lapbul/lapbul_workbook_import.h"

namespace rovalt::lapbul {

class LapbulImportHandler {
 public:
  static constexpr uint64_t kMaxTextUpload = LapbulService::kMaxTextUploadBytes;

  LapbulImportHandler(std::shared_ptr<TargetHolder> target, LapbulService& service)
      : service_(service), workbook_(std::move(target)) {}

  // Adds the routes to the /lapbul sub-router.
  void RegisterRoutes(http::Router& lapbul);

  void ImportTxtFolder(http::Request& q, http::Response& r);
  void ImportExcelFolder(http::Request& q, http::Response& r);

 private:
  LapbulService& service_;
  LapbulWorkbookImport workbook_;
};

}  // namespace rovalt::lapbul
