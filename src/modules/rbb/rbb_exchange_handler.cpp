// The exchange endpoints: the workbook download and upload, and the narrative proposals. The
// workbook is built whole in a private temporary folder before a byte is sent, so a failed build
// answers as a failure instead of a cut file.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/rbb/rbb_exchange.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_names.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

namespace fs = std::filesystem;
using http::Request;
using http::Response;

constexpr const char* kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// Export failures answer as plain text closed with a line feed, unlike the JSON envelope the other
// routes here use.
void TextFail(Response& res, int status, const std::string& message) {
  res.Send(status, "text/plain; charset=utf-8", message + "\n");
}

// A period names the download, so it holds only what a period holds.
bool IsPeriodText(std::string_view p) {
  // Ten characters fit a date such as "2025-11-30"; "202511" passes too, while "2025/11" is
  // refused for its slash. Quotes and line breaks cannot pass either, which matters because the
  // text ends up inside a response header. An empty period passes and is left for the export to
  // resolve.
  return p.size() <= 10 && p.find_first_not_of("0123456789-") == std::string_view::npos;
}

// One folder per export, removed with its content when the scope ends, whether the build succeeded
// or threw.
struct TempDir {
  std::string path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "rbb_xlsx_XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable buffer and
    // `path` is taken only after it succeeds. When this throws, the destructor does not run, and
    // there is no folder to remove.
    if (!mkdtemp(pattern.data())) throw Error("gagal membuat direktori temporer");
    path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The overload with an error code keeps the destructor from throwing while another exception
    // is already unwinding.
    fs::remove_all(path, ec);
  }
};

struct NarrativeBody {
  std::string prefix, form, gaya;
};
// The body of both narrative routes; nullopt once the refusal is answered.
std::optional<NarrativeBody> ReadNarrativeBody(const Request& req, Response& res) {
  const auto body = http::ParseObject(req.body);
  NarrativeBody b;
  if (!body || !http::ReadText(*body, "prefixTable", b.prefix) ||
      !http::ReadText(*body, "formCode", b.form) || !http::ReadText(*body, "gaya", b.gaya)) {
    writeFail(res, 400, kBadPayload);
    return std::nullopt;
  }
  // Only a prefix that was given is checked here; an empty one passes on to the service.
  if (!b.prefix.empty() && !IsValidPrefix(b.prefix)) {
    writeFail(res, 400, "prefixTable tidak valid: " + b.prefix);
    return std::nullopt;
  }
  return b;
}

}  // namespace

http::BodyBound RbbUploadBound(void (RbbHandler::*serve)(Request&, Response&)) {
  // The handler's member pointer tells which route is being registered, so each upload gets its
  // own limit and its own 413 text.
  if (serve == &RbbHandler::ImportExcel)
    return http::UploadBound(kMaxWorkbookBytes, [](Request&, Response& res) {
      writeFail(res, 413, kWorkbookTooLarge);
    });
  if (serve == &RbbHandler::ImportLapbulTxt)
    return http::UploadBound(kMaxLapbulTextBytes, [](Request&, Response& res) {
      writeFail(res, 413, "berkas unggahan melebihi batas " +
                              std::to_string(kMaxLapbulTextBytes >> 20) + " MiB");
    });
  return {};
}

void RbbHandler::ExportExcel(Request& req, Response& res) {
  const std::string prefix = req.Query("prefixTable");
  if (prefix.empty()) return TextFail(res, 400, "prefixTable wajib disertakan");
  ExportRequest r;
  r.prefix = prefix;
  r.kode_laporan = std::string(utils::TrimSpace(req.Query("kodeLaporan")));
  r.periode = std::string(utils::TrimSpace(req.Query("periode")));
  // The bank code comes from the settings, never from the query.
  r.sandi_bank = resolveSandiBank();
  if (!IsValidPrefix(prefix)) return TextFail(res, 400, "prefixTable tidak valid: " + prefix);
  if (!IsPeriodText(r.periode)) return TextFail(res, 400, "periode tidak valid: " + r.periode);
  try {
    // The folder must live until the workbook has been read back and handed to the response;
    // leaving the try block deletes it.
    TempDir dir;
    const std::string path = dir.path + "/export.xlsx";
    const ExportResult done = ExportExcelWithMeta(svc_, Context(req.deadline), r, path);
    // The period the export resolved can differ from the requested one, for instance when the
    // request left it empty. It is checked again because this value, not the requested one, names
    // the download.
    if (!IsPeriodText(done.periode)) throw Error("periode laporan tidak valid: " + done.periode);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // A file that could not be opened has its fail bit set without the end-of-file bit, so it is
    // caught here and answered as a 500 instead of an empty download.
    if (!file.good() && !file.eof()) throw Error("berkas hasil tidak terbaca");
    res.Send(200, kXlsxType, bytes.str());
    res.SetHeader("Content-Disposition", "attachment; filename=\"Template_" + done.kode_laporan +
                                             "_" + done.periode + ".xlsx\"");
  } catch (const InvalidInput& e) {
    TextFail(res, 400, e.what());
  } catch (const std::exception& e) {
    logger::Get()->error("gagal export excel RBB/REB {}: {}", prefix, e.what());
    TextFail(res, 500, std::string("gagal membuat file Excel: ") + e.what());
  }
}

void RbbHandler::ImportExcel(Request& req, Response& res) {
  utils::UploadedFile file;
  try {
    file = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return writeFail(res, 400, std::string("File Excel wajib diunggah: ") + e.what());
  }
  // The form field wins over its snake-case alias, and both win over the query; blank values are
  // skipped.
  const std::string prefix = firstNonEmpty(
      {file.GetParam("prefixTable"), file.GetParam("prefix_table"), req.Query("prefixTable")});
  if (prefix.empty()) return writeFail(res, 400, "prefixTable wajib disertakan");
  if (!IsValidPrefix(prefix)) return writeFail(res, 400, "prefixTable tidak valid: " + prefix);
  const std::string kode = firstNonEmpty(
      {file.GetParam("kodeLaporan"), file.GetParam("kode_laporan"), req.Query("kodeLaporan")});
  try {
    const ImportResult r = ImportExcelWithMeta(svc_, Context(req.deadline), prefix, kode, file.Bytes);
    std::vector<std::string> entries;
    int64_t total = 0;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    // Forms with a sheet but no rows stay in `data` with 0 and are left out of the message. Counts
    // of 12 for 0310, 0 for 0320 and 3 for 0610 give a total of 15 and the text "0310(12),
    // 0610(3)".
    for (const auto& [form, n] : r.counts) {
      data[form] = n;
      total += n;
      if (n > 0) entries.push_back(form + "(" + std::to_string(n) + ")");
    }
    std::sort(entries.begin(), entries.end());
    std::string joined;
    for (const std::string& e : entries) joined += (joined.empty() ? "" : ", ") + e;
    const std::string message =
        total > 0 ? "Berhasil mengimpor " + std::to_string(total) + " baris data dari " +
                        file.Filename + " ke formulir: " + joined
                  : "File " + file.Filename +
                        " terbaca, namun tidak ditemukan baris data D01 yang cocok untuk "
                        "diperbarui.";
    writeJSON(res, 200, {{"success", true}, {"message", message}, {"data", data}});
  } catch (const std::exception& e) {
    // Only invalid input changes the status. Other import failures answer 200 with success false,
    // so the caller has to read the body to learn that nothing was imported.
    writeFail(res, dynamic_cast<const InvalidInput*>(&e) ? 400 : 200, e.what());
  }
}

void RbbHandler::GenerateNarrative(Request& req, Response& res) {
  const auto b = ReadNarrativeBody(req, res);
  // ReadNarrativeBody has already written the refusal, so nothing more may be answered here.
  if (!b) return;
  try {
    writeJSON(res, 200,
              ToJson(GenerateSmartNarratives(svc_, Context(req.deadline), b->prefix, b->form, b->gaya)));
  } catch (const std::exception& e) {
    // Invalid input also answers 200 on the two narrative routes, unlike the import.
    writeFail(res, 200, e.what());
  }
}

void RbbHandler::ApplySmartNarrative(Request& req, Response& res) {
  const auto b = ReadNarrativeBody(req, res);
  if (!b) return;
  try {
    // The service receives just the prefix, form and style, so the stored texts are the server's
    // own; wording sent along by the page is not taken.
    const int64_t n = ApplySmartNarratives(svc_, Context(req.deadline), b->prefix, b->form, b->gaya);
    writeJSON(res, 200,
              {{"success", true},
               {"savedRows", n},
               {"message", "Berhasil men-generate & menyimpan " + std::to_string(n) +
                               " poin narasi cerdas ke database"}});
  } catch (const std::exception& e) {
    writeFail(res, 200, e.what());
  }
}

}  // namespace rovalt::rbb
