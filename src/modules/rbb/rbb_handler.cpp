/*
 * Turns HTTP requests into calls on the plan service and wraps the results in one JSON envelope. A
 * body is parsed into an object first, then read into a request record or into local values, while
 * the query and the path supply the rest. Service calls run under a context carrying the request's
 * deadline. What they throw is caught in the handler and mostly goes through writeError, which
 * decides between 400 and 200. Saving and deleting rows also pass on the shared cascade, which has
 * to be set beforehand for calculated forms to follow.
 */
#include "modules/rbb/rbb_handler.h"

#include "http/handler_util.h"
#include "modules/rbb/rbb_body.h"
#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_refs.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using http::Request;
using http::Response;

Context Ctx(const Request& q) { return Context(q.deadline); }

using rbb::body::Need;

// Camel-case first; its alias only while the value is still empty.
void TextField(const nlohmann::json& body, std::string_view key, std::string_view alias,
               std::string& out) {
  rbb::body::TextInto(body, key, alias, out);
}

// Zero counts as not given: the alias is read only then, and `out` keeps its value when both are
// zero. {"modalInti": 0, "modal_inti": 500} gives 500. A value of the wrong JSON type throws
// through Need, which callers turn into a 400.
void IntField(const nlohmann::json& body, std::string_view key, std::string_view alias,
              int64_t& out) {
  int64_t v = 0;
  Need(http::ReadInt(body, key, v));
  if (v == 0 && !alias.empty()) Need(http::ReadInt(body, alias, v));
  if (v != 0) out = v;
}

// A body member that is a JSON text, exact key; nullopt otherwise.
std::optional<std::string> BodyText(const nlohmann::json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<nlohmann::json> BodyObject(const std::string& text) {
  return http::ParseObject(text);
}

// `success` leads the reply because ordered_json keeps insertion order. A member of the same name
// in `extra` would replace its value.
void Ok(Response& res, nlohmann::ordered_json extra) {
  nlohmann::ordered_json o;
  o["success"] = true;
  for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
  writeJSON(res, 200, o);
}

}  // namespace

void writeJSON(Response& res, int status, const nlohmann::ordered_json& value) {
  res.Send(status, "application/json", json::EncodeDocument(value));
}

void writeFail(Response& res, int status, const std::string& message) {
  nlohmann::ordered_json o;
  o["success"] = false;
  o["error"] = message;
  writeJSON(res, status, o);
}

// Apart from invalid input the status stays 200, so a caller must look at `success` and not at the
// status to notice a failure.
void writeError(Response& res, const std::exception& e) {
  if (dynamic_cast<const InvalidInput*>(&e)) return writeFail(res, 400, e.what());
  // The server's own words never reach the page bare.
  if (dynamic_cast<const db::DbError*>(&e))
    return writeFail(res, 200, std::string("kesalahan database: ") + e.what());
  writeFail(res, 200, e.what());
}

std::string firstNonEmpty(std::initializer_list<std::string_view> texts) {
  for (std::string_view t : texts) {
    const std::string_view s = utils::TrimSpace(t);
    // The result is a copy because callers pass views of temporaries, which are gone once the
    // calling expression ends.
    if (!s.empty()) return std::string(s);
  }
  return "";
}

CreateLaporanRequest NormalizeCreateLaporan(const nlohmann::json& body) {
  CreateLaporanRequest r;
  // TextField tries an alias only while its target is empty, so preset texts are cleared before
  // reading and the defaults are put in afterwards. Without this a preset would hide a value sent
  // under its snake-case key.
  r.kode_laporan.clear();
  r.jenis_pelaporan.clear();
  r.dibuat_oleh.clear();
  Need(http::ReadInt(body, "tahun", r.tahun));
  Need(http::ReadInt(body, "bulan", r.bulan));
  TextField(body, "kodeLaporan", "kode_laporan", r.kode_laporan);
  TextField(body, "jenisPelaporan", "jenis_pelaporan", r.jenis_pelaporan);
  IntField(body, "modalInti", "modal_inti", r.modal_inti);
  TextField(body, "nomorSurat", "nomor_surat", r.nomor_surat);
  TextField(body, "dibuatOleh", "dibuat_oleh", r.dibuat_oleh);
  TextField(body, "duplikasiData", "duplikasi_data", r.duplikasi_data);
  if (r.kode_laporan.empty()) r.kode_laporan = std::string(kKodeRbb);
  // A character assigned to a string makes the one-character text "0", not a number.
  if (r.jenis_pelaporan.empty()) r.jenis_pelaporan = '0';
  if (r.dibuat_oleh.empty()) r.dibuat_oleh = "System";
  return r;
}

// No defaults are filled in: what the body leaves out stays as the record was constructed. A
// modalInti of 0 reads the same as one not sent.
UpdateLaporanRequest NormalizeUpdateLaporan(const nlohmann::json& body) {
  UpdateLaporanRequest r;
  Need(http::ReadInt(body, "id", r.id));
  TextField(body, "jenisPelaporan", "jenis_pelaporan", r.jenis_pelaporan);
  IntField(body, "modalInti", "modal_inti", r.modal_inti);
  TextField(body, "nomorSurat", "nomor_surat", r.nomor_surat);
  return r;
}

// The service is held by reference and must outlive the handler. The cascade and the pull sources
// start out unset and are given through their own setters.
RbbHandler::RbbHandler(RbbService& svc, RbbService::SettingFn settings, WriterNameFn writer_name)
    : svc_(svc), settings_(std::move(settings)), writer_name_(std::move(writer_name)) {}

std::string RbbHandler::resolveSandiBank() const {
  if (!settings_) return "";
  // A setting of blanks counts as missing and falls through to the next one. The settings reader
  // is asked on each call and the result is not kept.
  const std::string lbi(utils::TrimSpace(settings_("LBI_SANDI_BANK")));
  if (!lbi.empty()) return lbi;
  return std::string(utils::TrimSpace(settings_("APP_SANDI_BANK")));
}

void RbbHandler::CreateLaporan(Request& req, Response& res) {
  const auto body = BodyObject(req.body);
  if (!body) return writeFail(res, 400, kBadPayload);
  try {
    // Normalising belongs inside the try block, since a field of the wrong type throws and must
    // come back as a 400.
    CreateLaporanRequest r = NormalizeCreateLaporan(*body);
    // The creator is who is signed in; the body's author is not taken.
    std::string writer;
    if (writer_name_) writer = std::string(utils::TrimSpace(writer_name_(req)));
    // This overrides whatever the normaliser read or defaulted, including a name the body
    // supplied.
    r.dibuat_oleh = writer.empty() ? "System" : writer;
    Ok(res, {{"data", rbb::CreateLaporan(svc_, Ctx(req), r)}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::GetLaporanList(Request& req, Response& res) {
  try {
    Ok(res, {{"data", rbb::GetLaporanList(svc_, Ctx(req), req.Query("kodeLaporan"))}});
  } catch (const std::exception& e) {
    // Reading the list is the one operation here whose failures answer 500; the others go through
    // writeError.
    writeFail(res, 500, e.what());
  }
}

void RbbHandler::UpdateLaporan(Request& req, Response& res) {
  const auto body = BodyObject(req.body);
  if (!body) return writeFail(res, 400, kBadPayload);
  try {
    rbb::UpdateLaporan(svc_, Ctx(req), NormalizeUpdateLaporan(*body));
    Ok(res, {{"message", "Laporan berhasil diperbarui"}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::DeleteLaporan(Request& req, Response& res) {
  const auto body = BodyObject(req.body);
  int64_t id = 0;
  // `id` starts at 0, so a body without an id and one with id 0 are refused alike, before the
  // service is reached.
  if (!body || !http::ReadInt(*body, "id", id) || id == 0)
    return writeFail(res, 400, "ID laporan wajib disertakan");
  try {
    rbb::DeleteLaporan(svc_, Ctx(req), id);
    Ok(res, {{"message", "Laporan berhasil dihapus"}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::GetFormsList(Request& req, Response& res) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The list comes from the form catalogue by report code and needs neither the service nor a
  // deadline.
  for (const FormMeta& f : FormsFor(req.Query("kodeLaporan"))) list.push_back(FormMetaJson(f));
  Ok(res, {{"data", std::move(list)}});
}

void RbbHandler::GetReferences(Request&, Response& res) { Ok(res, {{"data", ReferencesJson()}}); }

void RbbHandler::GetFooter(Request& req, Response& res) {
  try {
    const std::string prefix = req.Query("prefixTable");
    // The prefix becomes part of a table name, so it is checked before the service sees it.
    CheckPrefix(prefix);
    const FooterTexts f = rbb::GetFooter(svc_, Ctx(req), prefix, req.Query("formCode"));
    // Both texts are sent twice, at the top level and under `data`, with the same values; a reader
    // may use either place.
    Ok(res, {{"alasan", f.alasan},
             {"strategi", f.strategi},
             {"data", {{"alasan", f.alasan}, {"strategi", f.strategi}}}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::SaveFooter(Request& req, Response& res) {
  const auto body = BodyObject(req.body);
  if (!body) return writeFail(res, 400, kBadPayload);
  std::string prefix, form, alasan, strategi;
  // One field of the wrong type refuses the whole body, so a footer is never saved with only one
  // of its texts read.
  if (!http::ReadText(*body, "prefixTable", prefix) || !http::ReadText(*body, "formCode", form) ||
      !http::ReadText(*body, "alasan", alasan) || !http::ReadText(*body, "strategi", strategi))
    return writeFail(res, 400, kBadPayload);
  try {
    CheckPrefix(prefix);
    rbb::SaveFooter(svc_, Ctx(req), prefix, form, alasan, strategi);
    Ok(res, {{"message", "Footer berhasil disimpan"}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::GetFormData(Request& req, Response& res) {
  const std::string prefix = req.Query("prefixTable");
  if (prefix.empty()) return writeFail(res, 400, "prefixTable wajib disertakan");
  try {
    nlohmann::ordered_json rows =
        rbb::GetFormData(svc_, Ctx(req), prefix, req.Param("formCode"), req.Query("kodeLaporan"));
    // The count is taken before the rows are moved into the reply; asked for afterwards, it would
    // be that of an emptied value.
    const size_t n = rows.size();
    Ok(res, {{"data", std::move(rows)}, {"total", n}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::SaveFormData(Request& req, Response& res) {
  auto body = BodyObject(req.body);
  if (!body) return writeFail(res, 400, kBadPayload);
  // The alias and then the query are used only when the earlier key is absent or not a text. An
  // empty text counts as present, so {"prefixTable": ""} is refused below even when the query
  // carries a prefix.
  const std::string prefix =
      BodyText(*body, "prefixTable")
          .value_or(BodyText(*body, "prefix_table").value_or(req.Query("prefixTable")));
  const std::string kode =
      BodyText(*body, "kodeLaporan")
          .value_or(BodyText(*body, "kode_laporan").value_or(req.Query("kodeLaporan")));
  if (prefix.empty()) return writeFail(res, 400, "prefixTable wajib disertakan");
  nlohmann::json row;
  // Two body shapes are accepted: the columns under `row`, or the columns beside the addressing
  // keys. In the flat shape those keys are removed so that they are not taken for columns of the
  // form.
  if (const auto it = body->find("row"); it != body->end() && it->is_object()) {
    row = *it;
  } else {
    // The body is emptied by this move. `prefix` and `kode` are copies made earlier and stay
    // valid.
    row = std::move(*body);
    for (const char* k : {"prefixTable", "prefix_table", "kodeLaporan", "kode_laporan"})
      row.erase(k);
  }
  const std::string form = req.Param("formCode");
  try {
    const Context ctx = Ctx(req);
    CheckPrefix(prefix);
    // Attachment paths are written only by the upload, which checks the file it stores.
    if (IsPdfFormTable(resolveTableName(svc_, ctx, prefix, form, kode)))
      throw InvalidInput("lampiran PDF hanya dapat diisi melalui unggah PDF");
    // A save can succeed and still have something to report; the warning then goes into a reply
    // that remains a success.
    std::string warning;
    const int64_t id = rbb::SaveFormData(svc_, ctx, prefix, form, row, kode, cascade_, &warning);
    nlohmann::ordered_json reply = {{"id", id}, {"message", "Data berhasil disimpan"}};
    if (!warning.empty()) reply["warning"] = warning;
    Ok(res, std::move(reply));
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

void RbbHandler::DeleteFormData(Request& req, Response& res) {
  const std::string prefix = req.Query("prefixTable");
  // " 7 " is read as 7. Text that is no integer and an id of 0 are both refused below.
  const auto id = http::ParseInteger(utils::TrimSpace(req.Query("id")));
  if (prefix.empty() || !id || *id == 0)
    return writeFail(res, 400, "prefixTable dan id wajib disertakan");
  try {
    // The cascade goes along as it does for a save, so calculated forms can follow a deletion too.
    rbb::DeleteFormData(svc_, Ctx(req), prefix, req.Param("formCode"), *id,
                        req.Query("kodeLaporan"), cascade_);
    Ok(res, {{"message", "Data berhasil dihapus"}});
  } catch (const std::exception& e) {
    writeError(res, e);
  }
}

}  // namespace rovalt::rbb
