/*
 * Takes a PDF as Base64 in a JSON body, writes it to the opener's folder and starts the desktop's
 * viewer on it. OpenPDF tests body, content, size and desktop in that order before the file is
 * written, and answers without waiting for the viewer. The system-dependent steps come in through
 * DocumentOpener, whose Platform gives the real ones. Refusals are plain text, success is JSON.
 */
#include "modules/common/printer_handler.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "http/handler_util.h"
#include "http/response_helper.h"
#include "http/upload_reader.h"
#include "modules/common/pdf_file.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/file_names.h"
#include "pkg/utils/upload_util.h"
#include "platform/platform.h"

namespace rovalt::http {
namespace {

void Plain(Response& res, int status, const std::string& text) {
  res.Send(status, "text/plain; charset=utf-8", text);
}

}  // namespace

DocumentOpener DocumentOpener::Platform() {
  DocumentOpener o;
  o.available = platform::HasDesktopSession;
  o.open = [](const std::string& path) {
    // OpenWithDefaultApp reports failure as false; throwing carries it to the catch in OpenPDF's
    // thread, where it is logged.
    if (!platform::OpenWithDefaultApp(path)) throw Error("tidak ada sesi desktop di mesin ini");
  };
  o.folder = platform::TempDir;
  return o;
}

void PrinterHandler::OpenPDF(Request& req, Response& res) {
  json::Json body;
  try {
    body = json::Json::parse(req.body);
  } catch (const std::exception& e) {
    return Plain(res, 400, e.what());
  }
  if (!body.is_object()) return Plain(res, 400, "body JSON harus berupa objek {title, base64}");
  std::string title, content;
  if (!ReadText(body, "title", title) || !ReadText(body, "base64", content)) {
    return Plain(res, 400, "title dan base64 harus berupa teks");
  }
  if (content.empty()) return Plain(res, 400, "Base64 payload required");
  const std::optional<std::string> bytes = utils::DecodeBase64(content, false);
  if (!bytes) {
    return Plain(res, 400, "Gagal membaca format base64: data base64 tidak valid");
  }
  if (bytes->size() > service::kPdfMaxBytes) {
    return Plain(res, 413, "Ukuran PDF melebihi batas 50 MB");
  }
  // Without a desktop nothing could show the file: saying "opened" would leave the user waiting
  // for a viewer that never comes, and the page falls back to its own download instead.
  if (!opener_.available()) {
    return Plain(res, 500, "Gagal membuka PDF: tidak ada sesi desktop di mesin ini");
  }

  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Title and milliseconds make the name. Unlike the upload there is no second draw, so a name
  // already taken makes WriteNewFile return EEXIST and ends in the 500 reply.
  const std::string path = (std::filesystem::path(opener_.folder()) /
                            ("ROVALT_" + utils::CleanDocumentTitle(title) + "_" +
                             std::to_string(ms) + ".pdf"))
                               .string();
  if (const int err = service::WriteNewFile(path, *bytes); err != 0) {
    return Plain(res, 500, "Gagal menulis file PDF sementara: " + service::ErrnoText(err));
  }
  ROVALT_LOG("🖨️ [PrinterHandler] Membuka PDF di viewer native: {}", path);
  // `open` and `path` are copied into the thread, which may outlive this call and the handler;
  // capturing `this` or a reference could leave it reading destroyed objects. An exception leaving
  // the thread function would end the whole process, hence the catch inside it.
  std::thread([open = opener_.open, path] {
    try {
      open(path);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [PrinterHandler] Gagal membuka {}: {}", path, e.what());
    }
  }).detach();
  WriteJSON(res, 200,
            json::Json{{"success", true},
                       {"path", path},
                       {"message", "Dokumen berhasil dibuka di aplikasi pembaca PDF sistem."}});
}

void RegisterPrinterRoutes(Router& api, PrinterHandler& h) {
  // A body that cannot fit is refused from the request head, before a byte is read.
  api.Post("/printer/open-pdf", UploadBound(service::kPdfMaxBytes, [](Request&, Response& s) {
             Plain(s, 413, "Ukuran PDF melebihi batas 50 MB");
           }),
           [&h](Request& q, Response& s) { h.OpenPDF(q, s); });
}

}  // namespace rovalt::http
