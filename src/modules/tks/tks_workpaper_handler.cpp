/*
 * Turns HTTP requests into calls on the work-paper service and its results into JSON answers. A
 * handler first decodes the body and checks the period, answering 400 when that fails, and only
 * then calls the service, so bad input does not reach the database. The handlers keep no state
 * between requests; they share one service pointer, taken when the routes are registered.
 */
#include "modules/tks/tks_workpaper_handler.h"

#include <cctype>

#include "modules/tks/tks_handler.h"
#include "modules/tks/tks_records.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::tks {
namespace {

using json::Json;
using json::OrderedJson;

void Fail(http::Response& s, int status, const std::string& message) { ReplyFailure(s, status, message); }
void Ok(http::Response& s, OrderedJson data, const std::string& message = "") {
  ReplyData(s, std::move(data), message);
}

// Carries the request's deadline into the service, which checks it before its costly steps, such
// as the write of a paper.
Context Ctx(const http::Request& q) { return Context(q.deadline); }

// The posted paper; throws with the decoder's cause or the period check's text.
TksRasioWorkpaper DecodePaper(const std::string& body, bool period_required) {
  // The third argument turns parser exceptions off, so broken text comes back as a discarded value
  // and gets the message thrown here.
  const Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded()) throw Error("isi permintaan bukan JSON yang valid");
  TksRasioWorkpaper w = WorkpaperFromJson(j);
  // A blank period passes when it is not required, which lets the page calculate an unfinished
  // paper. A period that is given must be valid in both cases.
  if (period_required || !NormalizePeriode(w.periode).empty()) CheckWorkpaperPeriode(w.periode);
  return w;
}

// A text member of a body that may not decode ("" then).
std::string BodyText(const Json& j, const char* name) {
  // A member of another type also reads as "": a period sent as the number 202406 counts as
  // missing, and the callers then look in the query.
  if (j.is_discarded() || !j.is_object()) return "";
  const Json* v = Member(j, name);
  return v && v->is_string() ? v->get<std::string>() : "";
}

// The period of the body, else the query; checked. Answers false after writing the 400.
bool TakePeriode(http::Request& q, http::Response& s, const Json& body, const std::string& prefix,
                 std::string& periode) {
  // The body wins over the query. The period is left in the caller's variable, and after a false
  // answer the caller must return at once because the response is already written.
  periode = BodyText(body, "periode");
  if (periode.empty()) periode = q.Query("periode");
  try {
    CheckWorkpaperPeriode(periode);
    return true;
  } catch (const std::exception& e) {
    Fail(s, 400, prefix + e.what());
    return false;
  }
}

}  // namespace

void RegisterWorkpaperRoutes(http::Router& r, TksWorkpaperService& svc) {
  // The lambdas outlive this function, so they copy a pointer to the service; the service must
  // live as long as the router.
  TksWorkpaperService* w = &svc;
  r.Get("/rasio-formula", [](http::Request&, http::Response& s) { Ok(s, RasioFormulaCatalogue()); });

  r.Get("/rasio-workpaper", [w](http::Request& q, http::Response& s) {
    const std::string periode = q.Query("periode");
    if (utils::TrimSpace(periode).empty()) return Fail(s, 400, "periode wajib diisi");
    try {
      CheckWorkpaperPeriode(periode);
    } catch (const std::exception& e) {
      return Fail(s, 400, e.what());
    }
    // A second try block keeps the two kinds of failure apart: the period check above gives 400, a
    // failed load gives 500.
    try {
      Ok(s, ToJson(w->GetRasioWorkpaper(Ctx(q), periode)));
    } catch (const std::exception& e) {
      Fail(s, 500, e.what());
    }
  });

  r.Post("/rasio-workpaper/save", [w](http::Request& q, http::Response& s) {
    TksRasioWorkpaper paper;
    try {
      paper = DecodePaper(q.body, true);
    } catch (const std::exception& e) {
      return Fail(s, 400, "Payload JSON tidak valid: " + std::string(e.what()));
    }
    try {
      const bool changed = w->SaveRasioWorkpaper(Ctx(q), paper);
      // The service changes the paper it is given: it recalculates it and, when nothing differs,
      // puts back the stored time. Encoding it after the call therefore shows the page what the
      // database holds.
      Ok(s, ToJson(paper), changed ? "Kertas kerja rasio berhasil disimpan" : "Tidak ada perubahan");
    } catch (const utils::FieldMisfit& e) {
      // A value that does not fit its column is answered with the name of its field, so the page
      // can point at it; other failures fall to the general 500 below.
      ReplyMisfit(s, e.what(), e.field);
    } catch (const std::exception& e) {
      Fail(s, 500, "Gagal menyimpan kertas kerja rasio: " + std::string(e.what()));
    }
  });

  r.Post("/rasio-workpaper/calculate", [](http::Request& q, http::Response& s) {
    TksRasioWorkpaper paper;
    try {
      paper = DecodePaper(q.body, false);
    } catch (const std::exception& e) {
      return Fail(s, 400, "Payload JSON tidak valid: " + std::string(e.what()));
    }
    // Works on the posted paper alone and stores nothing, which is why this lambda captures no
    // service.
    CalculateRasioWorkpaper(paper);
    Ok(s, ToJson(paper));
  });

  r.Post("/rasio-workpaper/sync-lapbul", [w](http::Request& q, http::Response& s) {
    const Json body = Json::parse(q.body, nullptr, false);
    std::string periode, source = BodyText(body, "source");
    if (source.empty()) source = q.Query("source");
    // The cast matters because tolower is undefined for negative char values. "Core" and "CORE"
    // both choose the core fill; any other source, an empty one included, means LAPBUL.
    for (char& c : source) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool core = source == "core";
    const std::string prefix = core ? "Gagal sinkronisasi data Core: " : "Gagal sinkronisasi data: ";
    if (!TakePeriode(q, s, body, prefix, periode)) return;
    if (core) {
      Ok(s, ToJson(w->SyncRasioWorkpaperFromCore(Ctx(q), periode)),
         "Berhasil menghitung kertas kerja rasio dari data Core (RE/History)");
      return;
    }
    // The last argument asks for the filled paper to be stored as well; a plain load passes false
    // there.
    Ok(s, ToJson(w->SyncRasioWorkpaperFromLapbul(Ctx(q), periode, true)), "Berhasil sinkronisasi kertas kerja rasio");
  });

  r.Post("/rasio-workpaper/sync-core", [w](http::Request& q, http::Response& s) {
    const Json body = Json::parse(q.body, nullptr, false);
    std::string periode;
    if (!TakePeriode(q, s, body, "Gagal sinkronisasi data Core: ", periode)) return;
    Ok(s, ToJson(w->SyncRasioWorkpaperFromCore(Ctx(q), periode)),
       "Berhasil menghitung kertas kerja rasio dari data Core (RE/History)");
  });

  r.Get("/rasio-workpaper/mapping", [w](http::Request& q, http::Response& s) {
    try {
      Ok(s, ToJson(w->GetTksMappingPos(Ctx(q))));
    } catch (const std::exception& e) {
      Fail(s, 500, e.what());
    }
  });

  r.Post("/rasio-workpaper/mapping", [w](http::Request& q, http::Response& s) {
    std::vector<TksMappingPos> rows;
    try {
      const Json j = Json::parse(q.body, nullptr, false);
      if (j.is_discarded()) throw Error("isi permintaan bukan JSON yang valid");
      rows = MappingsFromJson(j);
    } catch (const std::exception& e) {
      return Fail(s, 400, "Payload JSON tidak valid: " + std::string(e.what()));
    }
    try {
      w->SaveTksMappingPos(Ctx(q), rows);
    } catch (const std::exception& e) {
      return Fail(s, 500, "Gagal menyimpan mapping pos: " + std::string(e.what()));
    }
    OrderedJson o;
    o["success"] = true;
    o["message"] = "Mapping pos perkiraan GL berhasil diperbarui";
    writeJSON(s, 200, o);
  });

  r.Post("/rasio-workpaper/sync-to-lapbul", [w](http::Request& q, http::Response& s) {
    const std::string prefix = "Gagal menyambungkan rasio TKS ke Lapbul Form 0008: ";
    const Json body = Json::parse(q.body, nullptr, false);
    std::optional<TksRasioWorkpaper> posted;
    try {
      // The paper is optional. Without a "workpaper" object, posted stays empty and the service
      // loads the period's paper itself.
      if (!body.is_discarded() && body.is_object())
        if (const Json* wp = Member(body, "workpaper"); wp && wp->is_object()) posted = WorkpaperFromJson(*wp);
    } catch (const std::exception& e) {
      return Fail(s, 400, prefix + e.what());
    }
    std::string periode = BodyText(body, "periode");
    if (periode.empty()) periode = q.Query("periode");
    // The paper's own period is the last resort, after the body and the query. It has to be copied
    // here, before posted is moved into the service call below.
    if (periode.empty() && posted) periode = posted->periode;
    try {
      CheckWorkpaperPeriode(periode);
    } catch (const std::exception& e) {
      return Fail(s, 400, prefix + e.what());
    }
    try {
      const SyncToLapbulResult res = w->SyncRasioWorkpaperToLapbul(Ctx(q), periode, std::move(posted));
      Ok(s, ToJson(res), res.message);
    } catch (const std::exception& e) {
      Fail(s, 500, prefix + e.what());
    }
  });
}

}  // namespace rovalt::tks
