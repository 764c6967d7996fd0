#pragma once
// The upload package of one LAPBUL report: one regulator text file per text form, the PDF
// attachments of the attachment forms, zipped as LAPBUL_<periode>.zip.
//
// Memory stays flat: one unbuffered query per form streams into a 256 KiB file writer, with one
// row map reused from row to row. Each call works in a work folder of its own (mkdtemp), so
// exports of one period may run at once. Thread-safe once SetSettings was called at start-up.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "modules/common/export_work.h"
#include "modules/lapbul/lapbul_target.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

// A setting of `sys_mysysid` by key, "" when absent (the composition root hands the shared
// settings reader in).
using SettingFn = std::function<std::string(const std::string&)>;

// The work folder of one export and the archive inside it (shared with the other report modules).
using ExportWork = service::ExportWork;

class LapbulTxtExport {
 public:
  explicit LapbulTxtExport(std::shared_ptr<TargetHolder> target) : target_(std::move(target)) {}

  // REQUIRES: called before requests are served.
  void SetSettings(SettingFn settings) { settings_ = std::move(settings); }
  // The PDF upload folder; empty (the default) means utils::GetPdfUploadDir() on each call.
  void SetPdfDir(std::string dir) { pdf_dir_ = std::move(dir); }

  // Writes and zips the package. Refused before anything is written: an empty periode
  // ("periode wajib diisi"), one EndOfMonth refuses, a prefix that is neither empty nor a report
  // prefix ("prefix tabel tidak valid: <p>"), a kind other than "" and "0"–"3"
  // ("jenis laporan tidak valid: <k>"), all rovalt::InvalidInput; a prefix the register has no
  // LAPBUL report of (rovalt::NotFound "Laporan <prefix> tidak ditemukan"). Throws "gagal membuat
  // direktori temporer: <cause>" and "gagal membuat zip: <cause>"; a form whose table is missing
  // gets its header line alone.
  ExportWork GenerateTxtFolder(const Context& ctx, const std::string& prefix,
                               const std::string& periode, const std::string& jenis,
                               const std::string& letter);

 private:
  std::shared_ptr<TargetHolder> target_;
  SettingFn settings_;
  std::string pdf_dir_;
};

}  // namespace rovalt::lapbul
