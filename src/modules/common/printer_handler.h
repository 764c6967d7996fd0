#pragma once
// POST /api/printer/open-pdf: the print dialog of a page running outside the window hands over a
// rendered PDF; it is written to the temporary folder as "ROVALT_<title>_<ms>.pdf" and opened in
// the desktop's PDF program, where the user prints it. A live session is enough. Thread-safe.

#include <functional>
#include <string>

#include "http/http_types.h"
#include "http/router.h"

namespace rovalt::http {

// How a written document reaches the screen. The product's is the platform's; tests record.
struct DocumentOpener {
  // Whether anything could show the document at all (a desktop session on this machine).
  std::function<bool()> available;
  // Opens the file with the program associated with its type, the path as one argument; may
  // throw. Called on a background thread of its own, not awaited.
  std::function<void(const std::string& path)> open;
  // The folder the documents are written to.
  std::function<std::string()> folder;

  // platform::HasDesktopSession, platform::OpenWithDefaultApp and platform::TempDir.
  static DocumentOpener Platform();
};

class PrinterHandler {
 public:
  PrinterHandler() : opener_(DocumentOpener::Platform()) {}
  explicit PrinterHandler(DocumentOpener opener) : opener_(std::move(opener)) {}

  // Body {title, base64}: the PDF in standard padded Base64. Replies:
  //   200 JSON {message, path, success: true} once the file is written (the opening is not awaited)
  //   400 plain: the JSON decoder's text | "Base64 payload required" |
  //             "Gagal membaca format base64: <cause>"
  //   413 plain "Ukuran PDF melebihi batas 50 MB"                       nothing written
  //   500 plain "Gagal membuka PDF: tidak ada sesi desktop di mesin ini" nothing written
  //   500 plain "Gagal menulis file PDF sementara: <cause>"
  // The file is created exclusively and owner-only: the temporary folder is shared.
  void OpenPDF(Request& req, Response& res);

 private:
  DocumentOpener opener_;
};

// POST /printer/open-pdf on the /api group. REQUIRES: `h` outlives the router.
void RegisterPrinterRoutes(Router& api, PrinterHandler& h);

}  // namespace rovalt::http
