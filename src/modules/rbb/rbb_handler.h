#pragma once
// The HTTP face of the business-plan module: one handler over the service, the one JSON writer
// and envelope, the reading of request records (camel-case keys with snake-case aliases) and the
// small helpers later endpoints share. Stateless between requests; the reconnect step re-points
// the service, whose own lock covers the swap.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "http/handler_util.h"
#include "http/http_types.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/rbb/rbb_pulls.h"
#include "modules/rbb/rbb_register.h"
#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/utils/error.h"

namespace rovalt::rbb {

using WriterNameFn = std::function<std::string(const http::Request&)>;

inline constexpr const char* kBadPayload = "Payload JSON tidak valid";

// Content-Type application/json, the status, the value compact and one line feed.
void writeJSON(http::Response& res, int status, const nlohmann::ordered_json& value);
// {"success": false, "error": message}.
void writeFail(http::Response& res, int status, const std::string& message);
// A failure's answer: InvalidInput 400, anything else 200, both with success false.
void writeError(http::Response& res, const std::exception& e);

// Reads the body object into a request record with `read`, which may throw
// rovalt::InvalidInput. Says whether it read; when not, 400 with the refusal has been answered
// (kBadPayload for a body that is no JSON object), so that nothing runs on a half-read request.
template <class Read>
bool ReadBody(const http::Request& req, http::Response& res, Read&& read) {
  const auto body = http::ParseObject(req.body);
  if (!body) {
    writeFail(res, 400, kBadPayload);
    return false;
  }
  try {
    read(*body);
  } catch (const InvalidInput& e) {
    writeFail(res, 400, e.what());
    return false;
  }
  return true;
}

// The first text whose trim is not empty, trimmed; "" when none.
std::string firstNonEmpty(std::initializer_list<std::string_view> texts);

// The request records from a body object: keys matched in any letter case, a camel-case value
// that is empty (text "" or number 0) yields to its alias, then the defaults. A value of the
// wrong JSON type throws rovalt::InvalidInput kBadPayload.
CreateLaporanRequest NormalizeCreateLaporan(const nlohmann::json& body);
UpdateLaporanRequest NormalizeUpdateLaporan(const nlohmann::json& body);

// LAPBUL's text files come to the plan as LAPBUL's own import takes them.
inline constexpr uint64_t kMaxLapbulTextBytes = lapbul::LapbulService::kMaxTextUploadBytes;

class RbbHandler;
// The body bound of an upload route, refused from the request head (413) before its body is
// read; the server's default for every other route.
http::BodyBound RbbUploadBound(void (RbbHandler::*serve)(http::Request&, http::Response&));

class RbbHandler {
 public:
  // `settings` reads a setting (may be empty); `writer_name` the session's writer (may be empty:
  // "System").
  RbbHandler(RbbService& svc, RbbService::SettingFn settings, WriterNameFn writer_name);

  // The cascade run after saves of the forms that feed calculated forms; unset, nothing runs.
  void SetCascade(CascadeFn cascade) { cascade_ = std::move(cascade); }
  const CascadeFn& Cascade() const { return cascade_; }

  // LBI_SANDI_BANK, else APP_SANDI_BANK, trimmed; "" without a settings source.
  std::string resolveSandiBank() const;

  RbbService& service() { return svc_; }

  void CreateLaporan(http::Request& req, http::Response& res);
  void GetLaporanList(http::Request& req, http::Response& res);
  void UpdateLaporan(http::Request& req, http::Response& res);
  void DeleteLaporan(http::Request& req, http::Response& res);
  void GetFormsList(http::Request& req, http::Response& res);
  void GetReferences(http::Request& req, http::Response& res);
  void GetFooter(http::Request& req, http::Response& res);
  void SaveFooter(http::Request& req, http::Response& res);
  void GetFormData(http::Request& req, http::Response& res);
  void SaveFormData(http::Request& req, http::Response& res);
  void DeleteFormData(http::Request& req, http::Response& res);
  // The calculation engine's endpoints (rbb_engine_handler.cpp).
  void Recalculate(http::Request& req, http::Response& res);
  void BatchSave(http::Request& req, http::Response& res);
  void AutoProject(http::Request& req, http::Response& res);
  void AutoBalance(http::Request& req, http::Response& res);
  void GetProjectionSummary(http::Request& req, http::Response& res);
  // The workbook and narrative endpoints (rbb_exchange_handler.cpp).
  void ExportExcel(http::Request& req, http::Response& res);
  void ImportExcel(http::Request& req, http::Response& res);
  void GenerateNarrative(http::Request& req, http::Response& res);
  void ApplySmartNarrative(http::Request& req, http::Response& res);
  // The realisation pulls (rbb_pull_handler.cpp).
  void SetPullSources(const PullSources& src) { pulls_ = src; }
  void TarikLapbul(http::Request& req, http::Response& res);
  void ImportLapbulTxt(http::Request& req, http::Response& res);
  void SyncTksRasio(http::Request& req, http::Response& res);
  // The upload package and its PDF attachments (rbb_package_handler.cpp).
  void GenerateTxtFolder(http::Request& req, http::Response& res);
  void DownloadZip(http::Request& req, http::Response& res);
  void UploadPdf(http::Request& req, http::Response& res);

 private:
  RbbService& svc_;
  RbbService::SettingFn settings_;
  WriterNameFn writer_name_;
  CascadeFn cascade_;
  PullSources pulls_;
};

}  // namespace rovalt::rbb
