/*
 * Moves a report's form tables out as one workbook and back in again. Export builds one entry per
 * form, lets the shared workbook writer fill a file in a temporary folder, then reads that file
 * whole into the reply. Import parses the upload, maps each sheet name to a working table under
 * the given prefix and leaves the writing to the shared importer, whose results are turned into a
 * list per sheet. The two treat a refused prefix differently: export falls back to the bare
 * templates, while import gives every sheet a skip reason.
 */
#include "modules/obox/obox_excel.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/common/export_work.h"
#include "modules/common/review_workbook.h"
#include "modules/common/workbook_import.h"
#include "modules/common/workbook_import_reply.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::obox {
namespace {

using utils::Lower;

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// The report's working table a sheet name points at (its template name, lower case), or "".
std::string WorkingTemplate(const std::string& sheet) {
  const std::string name = Lower(Trim(sheet));
  // Matched apart from Forms(), so a sheet for this table can be imported although the export,
  // which walks Forms() alone, asks for none.
  if (name == kUnstructuredTemplate) return name;
  for (const ObxForm& f : Forms())
    if (name == f.tmpl) return name;
  return "";
}

// A body member as text ("" when the body is no object or lacks it), else the query's (which
// also holds the fields of a url-encoded form).
std::string BodyOrQuery(const std::optional<json::Json>& body, const http::Request& req,
                        const char* name) {
  // A member that is present but blank after trimming counts as missing, so the query still gets
  // its turn.
  std::string v = body ? Trim(strVal(*body, name)) : "";
  return v.empty() ? Trim(req.Query(name)) : v;
}

}  // namespace

void OboxExcelHandler::GenerateExcelFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  const std::string periode = BodyOrQuery(body, req, "periode");
  std::string prefix = BodyOrQuery(body, req, "prefixTable");
  if (periode.empty()) return writeError(res, 400, "99", "Periode wajib disertakan");
  ROVALT_LOG("📊 [OBOX Export Excel] Memulai ekspor Excel untuk periode {} (prefix: {})...",
             periode, prefix);
  // A prefix the rule refuses reads the bare templates.
  if (!IsValidPrefix(prefix)) prefix.clear();
  const auto t = target_->Get();
  const std::string name = WorkbookName("obox", ParsePeriodeDate(periode).ymd);
  try {
    if (!t->pool) throw Error("koneksi database tidak tersedia");
    // Owner-only and removed with everything in it when the request ends.
    service::ExportWork work = service::ExportWork::Create("obox_xlsx_");
    const std::string path = work.dir() + "/" + name;
    std::vector<service::ReviewSheet> sheets;
    // The callbacks run later, inside WriteReviewWorkbook, and hold `prefix` and `t` by reference;
    // both must outlive that call. Resolving the table there means a lookup that throws does so
    // while its own sheet is being made, not while this list is built.
    for (const ObxForm& f : Forms())
      sheets.push_back({std::string(f.tmpl), [&, &f = f] {
                          return prefix.empty()
                                     ? ResolveObxTable(t->pool, t->main_name, f.tmpl)
                                     : db::QuoteIdent(t->reporting_name, WorkTable(prefix, f));
                        }});
    service::WriteReviewWorkbook(path, *t->pool, sheets, "OBOX", Context(req.deadline));
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // A file that could not be opened has failbit set without eofbit, so it ends here and no body
    // is sent.
    if (!file.good() && !file.eof()) throw Error("workbook tidak terbaca");
    // A whole body: the reply carries its Content-Length.
    res.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             bytes.str());
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    ROVALT_LOG("✅ [OBOX Export Excel] Selesai ekspor Excel: {}", name);
  } catch (const db::DbError& e) {
    // Has to stay ahead of the std::exception handler, which puts e.what() into the reply. Here
    // the server's text goes to the log and the client gets only the error number.
    ROVALT_LOG("❌ [OBOX Export Excel] {}", e.what());
    writeError(res, 500, "99",
               "Gagal generate Excel: database gagal (kode " + std::to_string(e.code()) + ")");
  } catch (const std::exception& e) {
    writeError(res, 500, "99", std::string("Gagal generate Excel: ") + e.what());
  }
}

void OboxExcelHandler::RefuseTooLarge(http::Request&, http::Response& res) {
  writeError(res, 413, "99", kTooLargeMessage);
}

void OboxExcelHandler::ImportExcelFolder(http::Request& req, http::Response& res) {
  utils::UploadedFile upload;
  try {
    upload = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return writeError(res, 400, "99", std::string("Gagal membaca berkas: ") + e.what());
  }
  std::string prefix = Trim(upload.GetParam("prefixTable"));
  if (prefix.empty()) prefix = Trim(req.Query("prefixTable"));
  // An optional lets the reader be built inside the try, where an unreadable workbook becomes a
  // 400, and still be in use after it.
  std::optional<utils::XlsxReader> reader;
  try {
    reader.emplace(upload.Bytes);
  } catch (const std::exception& e) {
    return writeError(res, 400, "99", std::string("Gagal membaca Excel: ") + e.what());
  }
  const auto t = target_->Get();
  const bool prefix_ok = IsValidPrefix(prefix);
  service::WorkbookImportRules rules;
  rules.schema = t->reporting_name;
  rules.log_tag = "[OBOX Import Excel]";
  rules.target = [&](const std::string& sheet) {
    service::SheetTarget target;
    const std::string tmpl = WorkingTemplate(sheet);
    // The prefix is tested first, so with a refused prefix every sheet carries that reason, even
    // one whose name matches no working table.
    if (!prefix_ok) target.skipped = "prefix laporan tidak valid";
    else if (tmpl.empty()) target.skipped = "bukan tabel kerja laporan";
    else target.table = prefix + "_" + tmpl;
    return target;
  };
  // An empty result returns without writing anything, because the helper was given `res` and has
  // answered already.
  const auto imported_sheets = service::ImportWorkbookReplying(res, "OBOX", *t, *reader, rules);
  if (!imported_sheets) return;
  const std::vector<service::SheetResult>& sheets = *imported_sheets;
  json::OrderedJson list = json::OrderedJson::array();
  // One sheet without a skip reason makes the import a success, and the skipped ones are then
  // listed beside it with their reasons. If all were skipped, or there were none, the list is
  // dropped and the reply is a 400.
  bool imported = false;
  for (const service::SheetResult& s : sheets) {
    if (!s.skipped) imported = true;
    json::OrderedJson j;
    j["sheet"] = s.sheet;
    j["table"] = s.table;
    j["rows"] = s.rows;
    j["skipped"] = s.skipped ? json::OrderedJson(*s.skipped) : json::OrderedJson(nullptr);
    list.push_back(std::move(j));
  }
  if (!imported) return writeError(res, 400, "99", "Tidak ada sheet yang diimpor");
  json::OrderedJson j;
  j["success"] = true;
  j["message"] = "Import Excel berhasil.";
  j["sheets"] = std::move(list);
  writeJSON(res, 200, j);
}

}  // namespace rovalt::obox
