/*
 * Turns GET requests into reads of the LAPBUL data service and wraps each outcome in one JSON
 * envelope. A route handler gives Answer a lambda that checks the service pointer, reads under the
 * request's deadline for the asked period and converts the result with ToJson. Answer runs that
 * lambda before it returns, so capturing the request by reference holds.
 */
#include "modules/lapbul/lapbul_sync_handler.h"

#include <functional>

#include "pkg/logger/logger.h"

namespace rovalt::lapbulsync {
namespace {

// An absent parameter and an empty one both give "", so the service cannot tell them apart.
std::string Periode(const http::Request& q) {
  auto it = q.query_params.find("periode");
  return it == q.query_params.end() ? "" : it->second;
}

// `read` must run inside the try: a std::exception from the service, from ToJson or from Need then
// becomes the 500 envelope.
void Answer(http::Response& r, const std::function<json::OrderedJson()>& read, const char* success) {
  json::OrderedJson o;
  try {
    json::OrderedJson data = read();
    o["success"] = true;
    o["responseCode"] = "00";
    o["responseDesc"] = success;
    // Copied here because the next line moves `data` away; swapping the two would leave
    // `responseData` with a moved-from value.
    o["responseData"] = data;
    o["data"] = std::move(data);
    o["message"] = success;
    r.Send(200, "application/json", json::EncodeDocument(o));
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Sync] {}", e.what());
    o["success"] = false;
    o["responseCode"] = "50";
    o["responseDesc"] = e.what();
    o["responseData"] = nullptr;
    o["message"] = e.what();
    r.Send(500, "application/json", json::EncodeDocument(o));
  }
}

// Call it inside the lambda given to Answer, so that a null service is answered as an error before
// it is dereferenced.
Service& Need(Service* svc) {
  if (!svc) throw Error("koneksi database belum aktif");
  return *svc;
}

}  // namespace

// The lambdas capture `this`, so the handler must outlive every use of the routes.
void Handler::RegisterRoutes(http::Router& r) {
  r.Get("/profile", [this](http::Request& q, http::Response& s) { GetProfile(q, s); });
  r.Get("/kantor", [this](http::Request& q, http::Response& s) { GetKantor(q, s); });
  r.Get("/pejabat", [this](http::Request& q, http::Response& s) { GetPejabat(q, s); });
  r.Get("/keuangan", [this](http::Request& q, http::Response& s) { GetKeuangan(q, s); });
  r.Get("/kredit-hijau", [this](http::Request& q, http::Response& s) { GetKreditHijau(q, s); });
}

void Handler::GetProfile(http::Request& q, http::Response& r) {
  Answer(r, [&] { return ToJson(Need(svc_).GetProfilBank(Context(q.deadline), Periode(q))); },
         "Sukses mengambil profil bank dari Lapbul");
}

void Handler::GetKantor(http::Request& q, http::Response& r) {
  Answer(r, [&] { return ToJson(Need(svc_).GetDaftarKantor(Context(q.deadline), Periode(q))); },
         "Sukses mengambil daftar kantor dari Lapbul Form 0004");
}

void Handler::GetPejabat(http::Request& q, http::Response& r) {
  Answer(r, [&] { return ToJson(Need(svc_).GetDaftarPejabat(Context(q.deadline), Periode(q))); },
         "Sukses mengambil daftar pejabat dari Lapbul Form 0002 & 0003");
}

void Handler::GetKeuangan(http::Request& q, http::Response& r) {
  Answer(r, [&] { return ToJson(Need(svc_).GetPosisiKeuangan(Context(q.deadline), Periode(q))); },
         "Sukses mengambil posisi keuangan dari Lapbul Form 0100");
}

void Handler::GetKreditHijau(http::Request& q, http::Response& r) {
  Answer(r, [&] { return ToJson(Need(svc_).GetKreditBerkelanjutan(Context(q.deadline), Periode(q))); },
         "Sukses mengekstrak kredit hijau / KKUB dari Lapbul Form 0600");
}

}  // namespace rovalt::lapbulsync
