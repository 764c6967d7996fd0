// The package endpoints: generation (JSON), the archive download (the file itself, or a plain
// text refusal) and the PDF attachment upload (JSON).
#include <filesystem>
#include <string>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_package.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using http::Request;
using http::Response;

// Turns the false of a failed read into InvalidInput, which the catch in GenerateTxtFolder hands
// to writeError.
void Need(bool ok) {
  if (!ok) throw InvalidInput(kBadPayload);
}

// The camel-case member, else its alias; true when either held a non-empty value.
bool Text(const nlohmann::json& body, std::string_view key, std::string_view alias, std::string& out) {
  // Reads into a local first, so out keeps its old value when neither key holds text.
  std::string v;
  Need(http::ReadText(body, key, v));
  if (v.empty() && !alias.empty()) Need(http::ReadText(body, alias, v));
  if (v.empty()) return false;
  out = v;
  return true;
}

GenerateTxtRequest ReadGenerateRequest(const nlohmann::json& body) {
  GenerateTxtRequest r;
  Text(body, "periode", "", r.periode);
  Text(body, "prefixTable", "prefix_table", r.prefix_table);
  r.has_kode = Text(body, "kodeLaporan", "kode_laporan", r.kode_laporan);
  r.has_jenis = Text(body, "jenisLaporan", "jenis_pelaporan", r.jenis_laporan);
  r.has_surat = Text(body, "kodeSurat", "", r.kode_surat);
  // Text stands left of the || so that it runs whatever has_surat already says; the other way
  // round, a body with kodeSurat would leave noSurat unread.
  r.has_surat = Text(body, "noSurat", "", r.no_surat) || r.has_surat;
  r.has_surat = Text(body, "no_surat", "", r.no_surat_alt) || r.has_surat;
  Need(http::ReadInt(body, "modalInti", r.modal_inti));
  // A core capital of 0 counts as not sent: the alias is tried next, and has_modal stays false
  // when that gives 0 too.
  if (r.modal_inti == 0) Need(http::ReadInt(body, "modal_inti", r.modal_inti));
  r.has_modal = r.modal_inti != 0;
  Text(body, "sandiBank", "sandi_bank", r.sandi_bank);
  return r;
}

void PlainText(Response& res, int status, const std::string& message) {
  res.Send(status, "text/plain; charset=utf-8", message);
}

}  // namespace

void RbbHandler::GenerateTxtFolder(Request& req, Response& res) {
  const auto body = http::ParseObject(req.body);
  if (!body) return writeFail(res, 400, kBadPayload);
  try {
    GenerateTxtRequest r = ReadGenerateRequest(*body);
    const Context ctx(req.deadline);
    // The register comes before Normalize, which turns an empty code into RBBPRK27 and would hide
    // that the caller had left it out.
    ApplyRegisterDefaults(svc_, ctx, r);
    Normalize(r);
    if (utils::TrimSpace(r.sandi_bank).empty()) r.sandi_bank = resolveSandiBank();
    nlohmann::ordered_json o;
    o["success"] = true;
    // The rbb:: is needed, as the bare name would find this member function instead of the one
    // that writes the package.
    o["data"] = ToJson(rbb::GenerateTxtFolder(svc_, ctx, std::move(r)));
    writeJSON(res, 200, o);
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

// A file name wins over kodeLaporan and must pass IsVozavZipName before any lookup; periode only
// narrows the search by code.
void RbbHandler::DownloadZip(Request& req, Response& res) {
  const std::string file(utils::TrimSpace(req.Query("file")));
  std::string path;
  if (!file.empty()) {
    if (!IsVozavZipName(file)) return PlainText(res, 400, "File name tidak valid");
    path = FindPackageZip(file);
  } else {
    const std::string kode = utils::Upper(utils::TrimSpace(req.Query("kodeLaporan")));
    if (kode.empty()) return PlainText(res, 400, "Parameter file atau kodeLaporan wajib disertakan");
    path = FindPackageZipByCode(kode, utils::TrimSpace(req.Query("periode")));
  }
  // file_size reports through ec instead of throwing, so an archive that disappears between the
  // lookup and this call ends in the same 404 as one never found.
  std::error_code ec;
  const uint64_t size = path.empty() ? 0 : std::filesystem::file_size(path, ec);
  if (path.empty() || ec) return PlainText(res, 404, "File ZIP tidak ditemukan atau sudah kedaluwarsa");
  // The browser gets only the base name, not the run folder's path.
  const std::string name = std::filesystem::path(path).filename().string();
  res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
  res.SendFile(200, "application/zip", path, size);
}

void RbbHandler::UploadPdf(Request& req, Response& res) {
  utils::UploadedFile up;
  try {
    // Reading the upload has its own try, so a broken body answers 400 before any form field is
    // looked at.
    up = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return writeFail(res, 400, std::string("File PDF tidak valid: ") + e.what());
  }
  // Each value is looked up as a camel-case form field, then its snake-case alias, then the query
  // string.
  const std::string prefix =
      firstNonEmpty({up.GetParam("prefixTable"), up.GetParam("prefix_table"), req.Query("prefixTable")});
  const std::string form = firstNonEmpty({up.GetParam("formCode"), up.GetParam("form_code"), req.Query("formCode")});
  const std::string kode =
      firstNonEmpty({up.GetParam("kodeLaporan"), up.GetParam("kode_laporan"), req.Query("kodeLaporan")});
  try {
    const PdfUploadResult r = rbb::UploadPdf(svc_, Context(req.deadline), prefix, form, kode, up.Filename, up.Bytes);
    nlohmann::ordered_json o;
    o["success"] = true;
    o["message"] = "Dokumen PDF berhasil diunggah";
    o["filePath"] = r.file_path;
    o["fileName"] = up.Filename;
    writeJSON(res, 200, o);
  } catch (const InvalidInput& e) {
    writeFail(res, 400, e.what());
  } catch (const std::exception& e) {
    const std::string what = e.what();
    // The start of the message picks the status, so the text thrown by rbb::UploadPdf and this
    // literal must change together.
    writeFail(res, what.starts_with("Gagal menyimpan file PDF") ? 500 : 200, what);
  }
}

}  // namespace rovalt::rbb
