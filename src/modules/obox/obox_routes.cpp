// The /api/obox route table. Every route sits behind the /api group's session guard; the fixed
// paths are mounted before the {formCode} patterns, which they take precedence over.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "http/upload_reader.h"
#include "modules/obox/obox_excel.h"
#include "modules/obox/obox_form_data.h"
#include "modules/obox/obox_handler.h"
#include "modules/obox/obox_hitung_handler.h"
#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_module.h"
#include "modules/obox/obox_raw.h"
#include "modules/obox/obox_txt_handler.h"
#include "modules/obox/obox_unstructured_handler.h"

namespace rovalt::obox {
namespace {

// What a route is served by: the module's handlers, each built once.
struct Handlers {
  // This pointer and the next two are borrowed from the module, which must therefore outlive the
  // router. The shared pointers below keep their objects alive by themselves.
  OboxHandler* reg;
  OboxTxtHandler* txt;
  OboxHitungHandler* hitung;
  std::shared_ptr<OboxUnstructuredHandler> uns;
  std::shared_ptr<OboxFormDataHandler> form;
  std::shared_ptr<OboxRawHandler> raw;
  // The mapping routes are free functions without a handler object, so they are given the target
  // holder directly.
  std::shared_ptr<service::ReportTargetHolder> target;
  std::shared_ptr<OboxExcelHandler> excel;
};

struct ObxRoute {
  const char* method;
  const char* path;
  // A plain function pointer, so the lambdas in the table cannot capture anything; what they need
  // comes in through the Handlers argument.
  void (*serve)(Handlers&, http::Request&, http::Response&);
  // An upload route's file bound and its refusal; 0: the server's default body bound.
  uint64_t upload_bytes = 0;
  // Read only when upload_bytes is not 0, so an upload route has to set both.
  void (*refuse)(http::Request&, http::Response&) = nullptr;
};

// Paths are relative to the "/obox" group, so "/raw-select" is served as /api/obox/raw-select.
// Because fixed paths win, a form whose code was "mapping" could not be reached by GET or POST
// through the patterns at the end. A new fixed path takes its name away from the form codes in the
// same way.
const std::vector<ObxRoute> kRoutes = {
    {"POST", "/create-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->CreateLaporan(q, s); }},
    {"POST", "/delete-laporan",        [](Handlers& h, http::Request& q, http::Response& s) { h.reg->DeleteLaporan(q, s); }},
    {"POST", "/update-status-laporan", [](Handlers& h, http::Request& q, http::Response& s) { h.reg->UpdateStatusLaporan(q, s); }},
    {"POST", "/hitung/{kode}/hitung",   [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Start(q, s); }},
    {"GET",  "/hitung/{kode}/progress", [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Progress(q, s); }},
    {"POST", "/hitung/{kode}/stop",     [](Handlers& h, http::Request& q, http::Response& s) { h.hitung->Stop(q, s); }},
    {"GET",  "/mapping",               [](Handlers& h, http::Request&,  http::Response& s) { HandleGetMapping(*h.target, s); }},
    {"POST", "/mapping",               [](Handlers& h, http::Request& q, http::Response& s) { HandleUpdateMapping(*h.target, q, s); }},
    {"POST", "/generate-excel-folder", [](Handlers& h, http::Request& q, http::Response& s) { h.excel->GenerateExcelFolder(q, s); }},
    {"POST", "/import-excel-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.excel->ImportExcelFolder(q, s); },
     OboxExcelHandler::kMaxWorkbookBytes, &OboxExcelHandler::RefuseTooLarge},
    {"POST", "/generate-txt-folder",   [](Handlers& h, http::Request& q, http::Response& s) { h.txt->GenerateTxtFolder(q, s); }},
    {"POST", "/uns/upload",            [](Handlers& h, http::Request& q, http::Response& s) { h.uns->Upload(q, s); },
     kMaxAttachmentBytes, &OboxUnstructuredHandler::RefuseTooLarge},
    {"POST", "/uns/delete",            [](Handlers& h, http::Request& q, http::Response& s) { h.uns->Delete(q, s); }},
    {"GET",  "/uns/list",              [](Handlers& h, http::Request& q, http::Response& s) { h.uns->List(q, s); }},
    {"GET",  "/raw-select",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawSelect(q, s); }},
    {"POST", "/raw-bulk-insert",       [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawBulkInsert(q, s); }},
    {"POST", "/raw-insert",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawInsert(q, s); }},
    {"POST", "/raw-update",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawUpdate(q, s); }},
    {"POST", "/raw-delete",            [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawDelete(q, s); }},
    {"POST", "/raw-delete-all",        [](Handlers& h, http::Request& q, http::Response& s) { h.raw->RawDeleteAll(q, s); }},
    // The form-code patterns stay last: any fixed path above is matched before them.
    {"GET",    "/{formCode}/distinct", [](Handlers& h, http::Request& q, http::Response& s) { h.form->GetFormDistinctValues(q, s); }},
    {"GET",    "/{formCode}",          [](Handlers& h, http::Request& q, http::Response& s) { h.form->GetFormData(q, s); }},
    {"POST",   "/{formCode}",          [](Handlers& h, http::Request& q, http::Response& s) { h.form->PostFormData(q, s); }},
    {"DELETE", "/{formCode}",          [](Handlers& h, http::Request& q, http::Response& s) { h.form->DeleteFormData(q, s); }},
};

}  // namespace

// The module's own handlers must exist before this runs: their addresses are copied here, and a
// handler replaced later would not be noticed. The unstructured, form-data, raw and Excel handlers
// are created by this call and belong to the routes alone.
void OboxModule::RegisterRoutes(http::Router& api) {
  // Shared by the routes, so it lives as long as the router; the handlers read the module's
  // target on every request and so follow the reconnect listener.
  auto h = std::make_shared<Handlers>(Handlers{
      handler_.get(), txt_handler_.get(), hitung_.get(), std::make_shared<OboxUnstructuredHandler>(target_),
      std::make_shared<OboxFormDataHandler>(target_), std::make_shared<OboxRawHandler>(target_),
      target_, std::make_shared<OboxExcelHandler>(target_)});
  // The group's function only borrows `h`, so it has to run before RegisterRoutes returns. What
  // keeps the handlers alive afterwards is the copy of the shared pointer inside each route's own
  // function.
  api.Group("/obox", [&h](http::Router& r) {
    for (const ObxRoute& route : kRoutes) {
      // The function pointer is copied out of the table entry, so the stored handler holds no
      // reference to `route`, which is a loop variable.
      http::Handler serve = [h, serve = route.serve](http::Request& q, http::Response& s) {
        serve(*h, q, s);
      };
      // A bound of 0 means an ordinary route, registered without an upload option so that the
      // server's default applies.
      if (route.upload_bytes == 0) {
        r.Handle(route.method, route.path, std::move(serve));
        // Needed because `serve` has just been moved from; going on would register the same method
        // and path a second time with an empty handler.
        continue;
      }
      // Upload routes pass their own limit and their own refusal, so a file that is too large is
      // answered by the handler class concerned, as with kMaxWorkbookBytes and
      // OboxExcelHandler::RefuseTooLarge for the workbook import.
      r.Handle(route.method, route.path, std::move(serve),
               http::UploadBound(route.upload_bytes, route.refuse));
    }
  });
}

}  // namespace rovalt::obox
