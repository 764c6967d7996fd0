#include "modules/obox/obox_handler.h"

#include <cmath>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/common/register_request.h"
#include "modules/obox/obox_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

using http::Request;
using http::Response;

constexpr const char* kBadJson = "Payload JSON tidak valid";

void Fail(Response& res, const std::exception& e) { service::WriteModuleFailure(res, "OBOX", e); }

// Delete reads a text id as a number would be read (trimmed, "," dropped), not only as digits.
int64_t NumberId(const json::Json& v) {
  if (!v.is_string()) return service::ReportIdOf(&v);
  const double d = utils::ToFloat64(utils::DbValue::Text(v.get<std::string>()));
  return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : 0;
}

}  // namespace

void OboxHandler::CreateLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  CreateLaporanRequest r;
  r.kode_laporan = strVal(*body, "kode_laporan");
  r.tahun = strVal(*body, "tahun");
  r.bulan = strVal(*body, "bulan");
  r.tanggal = strVal(*body, "tanggal");
  r.jenis_pelaporan = strVal(*body, "jenis_pelaporan");
  r.nomor_surat = strVal(*body, "nomor_surat");
  // The creator is who is signed in, whatever the body says.
  r.dibuat_oleh = service::SessionWriter(writer_name_, req);
  try {
    const LaporanCreated out = service_.CreateLaporan(Context(req.deadline), r);
    service::WriteModuleMessage(res, "00", "Laporan baru berhasil dibuat", out.ToJson());
  } catch (const std::exception& e) {
    Fail(res, e);
  }
}

void OboxHandler::DeleteLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  const json::Json* id = http::Member(*body, "id");
  if (!id || id->is_null()) return writeError(res, 400, "99", "ID laporan wajib diisi");
  try {
    if (!service_.DeleteLaporan(Context(req.deadline), NumberId(*id)))
      return service::WriteModuleMessage(res, "01", "Laporan tidak ditemukan");
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  service::WriteModuleMessage(res, "00", "Laporan dan tabel terkait berhasil dihapus");
}

void OboxHandler::UpdateStatusLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", kBadJson);
  std::string status(utils::TrimSpace(strVal(*body, "status_lapor")));
  if (status.empty()) status = std::string(utils::TrimSpace(strVal(*body, "status")));
  try {
    service_.UpdateStatusLaporan(Context(req.deadline), service::ReportIdOf(http::Member(*body, "id")),
                                 status, strVal(*body, "prefix_table"), strVal(*body, "periode"));
  } catch (const std::exception& e) {
    return Fail(res, e);
  }
  service::WriteModuleMessage(res, "00", "Status Laporan berhasil diperbarui");
}

}  // namespace rovalt::obox
