/*
 * Answers the requests that start, follow and stop a calculation step and turns each outcome into
 * a JSON reply. Start goes through its checks in a fixed order: step code, input forms, report
 * register, running state, and only then the worker. The input check comes before the register
 * query, so the register is asked only about a prefix of valid form. Progress and Stop work from
 * the worker's progress store, keyed by the step code in the path.
 */
#include "modules/slik/pipeline/slik_hitung_handler.h"

#include <algorithm>
#include <cctype>

#include "http/progress_stream.h"
#include "modules/slik/slik_handler.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {
namespace {

// True for an empty text as well, so callers settle the length first.
bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool ValidPrefix(const std::string& p) {
  return !p.empty() && p.size() <= 42 && std::all_of(p.begin(), p.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_';
  });
}

bool ValidPeriode(const std::string& p) {
  if (p.size() != 6 || !AllDigits(p)) return false;
  // The digit check above keeps stoi from throwing. "202413" gives month 13 and is refused; the
  // year part has no range of its own.
  const int month = std::stoi(p.substr(4, 2));
  return month >= 1 && month <= 12;
}

bool ValidDate(const std::string& d) {
  // A routine report has no paid-off dates, so an empty one passes.
  if (d.empty()) return true;
  if (d.size() != 10 || d[4] != '-' || d[7] != '-') return false;
  const std::string y = d.substr(0, 4), m = d.substr(5, 2), day = d.substr(8, 2);
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(day)) return false;
  const int yy = std::stoi(y), mm = std::stoi(m), dd = std::stoi(day);
  if (yy < 1 || mm < 1 || mm > 12 || dd < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0;
  // 2024-02-29 passes as 28 + 1; 1900-02-29 fails, since 1900 divides by 100 but not by 400. The
  // month range tested above keeps the index within the table.
  return dd <= kDays[mm - 1] + (mm == 2 && leap ? 1 : 0);
}

json::OrderedJson Envelope(bool success, const std::string& message) {
  json::OrderedJson o;
  o["success"] = success;
  o["message"] = message;
  return o;
}

}  // namespace

// Stops at the first failing input, so a request with several bad values is told of one.
std::optional<std::string> CheckStartInputs(const std::string& prefix, const std::string& periode,
                                            const std::string& mulai,
                                            const std::string& selesai) {
  auto refuse = [](const char* name, const std::string& value) {
    return "Parameter " + std::string(name) + " tidak valid: " + value;
  };
  if (!ValidPrefix(prefix)) return refuse("prefixTable", prefix);
  if (!ValidPeriode(periode)) return refuse("periode", periode);
  if (!ValidDate(mulai)) return refuse("tglLunasMulai", mulai);
  if (!ValidDate(selesai)) return refuse("tglLunasSelesai", selesai);
  return std::nullopt;
}

// The returned check holds `worker` by reference, so the worker must outlive it. Pool and database
// name are fetched at each call, not when the check is made.
ReportCheck RegisterReportCheck(WorkerService& worker) {
  return [&worker](const std::string& prefix) {
    const db::PoolPtr pool = worker.Pool();
    if (!pool) return false;
    try {
      return !pool->Query("SELECT 1 FROM " +
                              db::QuoteIdent(worker.DbMainName(), "status_pelaporan") +
                              " WHERE prefix_table = ? AND kode_laporan IN ('SLIK', 'SLIK_LUNAS')"
                              " LIMIT 1",
                          {prefix})
                  .rows.empty();
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK] Register laporan prefix {} tidak terbaca: {}", prefix, e.what());
      return false;
    }
  };
}

void SlikHitungHandler::Start(http::Request& req, http::Response& res) {
  const std::string code = req.Param("kode");
  const std::string periode = req.Query("periode");
  const std::string prefix = req.Query("prefixTable");
  std::string debius = req.Query("hitungDebius");
  const std::string mulai = req.Query("tglLunasMulai");
  const std::string selesai = req.Query("tglLunasSelesai");
  // The scheduled runs pass "YA" too; any other text reaches the worker unchanged.
  if (debius.empty()) debius = "YA";

  if (!worker_.HasStep(code)) {
    writeJSON(res, 400, Envelope(false, "Langkah " + code + " tidak dikenali"));
    return;
  }
  if (auto refusal = CheckStartInputs(prefix, periode, mulai, selesai)) {
    writeJSON(res, 200, Envelope(false, *refusal));
    return;
  }
  if (!report_exists_(prefix)) {
    writeJSON(res, 200,
              Envelope(false, "⚠️ Laporan SLIK dengan prefix " + prefix + " tidak ditemukan."));
    return;
  }
  // A step may still start between this test and the call below; the worker then refuses by
  // throwing.
  if (worker_.IsRunning(code)) {
    writeJSON(res, 200, Envelope(false, "⚠️ Form " + code + " sedang berjalan."));
    return;
  }
  try {
    // The worker's own refusals, such as another step of the same report running, arrive as
    // exceptions whose text becomes the reply's message.
    worker_.Start(code, periode, prefix, debius, {mulai, selesai});
  } catch (const std::exception& e) {
    writeJSON(res, 200, Envelope(false, e.what()));
    return;
  }
  writeJSON(res, 200, Envelope(true, "Worker SLIK dimulai (" + code + ")."));
}

void SlikHitungHandler::Progress(http::Request& req, http::Response& res) {
  http::WriteProgress(req, res, worker_.store(), req.Param("kode"));
}

void SlikHitungHandler::Stop(http::Request& req, http::Response& res) {
  const std::string code = req.Param("kode");
  // Decided by the stored status in any letter case, not by IsRunning.
  std::string status = worker_.store().Get(code).status;
  std::transform(status.begin(), status.end(), status.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (status != "processing") {
    writeJSON(res, 200,
              Envelope(false, "❌ Tidak ada proses berjalan untuk Form " + code + "."));
    return;
  }
  // Stopping frees the code before the step has really ended, so this reply does not mean its work
  // is over.
  worker_.Stop(code);
  writeJSON(res, 200, Envelope(true, "Proses Form " + code + " dihentikan."));
}

}  // namespace rovalt::slik::pipeline
