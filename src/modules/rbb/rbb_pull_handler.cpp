// The realisation pulls' endpoints: the LAPBUL pull, the upload of LAPBUL text files followed by
// the pull, and the rating's work-paper sync. A body that does not read, or a prefix that breaks
// the rule on names, is the caller's fault (400); what the pull or sync refuses answers 200 with
// success false.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_body.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_pulls.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using http::Request;
using http::Response;
using namespace body;

}  // namespace

// Both spellings of each field are kept as sent; choosing between them is left to the pull. When
// ReadBody returns false the refusal is already in `res`, so the handler just returns.
void RbbHandler::TarikLapbul(Request& req, Response& res) {
  TarikLapbulRequest r;
  if (!ReadBody(req, res, [&](const nlohmann::json& body) {
        r.prefix_table = Text(body, "prefixTable");
        r.prefix_alias = Text(body, "prefix_table");
        r.periode = Text(body, "periode");
        r.kode_laporan = Text(body, "kodeLaporan");
        r.tahun_rbb = Integer(body, "tahunRbb");
        r.tahun_alias = Integer(body, "tahun_rbb");
        // Checks the name the pull will use: prefixTable when given, else its alias.
        CheckName(r.prefix_table.empty() ? r.prefix_alias : r.prefix_table);
      }))
    return;
  try {
    const TarikLapbulResult out = TarikDataLapbul(svc_, pulls_, Context(req.deadline), r);
    writeJSON(res, 200, {{"success", true}, {"data", ToJson(out)}});
  } catch (const std::exception& e) {
    writeFail(res, 200, e.what());
  }
}

void RbbHandler::ImportLapbulTxt(Request& req, Response& res) {
  // Asked before the body is read, because without this reader there is nothing to import into.
  if (!pulls_.lapbul) return writeFail(res, 200, "Layanan Lapbul tidak tersedia");
  std::vector<utils::UploadedFile> files;
  try {
    files = http::ReadUploadedFiles(req, kMaxLapbulTextBytes);
  } catch (const std::exception& e) {
    // The content type only picks the wording: a JSON body's error goes out as it is, any other
    // gets the multipart lead-in. Lower-casing and searching accept "Application/JSON;
    // charset=utf-8" too.
    const bool json =
        utils::Lower(req.Header("Content-Type")).find("application/json") != std::string::npos;
    return writeFail(res, 200, json ? e.what() : std::string("Gagal membaca form multipart: ") + e.what());
  }
  // Also guards the files.front() calls below, which need at least one file.
  if (files.empty()) return writeFail(res, 200, "Tidak ada file TXT atau ZIP yang diunggah");
  std::string prefix(utils::TrimSpace(files.front().GetParam("prefixTable")));
  if (prefix.empty()) prefix = std::string(utils::TrimSpace(req.Query("prefixTable")));
  // Refused before the import starts, so a bad prefix stores nothing. An empty prefix is allowed
  // and means import only, with no pull.
  if (!prefix.empty() && !IsValidPrefix(prefix))
    return writeFail(res, 400, "prefixTable tidak valid: " + prefix);
  std::string year = files.front().GetParam("tahunRbb");
  if (year.empty()) year = req.Query("tahunRbb");

  const Context ctx(req.deadline);
  lapbul::ImportLapbulTxtSummary sum;
  try {
    sum = pulls_.lapbul->ImportTxtFilesOrZip(ctx, files);
  } catch (const std::exception& e) {
    return writeFail(res, 200, e.what());
  }
  // At most one of these two is set: the result when the pull ran, the warning when it threw,
  // neither without a prefix.
  std::optional<TarikLapbulResult> pulled;
  std::optional<std::string> warning;
  if (!prefix.empty()) {
    TarikLapbulRequest r;
    r.prefix_table = prefix;
    // strtoll turns empty or non-numeric text into 0, which counts as no year; with no alias or
    // periode set here, the year then comes from the prefix.
    r.tahun_rbb = std::strtoll(year.c_str(), nullptr, 10);
    try {
      pulled = TarikDataLapbul(svc_, pulls_, ctx, r);
    } catch (const std::exception& e) {
      // The import itself went in; the user still learns why the plan was not filled.
      logger::Get()->warn("⚠️ [RBB Import Lapbul TXT] tarik gagal: {}", e.what());
      warning = e.what();
    }
  }
  std::string message;
  for (size_t i = 0; i < sum.Messages.size(); ++i) message.append(i ? "; " : "").append(sum.Messages[i]);
  if (pulled && pulled->updated_rows > 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, ". Sekaligus berhasil menarik %lld pos realisasi ke RBB!",
                  static_cast<long long>(pulled->updated_rows));
    message += buf;
  }
  // tarikSummary is null both when no pull was asked for and when it failed; only the warning key
  // tells the two apart.
  nlohmann::ordered_json data = {{"importSummary", nlohmann::ordered_json::parse(sum.ToJson().dump())},
                                 {"tarikSummary", pulled ? ToJson(*pulled) : nlohmann::ordered_json()}};
  nlohmann::ordered_json out = {{"success", true}, {"message", message}, {"data", data}};
  if (warning) out["warning"] = *warning;
  writeJSON(res, 200, out);
}

void RbbHandler::SyncTksRasio(Request& req, Response& res) {
  std::string prefix, periode;
  if (!ReadBody(req, res, [&](const nlohmann::json& body) {
        prefix = std::string(utils::TrimSpace(Text(body, "prefixTable")));
        periode = std::string(utils::TrimSpace(Text(body, "periode")));
        // Thrown inside the body reader, so a blank prefix is answered as the caller's fault like
        // a bad name, not as a refused sync. The periode may stay blank and is passed on so.
        if (prefix.empty()) throw InvalidInput("prefixTable wajib disertakan");
        CheckName(prefix);
      }))
    return;
  try {
    const SyncTksRasioResult out =
        SyncForm0400FromTks(svc_, pulls_, Context(req.deadline), prefix, periode);
    writeJSON(res, 200, {{"success", true}, {"message", out.message}, {"data", ToJson(out)}});
  } catch (const std::exception& e) {
    writeFail(res, 200, e.what());
  }
}

}  // namespace rovalt::rbb
