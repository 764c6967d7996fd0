// The LTBPR route table under /api/ltbpr, behind the /api group's session guard. The fixed
// paths come before /{formName}, which would otherwise take them.

#include <memory>
#include <string>
#include <vector>

#include "http/upload_reader.h"
#include "modules/ltbpr/ltbpr_list.h"
#include "modules/ltbpr/ltbpr_module.h"
#include "modules/ltbpr/ltbpr_narrative.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "modules/ltbpr/ltbpr_rows.h"

namespace rovalt::ltbpr {
namespace {

// Everything a route may need, gathered so that each entry of the table can be a plain function.
// The raw pointers are not owned: they point at members of the LtbprModule that registered the
// routes, so that module must outlive the router. `target` is shared, and the routes ask it for
// the current target on each request.
struct Handlers {
  LtbprHandler* reg;
  NplNarrativeHandler* npl;
  LtbprArchiveHandler* archive;
  LtbprExcelHandler* excel;
  service::RawTableHandler* raw;
  std::shared_ptr<service::ReportTargetHolder> target;
};

using Serve = void (*)(Handlers&, http::Request&, http::Response&);

// One row of the table. `serve` is a plain function pointer, so its lambda cannot capture anything
// and must reach its state through Handlers.
struct LtbprRoute {
  const char* method;
  const char* path;  // under /api/ltbpr
  Serve serve;
};

// Registered from top to bottom, so the order counts: a new fixed path belongs above the
// /{formName} entries. /raw-replace shares RawBulkInsert with /raw-bulk-insert and differs only in
// the final `true`. The form and list routes dereference the result of Get() inside the call
// itself, which keeps that result alive until the handler returns.
const std::vector<LtbprRoute> kRoutes = {
    {"GET",    "/list-laporan",          [](Handlers& h, http::Request& q, http::Response& s) { ListLaporan(*h.target->Get(), q, s); }},
    {"POST",   "/create-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->CreateLaporan(q, s); }},
    {"POST",   "/delete-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->DeleteLaporan(q, s); }},
    {"POST",   "/update-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateLaporan(q, s); }},
    {"POST",   "/update-status-laporan", [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateStatusLaporan(q, s); }},
    {"POST",   "/sync-lapbul",           [](Handlers& h, http::Request& q, http::Response& s) { h.reg->SyncLapbulTks(q, s); }},
    {"GET",    "/raw-select",             [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawSelect(q, s); }},
    {"POST",   "/raw-bulk-insert",        [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawBulkInsert(q, s); }},
    {"POST",   "/raw-insert",             [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawInsert(q, s); }},
    {"POST",   "/raw-update",             [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawUpdate(q, s); }},
    {"POST",   "/raw-delete",             [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawDelete(q, s); }},
    {"POST",   "/raw-delete-all",         [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawDeleteAll(q, s); }},
    {"POST",   "/raw-replace",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawBulkInsert(q, s, true); }},
    {"POST",   "/generate-excel-folder", [](Handlers& h, http::Request& q, http::Response& s) { h.excel->GenerateExcelFolder(q, s); }},
    {"POST",   "/import-excel-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.excel->ImportExcelFolder(q, s); }},
    {"POST",   "/generate-txt-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.archive->GenerateTxtFolder(q, s); }},
    {"POST",   "/generate-npl-narrative", [](Handlers& h, http::Request& q, http::Response& s) { h.npl->Generate(q, s); }},
    {"GET",    "/{formName}",            [](Handlers& h, http::Request& q, http::Response& s) { DynamicGet(*h.target->Get(), q, s); }},
    {"POST",   "/{formName}",            [](Handlers& h, http::Request& q, http::Response& s) { DynamicPost(*h.target->Get(), q, s); }},
    {"DELETE", "/{formName}",            [](Handlers& h, http::Request& q, http::Response& s) { DynamicDelete(*h.target->Get(), q, s); }},
};

}  // namespace

// Walks kRoutes once and registers each entry with its body bound. Every registered handler copies
// the shared pointer `h` and its own `serve` pointer, so nothing refers to the loop variable or to
// this function's locals when a request arrives later.
void LtbprModule::RegisterRoutes(http::Router& api) {
  // Shared by the routes, so it lives as long as the router.
  auto h = std::make_shared<Handlers>(Handlers{&handler_, &narrative_, &archive_, &excel_, &raw_, target_});
  // The paths in the table are relative to this group: "/raw-select" is served under /ltbpr of the
  // router passed in.
  api.Group("/ltbpr", [&h](http::Router& r) {
    for (const LtbprRoute& route : kRoutes) {
      // The workbook upload is sized from its request head, beyond the default JSON bound.
      const http::BodyBound bound = std::string_view(route.path) == "/import-excel-folder"
                                        ? http::UploadBound(kMaxImportBytes, [](http::Request&, http::Response& s) {
                                            // The limit is spelled out in this text, so a change
                                            // to kMaxImportBytes needs a change here too. The
                                            // reply is written by the bound's callback and not by
                                            // the import handler, yet keeps the module's failure
                                            // envelope.
                                            WriteFailure(s, 413, "99", "berkas excel melebihi batas 32 MiB");
                                          })
                                        : http::BodyBound{};
      // The default BodyBound built above leaves the other routes on the router's usual limit.
      r.Handle(route.method, route.path,
               [h, serve = route.serve](http::Request& q, http::Response& s) { serve(*h, q, s); },
               bound);
    }
  });
}

}  // namespace rovalt::ltbpr
