/*
 * Turns HTTP requests into calls on the service and the rating functions, and wraps each result in
 * a JSON envelope. Period paths are checked before the service is touched, so a malformed period
 * answers 400 and a failing service call 500. Saving and simulating share one decoder for the
 * posted report; saving hands it to the service, while simulating works out the composites in
 * memory and stores nothing. Every reply built here passes through writeJSON, so status, content
 * type and encoding are set in one place.
 */
#include "modules/tks/tks_handler.h"

#include "modules/tks/tks_catalogue.h"
#include "modules/tks/tks_rating.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"

namespace rovalt::tks {
namespace {

using json::OrderedJson;

void Fail(http::Response& s, int status, const std::string& message) { ReplyFailure(s, status, message); }

void Ok(http::Response& s, OrderedJson data, const std::string& message = "") {
  ReplyData(s, std::move(data), message);
}

// The posted report; throws with the cause of a body that does not decode or whose header
// period is no date (an empty one is left to the save's own rule).
SaveTksRequest DecodeReport(const std::string& body) {
  // With exceptions switched off, bad JSON comes back as a discarded value, which the next line
  // turns into a message of our own.
  const json::Json j = json::Json::parse(body, nullptr, false);
  if (j.is_discarded()) throw Error("isi permintaan bukan JSON yang valid");
  SaveTksRequest req = SaveRequestFromJson(j);
  if (!NormalizePeriode(req.header.periode).empty()) CheckPeriode(req.header.periode);
  return req;
}

// Carries the request's deadline into the service call.
Context Ctx(const http::Request& q) { return Context(q.deadline); }

}  // namespace

void writeJSON(http::Response& res, int status, const OrderedJson& value) {
  res.Send(status, "application/json", json::EncodeDocument(value));
}

void ReplyFailure(http::Response& res, int status, const std::string& message) {
  OrderedJson o;
  o["success"] = false;
  o["message"] = message;
  writeJSON(res, status, o);
}

void ReplyMisfit(http::Response& res, const std::string& message, const std::string& field) {
  OrderedJson o;
  o["success"] = false;
  o["message"] = message;
  o["field"] = field;
  writeJSON(res, 400, o);
}

void ReplyData(http::Response& res, OrderedJson data, const std::string& message) {
  OrderedJson o;
  o["success"] = true;
  // An empty message leaves the member out altogether instead of sending an empty text.
  if (!message.empty()) o["message"] = message;
  o["data"] = std::move(data);
  writeJSON(res, 200, o);
}

void TksHandler::RegisterRoutes(http::Router& r) {
  // The handlers capture `this`, so the TksHandler must outlive every router it is registered on.
  r.Get("/meta", [this](http::Request& q, http::Response& s) { GetMeta(q, s); });
  r.Get("/laporan", [this](http::Request& q, http::Response& s) { ListLaporan(q, s); });
  r.Get("/laporan/{periode}", [this](http::Request& q, http::Response& s) { GetLaporanByPeriode(q, s); });
  r.Delete("/laporan/{periode}", [this](http::Request& q, http::Response& s) { DeleteLaporan(q, s); });
  // A period with an encoded "/" arrives as two segments; it names no report either.
  auto split = [](http::Request& q, http::Response& s) {
    try {
      CheckPeriode(q.Param("a") + "/" + q.Param("b"));
    } catch (const std::exception& e) {
      Fail(s, 400, e.what());
    }
  };
  r.Get("/laporan/{a}/{b}", split);
  r.Delete("/laporan/{a}/{b}", split);
  r.Post("/laporan", [this](http::Request& q, http::Response& s) { SaveLaporan(q, s); });
  r.Post("/calculate", [this](http::Request& q, http::Response& s) { SimulateCalculate(q, s); });
  r.Post("/tarik-lapbul", [this](http::Request& q, http::Response& s) { TarikLapbul(q, s); });
  // The extras run once per mount, at registration; one added after a mount was registered does
  // not appear on it.
  for (const auto& fn : extra_) fn(r);
}

void TksHandler::GetMeta(http::Request&, http::Response& s) {
  OrderedJson d;
  d["gcgFactors"] = GcgCatalogueJson();
  d["riskPillars"] = RiskCatalogueJson();
  Ok(s, std::move(d));
}

void TksHandler::ListLaporan(http::Request& q, http::Response& s) {
  try {
    Ok(s, ToJson(svc_.ListLaporan(Ctx(q))));
  } catch (const std::exception& e) {
    Fail(s, 500, e.what());
  }
}

void TksHandler::GetLaporanByPeriode(http::Request& q, http::Response& s) {
  const std::string periode = q.Param("periode");
  // The period check has its own try block, so that a bad period answers 400 while a failure of
  // the read below answers 500.
  try {
    CheckPeriode(periode);
  } catch (const std::exception& e) {
    Fail(s, 400, e.what());
    return;
  }
  try {
    Ok(s, ToJson(svc_.GetLaporanByPeriode(Ctx(q), periode)));
  } catch (const std::exception& e) {
    Fail(s, 500, e.what());
  }
}

void TksHandler::DeleteLaporan(http::Request& q, http::Response& s) {
  const std::string periode = q.Param("periode");
  try {
    CheckPeriode(periode);
  } catch (const std::exception& e) {
    Fail(s, 400, e.what());
    return;
  }
  try {
    svc_.DeleteLaporan(Ctx(q), periode);
  } catch (const std::exception& e) {
    Fail(s, 500, "Gagal menghapus laporan TKS: " + std::string(e.what()));
    return;
  }
  // Built by hand because ReplyData would add a `data` member, and a deletion has none to return.
  OrderedJson o;
  o["success"] = true;
  o["message"] = "Laporan TKS periode " + periode + " berhasil dihapus";
  writeJSON(s, 200, o);
}

void TksHandler::SaveLaporan(http::Request& q, http::Response& s) {
  SaveTksRequest req;
  try {
    // The typed header members are checked against their columns first, so that a value that
    // does not fit is refused with its field (utils::FitRow's one rule), not as a payload fault.
    const json::Json j = json::Json::parse(q.body, nullptr, false);
    // `h` points into `j`, so the check must run while `j` is in scope. A body that is no object,
    // or has no header object, skips the check and is left to DecodeReport, which parses the body
    // again.
    if (const json::Json* h = j.is_object() ? Member(j, "header") : nullptr; h && h->is_object())
      svc_.CheckHeader(Ctx(q), *h);
  } catch (const utils::FieldMisfit& e) {
    // This handler stands ahead of the general one so that the reply is a 400 naming the column,
    // not a 500 with a plain message.
    ReplyMisfit(s, e.what(), e.field);
    return;
  } catch (const std::exception& e) {
    Fail(s, 500, "Gagal menyimpan laporan TKS: " + std::string(e.what()));
    return;
  }
  try {
    req = DecodeReport(q.body);
  } catch (const std::exception& e) {
    Fail(s, 400, "Format payload tidak valid: " + std::string(e.what()));
    return;
  }
  try {
    // The service reports through this flag whether the save altered anything. An unchanged save
    // still answers 200 with the data, but writes no log line and says so in its message.
    bool changed = true;
    TksFullData d = svc_.SaveLaporan(Ctx(q), std::move(req), &changed);
    if (changed)
      ROVALT_LOG("💾 [TKS] Penilaian periode {} disimpan oleh {}", d.header.periode,
                 q.session_user.empty() ? "-" : q.session_user);
    Ok(s, ToJson(d),
       changed ? "Data penilaian TKS berhasil disimpan & diperhitungkan" : "Tidak ada perubahan");
  } catch (const std::exception& e) {
    Fail(s, 500, "Gagal menyimpan laporan TKS: " + std::string(e.what()));
  }
}

void TksHandler::SimulateCalculate(http::Request& q, http::Response& s) {
  SaveTksRequest req;
  try {
    req = DecodeReport(q.body);
  } catch (const std::exception& e) {
    Fail(s, 400, "Format payload tidak valid: " + std::string(e.what()));
    return;
  }
  TksFullData d;
  d.header = req.header;
  // The weight class is worked out from the posted core capital and total assets, replacing a
  // posted one, and must be set before the factor composite, which takes it as an argument.
  d.header.bobot_bpr = CalculateBobotBPR(d.header.modal_inti, d.header.total_aset);
  const GcgComposite g =
      CalculateCompositeGcg(req.gcg_factors, d.header.bobot_bpr, d.header.status_audit_ekstern == 1);
  const RiskComposite r = CalculateCompositeRisk(req.risk_pillars);
  ApplyComposites(d.header, g, r);
  // The factors and pillars returned by the calculation replace the posted ones, so the reply
  // shows the computed values.
  d.gcg_factors = g.factors;
  d.risk_pillars = r.pillars;
  d.transparansi = std::move(req.transparansi);
  Ok(s, ToJson(d));
}

void TksHandler::TarikLapbul(http::Request& q, http::Response& s) {
  // A body that does not decode counts as an empty period, which the check refuses.
  std::string periode;
  const json::Json j = json::Json::parse(q.body, nullptr, false);
  // Anything but a text under `periode` also leaves the period empty. `p` points into `j`, which
  // therefore has to stay alive until the copy is taken.
  if (const json::Json* p = j.is_discarded() ? nullptr : Member(j, "periode"); p && p->is_string())
    periode = p->get<std::string>();
  try {
    // One try block covers both the check and the pull, so a failure of either answers 400 with
    // the same prefix.
    CheckPeriode(periode);
    TarikLapbulResponse res = svc_.TarikDataLapbul(Ctx(q), periode);
    Ok(s, ToJson(res.full_data), res.message);
  } catch (const std::exception& e) {
    Fail(s, 400, "Gagal sinkronisasi data Lapbul: " + std::string(e.what()));
  }
}

}  // namespace rovalt::tks
