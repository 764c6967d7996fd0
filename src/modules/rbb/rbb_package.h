#pragma once
// The upload package of a plan or realisation: one text file per text form, the stored PDF
// attachments under their portal names, the checks' findings, and one archive of them all in a
// private run folder (`<temp>/rbb_gen_<n>`, swept after a day) that a download finds by name.
// Also the PDF attachment upload that the package reads back.
//
// Every name a package file gets is made of checked values only, and every path read from a
// stored row or a request stays a base name inside its folder. Runs share nothing: each has its
// own folder, and the archive's entries are streamed from disk so large PDFs are never held.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modules/rbb/rbb_service.h"
#include "modules/rbb/rbb_vozav.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb {

struct GenerateTxtRequest {
  std::string periode;
  std::string prefix_table;
  std::string kode_laporan;
  std::string jenis_laporan;
  std::string kode_surat;
  std::string no_surat;      // noSurat
  std::string no_surat_alt;  // no_surat
  int64_t modal_inti = 0;
  std::string sandi_bank;
  // Which of the values the caller sent itself (the register fills only the others).
  bool has_kode = false, has_jenis = false, has_surat = false, has_modal = false;
};

// Code trimmed and upper-cased ("" RBBPRK27), kind "" → "0", letter from noSurat/no_surat.
// Running it twice changes nothing more.
void Normalize(GenerateTxtRequest& r);

struct GeneratedFilePreview {
  std::string filename;
  std::string form_code;
  std::string preview;
  bool is_pdf = false;
  int64_t size = 0;  // PDFs only
};

struct GenerateTxtResult {
  std::string zip_path;
  std::string zip_filename;
  int total_txt = 0;
  int total_pdf = 0;
  std::vector<std::string> file_names;
  std::vector<GeneratedFilePreview> files;
  std::vector<ValidationItem> validations;
  std::string temp_base_dir;
};
json::OrderedJson ToJson(const GenerateTxtResult& r);

// Longest preview of one text file before it is cut.
inline constexpr size_t kPreviewLimit = 131072;

// The register row of the prefix (by the request's code) fills the period and code the caller
// left out, and its kind, letter and core capital win over the caller's: the page sends a
// default capital, the register holds the report's own.
void ApplyRegisterDefaults(RbbService& svc, const Context& ctx, GenerateTxtRequest& r);

// Writes the package. Throws InvalidInput for a value that cannot name a file, rovalt::Error
// "periode pelaporan wajib diisi", the folder's failure, or "gagal membuat zip VOZAV: <cause>";
// a failed run leaves no folder behind.
GenerateTxtResult GenerateTxtFolder(RbbService& svc, const Context& ctx, GenerateTxtRequest r);

// The stored name of a recorded path ("/uploads/pdf/x.pdf" → "x.pdf"): one leading "/", then
// "uploads/" or "uploads\", then "pdf/" or "pdf\" removed.
std::string cleanUploadPath(std::string_view path);
// A stored attachment name as the upload makes it: <prefix>_form<4 digits>_<digits>.pdf.
bool IsStoredPdfName(std::string_view name);

// Copies `src` to a new file `dst` (mode 0600, never through a link). "" or the cause.
std::string copyFile(const std::string& src, const std::string& dst);
// The archive of the regular files of `folder` in name order, streamed from disk, deflated, date
// and time fields 0. Throws as utils::ZipEntries.
void createZipFromFolder(const std::string& folder, const std::string& zip_path);
// The most recently modified of `paths` ("" for none); unreadable ones order by name, greater
// first.
std::string newestFile(const std::vector<std::string>& paths);

// The archive a download names: `file` by the strict name rule, else the newest archive of
// `kode` (one of the two codes) and optional period in this user's run folders. "" when none.
std::string FindPackageZip(std::string_view file);
std::string FindPackageZipByCode(std::string_view kode, std::string_view periode);

// The PDF forms of a report's catalogue.
bool IsPdfFormOf(std::string_view kode_laporan, std::string_view form_code);

struct PdfUploadResult {
  std::string file_path;  // "/uploads/pdf/<stored name>"
};
// Stores `bytes` as the attachment of `form_code` and records it as the form's only row, in one
// transaction. Throws InvalidInput for a bad prefix, form or content, rovalt::Error otherwise
// ("Gagal menyimpan file PDF: …" / "Gagal mencatat path dokumen PDF: …").
PdfUploadResult UploadPdf(RbbService& svc, const Context& ctx, std::string_view prefix,
                          std::string_view form_code, std::string_view kode_laporan,
                          const std::string& filename, const std::string& bytes);

}  // namespace rovalt::rbb
