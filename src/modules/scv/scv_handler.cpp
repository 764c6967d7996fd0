/*
 * Turns the four register requests into ScvService calls and their outcomes into replies. A
 * handler first needs a JSON object in the body, then picks out its fields, then calls the service
 * inside a try, so that whatever is thrown there ends in Fail. Delete and update read the
 * service's boolean: false becomes the "not found" module message, not an error. The request's
 * deadline goes along with each service call.
 */
#include "modules/scv/scv_handler.h"

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/common/register_request.h"
#include "modules/scv/scv_reply.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

using http::Request;
using http::Response;

constexpr const char* kBadJson = "Invalid JSON payload";

void Fail(Response& res, const std::exception& e) { service::WriteModuleFailure(res, "SCV", e); }

// Absent, null and blank text count as missing; other values, such as 0 or false, count as
// present. An id of "  " is therefore refused here, while an id of 0 goes on to the service.
bool Present(const json::Json& body, std::string_view key) {
  const json::Json* v = http::Member(body, key);
  return v && !v->is_null() && !(v->is_string() && utils::TrimSpace(v->get<std::string>()).empty());
}

}  // namespace

void ScvHandler::CreateLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  CreateLaporanRequest r;
  r.kode_laporan = FieldText(*body, "kode_laporan");
  r.tahun = FieldText(*body, "tahun");
  r.bulan = FieldText(*body, "bulan");
  r.jenis_pelaporan = FieldText(*body, "jenis_pelaporan");
  r.periode_pengiriman = FieldText(*body, "periode_pengiriman");
  r.nomor_surat = FieldText(*body, "nomor_surat");
  r.duplikasi_data = FieldText(*body, "duplikasi_data");
  // The creator is who is signed in, whatever the body says.
  r.dibuat_oleh = service::SessionWriter(writer_name_, req);
  try {
    const LaporanCreated out = service_.CreateLaporan(Context(req.deadline), r);
    // The text comes from the result itself, where the other handlers use fixed texts.
    service::WriteModuleMessage(res, "00", out.Message(), out.ToJson());
  } catch (const std::exception& e) {
    Fail(res, e);
  }
}

void ScvHandler::DeleteLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  if (!Present(*body, "id")) return writeError(res, 400, "99", "ID laporan wajib diisi");
  try {
    // The id is converted inside the try, so an exception from the conversion is answered by Fail
    // as well.
    if (!service_.DeleteLaporan(Context(req.deadline), service::ReportIdOf(http::Member(*body, "id"))))
      return service::WriteModuleMessage(res, "01", "Laporan tidak ditemukan");
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  service::WriteModuleMessage(res, "00", "Laporan dan tabel terkait berhasil dihapus");
}

void ScvHandler::UpdateLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  const std::string jenis = FieldText(*body, "jenis_pelaporan");
  // Only these two fields are required; nomor_surat is passed on even when it is empty.
  if (!Present(*body, "id") || jenis.empty())
    return writeError(res, 400, "99", "ID dan jenis pelaporan wajib diisi");
  try {
    if (!service_.UpdateLaporan(Context(req.deadline), service::ReportIdOf(http::Member(*body, "id")), jenis,
                                FieldText(*body, "nomor_surat")))
      return service::WriteModuleMessage(res, "01", "Laporan tidak ditemukan");
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  // Reached only when the service neither threw nor returned false, as both of those paths have
  // already replied.
  service::WriteModuleMessage(res, "00", "Laporan berhasil diperbarui untuk koreksi");
}

void ScvHandler::UpdateStatusLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  // `status_lapor` wins when both names are sent; `status` is read only when the first gives empty
  // text.
  std::string status = FieldText(*body, "status_lapor");
  if (status.empty()) status = FieldText(*body, "status");
  try {
    service_.UpdateStatusLaporan(Context(req.deadline), service::ReportIdOf(http::Member(*body, "id")), status,
                                 FieldText(*body, "prefix_table"), FieldText(*body, "periode"));
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  service::WriteModuleMessage(res, "00", "Status Laporan berhasil diperbarui");
}

}  // namespace rovalt::scv
