#include "modules/lapbul/lapbul_hitung_handler.h"

#include <regex>

#include "http/progress_stream.h"
#include "modules/lapbul/lapbul_handler.h"
#include "pkg/logger/logger.h"

namespace rovalt::lapbul {
namespace {

void Answer(http::Response& r, int status, const std::string& message, bool success) {
  json::OrderedJson o;
  o["message"] = message;
  o["success"] = success;
  writeJSON(r, status, o);
}

// Whether the register holds a LAPBUL report of this prefix. A failed read counts as none: no
// job starts on a report that cannot be confirmed.
bool ReportExists(const Target& t, const std::string& prefix) {
  if (!t.pool) return false;
  try {
    auto rs = t.pool->Query("SELECT 1 FROM " + db::QuoteIdent(t.main_name, "status_pelaporan") +
                                " WHERE prefix_table=? AND kode_laporan IN ('LAPBUL','LAPBULBPR')"
                                " LIMIT 1",
                            {prefix});
    return !rs.rows.empty();
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LAPBUL] Register laporan prefix {} tidak terbaca: {}", prefix, e.what());
    return false;
  }
}

}  // namespace

void LapbulHitungHandler::StartHitung(http::Request& q, http::Response& r) {
  const std::string code = NormalizeLapbulFormCode(q.Param("kode"));
  const std::string periode = q.Query("periode");
  const std::string prefix = q.Query("prefixTable");
  static const std::regex kPrefix("^[0-9]{6}_[0-9]$");
  if (!std::regex_match(prefix, kPrefix)) return Answer(r, 400, "prefixTable tidak valid", false);
  if (!ReportExists(*worker_.target(), prefix))
    return Answer(r, 200, "⚠️ Laporan LAPBUL dengan prefix " + prefix + " tidak ditemukan.", false);
  if (!worker_.Start(code, periode, prefix)) {
    const std::string other = worker_.IsRunning(code) ? "" : worker_.RunningCodeOf(prefix, code);
    if (!other.empty())
      return Answer(r, 200, "⚠️ Langkah " + other + " laporan ini masih berjalan", false);
    return Answer(r, 200, "⚠️ Form " + code + " sedang berjalan.", false);
  }
  Answer(r, 200, "Worker Form " + code + " dimulai.", true);
}

void LapbulHitungHandler::GetProgress(http::Request& q, http::Response& r) {
  http::WriteProgress(q, r, worker_.store(), NormalizeLapbulFormCode(q.Param("kode")));
}

void LapbulHitungHandler::StopHitung(http::Request& q, http::Response& r) {
  const std::string code = NormalizeLapbulFormCode(q.Param("kode"));
  worker_.Stop(code);
  Answer(r, 200, "Worker Form " + code + " dihentikan.", true);
}

void LapbulHitungHandler::RegisterRoutes(http::Router& lapbul) {
  lapbul.Post("/hitung/{kode}/hitung", [this](http::Request& q, http::Response& s) { StartHitung(q, s); });
  lapbul.Get("/hitung/{kode}/progress", [this](http::Request& q, http::Response& s) { GetProgress(q, s); });
  lapbul.Post("/hitung/{kode}/stop", [this](http::Request& q, http::Response& s) { StopHitung(q, s); });
}

}  // namespace rovalt::lapbul
