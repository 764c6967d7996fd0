// The SCV route table: /api/scv (register, form data, raw tables, exports, calculations) and
// /api/setting-parameter-scv. Every route sits behind the /api group's session guard. A route
// whose handler is still to come answers 501 "… belum tersedia", so the page tells a missing
// feature from a wrong path (the router's 404).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/upload_reader.h"
#include "modules/scv/scv_excel.h"
#include "modules/scv/scv_handler.h"
#include "modules/scv/scv_hitung_handler.h"
#include "modules/scv/scv_module.h"
#include "modules/scv/scv_reply.h"
#include "modules/scv/scv_txt_export.h"

namespace rovalt::scv {
namespace {

struct Handlers {
  ScvHandler* reg;
  ScvHitungHandler* hitung;
  ScvTxtExport* txt;
  ScvExcelHandler* excel;
};

using Serve = void (*)(Handlers&, http::Request&, http::Response&);

struct ScvRoute {
  const char* group;  // under /api
  const char* method;
  const char* path;   // under the group
  Serve serve;        // nullptr: not built yet
  // An upload route's body bound and its refusal; 0: the server's default body bound.
  uint64_t upload_bytes = 0;
  void (*refuse)(http::Request&, http::Response&) = nullptr;
};

constexpr const char* kScv = "/scv";
constexpr const char* kSetting = "/setting-parameter-scv";

const std::vector<ScvRoute> kRoutes = {
    {kScv, "POST", "/create-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->CreateLaporan(q, s); }},
    {kScv, "POST", "/delete-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->DeleteLaporan(q, s); }},
    {kScv, "POST", "/update-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateLaporan(q, s); }},
    {kScv, "POST", "/update-status-laporan", [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateStatusLaporan(q, s); }},
    {kScv, "POST", "/hitung/{kode}/hitung",   [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Start(q, s); }},
    {kScv, "GET",  "/hitung/{kode}/progress", [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Progress(q, s); }},
    {kScv, "POST", "/hitung/{kode}/stop",     [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Stop(q, s); }},
    {kScv, "POST", "/raw-bulk-insert",       nullptr},
    {kScv, "POST", "/raw-insert",            nullptr},
    {kScv, "POST", "/raw-update",            nullptr},
    {kScv, "POST", "/raw-delete",            nullptr},
    {kScv, "POST", "/raw-delete-all",        nullptr},
    {kScv, "POST", "/generate-excel-folder", [](Handlers& h, http::Request& q, http::Response& s) { h.excel->GenerateExcelFolder(q, s); }},
    {kScv, "POST", "/import-excel-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.excel->ImportExcelFolder(q, s); },
     ScvExcelHandler::kMaxWorkbookBytes, &ScvExcelHandler::RefuseTooLarge},
    {kScv, "POST", "/generate-txt-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.txt->GenerateTxtFolder(q, s); }},
    {kScv, "GET",    "/nasabah",                nullptr},
    {kScv, "GET",    "/nasabah/distinct",       nullptr},
    {kScv, "POST",   "/nasabah",                nullptr},
    {kScv, "DELETE", "/nasabah",                nullptr},
    {kScv, "GET",    "/nasabah/export",         nullptr},
    {kScv, "GET",    "/simpanan",               nullptr},
    {kScv, "GET",    "/simpanan/distinct",      nullptr},
    {kScv, "POST",   "/simpanan",               nullptr},
    {kScv, "DELETE", "/simpanan",               nullptr},
    {kScv, "GET",    "/simpanan/export",        nullptr},
    {kScv, "GET",    "/kewajiban",              nullptr},
    {kScv, "GET",    "/kewajiban/distinct",     nullptr},
    {kScv, "POST",   "/kewajiban",              nullptr},
    {kScv, "DELETE", "/kewajiban",              nullptr},
    {kScv, "GET",    "/kewajiban/export",       nullptr},
    {kScv, "GET",    "/simpananjoint",          nullptr},
    {kScv, "GET",    "/simpananjoint/distinct", nullptr},
    {kScv, "POST",   "/simpananjoint",          nullptr},
    {kScv, "DELETE", "/simpananjoint",          nullptr},
    {kScv, "GET",    "/simpananjoint/export",   nullptr},
    {kSetting, "GET",    "",      nullptr},
    {kSetting, "GET",    "/{id}", nullptr},
    {kSetting, "POST",   "",      nullptr},
    {kSetting, "PUT",    "/{id}", nullptr},
    {kSetting, "DELETE", "/{id}", nullptr},
};

}  // namespace

void ScvModule::RegisterRoutes(http::Router& api) {
  // Shared by the routes, so it lives as long as the router.
  auto h = std::make_shared<Handlers>(Handlers{handler_.get(), hitung_.get(), txt_.get(), excel_.get()});
  for (const char* group : {kScv, kSetting}) {
    api.Group(group, [&h, group](http::Router& r) {
      for (const ScvRoute& route : kRoutes) {
        if (std::string(route.group) != group) continue;
        const std::string path = *route.path ? route.path : "/";
        if (!route.serve) {
          const std::string what = std::string("Endpoint ") + route.method + " /api" + group +
                                   route.path + " belum tersedia";
          r.Handle(route.method, path,
                   [what](http::Request&, http::Response& s) { writeError(s, 501, "99", what); });
          continue;
        }
        http::Handler serve = [h, serve = route.serve](http::Request& q, http::Response& s) {
          serve(*h, q, s);
        };
        if (route.upload_bytes == 0) {
          r.Handle(route.method, path, std::move(serve));
          continue;
        }
        r.Handle(route.method, path, std::move(serve),
                 http::UploadBound(route.upload_bytes, route.refuse));
      }
    });
  }
}

}  // namespace rovalt::scv
