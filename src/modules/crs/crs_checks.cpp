/*
 * Normalises the year and sequence that requests carry, and writes the JSON and file replies of
 * the CRS endpoints. Input checks throw InvalidInput, which writeFailure turns into a 400, while
 * other exceptions pass through FailureText and end as a logged 500. A generated document is first
 * written to a work file and then takes the same path as a finished file.
 */
#include "modules/crs/crs_checks.h"

#include <fstream>
#include <memory>

#include "http/response_helper.h"
#include "modules/common/raw_table.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::crs {
namespace {

// An empty text also yields true, so callers deal with emptiness and length before they rely on
// this.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::string CheckTahun(std::string_view raw) {
  const std::string_view t = utils::TrimSpace(raw);
  if (t.empty()) return defaultTahun();
  if (t.size() != 4 || !AllDigits(t)) throw InvalidInput("tahun tidak valid: " + std::string(raw));
  return std::string(t);
}

std::string TahunOfJson(const json::Json& body, const char* key) {
  if (!body.is_object()) return defaultTahun();
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return defaultTahun();
  if (it->is_string()) return CheckTahun(it->get<std::string>());
  // The number's JSON text goes through the same check as a string: 2024 becomes "2024", while
  // -202 has four characters but fails on its minus sign. A fraction such as 2024.0 is not an
  // integer type and is refused below.
  if (it->is_number_integer() || it->is_number_unsigned()) return CheckTahun(it->dump());
  throw InvalidInput("tahun tidak valid: " + it->dump());
}

std::string CheckUrutan(std::string_view raw) {
  const std::string_view t = utils::TrimSpace(raw);
  if (t.empty()) return "01";
  if (t.size() > 2 || !AllDigits(t)) throw InvalidInput("urutan tidak valid: " + std::string(raw));
  // "7" becomes "07" and "12" stays as it is, so the same sequence has one spelling in ids and
  // stored rows.
  return t.size() == 1 ? utils::Cat({"0", t}) : std::string(t);
}

void RequireNpwp(const CrsConfig& cfg) {
  if (!npwpUsable(cfg.npwp_lk_pelapor)) throw InvalidInput("NPWP LK Pelapor belum diatur");
}

void writeJSON(http::Response& res, int status, const std::string& code, const std::string& desc,
               json::OrderedJson data) {
  json::OrderedJson body = json::OrderedJson::object();
  body["responseCode"] = code;
  body["responseDesc"] = desc;
  body["responseData"] = std::move(data);
  res.SetHeader("Content-Type", "application/json");
  res.WriteHeader(status);
  res.Write(json::EncodeDocument(body));
}

std::string envelopeHead(const std::string& code, const std::string& desc) {
  json::OrderedJson body = json::OrderedJson::object();
  body["responseCode"] = code;
  body["responseDesc"] = desc;
  std::string head = json::Encode(body);
  // The encoded object ends in "}", which is overwritten with a comma so that the data member can
  // follow. With "00" and "ok" the head reads
  // {"responseCode":"00","responseDesc":"ok","responseData": and the caller must supply the value
  // and the closing brace.
  head.back() = ',';
  return head + "\"responseData\":";
}

void writeOK(http::Response& res, const std::string& desc, json::OrderedJson data) {
  writeJSON(res, 200, "00", desc, std::move(data));
}

std::string FailureText(const std::exception& e, std::string_view doing) {
  // Database errors are taken out of the first case, so their own text does not become the reply;
  // they go through DbCause with the other exceptions.
  if (dynamic_cast<const Error*>(&e) && !dynamic_cast<const db::DbError*>(&e)) return e.what();
  const std::string subject(doing);
  return subject + ": " + service::DbCause(e, "CRS", subject);
}

void writeFailure(http::Response& res, const std::exception& e) {
  // Tested first, so a refused input returns before the log line and is not recorded as a failure.
  if (dynamic_cast<const InvalidInput*>(&e)) {
    writeJSON(res, 400, "40", e.what());
    return;
  }
  const std::string text = FailureText(e, "gagal memproses data CRS");
  ROVALT_LOG("⚠️ [CRS] {}", text);
  writeJSON(res, 500, "50", text);
}

void writeDownload(http::Response& res, ExportFile file, const std::string& content_type) {
  // The work and the name are separate members, so moving the one leaves the other readable
  // whatever order the arguments are evaluated in.
  service::SendExportWork(res, std::move(file.work), content_type, file.name, true);
}

void writeDownload(http::Response& res, ExportDocument doc, const std::string& content_type) {
  // The document goes to a file before its first byte is sent: the reply names its length, and a
  // failure while writing it is still answered as one.
  ExportFile file{doc.name, std::make_shared<service::ExportWork>(service::ExportWork::Create("crs_doc_"))};
  file.work->set_zip(file.work->dir() + "/" + doc.name);
  {
    std::ofstream out(file.work->zip(), std::ios::binary | std::ios::trunc);
    doc.write([&out](std::string_view piece) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      return out.good();
    });
    // Closing flushes what is still buffered, so a full disk may show only here. The state is
    // therefore tested after the close, and before anything is sent.
    out.close();
    if (!out) throw Error("gagal menulis berkas " + doc.name);
  }
  writeDownload(res, std::move(file), content_type);
}

void writeDownloadFailure(http::Response& res, const std::string& text) {
  res.SetHeader("Content-Type", "text/plain; charset=utf-8");
  res.WriteHeader(500);
  res.Write(text + "\n");
}

Context RequestContext(const http::Request& req) { return Context(req.deadline); }

}  // namespace rovalt::crs
