#pragma once
// The upload-file routes of the soundness rating: POST /generate-txt builds a period's files and
// archive, GET /download-zip serves an archive of an earlier run. Registered on both TKS mounts
// through TksHandler::AddRoutes, so the chain's session check covers them.
//
// Settings read per run: LBI_SANDI_BANK / APP_SANDI_BANK (for a placeholder bank code),
// TKS_NIK_PEJABAT_2000 (an official's identity number: never logged) and
// TKS_KOTA_PELATIHAN_2002.

#include <functional>
#include <string>

#include "http/router.h"
#include "modules/tks/tks_service.h"
#include "modules/tks/tks_vozav.h"

namespace rovalt::tks {

class VozavHandler {
 public:
  VozavHandler(TksService& svc, TksService::SettingFn settings) : svc_(svc), settings_(std::move(settings)) {}

  void RegisterRoutes(http::Router& r);
  void GenerateTxt(http::Request& q, http::Response& s);
  void DownloadZip(http::Request& q, http::Response& s);

 private:
  std::string Setting(const char* key) const;

  TksService& svc_;
  TksService::SettingFn settings_;
};

}  // namespace rovalt::tks
