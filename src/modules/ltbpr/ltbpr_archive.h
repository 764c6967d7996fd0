#pragma once
// The regulator's upload archive of one annual report: a pipe-separated text file per text form
// and the uploaded PDF of each PDF form, named by the portal's convention, zipped in a private
// work folder that is gone when the request ends. The report's tables are only read.
// Thread-safe: every request works in its own folder; the target record is copied per request.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "modules/common/report_target.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::ltbpr {

// One field of a detail line by its declared type (a value normalised first, NULL empty):
// "date" eight digits as they are, YYYY-MM-DD as YYYYMMDD, anything else empty; "number" the
// integer part, "0" for what does not read; "decimal" two decimals, "0.00" for what does not
// read; any other type the text with "/" and "|" as blanks, white-space runs as one blank,
// trimmed, and "<integer>.00" without its ".00".
std::string FormatByType(const utils::DbValue& value, std::string_view type);

// The footer's text: trimmed, "|" as a blank and each run of CR, LF and tabs as one blank, so
// that the footer stays one record.
std::string FooterText(std::string_view keterangan);

class LtbprArchiveHandler {
 public:
  using SettingFn = std::function<std::string(const std::string&)>;
  LtbprArchiveHandler(std::shared_ptr<service::ReportTargetHolder> target, SettingFn settings)
      : target_(std::move(target)), settings_(std::move(settings)) {}

  // POST generate-txt-folder {periode, prefixTable, jenisLaporan, kodeSurat}: 200
  // "application/zip" with Content-Length, attachment "LTBPR_<periode>_<YYYYMMDD_hhmmss>.zip";
  // X-Ltbpr-Tabel-Hilang names the text forms whose table is missing (header-only files),
  // X-Ltbpr-Pdf-Hilang the PDF forms with a row whose file is found nowhere. 400 "99" for an
  // unreadable body or empty period ("Periode wajib disertakan"), a period that is not YYYYMM
  // ("Periode tidak valid: <as sent>"), a malformed or unregistered prefix, an unknown kind;
  // 500 "99" for a bank code unfit for a file name, a table that cannot be read or an archive
  // that cannot be written ("Gagal membuat file ZIP: …").
  void GenerateTxtFolder(http::Request& req, http::Response& res);

 private:
  std::shared_ptr<service::ReportTargetHolder> target_;
  SettingFn settings_;
};

}  // namespace rovalt::ltbpr
