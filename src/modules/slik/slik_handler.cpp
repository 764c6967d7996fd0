/*
 * Turns HTTP requests into calls that create, delete, re-status, export and import reports, and
 * turns the results or exceptions into replies. A handler reads the body through the small readers
 * at the top, answers and returns early when the input is unusable, and only then calls the
 * service with the request's deadline. JSON replies end in writeJSON, mostly by way of Envelope,
 * with "00" for success, "99" for failure and "01" for an overlap; the two exports send file bytes
 * instead. SlikUploadBound works earlier than the handlers, choosing by handler how large a body
 * may be.
 */
#include "modules/slik/slik_handler.h"

#include <re2/re2.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::slik {
namespace {

using http::Request;
using http::Response;

void Envelope(Response& res, int status, const std::string& code, const std::string& message) {
  json::OrderedJson j;
  j["responseCode"] = code;
  j["responseMessage"] = message;
  writeJSON(res, status, j);
}

// A number or a text, as text: whole numbers without a fraction. False for any other JSON type.
bool ReadNumberOrText(const json::Json& obj, std::string_view key, std::optional<std::string>& out) {
  // A missing or null member counts as success and leaves out unset, so the caller can tell "not
  // given" from "wrong type".
  const json::Json* m = http::Member(obj, key);
  if (!m || m->is_null()) return true;
  if (m->is_string()) out = m->get<std::string>();
  else if (m->is_number_integer()) out = std::to_string(m->get<int64_t>());
  else if (m->is_number_unsigned()) out = std::to_string(m->get<uint64_t>());
  else if (m->is_number_float()) {
    // 2024.0 becomes "2024", while 2.5 keeps its JSON text "2.5". Below 1e15 a double holds whole
    // numbers exactly and the cast fits int64_t; larger values keep their JSON text too.
    const double d = m->get<double>();
    out = (std::floor(d) == d && std::fabs(d) < 1e15) ? std::to_string(static_cast<int64_t>(d))
                                                       : m->dump();
  } else {
    return false;
  }
  return true;
}

// The integer part of a number, or a text holding a decimal integer; 0 for anything else.
int64_t ReadId(const json::Json& obj) {
  const json::Json* m = http::Member(obj, "id");
  if (!m) return 0;
  if (m->is_number_integer()) return m->get<int64_t>();
  if (m->is_number_unsigned()) return static_cast<int64_t>(m->get<uint64_t>());
  if (m->is_number_float()) {
    // The cast drops the fraction, so 12.9 gives 12. Converting a double outside the int64_t range
    // is undefined behaviour, hence the 9e18 limit, just under the type's maximum of about
    // 9.22e18.
    const double d = m->get<double>();
    return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<int64_t>(d) : 0;
  }
  if (m->is_string())
    return http::ParseInteger(utils::TrimSpace(m->get<std::string>())).value_or(0);
  return 0;
}

// A missing member, a null and a value that is not text all come back as "", so callers need only
// one test for emptiness.
std::string TextOf(const json::Json& obj, std::string_view key) {
  std::string out;
  const json::Json* m = http::Member(obj, key);
  if (m && m->is_string()) out = m->get<std::string>();
  return out;
}

// The export request: periode and a valid prefixTable, else nullopt.
std::optional<std::pair<std::string, std::string>> ExportRequest(const Request& req) {
  auto body = http::ParseObject(req.body);
  if (!body) return std::nullopt;
  std::string periode = std::string(utils::TrimSpace(TextOf(*body, "periode")));
  std::string prefix = std::string(utils::TrimSpace(TextOf(*body, "prefixTable")));
  // A body that does not parse, a blank periode and a refused prefix share one outcome, and both
  // exports answer it with the same 400.
  if (periode.empty() || !IsValidPrefix(prefix)) return std::nullopt;
  return std::make_pair(periode, prefix);
}

}  // namespace

void writeJSON(Response& res, int status, const json::OrderedJson& value) {
  res.Send(status, "application/json", json::EncodeDocument(value));
}

// Validates the whole body before the service is touched. An overlap is answered with status 200
// and code "01" plus the list of overlapping reports, so a client has to look at responseCode and
// not only at the HTTP status; other failures give 400 and "99".
void SlikHandler::CreateLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  CreateLaporanRequest r;
  bool ok = body.has_value();
  if (ok) {
    // The chain stops at the first reader that returns false, leaving the later fields unread;
    // that does no harm because the request is then refused as a whole.
    ok = ReadNumberOrText(*body, "tahun", r.tahun) && ReadNumberOrText(*body, "bulan", r.bulan) &&
         http::ReadText(*body, "kode_laporan", r.kode_laporan) &&
         http::ReadText(*body, "jenis_pelaporan", r.jenis_pelaporan) &&
         http::ReadText(*body, "nomor_surat", r.nomor_surat) &&
         http::ReadText(*body, "dibuat_oleh", r.dibuat_oleh) &&
         http::ReadText(*body, "duplikasi_data", r.duplikasi_data) &&
         http::ReadText(*body, "tgl_lunas_mulai", r.tgl_lunas_mulai) &&
         http::ReadText(*body, "tgl_lunas_selesai", r.tgl_lunas_selesai);
    // A missing or null force leaves the request's default in place. Anything else must be a JSON
    // boolean: the text "true" or the number 1 makes the payload invalid.
    if (const json::Json* f = http::Member(*body, "force"); ok && f && !f->is_null()) {
      if (f->is_boolean()) r.force = f->get<bool>();
      else ok = false;
    }
  }
  if (!ok) {
    ROVALT_LOG("❌ [SLIK] Payload CreateLaporan tidak valid: {}", req.body.substr(0, 200));
    return Envelope(res, 400, "99", "Payload JSON tidak valid");
  }
  // The creator is who is signed in, whatever the body says.
  try {
    // This overwrites the dibuat_oleh read from the body. With no name function set, or with one
    // that throws, the creator is empty and the creation still goes ahead.
    r.dibuat_oleh = writer_name_ ? writer_name_(req) : "";
  } catch (const std::exception&) {
    r.dibuat_oleh.clear();
  }
  try {
    LaporanResult out = service_.CreateLaporan(Context(req.deadline), r);
    const std::string message = out.Message();
    ROVALT_LOG("✅ [SLIK] Laporan baru berhasil dibuat: {}", json::Encode(out.ToJson()));
    // The comparison is on the exact text, so any other message is logged as a warning as well. If
    // the wording of the plain success message changes, this literal has to change with it.
    if (message != "Laporan baru berhasil dibuat") ROVALT_LOG("⚠️ [SLIK] {}", message);
    json::OrderedJson j;
    j["responseCode"] = "00";
    j["responseMessage"] = message;
    j["responseData"] = out.ToJson();
    writeJSON(res, 200, j);
  } catch (const OverlapError& e) {
    // Catch clauses are tried in order, so this one has to stay ahead of the general one, which
    // would answer 400 without the list.
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& o : e.Overlapping)
      list.push_back({{"id", o.id},
                      {"prefix_table", o.prefix_table},
                      {"tgl_mulai", o.tgl_mulai},
                      {"tgl_akhir", o.tgl_akhir}});
    json::OrderedJson j;
    j["responseCode"] = "01";
    j["responseMessage"] = "OVERLAP_WARNING";
    j["overlapping"] = list;
    writeJSON(res, 200, j);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK] Gagal membuat laporan: {}", e.what());
    Envelope(res, 400, "99", e.what());
  }
}

void SlikHandler::DeleteLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 400, "99", "Payload JSON tidak valid");
  const int64_t id = ReadId(*body);
  // ReadId gives 0 for a missing, null or unreadable id, so 0 stands for "no id" and can't name a
  // report. 0.4 is refused too, as it truncates to 0, while a negative id goes on to the service.
  if (id == 0) return Envelope(res, 400, "99", "ID laporan wajib disertakan");
  try {
    service_.DeleteLaporan(Context(req.deadline), id);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK] Gagal menghapus laporan {}: {}", id, e.what());
    return Envelope(res, http::FailureStatus(e), "99", e.what());
  }
  Envelope(res, 200, "00", "Laporan berhasil dihapus");
}

void SlikHandler::UpdateStatusLaporan(Request& req, Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return Envelope(res, 400, "99", "Payload JSON tidak valid");
  // status_lapor wins; status is read only when the first is missing, not text or blank.
  std::string status(utils::TrimSpace(TextOf(*body, "status_lapor")));
  if (status.empty()) status = std::string(utils::TrimSpace(TextOf(*body, "status")));
  try {
    // Unlike in DeleteLaporan, an id of 0 is not refused here: it goes to the service together
    // with prefix_table and periode, both untrimmed.
    service_.UpdateStatusLaporanExtended(Context(req.deadline), ReadId(*body), status,
                                         TextOf(*body, "prefix_table"), TextOf(*body, "periode"));
  } catch (const std::exception& e) {
    return Envelope(res, http::FailureStatus(e), "99", e.what());
  }
  Envelope(res, 200, "00", "Status laporan berhasil diperbarui");
}

void SlikHandler::GenerateTxtFolder(Request& req, Response& res) {
  auto in = ExportRequest(req);
  if (!in) return Envelope(res, 400, "99", "Periode wajib disertakan");
  try {
    TxtArchive zip = service_.GenerateTxtZip(Context(req.deadline), in->first, in->second);
    // Only the bytes are moved out, so zip.name is still intact for the header below.
    res.Send(200, "application/zip", std::move(zip.bytes));
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + zip.name + "\"");
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK] Gagal membuat berkas kirim: {}", e.what());
    Envelope(res, http::FailureStatus(e), "99", e.what());
  }
}

// The service writes the workbook to a path, so the handler gives it a private temporary
// directory, reads the file back into memory and lets the directory go on return.
void SlikHandler::GenerateExcelFolder(Request& req, Response& res) {
  namespace fs = std::filesystem;
  auto in = ExportRequest(req);
  if (!in) return Envelope(res, 400, "99", "Periode wajib disertakan");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // Only the period's first six characters name the file, and only a real month may.
  static const RE2 period_re("[0-9]{4}(0[1-9]|1[0-2]).*");
  // FullMatch must cover the whole text: "202402" and "20240229" pass and both give "202402" in
  // the name, while "202413" and "2024-02" are refused. It also guarantees six leading digits, so
  // no slash or quote from the request gets into the path or the header. The service still
  // receives the full period.
  if (!RE2::FullMatch(in->first, period_re))
    return Envelope(res, 400, "99", "periode tidak valid: " + in->first);
  const std::string name = "slik_" + in->first.substr(0, 6) + "_" + std::to_string(ms) + ".xlsx";
  std::string dir = (fs::temp_directory_path() / "slik_xlsx_XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside dir itself, so dir holds the real path only after this
  // call.
  if (!mkdtemp(dir.data()))
    return Envelope(res, 500, "99", "gagal membuat direktori temporer");
  // Declared once the directory exists, so its destructor clears up on every later way out,
  // exceptions included. The error_code overload matters because a remove_all that threw inside a
  // destructor would end the process.
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } remove{dir};
  try {
    const std::string path = dir + "/" + name;
    service_.GenerateExcelFolder(Context(req.deadline), in->second, in->first, path);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    // A file that could not be opened has its fail bit set without the end-of-file bit, so this
    // sends it to the failure reply instead of an empty download.
    if (!file.good() && !file.eof()) throw Error("gagal membaca workbook");
    res.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             bytes.str());
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK] Gagal membuat workbook: {}", e.what());
    Envelope(res, http::FailureStatus(e), "99", e.what());
  }
}

namespace {
// Used both by the bound below and by ImportExcelFolder. The figure is plain text, so it must be
// kept in step with kMaxWorkbookBytes (256 << 20 = 268435456 bytes).
const std::string kWorkbookTooLarge = "berkas excel melebihi batas 256 MiB";
// UploadEtlerr keeps its own copy of this text in slik_handler_edit.cpp; change both together with
// kMaxErrorFileBytes.
const std::string kErrorFileTooLarge = "berkas error melebihi batas 128 MiB";
}  // namespace

// Tells routes apart by comparing the member function pointer, so a new route with a large body
// needs its own branch here.
http::BodyBound SlikUploadBound(void (SlikHandler::*handle)(Request&, Response&)) {
  // Refused from the request head, before a byte of the body is read.
  auto refuse = [](const std::string& message) {
    // The message is captured by value because the returned function outlives this call.
    return [message](Request&, Response& res) { Envelope(res, 413, "99", message); };
  };
  if (handle == &SlikHandler::ImportExcelFolder)
    return http::UploadBound(SlikHandler::kMaxWorkbookBytes, refuse(kWorkbookTooLarge));
  if (handle == &SlikHandler::UploadEtlerr)
    return http::UploadBound(SlikHandler::kMaxErrorFileBytes, refuse(kErrorFileTooLarge));
  // The page sends a whole segment file's rows at once; the rows are streamed from the body.
  if (handle == &SlikHandler::RawBulkInsert)
    return http::BodyBound{[](std::string_view) { return SlikHandler::kMaxBulkBodyBytes; },
                           refuse("data impor melebihi batas 512 MiB")};
  return {};
}

void SlikHandler::ImportExcelFolder(Request& req, Response& res) {
  const std::string& kTooLarge = kWorkbookTooLarge;
  utils::UploadedFile upload;
  try {
    upload = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return Envelope(res, 200, "99", std::string("File tidak ditemukan: ") + e.what());
  }
  // This looks at the size of the extracted file and, unlike the bound's 413, answers 200 with
  // "99".
  if (upload.Bytes.size() > kMaxWorkbookBytes) return Envelope(res, 200, "99", kTooLarge);
  std::string prefix(utils::TrimSpace(upload.GetParam("prefixTable")));
  // The form field comes first; the query parameter counts only when the field is missing or
  // blank.
  if (prefix.empty()) prefix = std::string(utils::TrimSpace(req.Query("prefixTable")));
  try {
    auto sheets = service_.ImportExcelFolder(Context(req.deadline), prefix, upload.Bytes);
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& s : sheets) {
      json::OrderedJson j;
      j["sheet"] = s.sheet;
      j["table"] = s.table;
      j["rows"] = s.rows;
      // The key is written as null for a sheet without a skip reason, so every entry has the same
      // four keys.
      j["skipped"] = s.skipped ? json::OrderedJson(*s.skipped) : json::OrderedJson(nullptr);
      list.push_back(j);
    }
    json::OrderedJson j;
    j["responseCode"] = "00";
    j["responseMessage"] = "Import excel selesai";
    j["responseData"] = list;
    writeJSON(res, 200, j);
  } catch (const utils::WorkbookTooLarge& e) {
    // This failure answers 400, where the other import failures answer 200 with "99"; the clause
    // has to come before the general one to keep that difference.
    ROVALT_LOG("❌ [SLIK] {}", e.what());
    Envelope(res, 400, "99", e.what());
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK] {}", e.what());
    Envelope(res, 200, "99", e.what());
  }
}

}  // namespace rovalt::slik
