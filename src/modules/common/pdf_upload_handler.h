#pragma once
// POST /api/upload-pdf: keeps a PDF that a report form attaches in the PDF upload folder under a
// name of its own, "<ms>-<8 hex>-<cleaned name>", and answers where it lies (`path`, the form the
// report rows keep, and `fullPath` on disk). The content is not inspected; the name must end in
// ".pdf" (any case). A live session is enough. Stateless, thread-safe.

#include <functional>
#include <string>
#include <string_view>

#include "http/http_types.h"
#include "http/router.h"

namespace rovalt::http {

class PdfUploadHandler {
 public:
  // `upload_dir` gives the folder on each call (the product: utils::GetPdfUploadDir).
  PdfUploadHandler();
  explicit PdfUploadHandler(std::function<std::string()> upload_dir)
      : upload_dir_(std::move(upload_dir)) {}

  // The file in the field `file` (multipart, or the JSON form with Base64 content). Replies, JSON:
  //   200 {fullPath, path: "/uploads/pdf/<name>", success: true}
  //   400 {error: "Gagal membaca berkas: <cause>" | "Hanya file PDF yang diperbolehkan", success}
  //   413 {error: "Ukuran file PDF melebihi batas 50 MB", success: false}   nothing written
  //   500 {error: "Gagal menyiapkan direktori upload" |
  //               "Gagal menyimpan konten file PDF: <cause>", success: false}
  void UploadPDF(Request& req, Response& res);

 private:
  std::function<std::string()> upload_dir_;
};

// The extension of an uploaded name: from its last "." that has no "/" or "\" after it, "" when
// there is none.
std::string_view UploadExtension(std::string_view name);

// The stored name without its time and random parts: blanks, "/", "\", the characters a Windows
// file name may not hold and control characters become "_"; cut (never inside a UTF-8 sequence)
// so that the whole stored name with `prefix_len` bytes before it stays within 255 bytes, the
// extension kept.
std::string CleanUploadName(std::string_view name, size_t prefix_len);

// POST /upload-pdf on the /api group. REQUIRES: `h` outlives the router.
void RegisterPdfUploadRoutes(Router& api, PdfUploadHandler& h);

}  // namespace rovalt::http
