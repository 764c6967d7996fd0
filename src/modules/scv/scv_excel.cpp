/*
 * Moves the report's tables out into one xlsx workbook and loads such a workbook back into the
 * same tables. In both directions the prefix alone picks the tables: without one they are the main
 * schema's tables named like the templates, with one the reporting schema's working tables of that
 * prefix. Parameters are checked first, then the target record is taken once and kept for the rest
 * of the request. The export builds its file in a work folder that is handed on with the reply,
 * while the import describes schema and tables as rules and leaves reading and writing to the
 * shared import helper.
 */
#include "modules/scv/scv_excel.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/common/export_work.h"
#include "modules/common/review_workbook.h"
#include "modules/common/workbook_import.h"
#include "modules/common/workbook_import_reply.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/context.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::scv {
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// A body member as text, else the query's (which also holds a url-encoded form's fields).
std::string BodyOrQuery(const std::optional<json::Json>& body, const http::Request& req,
                        const char* name) {
  // A missing body and a member with empty text both fall through to the query, so {"periode": ""}
  // does not hide a periode given in the URL.
  std::string v = body ? FieldText(*body, name) : "";
  return v.empty() ? Trim(req.Query(name)) : v;
}

// The file's date part: a real month's last day as YYYYMMDD, else the period with every
// character but a digit as "_" (it names a file).
std::string NameDate(const std::string& periode) {
  std::string out;
  if (IsValidPeriode(periode)) {
    out = utils::YYYYMMDDStrip(utils::EndOfMonth(periode));
    std::erase(out, '-');
    return out;
  }
  // Works byte by byte: a refused "2024/1a" becomes "2024_1_", and a two-byte UTF-8 character
  // becomes two underscores. No slash or quote reaches the path or the download name.
  for (char c : periode) out.push_back(c >= '0' && c <= '9' ? c : '_');
  return out;
}

}  // namespace

// The period only names the file and appears in the log; it selects no rows. All that can fail
// with a 500 runs before the reply is handed over, so an error can still be answered as JSON.
void ScvExcelHandler::GenerateExcelFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  const std::string periode = BodyOrQuery(body, req, "periode");
  const std::string prefix = BodyOrQuery(body, req, "prefixTable");
  if (periode.empty()) return writeError(res, 400, "99", "Periode wajib disertakan");
  // The prefix becomes part of a table name, so it has to pass this check before anything uses it.
  if (!prefix.empty() && !IsValidPrefix(prefix))
    return writeError(res, 400, "99", "prefixTable tidak valid: " + prefix);
  ROVALT_LOG("📊 [SCV Export Excel] Memulai ekspor Excel periode {} (prefix: {})...", periode,
             prefix);
  const auto t = target_->Get();
  const std::string name = WorkbookName("scv", NameDate(periode));
  auto work = std::make_shared<service::ExportWork>();
  try {
    if (!t->pool) throw Error("koneksi database tidak tersedia");
    // Owner-only and removed with everything in it once the reply is sent.
    *work = service::ExportWork::Create("scv_xlsx_");
    const std::string path = work->dir() + "/" + name;
    std::vector<service::ReviewSheet> sheets;
    // The table name is worked out when the lambda is called. It refers to `prefix` and `t` of
    // this function, so `sheets` must not outlive the call.
    for (const ScvForm& f : kForms)
      sheets.push_back({std::string(f.tmpl), [&, tmpl = f.tmpl] {
                          return prefix.empty()
                                     ? db::QuoteIdent(t->main_name, tmpl)
                                     : db::QuoteIdent(t->reporting_name, WorkingTable(prefix, tmpl));
                        }});
    service::WriteReviewWorkbook(path, *t->pool, sheets, "SCV", Context(req.deadline));
    work->set_zip(path);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SCV Export Excel] {}", e.what());
    return writeError(res, 500, "99", std::string("Gagal generate Excel: ") + e.what());
  }
  ROVALT_LOG("✅ [SCV Export Excel] Selesai ekspor Excel: {}", name);
  service::SendExportWork(res, std::move(work),
                          "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", name);
}

void ScvExcelHandler::RefuseTooLarge(http::Request&, http::Response& res) {
  writeError(res, 413, "99", kTooLargeMessage);
}

void ScvExcelHandler::ImportExcelFolder(http::Request& req, http::Response& res) {
  utils::UploadedFile upload;
  try {
    upload = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return writeError(res, 400, "99", std::string("Failed to parse form: ") + e.what());
  }
  // The upload's own field wins; a blank one counts as absent.
  std::string prefix = Trim(upload.GetParam("prefixTable"));
  if (prefix.empty()) prefix = Trim(req.Query("prefixTable"));
  if (!prefix.empty() && !IsValidPrefix(prefix))
    return writeError(res, 400, "99", "prefixTable tidak valid: " + prefix);
  std::optional<utils::XlsxReader> reader;
  try {
    reader.emplace(upload.Bytes);
  } catch (const std::exception& e) {
    return writeError(res, 400, "99", std::string("Gagal membaca excel: ") + e.what());
  }
  const auto t = target_->Get();
  service::WorkbookImportRules rules;
  // Schema and table name hang on the same test of the prefix here and in the target rule below;
  // change one and the other must follow.
  rules.schema = prefix.empty() ? t->main_name : t->reporting_name;
  rules.empty_is_null = true;
  rules.log_tag = "[SCV Import Excel]";
  // Sheet names are compared exactly, so "SCV_NASABAH" does not match "scv_nasabah". An unmatched
  // sheet gets a reason to be skipped and does not fail the import.
  rules.target = [&](const std::string& sheet) {
    service::SheetTarget target;
    for (const ScvForm& f : kForms)
      if (sheet == f.tmpl) target.table = prefix.empty() ? std::string(f.tmpl) : WorkingTable(prefix, f.tmpl);
    if (target.table.empty()) target.skipped = "bukan tabel SCV";
    return target;
  };
  // An empty result means the helper has already answered the request, so nothing more may be
  // written to `res`.
  const auto imported_sheets = service::ImportWorkbookReplying(res, "SCV", *t, *reader, rules);
  if (!imported_sheets) return;
  const std::vector<service::SheetResult>& sheets = *imported_sheets;
  json::OrderedJson list = json::OrderedJson::array();
  for (const service::SheetResult& s : sheets) {
    if (s.skipped) {
      ROVALT_LOG("⚠️ [SCV Import Excel] sheet {} dilewati: {}", s.sheet, *s.skipped);
      continue;
    }
    json::OrderedJson j;
    j["sheet"] = s.sheet;
    j["table"] = s.table;
    j["rows"] = s.rows;
    list.push_back(std::move(j));
  }
  // Skipped sheets were only logged, so a workbook made up of nothing else ends here with an empty
  // list.
  if (list.empty()) return writeError(res, 400, "99", "Tidak ada sheet SCV yang dapat diimpor");
  json::OrderedJson j;
  j["success"] = true;
  j["message"] = "Import Excel berhasil.";
  j["sheets"] = std::move(list);
  writeJSON(res, 200, j);
}

}  // namespace rovalt::scv
