#pragma once
// The package the bank uploads to the regulator for one OBOX report: per form a pipe-separated
// text file with an identical ".ready" marker, per attachment reference an archive of its
// stored files with an identical marker, all in one outer ZIP.
//
// Everything is read in one consistent-snapshot, read-only transaction, so the counts, the rows
// and the attachments are of one moment even while a calculation publishes a form. Rows stream
// from the server into 128 KiB file buffers; only attachment records are held. Each call works in
// a work folder of its own (mkdtemp), removed on every path, so exports may run side by side.
// Thread-safe once built.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modules/common/export_work.h"
#include "modules/common/report_target.h"
#include "pkg/utils/context.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::obox {

// A setting by key, "" when absent (the composition root hands the shared settings reader in).
using SettingFn = std::function<std::string(const std::string&)>;

// One field of a data line, by its registry type ("string", "number", "decimal", "decimalkoma",
// "date"; any other type reads as "string"). The value first goes through the shared raw-value
// normalisation; NULL (also a column the table lacks) is empty. "number" is "%.0f" of the value
// as a floating number (halves to even), except that anything rounding to zero is "0", never
// "-0"; "decimal" likewise "%.2f" and never "-0.00".
std::string formatOboxVal(const utils::DbValue& value, std::string_view type);

// The report date (yyyymmdd) of a period as the page sends it: eight digits naming a real date,
// or six naming a month (its last day). nullopt for anything else, the empty text included.
std::optional<std::string> ReportDate(std::string_view periode);

class OboxTxtExport {
 public:
  // `upload_dir` empty: utils::GetUnstructuredUploadDir() on each call.
  OboxTxtExport(std::shared_ptr<service::ReportTargetHolder> target, SettingFn settings,
                std::string upload_dir = "")
      : target_(std::move(target)), settings_(std::move(settings)), upload_dir_(std::move(upload_dir)) {}

  // Writes and zips the package of report `prefix`; the outer archive is the work's zip(), named
  // "OBOX_<periode>_<local yyyymmdd_hhmmss>.zip". An empty prefix gives every form its header
  // line alone (count 0) and no archive. Refused before anything is made (rovalt::InvalidInput):
  // a period ReportDate refuses ("periode tidak valid: <periode>"), a non-empty prefix failing
  // IsValidPrefix ("prefixTable tidak valid"), a bank code holding a slash, a backslash, ":" or
  // NUL ("kode bank LBI_SANDI_BANK tidak valid: <code>"). A form whose table is missing gets its
  // header line alone; an attachment whose name is not plain, that resolves outside the folder or
  // whose file cannot be read is left out (logged). Throws rovalt::Error "gagal membuat direktori
  // temporer: …", "Gagal membuat file zip: …" and the pool's failures.
  service::ExportWork Generate(const Context& ctx, const std::string& periode,
                               const std::string& prefix, const std::string& jenis);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
  SettingFn settings_;
  std::string upload_dir_;
};

}  // namespace rovalt::obox
