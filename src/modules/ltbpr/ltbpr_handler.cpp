/*
 * Turns the JSON bodies of the report life-cycle endpoints into typed calls on the shared service,
 * and its results into replies. A handler parses and checks the body first, so a malformed request
 * is answered before the service is reached. A service result of false becomes HTTP 200 with code
 * "01"; an exception becomes a failure reply whose status the endpoint picks. WholeNumber and
 * ReportId read numbers with different strictness: the first reports a wrong type, the second
 * falls to 0.
 */
#include "modules/ltbpr/ltbpr_handler.h"

#include <cmath>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

using http::Request;
using http::Response;

constexpr const char* kBadJson = "Payload JSON tidak valid";

// The catch blocks hand the exception over by reference, so dynamic_cast still sees the thrown
// type: InvalidInput gives 400, the rest `server_status`. Catching by value would slice it and
// turn refused input into a server error.
void Fail(Response& res, const std::exception& e, int server_status) {
  WriteFailure(res, dynamic_cast<const InvalidInput*>(&e) ? 400 : server_status, "99", e.what());
}

// A whole number given as a JSON integer or as decimal digits; "" and null read as 0. nullopt
// for anything else, which the request record cannot hold.
std::optional<int64_t> WholeNumber(const json::Json& body, std::string_view key) {
  const json::Json* v = http::Member(body, key);
  if (!v || v->is_null()) return 0;
  // A float is not an integer here: 2024 passes, 2024.0 falls through to nullopt.
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_string()) {
    const std::string s(utils::TrimSpace(v->get<std::string>()));
    if (s.empty()) return 0;
    return http::ParseInteger(s);
  }
  return std::nullopt;
}

// The report id as any JSON value carries it: a number's whole part, a base-10 text, else 0.
int64_t ReportId(const json::Json& body) {
  const json::Json* v = http::Member(body, "id");
  if (!v) return 0;
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_float()) {
    const double d = std::trunc(v->get<double>());
    // The bound sits just under the int64 maximum of about 9.22e18, because casting a double
    // outside that range is undefined. 12.9 gives 12; 1e19, infinity and NaN give 0.
    return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : 0;
  }
  if (v->is_string()) return http::ParseInteger(utils::TrimSpace(v->get<std::string>())).value_or(0);
  return 0;
}

}  // namespace

void LtbprHandler::CreateLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  // Without a body both are nullopt, so the one check below covers a bad body and a bad number. An
  // absent year or month is 0, not nullopt, and goes on to the service.
  const auto tahun = body ? WholeNumber(*body, "tahun") : std::nullopt;
  const auto bulan = body ? WholeNumber(*body, "bulan") : std::nullopt;
  if (!body || !tahun || !bulan) {
    ROVALT_LOG("❌ [LTBPR] Payload CreateLaporan tidak valid: {}", req.body.substr(0, 200));
    return WriteFailure(res, 400, "99", kBadJson);
  }
  CreateLaporanRequest r;
  r.tahun = *tahun;
  r.bulan = *bulan;
  r.kode_laporan = Text(*body, "kodeLaporan", "kode_laporan");
  r.jenis_pelaporan = Text(*body, "jenisPelaporan", "jenis_pelaporan");
  r.nomor_surat = Text(*body, "nomorSurat", "nomor_surat");
  r.duplikasi_data = Text(*body, "duplikasiData", "duplikasi_data");
  // The creator is who is signed in, whatever the body says.
  r.dibuat_oleh = service::SessionWriter(writer_name_, req);
  try {
    const LaporanCreated out = service_.CreateLaporan(Context(req.deadline), r);
    ROVALT_LOG("✅ [LTBPR] Laporan baru berhasil dibuat: {}", out.ToJson().dump());
    WriteOutcome(res, "00", out.Message(), out.ToJson());
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LTBPR] Gagal membuat laporan: {}", e.what());
    // An exception is 400 here whatever its type, so Fail is not used.
    WriteFailure(res, 400, "99", e.what());
  }
}

void LtbprHandler::DeleteLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return WriteFailure(res, 400, "99", kBadJson);
  const int64_t id = ReportId(*body);
  // 0 stands for no id: absent, null, unreadable text and 0.4 all end here, so the service is not
  // asked to delete report 0.
  if (id == 0) return WriteFailure(res, 400, "99", "ID laporan wajib disertakan");
  try {
    if (!service_.DeleteLaporan(Context(req.deadline), id))
      return WriteFailure(res, 200, "01", "Laporan tidak ditemukan");
  } catch (const std::exception& e) {
    return WriteFailure(res, 200, "01", e.what());
  }
  WriteOutcome(res, "00", "Laporan dan tabel terkait berhasil dihapus");
}

void LtbprHandler::UpdateLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  // An absent or null id passes the check and reaches the service as 0; 12.7 passes too and
  // becomes 12.
  const json::Json* id = body ? http::Member(*body, "id") : nullptr;
  // The record's id is a number: a text is no such record.
  if (!body || (id && !id->is_null() && !id->is_number()))
    return WriteFailure(res, 400, "99", kBadJson);
  try {
    if (!service_.UpdateLaporan(Context(req.deadline), ReportId(*body),
                                Text(*body, "jenisPelaporan", "jenis_pelaporan"),
                                Text(*body, "nomorSurat", "nomor_surat")))
      return WriteFailure(res, 200, "01", "Laporan tidak ditemukan");
  } catch (const std::exception& e) {
    return Fail(res, e, 500);
  }
  WriteOutcome(res, "00", "Laporan berhasil diperbarui untuk koreksi");
}

void LtbprHandler::UpdateStatusLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return WriteFailure(res, 400, "99", kBadJson);
  // The first non-empty spelling wins: an empty statusLapor next to a status of "1" gives "1".
  std::string status = Text(*body, "statusLapor");
  if (status.empty()) status = Text(*body, "status_lapor");
  if (status.empty()) status = Text(*body, "status");
  try {
    if (!service_.UpdateStatusLaporan(Context(req.deadline), ReportId(*body), status,
                                      Text(*body, "prefix_table"), Text(*body, "periode")))
      return WriteFailure(res, 200, "01", "Laporan tidak ditemukan");
  } catch (const std::exception& e) {
    return Fail(res, e, 500);
  }
  WriteOutcome(res, "00", "Status Laporan berhasil diperbarui");
}

void LtbprHandler::SyncLapbulTks(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return WriteFailure(res, 400, "400", "Payload tidak valid: bukan objek JSON");
  // Null counts as absent; a wrong type is refused by key name, in this order, before Text reads
  // the values.
  for (const char* key : {"prefixTable", "periode", "jenisPelaporan"}) {
    const json::Json* v = http::Member(*body, key);
    if (v && !v->is_null() && !v->is_string())
      return WriteFailure(res, 400, "400",
                          std::string("Payload tidak valid: ") + key + " harus berupa teks");
  }
  const std::string prefix = Text(*body, "prefixTable");
  const std::string kind = Text(*body, "jenisPelaporan");
  if (prefix.empty()) return WriteFailure(res, 400, "400", "prefixTable wajib diisi");
  if (!IsValidPrefix(prefix))
    return WriteFailure(res, 400, "400", "prefixTable tidak valid: " + prefix);
  // Compared as text, so "01" is refused, while an empty kind is passed on as it is.
  if (!kind.empty() && kind != "0" && kind != "1" && kind != "2")
    return WriteFailure(res, 400, "400", "jenisPelaporan tidak valid: " + kind);
  SyncResult out;
  try {
    out = service_.SyncFromLapbulAndTks(Context(req.deadline), prefix, kind);
  } catch (const std::exception& e) {
    return WriteFailure(res, 500, "99", e.what());
  }
  std::string message = "Data berhasil disinkronisasi dari Lapbul & TKS";
  // Skipped forms do not fail the call: the code stays "00", and only the message and `skipped`
  // tell. Two skipped forms A and B give "Sinkronisasi sebagian: A, B".
  if (!out.skipped.empty()) {
    message = "Sinkronisasi sebagian: ";
    for (size_t i = 0; i < out.skipped.size(); ++i) message += (i ? ", " : "") + out.skipped[i].form;
  }
  json::OrderedJson j;
  j["responseCode"] = "00";
  j["responseMessage"] = message;
  j["message"] = message;
  // Made an object up front so that an empty set of counts is sent as {} and not null.
  json::OrderedJson counts = json::OrderedJson::object();
  for (const auto& [code, n] : out.counts) counts[code] = n;
  j["responseData"] = counts;
  if (!out.skipped.empty()) {
    json::OrderedJson skipped = json::OrderedJson::array();
    for (const auto& s : out.skipped) skipped.push_back({{"form", s.form}, {"reason", s.reason}});
    j["skipped"] = skipped;
  }
  service::WriteModuleJson(res, 200, j);
}

}  // namespace rovalt::ltbpr
