/*
 * Turns a request into a service call: the body goes through Decode or CalcBody, the year through
 * CheckTahun or TahunOfJson, and the result into the success envelope. The input helpers answer
 * 400 themselves and return false, so a method must then return without writing again. Service
 * calls run inside Respond, except the two for the configuration. Success is written after the
 * service call returns, so a call that throws writes none.
 */
#include "modules/crs/crs_handler.h"

#include <cstdio>

#include "http/handler_util.h"
#include "modules/crs/crs_checks.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {
namespace {

// The body decoded into `T`; false (after answering 400 "40") when it cannot be.
template <class T>
bool Decode(const http::Request& q, http::Response& s, T& out) {
  auto body = http::ParseObject(q.body);
  // The order matters: *body may be read only once the parse has yielded an object. FromJson is
  // chosen by T and may have filled part of `out` before it fails, so callers drop the record on
  // false.
  if (!body || !FromJson(*body, out)) {
    writeJSON(s, 400, "40", "JSON tidak valid");
    return false;
  }
  return true;
}

// A calculation's body: none counts as empty; a body that is not a JSON object is refused.
bool CalcBody(const http::Request& q, http::Response& s, json::Json& out) {
  out = json::Json::object();
  // Blanks alone count as no body too; the empty object set above then stays, and the lookups for
  // the year and include_all simply find no key.
  if (utils::TrimSpace(q.body).empty()) return true;
  auto body = http::ParseObject(q.body);
  if (!body) {
    writeJSON(s, 400, "40", "JSON tidak valid");
    return false;
  }
  out = std::move(*body);
  return true;
}

}  // namespace

void CrsHandler::ListLaporan(http::Request& q, http::Response& s) {
  Respond(s, [&] { writeOK(s, "Sukses", ListJson(svc_.ListLaporan(RequestContext(q)))); });
}

void CrsHandler::CreateLaporan(http::Request& q, http::Response& s) {
  CrsLaporan r;
  if (!Decode(q, s, r)) return;
  Respond(s, [&] {
    // CreateLaporan takes its own copy of r and returns the stored record, so the answer is built
    // from the returned one.
    writeOK(s, "Pelaporan CRS tersimpan", ToJson(svc_.CreateLaporan(RequestContext(q), r)));
  });
}

void CrsHandler::DeleteLaporan(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    svc_.DeleteLaporan(RequestContext(q), q.Param("id"));
    writeOK(s, "Pelaporan CRS dihapus");
  });
}

void CrsHandler::GetConfig(http::Request& q, http::Response& s) {
  writeOK(s, "Sukses", ToJson(svc_.GetConfig(RequestContext(q))));
}

void CrsHandler::SaveConfig(http::Request& q, http::Response& s) {
  CrsConfig c;
  if (!Decode(q, s, c)) return;
  try {
    // Nothing is written to s before the save returns, which leaves s free for the 400 below if it
    // throws.
    svc_.SaveConfig(RequestContext(q), c);
    writeOK(s, "Konfigurasi CRS tersimpan");
  } catch (const std::exception& e) {
    // Every failure of the save is the caller's to mend (or to retry): 400.
    writeJSON(s, 400, "40", FailureText(e, "gagal menyimpan konfigurasi CRS"));
  }
}

void CrsHandler::GetSummary(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    // Checked inside the lambda, so that whatever CheckTahun throws reaches Respond just as a
    // failure of the service does.
    const std::string tahun = CheckTahun(q.Query("tahun"));
    writeOK(s, "Sukses", ToJson(svc_.GetSummary(RequestContext(q), tahun)));
  });
}

void CrsHandler::HitungDomestik(http::Request& q, http::Response& s) {
  json::Json body;
  if (!CalcBody(q, s, body)) return;
  Respond(s, [&] {
    const std::string tahun = TahunOfJson(body, "tahun");
    bool include_all = false;
    // Only a JSON boolean counts: {"include_all": 1} or "true" leaves it false without a 400,
    // unlike a mistyped field in a body read by Decode.
    if (auto it = body.find("include_all"); it != body.end() && it->is_boolean()) {
      include_all = it->get<bool>();
    }
    const DomestikResult r = svc_.HitungDomestik(RequestContext(q), tahun, include_all);
    json::OrderedJson data = json::OrderedJson::object();
    data["saved"] = r.saved;
    data["included"] = r.included;
    data["excluded"] = r.excluded;
    // With saved 12 and included 9 the text reads "Berhasil tarik 12 rekening (9 memenuhi syarat
    // lapor)".
    writeOK(s,
            "Berhasil tarik " + std::to_string(r.saved) + " rekening (" +
                std::to_string(r.included) + " memenuhi syarat lapor)",
            std::move(data));
  });
}

void CrsHandler::ListDomestik(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    const std::string tahun = CheckTahun(q.Query("tahun"));
    std::shared_ptr<DomestikRows> rows = svc_.OpenDomestik(RequestContext(q), tahun);
    // Rows are pulled one at a time through Next rather than gathered in a list first. The
    // callback captures the shared_ptr by value, so the open rows live as long as the callback
    // does, even past the end of this method.
    writeOKStream<CrsDomestikItem>(
        s, "Sukses", [rows](CrsDomestikItem& it) { return rows->Next(it); });
  });
}

void CrsHandler::UpdateDomestik(http::Request& q, http::Response& s) {
  CrsDomestikItem it;
  if (!Decode(q, s, it)) return;
  Respond(s, [&] {
    svc_.UpdateDomestikItem(RequestContext(q), it);
    writeOK(s, "Data CRS Domestik diperbarui");
  });
}

void CrsHandler::ListInternasional(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    const std::string tahun = CheckTahun(q.Query("tahun"));
    writeOK(s, "Sukses", ListJson(svc_.ListInternasional(RequestContext(q), tahun)));
  });
}

void CrsHandler::UpdateInternasional(http::Request& q, http::Response& s) {
  CrsInternasionalItem it;
  if (!Decode(q, s, it)) return;
  Respond(s, [&] {
    svc_.UpdateInternasionalItem(RequestContext(q), it);
    writeOK(s, "Data CRS Internasional diperbarui");
  });
}

void CrsHandler::SaveControllingPerson(http::Request& q, http::Response& s) {
  CrsControllingPerson p;
  if (!Decode(q, s, p)) return;
  Respond(s, [&] {
    svc_.SaveControllingPerson(RequestContext(q), p);
    writeOK(s, "Pengendali Entitas tersimpan");
  });
}

void CrsHandler::DeleteControllingPerson(http::Request& q, http::Response& s) {
  // Not a number reads as 0: nothing is deleted and the page still hears success.
  const int64_t id = http::ParseInteger(q.Param("id")).value_or(0);
  Respond(s, [&] {
    svc_.DeleteControllingPerson(RequestContext(q), id);
    writeOK(s, "Pengendali Entitas dihapus");
  });
}

void CrsHandler::ListNasabahExt(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    // The returned pool is dropped; the call is here to throw before the list is read, so that no
    // list is answered in that case.
    svc_.RequireMain();
    writeOK(s, "Sukses", ListJson(svc_.ListNasabahExt(RequestContext(q))));
  });
}

void CrsHandler::SaveNasabahExt(http::Request& q, http::Response& s) {
  CrsNasabahExt e;
  if (!Decode(q, s, e)) return;
  Respond(s, [&] {
    svc_.SaveNasabahExt(RequestContext(q), e);
    writeOK(s, "Master Kepatuhan CRS tersimpan");
  });
}

void CrsHandler::DeleteNasabahExt(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    svc_.DeleteNasabahExt(RequestContext(q), q.Param("cif"));
    writeOK(s, "Data dihapus");
  });
}

void CrsHandler::LookupNasabah(http::Request& q, http::Response& s) {
  Respond(s, [&] {
    writeOK(s, "Sukses", ListJson(svc_.LookupNasabahByCIF(RequestContext(q), q.Query("q"))));
  });
}

}  // namespace rovalt::crs
