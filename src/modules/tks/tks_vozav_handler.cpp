/*
 * Answers two HTTP routes: one builds the VOZAV text files and their ZIP for a period, the other
 * sends a ZIP back by name. A build checks the JSON body first, then loads the report, settles the
 * bank code, picks up the saved workpaper if there is one and hands all of it to the generator.
 * Failures handled here come back as JSON on the build route and as plain text on the download
 * route.
 */
#include "modules/tks/tks_vozav_handler.h"

#include "http/file_server.h"
#include "modules/tks/tks_handler.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::tks {
namespace {

using json::OrderedJson;

void Fail(http::Response& s, int status, const std::string& message) {
  OrderedJson o;
  o["success"] = false;
  o["message"] = message;
  writeJSON(s, status, o);
}

void Plain(http::Response& s, int status, const std::string& message) {
  s.SetHeader("X-Content-Type-Options", "nosniff");
  s.Send(status, "text/plain; charset=utf-8", message + "\n");
}

}  // namespace

// An unset callback and a blank value look alike to callers: both give an empty string.
std::string VozavHandler::Setting(const char* key) const {
  return settings_ ? std::string(TrimWhite(settings_(key))) : std::string();
}

void VozavHandler::RegisterRoutes(http::Router& r) {
  r.Post("/generate-txt", [this](http::Request& q, http::Response& s) { GenerateTxt(q, s); });
  r.Get("/download-zip", [this](http::Request& q, http::Response& s) { DownloadZip(q, s); });
}

void VozavHandler::GenerateTxt(http::Request& q, http::Response& s) {
  GenerateVozavTxtRequest req;
  try {
    // The false argument turns parse exceptions off, so broken JSON comes back as a discarded
    // value and is refused below with its own message.
    const json::Json j = json::Json::parse(q.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw Error("isi permintaan bukan JSON yang valid");
    for (auto [name, out] : {std::pair{"periode", &req.periode}, std::pair{"targetModule", &req.target_module}}) {
      const json::Json* v = Member(j, name);
      // A missing or null field leaves the request's default in place; periode still has to pass
      // CheckPeriode afterwards.
      if (!v || v->is_null()) continue;
      if (!v->is_string()) throw Error(std::string(name) + " harus berupa teks");
      *out = v->get<std::string>();
    }
    CheckPeriode(req.periode);
  } catch (const std::exception& e) {
    Fail(s, 400, "Format request tidak valid: " + std::string(e.what()));
    return;
  }
  const std::string mode = req.target_module.empty() ? "ALL" : req.target_module;
  const Context ctx(q.deadline);

  TksFullData report = svc_.GetLaporanByPeriode(ctx, req.periode);
  const std::string code(TrimWhite(report.header.sandi_bank));
  // An empty or placeholder code gives way to LBI_SANDI_BANK, or to APP_SANDI_BANK when that is
  // blank. With both blank the report keeps the code it came with.
  if (code.empty() || code == "600001" || code == "600000") {
    std::string repl = Setting("LBI_SANDI_BANK");
    if (repl.empty()) repl = Setting("APP_SANDI_BANK");
    if (!repl.empty()) report.header.sandi_bank = repl;
  }
  // Only a paper the user saved is filed; one the load derived on the fly is not.
  std::optional<VozavPaper> paper;
  if (auto stored = svc_.ReadStored(ctx, req.periode)) paper = VozavPaperFromStored(stored->rasio_workpaper);

  VozavSettings st;
  st.nik_pejabat_2000 = Setting("TKS_NIK_PEJABAT_2000");
  st.kota_pelatihan_2002 = Setting("TKS_KOTA_PELATIHAN_2002");
  try {
    GenerateVozavTxtResponse res = GenerateVozavTxtFiles(report, paper, mode, "", st);
    ROVALT_LOG("📦 [TKS] Berkas VOZAV {} ({} berkas) dibuat oleh {}", res.zip_filename, res.files.size(),
               q.session_user.empty() ? "-" : q.session_user);
    OrderedJson o;
    o["success"] = true;
    o["message"] = "Berkas TXT VOZAV berhasil digenerate";
    o["data"] = ToJson(res);
    writeJSON(s, 200, o);
  } catch (const InvalidInput& e) {
    // Input the generator refuses answers 400; other standard exceptions answer 500 below.
    Fail(s, 400, "Gagal membuat berkas TXT VOZAV: " + std::string(e.what()));
  } catch (const std::exception& e) {
    Fail(s, 500, "Gagal membuat berkas TXT VOZAV: " + std::string(e.what()));
  }
}

void VozavHandler::DownloadZip(http::Request& q, http::Response& s) {
  const std::string name = q.Query("file");
  // The name has to pass before it is used to look up a path or placed in a header.
  if (!IsVozavZipName(name)) return Plain(s, 400, "Nama file tidak valid");
  const std::string path = FindVozavZip(name);
  if (path.empty()) return Plain(s, 404, "File ZIP tidak ditemukan atau telah kedaluwarsa");
  s.SetHeader("Content-Type", "application/zip");
  // The checked name holds letters, digits, "_" and "." only: nothing to escape.
  s.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
  http::ServeFile(q, s, path);
}

}  // namespace rovalt::tks
