/*
 * Translates between HTTP and the SIPESAT service: query keys become a SipesatFilter, service_
 * does the work under the request's deadline, and the result goes out as JSON built by hand or as
 * workbook bytes. GetData and ExportExcel both read their filter through FilterOf, so the same
 * query keys select the same customers' filter for the list and the workbook. In both, input the
 * service refuses becomes a 400 and other exceptions a 500, which depends on InvalidInput being
 * caught first.
 */
#include "modules/sipesat/sipesat_handler.h"

#include <optional>

#include <filesystem>
#include <fstream>

#include "http/handler_util.h"
#include "modules/common/export_work.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"

namespace rovalt::sipesat {
namespace {

// code and desc are quoted and escaped here, but data_json is inserted as it stands, so it must
// already be complete JSON. Left out, it yields "responseData":null.
void Reply(http::Response& res, int status, const std::string& code, const std::string& desc,
           const std::string& data_json = "null") {
  std::string body = "{\"responseCode\":";
  json::AppendQuoted(body, code);
  body += ",\"responseDesc\":";
  json::AppendQuoted(body, desc);
  body += ",\"responseData\":";
  body += data_json;
  body += "}\n";
  res.Send(status, "application/json", std::move(body));
}

void PlainText(http::Response& res, int status, const std::string& text) {
  res.Send(status, "text/plain; charset=utf-8", text + "\n");
}

// The value is escaped, the key is not, so keys must be plain literals. A call with "cif" and "7"
// appends ,"cif":"7" and first drops the leading comma, as needed right after an opening brace.
void AppendField(std::string& out, const char* key, const std::string& value, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
  json::AppendQuoted(out, value);
}

// Each value is written as a JSON string, and the first field alone goes without a comma. A field
// added above id_pjk has to take over the first flag.
void AppendRecord(std::string& out, const SipesatRecord& r) {
  out += '{';
  AppendField(out, "id_pjk", r.id_pjk, true);
  AppendField(out, "kode_nasabah", r.kode_nasabah);
  AppendField(out, "nama_nasabah", r.nama_nasabah);
  AppendField(out, "tempat_lahir", r.tempat_lahir);
  AppendField(out, "tanggal_lahir", r.tanggal_lahir);
  AppendField(out, "alamat", r.alamat);
  AppendField(out, "nik", r.nik);
  AppendField(out, "identitas_lain", r.identitas_lain);
  AppendField(out, "cif", r.cif);
  AppendField(out, "npwp", r.npwp);
  AppendField(out, "tanggal_register", r.tanggal_register);
  AppendField(out, "jenis_debitur_desc", r.entity() ? "Korporasi (2)" : "Perorangan (1)");
  out += '}';
}

// The range is checked before the cast, so 3000000000 gives nullopt instead of a wrapped number.
// Callers treat that like a missing or malformed value and use their default.
std::optional<int> IntQuery(const http::Request& req, const char* key) {
  const auto v = http::ParseInteger(req.Query(key));
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

}  // namespace

// Each key falls back on its own: triwulan=4 without tahun means quarter 4 of today's year. Only
// lower bounds are checked for the numbers, and the dates and the search text are passed on as
// received.
SipesatFilter FilterOf(const http::Request& req, const LocalDate& today) {
  SipesatFilter f;
  f.mode = req.Query("mode");
  if (f.mode.empty()) f.mode = "baru";
  const auto q = IntQuery(req, "triwulan");
  f.triwulan = q && *q >= 1 ? *q : QuarterOf(today);
  const auto y = IntQuery(req, "tahun");
  f.tahun = y && *y >= 1 ? *y : today.year;
  f.tgl_awal = req.Query("tgl_awal");
  f.tgl_akhir = req.Query("tgl_akhir");
  f.search = req.Query("search");
  const auto p = IntQuery(req, "page");
  f.page = p && *p >= 1 ? *p : 1;
  const auto s = IntQuery(req, "page_size");
  // -1 is the one value below 1 that is kept: page_size=0 and page_size=-5 both become 50.
  f.page_size = s && (*s == -1 || *s >= 1) ? *s : 50;
  return f;
}

void SipesatHandler::GetConfig(http::Request& req, http::Response& res) {
  std::string data = "{";
  AppendField(data, "id_pjk", service_.GetIDPJK(Context(req.deadline)), true);
  data += '}';
  Reply(res, 200, "00", "Sukses mengambil parameter SIPESAT", data);
}

void SipesatHandler::SaveConfig(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  std::string id;
  // A body that is not an object, or an id_pjk that ReadText does not accept, is refused before
  // the service is called, so the stored id is untouched.
  if (!body || !http::ReadText(*body, "id_pjk", id))
    return Reply(res, 400, "40", "Format JSON tidak valid");
  try {
    service_.SetIDPJK(Context(req.deadline), id);
  } catch (const std::exception& e) {
    return Reply(res, 500, "50", e.what());
  }
  std::string data = "{";
  // The reply repeats the id as it was received; it is not read back from the service.
  AppendField(data, "id_pjk", id, true);
  data += '}';
  Reply(res, 200, "00", "ID PJK berhasil disimpan", data);
}

void SipesatHandler::GetData(http::Request& req, http::Response& res) {
  const SipesatFilter f = FilterOf(req, TodayJakarta());
  std::string records;
  SipesatPage page;
  try {
    // Records are collected as the service hands them over, and nothing is sent until the list is
    // complete. A failure halfway therefore still gives a proper error reply, and the partial text
    // is dropped.
    page = service_.GetNasabahList(Context(req.deadline), f, [&](const SipesatRecord& r) {
      // The empty string marks the first record: it gets the opening bracket, later ones a comma.
      // With no record there is no bracket to close, and the reply carries null in place of an
      // array.
      records += records.empty() ? '[' : ',';
      AppendRecord(records, r);
    });
  } catch (const InvalidInput& e) {
    return Reply(res, 400, "40", e.what());
  } catch (const std::exception& e) {
    return Reply(res, 500, "50", e.what());
  }
  if (records.empty())
    records = "null";
  else
    records += ']';
  const SipesatSummary& s = page.summary;
  // total repeats the summary's customer count, and page is the one the service reports, not the
  // one requested.
  std::string data = "{\"records\":" + records + ",\"total\":" + std::to_string(s.total_nasabah) +
                     ",\"page\":" + std::to_string(page.page) + ",\"summary\":{";
  data += "\"total_nasabah\":" + std::to_string(s.total_nasabah);
  data += ",\"total_perorangan\":" + std::to_string(s.total_perorangan);
  data += ",\"total_korporasi\":" + std::to_string(s.total_korporasi);
  // The numbers above are written without quotes; from here AppendField supplies the comma and the
  // quotes.
  AppendField(data, "min_tgl_register", s.min_tgl_register);
  AppendField(data, "max_tgl_register", s.max_tgl_register);
  AppendField(data, "periode_desc", s.periode_desc);
  data += "}}";
  Reply(res, 200, "00", "Sukses mengambil data SIPESAT", data);
}

void SipesatHandler::ExportExcel(http::Request& req, http::Response& res) {
  namespace fs = std::filesystem;
  const SipesatFilter f = FilterOf(req, TodayJakarta());
  const auto b = IntQuery(req, "batch");
  // A missing, malformed or non-positive batch means the first one.
  const int batch = b && *b >= 1 ? *b : 1;
  // Owner-only and removed on every path: the workbook holds customers' identities.
  std::optional<service::ExportWork> dir;
  try {
    // Creation has its own try so that its failure gets a fixed message. The optional lives
    // outside that block, which keeps the directory in place until the workbook has been read.
    dir = service::ExportWork::Create("sipesat_xlsx_");
  } catch (const std::exception&) {
    return PlainText(res, 500, "Gagal generate excel SIPESAT: gagal membuat direktori temporer");
  }
  try {
    const std::string path = dir->dir() + "/sipesat.xlsx";
    const std::string name = service_.ExportSipesatExcel(Context(req.deadline), batch, f, path);
    // Read once into the reply's own buffer: a bank's workbook is megabytes.
    std::string bytes(static_cast<size_t>(fs::file_size(path)), '\0');
    std::ifstream file(path, std::ios::binary);
    // The buffer has the size the file had a moment ago, so a shorter read sets the stream's fail
    // state and ends as a 500 instead of sending a workbook padded with zero bytes.
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
      throw Error("gagal membaca workbook");
    res.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             std::move(bytes));
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
  } catch (const InvalidInput& e) {
    PlainText(res, 400, e.what());
  } catch (const std::exception& e) {
    // The cause may carry a customer's name or number: it goes to the caller, not the log.
    ROVALT_LOG("❌ [SIPESAT] Gagal membuat workbook SIPESAT");
    PlainText(res, 500, std::string("Gagal generate excel SIPESAT: ") + e.what());
  }
}

}  // namespace rovalt::sipesat
