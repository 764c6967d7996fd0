#include "modules/lapbul/lapbul_import_handler.h"

#include "http/upload_reader.h"
#include "modules/lapbul/lapbul_handler.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"

namespace rovalt::lapbul {
namespace {

void Reply(http::Response& r, const std::string& code, const std::string& message, int status = 200) {
  json::OrderedJson o;
  o["responseCode"] = code;
  o["responseMessage"] = message;
  writeJSON(r, status, o);
}

std::string QueryValue(const http::Request& q, const char* key) {
  auto it = q.query_params.find(key);
  return it == q.query_params.end() ? "" : it->second;
}

}  // namespace

void LapbulImportHandler::RegisterRoutes(http::Router& lapbul) {
  // Bodies beyond the bound are refused from the request head, before a byte is read.
  lapbul.Post("/import-txt-folder", http::UploadBound(kMaxTextUpload),
              [this](http::Request& q, http::Response& s) { ImportTxtFolder(q, s); });
  lapbul.Post("/import-excel-folder", http::UploadBound(LapbulWorkbookImport::kMaxBytes),
              [this](http::Request& q, http::Response& s) { ImportExcelFolder(q, s); });
}

void LapbulImportHandler::ImportTxtFolder(http::Request& q, http::Response& r) {
  std::vector<utils::UploadedFile> files;
  try {
    files = http::ReadUploadedFiles(q, kMaxTextUpload);
  } catch (const std::exception& e) {
    return Reply(r, "99", std::string("Gagal membaca form upload: ") + e.what());
  }
  if (files.empty()) return Reply(r, "99", "Tidak ada file TXT atau ZIP yang diunggah");
  ImportLapbulTxtSummary sum;
  try {
    sum = service_.ImportTxtFilesOrZip(Context(q.deadline), files);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Import TXT] Gagal import file TXT Lapbul: {}", e.what());
    return Reply(r, "99", std::string("Gagal import file TXT Lapbul: ") + e.what());
  }
  std::string message;
  for (size_t i = 0; i < sum.Messages.size(); ++i) message.append(i ? "; " : "").append(sum.Messages[i]);
  json::OrderedJson o;
  o["responseCode"] = "00";
  o["responseMessage"] = message;
  o["data"] = sum.ToJson();
  writeJSON(r, 200, o);
}

void LapbulImportHandler::ImportExcelFolder(http::Request& q, http::Response& r) {
  utils::UploadedFile file;
  try {
    file = http::ReadUploadedFile(q, {"file"});
  } catch (const std::exception& e) {
    return Reply(r, "99", std::string("File tidak ditemukan: ") + e.what());
  }
  std::string prefix = file.GetParam("prefixTable");
  if (prefix.empty()) prefix = QueryValue(q, "prefixTable");
  std::string selector = file.GetParam("db");
  if (selector.empty()) selector = QueryValue(q, "db");
  if (!prefix.empty() && !IsReportPrefix(prefix))
    return Reply(r, "99", "Gagal import excel: prefix tabel tidak valid: " + prefix);
  WorkbookImport result;
  try {
    result = workbook_.Import(Context(q.deadline), file.Bytes, prefix, selector);
  } catch (const InvalidInput& e) {
    // A workbook past the reader's bounds, or without one sheet of the module: nothing written.
    ROVALT_LOG("❌ [LAPBUL Import Excel] {}", e.what());
    return Reply(r, "99", e.what(), 400);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Import Excel] Gagal membaca excel: {}", e.what());
    return Reply(r, "99", std::string("Gagal membaca excel: ") + e.what());
  }
  ROVALT_LOG("📥 [LAPBUL Import Excel] {} sheet, {} baris tersimpan dari {} (prefix: {})",
             result.sheets.size(), result.inserted(), result.rows, prefix);
  if (result.rows > 0 && result.inserted() == 0)
    return Reply(r, "99", "Gagal import excel: tidak ada baris yang tersimpan");
  json::OrderedJson o;
  o["responseCode"] = "00";
  o["responseMessage"] = "Import excel berhasil";
  o["data"] = result.ToJson();
  writeJSON(r, 200, o);
}

}  // namespace rovalt::lapbul
