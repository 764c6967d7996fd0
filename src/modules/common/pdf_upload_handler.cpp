/*
 * Takes an uploaded PDF, gives it a name of its own and stores it in the upload folder. UploadPDF
 * reads the file, tests extension and size, and after that prepares the folder and writes through
 * WriteNewFile, so those refusals come before the folder is touched. CleanUploadName and
 * UploadExtension shape the stored name from the one sent. The route adds an earlier size test on
 * the request itself.
 */
#include "modules/common/pdf_upload_handler.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#include "http/response_helper.h"
#include "http/upload_reader.h"
#include "modules/common/pdf_file.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::http {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxStoredName = 255;

void Fail(Response& res, int status, const std::string& error) {
  WriteJSON(res, status, json::Json{{"success", false}, {"error", error}});
}

// The parameter is unsigned so that UTF-8 bytes from 0x80 up do not look like negative numbers
// below 0x20 and get replaced.
bool Replaced(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return true;
  switch (c) {
    case ' ': case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

// Eight lower-case hex digits from the system's secure random source.
std::string RandomHex() {
  std::random_device rd("/dev/urandom");
  // Eight digits and the closing null byte; "%08x" pads small values, so 0x2a becomes "0000002a".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
  return buf;
}

// Cut to at most n bytes, backing off a UTF-8 sequence that the cut would split.
std::string_view CutUtf8(std::string_view s, size_t n) {
  if (s.size() <= n) return s;
  // A byte of the form 10xxxxxx continues a sequence, so the cut moves back to where that sequence
  // starts. For "aé" (61 C3 A9) and n = 2, s[2] is A9, `end` drops to 1 and "a" is left.
  size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

PdfUploadHandler::PdfUploadHandler() : upload_dir_(utils::GetPdfUploadDir) {}

std::string_view UploadExtension(std::string_view name) {
  // The last dot counts, so "a.pdf.exe" gives ".exe".
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = name.substr(dot);
  if (ext.find_first_of("/\\") != std::string_view::npos) return {};
  return ext;
}

std::string CleanUploadName(std::string_view name, size_t prefix_len) {
  std::string clean(name);
  for (char& c : clean) {
    if (Replaced(static_cast<unsigned char>(c))) c = '_';
  }
  // With a 23-byte prefix 232 bytes remain; a 300-byte ASCII name ending in ".pdf" keeps 228 bytes
  // and its 4-byte extension, 23 + 228 + 4 = 255.
  const size_t room = kMaxStoredName > prefix_len ? kMaxStoredName - prefix_len : 0;
  if (clean.size() <= room) return clean;
  const std::string ext(UploadExtension(clean));
  const size_t keep = room > ext.size() ? room - ext.size() : 0;
  return std::string(CutUtf8(std::string_view(clean).substr(0, clean.size() - ext.size()), keep)) +
         ext;
}

void PdfUploadHandler::UploadPDF(Request& req, Response& res) {
  utils::UploadedFile file;
  try {
    file = ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return Fail(res, 400, std::string("Gagal membaca berkas: ") + e.what());
  }
  std::string ext(UploadExtension(file.Filename));
  // The cast to unsigned char is required: std::tolower is undefined for negative values other
  // than EOF.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".pdf") return Fail(res, 400, "Hanya file PDF yang diperbolehkan");
  if (file.Bytes.size() > service::kPdfMaxBytes) {
    return Fail(res, 413, "Ukuran file PDF melebihi batas 50 MB");
  }

  const fs::path dir = upload_dir_();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) return Fail(res, 500, "Gagal menyiapkan direktori upload");

  // The random part keeps two uploads of one name within one millisecond apart; should it meet
  // an existing name anyway, another draw is taken rather than touching that file.
  for (int attempt = 0;; ++attempt) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    const std::string prefix = std::to_string(ms) + "-" + RandomHex() + "-";
    const std::string stored = prefix + CleanUploadName(file.Filename, prefix.size());
    const fs::path full = dir / stored;
    const int err = service::WriteNewFile(full.string(), file.Bytes);
    // Attempts 0 to 4 may draw again, so a sixth taken name ends in the 500 reply.
    if (err == EEXIST && attempt < 5) continue;
    if (err != 0) {
      ROVALT_LOG("❌ [UploadPDF] Gagal menyimpan {}: {}", full.string(), service::ErrnoText(err));
      return Fail(res, 500, "Gagal menyimpan konten file PDF: " + service::ErrnoText(err));
    }
    WriteJSON(res, 200,
              json::Json{{"success", true},
                         {"path", "/uploads/pdf/" + stored},
                         {"fullPath", full.string()}});
    return;
  }
}

void RegisterPdfUploadRoutes(Router& api, PdfUploadHandler& h) {
  // A body that cannot fit is refused from the request head, before a byte is read.
  api.Post("/upload-pdf", UploadBound(service::kPdfMaxBytes, [](Request&, Response& s) {
             Fail(s, 413, "Ukuran file PDF melebihi batas 50 MB");
           }),
           [&h](Request& q, Response& s) { h.UploadPDF(q, s); });
}

}  // namespace rovalt::http
