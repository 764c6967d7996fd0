// The SCV route table: /api/scv (register, form data, raw tables, exports, calculations) and
// /api/setting-parameter-scv. Every route sits behind the /api group's session guard.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/upload_reader.h"
#include "modules/scv/scv_excel.h"
#include "modules/scv/scv_form_data.h"
#include "modules/scv/scv_handler.h"
#include "modules/scv/scv_hitung_handler.h"
#include "modules/scv/scv_module.h"
#include "modules/scv/scv_raw_handler.h"
#include "modules/scv/scv_setting_handler.h"
#include "modules/scv/scv_txt_export.h"

namespace rovalt::scv {
namespace {

// One bundle of the module's handlers, passed to whichever table row serves a request. The
// pointers own nothing: ScvModule holds the objects, so it has to outlive the last request the
// router serves. The bundle is filled by position in RegisterRoutes, so a new field needs its
// pointer at the same place there.
struct Handlers {
  ScvHandler* reg;
  ScvHitungHandler* hitung;
  ScvTxtExport* txt;
  ScvExcelHandler* excel;
  ScvFormDataHandler* data;
  ScvRawHandler* raw;
  ScvSettingHandler* setting;
};

using Serve = void (*)(Handlers&, http::Request&, http::Response&);

// One endpoint as plain data. `serve` is a bare function pointer, so the lambda of a row can
// capture nothing and gets its handlers as an argument on every call; that lets the table exist
// before any ScvModule does. Rows that leave out the last two members take their defaults.
struct ScvRoute {
  const char* group;  // under /api
  const char* method;
  const char* path;   // under the group
  Serve serve;
  // An upload route's body bound and its refusal; 0: the server's default body bound.
  uint64_t upload_bytes = 0;
  // Read only when `upload_bytes` is not 0; a refusal set without a bound has no effect.
  void (*refuse)(http::Request&, http::Response&) = nullptr;
};

// Besides these two constants, the group loop in RegisterRoutes names the groups again: a row
// under a third prefix compiles but is not registered until that loop lists it too.
constexpr const char* kScv = "/scv";
constexpr const char* kSetting = "/setting-parameter-scv";

// Each form has the same five routes, and its row picks the form by position in kFormKeys: nasabah
// 0, kewajiban 1, simpanan 2, simpananjoint 3. The blocks below stand in another order, with
// simpanan before kewajiban, so the index cannot be read off the position here. Reordering
// kFormKeys would still compile, yet /simpanan would then work on another form's data.
const std::vector<ScvRoute> kRoutes = {
    {kScv, "POST", "/create-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->CreateLaporan(q, s); }},
    {kScv, "POST", "/delete-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->DeleteLaporan(q, s); }},
    {kScv, "POST", "/update-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateLaporan(q, s); }},
    {kScv, "POST", "/update-status-laporan", [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateStatusLaporan(q, s); }},
    {kScv, "POST", "/hitung/{kode}/hitung",   [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Start(q, s); }},
    {kScv, "GET",  "/hitung/{kode}/progress", [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Progress(q, s); }},
    {kScv, "POST", "/hitung/{kode}/stop",     [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Stop(q, s); }},
    {kScv, "POST", "/raw-bulk-insert",       [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawBulkInsert(q, s); }},
    {kScv, "POST", "/raw-insert",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawInsert(q, s); }},
    {kScv, "POST", "/raw-update",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawUpdate(q, s); }},
    {kScv, "POST", "/raw-delete",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawDelete(q, s); }},
    {kScv, "POST", "/raw-delete-all",        [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawDeleteAll(q, s); }},
    {kScv, "POST", "/generate-excel-folder", [](Handlers& h, http::Request& q, http::Response& s) { h.excel->GenerateExcelFolder(q, s); }},
    {kScv, "POST", "/import-excel-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.excel->ImportExcelFolder(q, s); },
     ScvExcelHandler::kMaxWorkbookBytes, &ScvExcelHandler::RefuseTooLarge},
    {kScv, "POST", "/generate-txt-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.txt->GenerateTxtFolder(q, s); }},
    {kScv, "GET",    "/nasabah",                [](Handlers& h, http::Request& q, http::Response& s) { h.data->Read(kFormKeys[0], q, s); }},
    {kScv, "GET",    "/nasabah/distinct",       [](Handlers& h, http::Request& q, http::Response& s) { h.data->Distinct(kFormKeys[0], q, s); }},
    {kScv, "POST",   "/nasabah",                [](Handlers& h, http::Request& q, http::Response& s) { h.data->Post(kFormKeys[0], q, s); }},
    {kScv, "DELETE", "/nasabah",                [](Handlers& h, http::Request& q, http::Response& s) { h.data->Delete(kFormKeys[0], q, s); }},
    {kScv, "GET",    "/nasabah/export",         [](Handlers& h, http::Request& q, http::Response& s) { h.data->Export(kFormKeys[0], q, s); }},
    {kScv, "GET",    "/simpanan",               [](Handlers& h, http::Request& q, http::Response& s) { h.data->Read(kFormKeys[2], q, s); }},
    {kScv, "GET",    "/simpanan/distinct",      [](Handlers& h, http::Request& q, http::Response& s) { h.data->Distinct(kFormKeys[2], q, s); }},
    {kScv, "POST",   "/simpanan",               [](Handlers& h, http::Request& q, http::Response& s) { h.data->Post(kFormKeys[2], q, s); }},
    {kScv, "DELETE", "/simpanan",               [](Handlers& h, http::Request& q, http::Response& s) { h.data->Delete(kFormKeys[2], q, s); }},
    {kScv, "GET",    "/simpanan/export",        [](Handlers& h, http::Request& q, http::Response& s) { h.data->Export(kFormKeys[2], q, s); }},
    {kScv, "GET",    "/kewajiban",              [](Handlers& h, http::Request& q, http::Response& s) { h.data->Read(kFormKeys[1], q, s); }},
    {kScv, "GET",    "/kewajiban/distinct",     [](Handlers& h, http::Request& q, http::Response& s) { h.data->Distinct(kFormKeys[1], q, s); }},
    {kScv, "POST",   "/kewajiban",              [](Handlers& h, http::Request& q, http::Response& s) { h.data->Post(kFormKeys[1], q, s); }},
    {kScv, "DELETE", "/kewajiban",              [](Handlers& h, http::Request& q, http::Response& s) { h.data->Delete(kFormKeys[1], q, s); }},
    {kScv, "GET",    "/kewajiban/export",       [](Handlers& h, http::Request& q, http::Response& s) { h.data->Export(kFormKeys[1], q, s); }},
    {kScv, "GET",    "/simpananjoint",          [](Handlers& h, http::Request& q, http::Response& s) { h.data->Read(kFormKeys[3], q, s); }},
    {kScv, "GET",    "/simpananjoint/distinct", [](Handlers& h, http::Request& q, http::Response& s) { h.data->Distinct(kFormKeys[3], q, s); }},
    {kScv, "POST",   "/simpananjoint",          [](Handlers& h, http::Request& q, http::Response& s) { h.data->Post(kFormKeys[3], q, s); }},
    {kScv, "DELETE", "/simpananjoint",          [](Handlers& h, http::Request& q, http::Response& s) { h.data->Delete(kFormKeys[3], q, s); }},
    {kScv, "GET",    "/simpananjoint/export",   [](Handlers& h, http::Request& q, http::Response& s) { h.data->Export(kFormKeys[3], q, s); }},
    {kSetting, "GET",    "",      [](Handlers& h, http::Request& q, http::Response& s) { h.setting->List(q, s); }},
    {kSetting, "GET",    "/{id}", [](Handlers& h, http::Request& q, http::Response& s) { h.setting->GetOne(q, s); }},
    {kSetting, "POST",   "",      [](Handlers& h, http::Request& q, http::Response& s) { h.setting->Create(q, s); }},
    {kSetting, "PUT",    "/{id}", [](Handlers& h, http::Request& q, http::Response& s) { h.setting->Update(q, s); }},
    {kSetting, "DELETE", "/{id}", [](Handlers& h, http::Request& q, http::Response& s) { h.setting->Delete(q, s); }},
};

}  // namespace

// Walks the table once per group and registers the rows of that group under its prefix. The
// handler pointers are copied out of the module at this moment, so the handlers must have been
// created before the call, and one replaced afterwards would not be picked up by the routes.
void ScvModule::RegisterRoutes(http::Router& api) {
  // Shared by the routes, so it lives as long as the router.
  auto h = std::make_shared<Handlers>(Handlers{handler_.get(), hitung_.get(), txt_.get(), excel_.get(), data_.get(), raw_.get(), setting_.get()});
  // The prefix is given to the router once per group, so the paths in the table stay relative to
  // it: "/raw-insert" under "/scv" is served as /api/scv/raw-insert.
  for (const char* group : {kScv, kSetting}) {
    // `h` is captured by reference and is valid only until RegisterRoutes returns, so this
    // callback relies on being run within the Group call. What has to last longer is the copy each
    // route handler takes below.
    api.Group(group, [&h, group](http::Router& r) {
      for (const ScvRoute& route : kRoutes) {
        // The std::string makes this a comparison of characters; two const char* would compare
        // addresses. In the "/scv" pass the five setting rows are skipped, and in the other pass
        // they are the only ones kept.
        if (std::string(route.group) != group) continue;
        // The first character of "" is the terminating zero, so the setting list and create rows
        // register as "/", while "/{id}" is kept as written. A null path would be dereferenced
        // here, so every row needs at least "".
        const std::string path = *route.path ? route.path : "/";
        // Copies the shared_ptr, which keeps the bundle alive after RegisterRoutes has returned,
        // and the function pointer, so a request does not go back to the table. The bundle's
        // lifetime is covered this way, not that of the handlers it points to.
        http::Handler serve = [h, serve = route.serve](http::Request& q, http::Response& s) {
          serve(*h, q, s);
        };
        // Rows without a bound of their own are registered plainly. The `continue` is needed
        // because `serve` has been moved from: falling through would register the same method and
        // path a second time with a handler that may be empty.
        if (route.upload_bytes == 0) {
          r.Handle(route.method, path, std::move(serve));
          continue;
        }
        // Reached in this table only by /import-excel-folder, which brings kMaxWorkbookBytes as
        // its bound and RefuseTooLarge as its reply.
        r.Handle(route.method, path, std::move(serve),
                 http::UploadBound(route.upload_bytes, route.refuse));
      }
    });
  }
}

}  // namespace rovalt::scv
