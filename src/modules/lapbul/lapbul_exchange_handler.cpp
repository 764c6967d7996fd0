/*
 * Serves two POST exports of a LAPBUL report, one as a ZIP and one as an Excel workbook. Each
 * handler takes its texts from the request, lets its generator fill an ExportWork, and only then
 * passes that work to the sender, so an exception during generation can still become a JSON error
 * reply. The ZIP route first settles a letter number, which may take a database read; the workbook
 * route needs none.
 */
#include "modules/lapbul/lapbul_exchange_handler.h"

#include "http/handler_util.h"
#include "modules/common/export_work.h"
#include "modules/lapbul/lapbul_handler.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/date_util.h"

namespace rovalt::lapbul {
namespace {

// The body's code is "99" for every failure; only the HTTP status and the message tell one cause
// from another.
void Failure(http::Response& r, int status, const std::string& message) {
  json::OrderedJson o;
  o["responseCode"] = "99";
  o["responseMessage"] = message;
  writeJSON(r, status, o);
}

// Only a JSON string counts: {"periode": 202401} reads as "", just like a missing key, while
// {"periode": "202401"} is taken. The object check also covers a body that failed to parse.
std::string Field(const json::Json& body, const char* key) {
  if (!body.is_object()) return "";
  auto it = body.find(key);
  return (it != body.end() && it->is_string()) ? it->get<std::string>() : "";
}

std::string QueryValue(const http::Request& q, const char* key) {
  auto it = q.query_params.find(key);
  return it == q.query_params.end() ? "" : it->second;
}

}  // namespace

// Both lambdas keep `this`, so the handler must outlive the router.
void LapbulExchangeHandler::RegisterRoutes(http::Router& lapbul) {
  lapbul.Post("/generate-txt-folder",
              [this](http::Request& q, http::Response& s) { GenerateTxtFolder(q, s); });
  lapbul.Post("/generate-excel-folder",
              [this](http::Request& q, http::Response& s) { GenerateExcelFolder(q, s); });
}

// The first non-empty source wins: `kode`, then `no`, then the register row of the prefix. A
// failed lookup is logged and gives "", so a database error here does not stop the export.
std::string LapbulExchangeHandler::LetterNumber(const std::string& kode, const std::string& no,
                                                const std::string& prefix) {
  if (!kode.empty()) return kode;
  if (!no.empty()) return no;
  if (prefix.empty()) return "";
  try {
    const auto t = target_->Get();
    if (!t->pool) return "";
    auto rs = t->pool->Query("SELECT no_surat FROM " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                                 " WHERE prefix_table=? AND kode_laporan IN ('LAPBUL','LAPBULBPR') "
                                 "LIMIT 1",
                             {prefix});
    // No row and a NULL `no_surat` both fall through to the empty result.
    if (!rs.rows.empty() && !rs.rows[0].empty() && rs.rows[0][0]) return *rs.rows[0][0];
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LAPBUL Export TXT] Gagal membaca no_surat: {}", e.what());
  }
  return "";
}

void LapbulExchangeHandler::GenerateTxtFolder(http::Request& q, http::Response& r) {
  // A body that does not decode is no refusal: its fields stay empty.
  const json::Json body = json::Json::parse(q.body, nullptr, false);
  const std::string prefix = Field(body, "prefixTable");
  const std::string periode = Field(body, "periode");
  const std::string jenis = Field(body, "jenisLaporan");
  auto work = std::make_shared<ExportWork>();
  try {
    const std::string letter = LetterNumber(Field(body, "kodeSurat"), Field(body, "noSurat"), prefix);
    *work = txt_.GenerateTxtFolder(Context(q.deadline), prefix, periode, jenis, letter);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Export TXT] Gagal generate TXT folder: {}", e.what());
    return Failure(r, http::FailureStatus(e), std::string("Gagal generate TXT folder: ") + e.what());
  }
  // The period passed EndOfMonth, so it is six safe characters.
  service::SendExportWork(r, std::move(work), "application/zip", "LAPBUL_" + periode + ".zip");
}

void LapbulExchangeHandler::GenerateExcelFolder(http::Request& q, http::Response& r) {
  std::string prefix = QueryValue(q, "prefixTable");
  std::string periode = QueryValue(q, "periode");
  // A substring test, so "application/json; charset=utf-8" matches too. Non-empty body fields then
  // replace the query values one by one: a body with only `periode` keeps the query's
  // `prefixTable`.
  if (q.Header("Content-Type").find("application/json") != std::string::npos) {
    const json::Json body = json::Json::parse(q.body, nullptr, false);
    if (const std::string p = Field(body, "prefixTable"); !p.empty()) prefix = p;
    if (const std::string p = Field(body, "periode"); !p.empty()) periode = p;
  }
  auto work = std::make_shared<ExportWork>();
  try {
    // The period only names the download, so it is checked before it does.
    if (!periode.empty()) utils::EndOfMonth(periode);
    *work = workbook_.GenerateExcelFolder(Context(q.deadline), prefix);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Export Excel] Gagal generate Excel folder: {}", e.what());
    return Failure(r, http::FailureStatus(e), std::string("Gagal generate Excel folder: ") + e.what());
  }
  // Period "202401" gives "Laporan_202401.xlsx"; without a period the prefix names the file.
  service::SendExportWork(r, std::move(work), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
           periode.empty() ? "LAPBUL_" + prefix + ".xlsx" : "Laporan_" + periode + ".xlsx");
}

}  // namespace rovalt::lapbul
