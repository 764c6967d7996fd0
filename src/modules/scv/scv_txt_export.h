#pragma once
// The insurer's upload package of one SCV report: the four pipe-separated files DN, DK, DSN and
// DSJ, zipped, sent as POST /api/scv/generate-txt-folder answers.
//
// Each form is counted and read on one connection inside one consistent, read-only snapshot, so
// a header's count always equals its data lines even while a calculation rewrites the tables.
// Rows stream from the server (one unbuffered query per form) into a 256 KiB file buffer; no
// table is held in memory. Every call works in an owner-only folder of its own (mkdtemp),
// removed with the archive once the reply was sent or failed. Thread-safe once built.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_types.h"
#include "modules/common/export_work.h"
#include "modules/common/report_target.h"
#include "pkg/utils/context.h"

namespace rovalt::scv {

// A setting by key, "" when absent (the module hands the shared settings reader in).
using ScvSettingFn = std::function<std::string(const std::string&)>;

// The participant-code setting that names every upload file.
inline constexpr const char* kParticipantKey = "SCV_KODE_KEPESERTAAN_LPS";

struct TxtExportRequest {
  std::string periode;   // YYYYMM of a real month, or YYYYMMDD of a real date
  std::string prefix;    // "<YYYYMM>_<kind>"; empty: the templates in the core database
  std::string kind;      // "0"–"3"; empty: the register row's, else "0"
  std::string sending;   // "M", "S", "D"; empty: the register row's, else "M"
};

// The participant code as file names carry it: the trimmed setting, "000000" when empty;
// nullopt when it is not 1–12 ASCII letters and digits.
std::optional<std::string> ParticipantCode(const std::string& setting);

class ScvTxtExport {
 public:
  ScvTxtExport(std::shared_ptr<service::ReportTargetHolder> target, ScvSettingFn settings)
      : target_(std::move(target)), settings_(std::move(settings)) {}

  // Writes and zips the four files; the archive is the work's zip(), named
  // "SCV_<periode>_<local yyyymmdd_hhmmss>.zip". Refused before anything is written
  // (rovalt::InvalidInput): "periode tidak valid: <p>", "prefixTable tidak valid: <p>",
  // "versiLaporan tidak valid: <k>", "periodePengiriman tidak valid: <s>", "kode kepesertaan
  // LPS tidak valid: <code>". A missing table gives its header line alone (count 0); a table
  // that exists but cannot be read throws rovalt::Error "gagal membaca form <code> (<table>):
  // <cause>" and no archive is made.
  service::ExportWork Generate(const Context& ctx, const TxtExportRequest& r);

  // The route: body fields `periode`, `prefixTable`, `versiLaporan`, `periodePengiriman`.
  // 200 "application/zip" with the archive; 400 "99" for a body that is no object ("Invalid JSON
  // payload") and for every refusal above; 500 "99" otherwise.
  void GenerateTxtFolder(http::Request& req, http::Response& res);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
  ScvSettingFn settings_;
};

}  // namespace rovalt::scv
