#include "modules/obox/obox_unstructured_handler.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "http/response_helper.h"
#include "http/upload_reader.h"
#include "modules/common/pdf_file.h"
#include "modules/common/pdf_upload_handler.h"
#include "modules/common/register_prefix.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_reply.h"
#include "modules/obox/obox_service.h"
#include "modules/obox/obox_uns_sync.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::obox {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPathPrefix = "/uploads/unstructured/";
constexpr std::string_view kTooLarge = "Berkas lampiran melebihi batas 32 MiB";
constexpr std::string_view kMissingParams = "Missing params";

const std::set<std::string, std::less<>> kAllowedExtensions = {".jpg", ".jpeg", ".pdf", ".xls",
                                                               ".xlsx", ".doc", ".docx"};

// The attachments table as uploads, deletes and lists want it: the record columns and their
// types. The report's copy of the template has narrower ones; `widen` marks those changed to
// these types wherever they differ.
struct UnsColumn {
  std::string_view name;
  std::string_view type;
  bool widen;
};
const std::vector<UnsColumn>& UnsColumns() {
  static const std::vector<UnsColumn> cols = {
      {"no_referensi",  "varchar(50)",  true},
      {"form",          "varchar(20)",  true},
      {"nama_lampiran", "varchar(255)", true},
      {"path",          "varchar(500)", true},
      {"filename",      "varchar(255)", true},
      {"ekstensi",      "varchar(20)",  false},
  };
  return cols;
}

void Fail(http::Response& res, int status, std::string_view error) {
  writeJSON(res, status, json::Json{{"success", false}, {"error", std::string(error)}});
}

// A request's prefix; one failing the rule counts as absent.
std::string PrefixOf(std::string_view raw) {
  const std::string p(utils::TrimSpace(raw));
  return IsValidPrefix(p) ? p : std::string();
}

// The two spellings a form's records may carry ("CR006-A", "CR006"); an unknown code only itself.
std::vector<db::Value> FormSpellings(const std::string& form) {
  if (const ObxForm* f = FindByFormOjk(form))
    return {std::string(f->form_ojk), std::string(f->form)};
  return {form, form};
}

bool BodyTooLarge(const http::Request& req) {
  const std::string length = req.Header("Content-Length");
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), n);
  if (ec != std::errc() || end != length.data() + length.size()) return false;
  return n > http::UploadBodyBound(req.Header("Content-Type"), kMaxAttachmentBytes);
}

// The stored name's part after the time: the last component of the sent name, blanks and the
// characters a file name may not hold as "_", and no ".." left that would make it non-plain.
std::string StoredTail(std::string_view sent, size_t prefix_len) {
  const size_t slash = sent.find_last_of("/\\");
  if (slash != std::string_view::npos) sent.remove_prefix(slash + 1);
  std::string tail = http::CleanUploadName(sent, prefix_len);
  for (size_t i = 0; i + 1 < tail.size(); ++i)
    if (tail[i] == '.' && tail[i + 1] == '.') tail[i] = '_';
  return tail;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Makes `<rep>`.`<prefix>_obx_unstructured` ready for a record: the database and table when
// missing, every record column present and the five record columns at their full widths. A
// failing step is logged and passed over: the statement that needs the table reports it.
void EnsureUnsTable(const db::PoolPtr& pool, const std::string& rep, const std::string& table) {
  const std::string qualified = db::QuoteIdent(rep, table);
  try {
    pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(rep));
    auto rs = pool->Query(
        "SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
        {rep, table});
    if (rs.rows.empty()) {
      std::string ddl = "CREATE TABLE IF NOT EXISTS " + qualified +
                        " (`id` INT(11) NOT NULL AUTO_INCREMENT";
      for (const auto& c : UnsColumns())
        ddl += ", `" + std::string(c.name) + "` " + std::string(c.type) + " DEFAULT NULL";
      pool->Exec(ddl + ", PRIMARY KEY (`id`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
      utils::ClearSchemaProbeCaches();
      return;
    }
    std::map<std::string, std::string> have;
    for (const auto& row : rs.rows)
      if (row[0] && row[1]) have[utils::Lower(*row[0])] = utils::Lower(*row[1]);
    std::string changes;
    for (const auto& c : UnsColumns()) {
      auto it = have.find(std::string(c.name));
      const bool missing = it == have.end();
      if (!missing && !(c.widen && it->second != c.type)) continue;
      const char* verb = missing ? "ADD COLUMN" : "MODIFY COLUMN";
      changes += std::string(changes.empty() ? "" : ", ") + verb + " `" + std::string(c.name) +
                 "` " + std::string(c.type) + " DEFAULT NULL";
    }
    if (!changes.empty()) {
      pool->Exec("ALTER TABLE " + qualified + " " + changes);
      utils::ClearSchemaProbeCaches();
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [Upload UNS] Tabel lampiran {} belum siap: {}", qualified, e.what());
  }
}

// Characters as the column widths count them: UTF-8 sequences, not bytes.
size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string TextOr(const std::optional<std::string>& v) { return v ? *v : std::string(); }

constexpr std::string_view kNoReport = "Laporan tidak ditemukan";

// Whether `prefix` names an OBOX report: its attachments table is made only then. An unreadable
// register is logged and counts as no report.
bool OboxReport(const service::ReportTarget& t, const std::string& prefix) {
  try {
    return service::PrefixRegistered(t, {kModuleCode}, prefix);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [Upload UNS] {}", e.what());
    return false;
  }
}

}  // namespace

bool IsPlainAttachmentName(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) return false;
  return name.find("..") == std::string_view::npos;
}

std::optional<std::string> AttachmentPath(const std::string& dir, std::string_view name) {
  if (!IsPlainAttachmentName(name)) return std::nullopt;
  const fs::path full = fs::path(dir) / std::string(name);
  // Resolved, so that a link put in the folder cannot lead out of it.
  std::error_code ec1, ec2;
  const fs::path base = fs::weakly_canonical(fs::path(dir), ec1);
  const fs::path real = fs::weakly_canonical(full, ec2);
  if (ec1 || ec2 || real.parent_path() != base) return std::nullopt;
  return full.string();
}

OboxUnstructuredHandler::OboxUnstructuredHandler(
    std::shared_ptr<service::ReportTargetHolder> target, std::function<std::string()> upload_dir)
    : target_(std::move(target)), upload_dir_(std::move(upload_dir)) {}

OboxUnstructuredHandler::OboxUnstructuredHandler(
    std::shared_ptr<service::ReportTargetHolder> target)
    : OboxUnstructuredHandler(std::move(target), utils::GetUnstructuredUploadDir) {}

void OboxUnstructuredHandler::RefuseTooLarge(http::Request&, http::Response& res) {
  Fail(res, 400, kTooLarge);
}

void OboxUnstructuredHandler::Upload(http::Request& req, http::Response& res) {
  // Refused before a byte of the body is read where its length already shows it.
  if (BodyTooLarge(req)) return Fail(res, 400, kTooLarge);

  const fs::path dir = upload_dir_();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return Fail(res, 500, "Gagal membuat direktori upload");

  utils::UploadedFile file;
  try {
    file = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return Fail(res, 400, std::string("Gagal membaca berkas lampiran: ") + e.what());
  }
  if (file.Bytes.size() > kMaxAttachmentBytes) return Fail(res, 400, kTooLarge);

  const std::string prefix = PrefixOf(file.GetParam("prefixTable"));
  const std::string reference(utils::TrimSpace(file.GetParam("no_referensi")));
  const std::string form(utils::TrimSpace(file.GetParam("form")));
  const std::string title = file.GetParam("nama_lampiran");

  const std::string ext = utils::Lower(http::UploadExtension(StoredTail(file.Filename, 0)));
  if (!kAllowedExtensions.count(ext))
    return Fail(res, 400, "Tipe file tidak diperbolehkan (" + ext + ")");
  // A file without its record would be neither listed, flagged nor packed.
  if (prefix.empty() || reference.empty() || form.empty()) return Fail(res, 400, kMissingParams);
  const auto target = target_->Get();
  if (!target->pool) return Fail(res, 500, "Gagal mencatat lampiran ke database");
  // Nothing is stored for a report that does not exist.
  if (!OboxReport(*target, prefix)) return Fail(res, 404, kNoReport);
  // The record's widths, checked here so that a too long text is the user's clear error and
  // never a half-done upload.
  struct Width {
    std::string_view field;
    const std::string& value;
    size_t max;
  };
  for (const Width& w : {Width{"no_referensi", reference, 50}, Width{"form", form, 20},
                         Width{"nama_lampiran", title, 255}}) {
    if (CharCount(w.value) > w.max)
      return Fail(res, 400, std::string(w.field) + " melebihi " + std::to_string(w.max) + " karakter");
  }

  // Two uploads of one name within one millisecond take the next free millisecond; an existing
  // file is never replaced.
  std::string stored;
  fs::path full;
  for (int64_t ms = NowMs(), attempt = 0;; ++ms, ++attempt) {
    const std::string head = std::to_string(ms) + "_";
    stored = head + StoredTail(file.Filename, head.size());
    full = dir / stored;
    const int err = service::WriteNewFile(full.string(), file.Bytes);
    if (err == EEXIST && attempt < 50) continue;
    if (err != 0) {
      ROVALT_LOG("❌ [Upload UNS] Gagal menyimpan {}: {}", full.string(), service::ErrnoText(err));
      return Fail(res, 500, "Gagal menyimpan file ke disk: " + service::ErrnoText(err));
    }
    break;
  }
  // Served read-only to the page, which opens it in the window's viewer.
  fs::permissions(full, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read, ec);
  const std::string path = std::string(kPathPrefix) + stored;

  const std::string table = UnstructuredTable(prefix);
  try {
    EnsureUnsTable(target->pool, target->reporting_name, table);
    target->pool->Exec("INSERT INTO " + db::QuoteIdent(target->reporting_name, table) +
                           " (`no_referensi`, `form`, `path`, `nama_lampiran`, `filename`)"
                           " VALUES (?, ?, ?, ?, ?)",
                       {reference, form, path, title, stored});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [Upload UNS] Database insert error into {}: {}", table, e.what());
    fs::remove(full, ec);
    writeJSON(res, 500,
                    json::Json{{"success", false},
                               {"error", "Gagal mencatat lampiran ke database"},
                               {"detail", "tabel " + table + " tidak dapat ditulis"}});
    return;
  }
  SyncStatusUns(*target, prefix, form);
  writeJSON(res, 200,
                  json::Json{{"success", true},
                             {"filename", stored},
                             {"path", path},
                             {"ekstensi", ext.substr(1)},
                             {"status_uns", "1"}});
}

void OboxUnstructuredHandler::Delete(http::Request& req, http::Response& res) {
  json::Json body = json::Json::parse(req.body, nullptr, false);
  if (!body.is_object()) return Fail(res, 400, "Invalid request body");
  std::map<std::string, std::string> v;
  for (const char* key : {"prefixTable", "no_referensi", "form", "filename"}) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) continue;
    if (!it->is_string()) return Fail(res, 400, "Invalid request body");
    v[key] = it->get<std::string>();
  }
  const std::string prefix = PrefixOf(v["prefixTable"]);
  const std::string& reference = v["no_referensi"];
  const std::string& form = v["form"];
  const std::string& name = v["filename"];
  if (prefix.empty() || reference.empty() || form.empty() || name.empty())
    return Fail(res, 400, kMissingParams);
  const std::string dir = upload_dir_();
  const auto full = AttachmentPath(dir, name);
  if (!full) return Fail(res, 400, "nama berkas lampiran tidak valid");

  const auto target = target_->Get();
  if (!target->pool) return Fail(res, 500, "Gagal menghapus lampiran: koneksi database belum tersedia");
  // A report that does not exist has no attachment to remove.
  if (!OboxReport(*target, prefix))
    return writeJSON(res, 200, json::Json{{"success", false}, {"error", "File not found"}});
  const std::string table = UnstructuredTable(prefix);
  EnsureUnsTable(target->pool, target->reporting_name, table);
  const std::string qualified = db::QuoteIdent(target->reporting_name, table);
  auto forms = FormSpellings(form);
  std::vector<db::Value> args{reference, forms[0], forms[1], name};
  const std::string where = " WHERE `no_referensi` = ? AND `form` IN (?, ?) AND `filename` = ?";
  try {
    // The records go before the file: should the removal fail, no record points at nothing.
    const auto gone = target->pool->Exec("DELETE FROM " + qualified + where, args);
    if (gone.affected_rows == 0) {
      writeJSON(res, 200, json::Json{{"success", false}, {"error", "File not found"}});
      return;
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [Upload UNS] Hapus lampiran {} dari {} gagal: {}", name, table, e.what());
    return Fail(res, 500, "Gagal menghapus lampiran: tabel " + table + " tidak dapat diubah");
  }
  std::error_code ec;
  if (!fs::remove(*full, ec) && ec)
    ROVALT_LOG("⚠️ [Upload UNS] Berkas {} tidak terhapus: {}", *full, ec.message());
  SyncStatusUns(*target, prefix, form);
  writeJSON(res, 200, json::Json{{"success", true}});
}

void OboxUnstructuredHandler::List(http::Request& req, http::Response& res) {
  json::Json out = json::Json::array();
  const std::string prefix = PrefixOf(req.Query("prefixTable"));
  const auto target = target_->Get();
  // A prefix of no report lists nothing and makes no table.
  if (prefix.empty() || !target->pool || !OboxReport(*target, prefix)) return writeJSON(res, 200, out);
  const std::string table = UnstructuredTable(prefix);
  EnsureUnsTable(target->pool, target->reporting_name, table);
  auto forms = FormSpellings(req.Query("form"));
  try {
    auto rs = target->pool->Query(
        "SELECT `id`, `nama_lampiran`, `filename`, `path` FROM " +
            db::QuoteIdent(target->reporting_name, table) +
            " WHERE `no_referensi` = ? AND `form` IN (?, ?) ORDER BY `id`",
        {req.Query("no_referensi"), forms[0], forms[1]});
    for (const auto& row : rs.rows) {
      if (!row[0]) continue;
      int64_t id = 0;
      const auto [end, ec] = std::from_chars(row[0]->data(), row[0]->data() + row[0]->size(), id);
      if (ec != std::errc()) continue;
      out.push_back(json::Json{{"id", id},
                               {"nama_lampiran", TextOr(row[1])},
                               {"filename", TextOr(row[2])},
                               {"path", TextOr(row[3])}});
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [Upload UNS] Daftar lampiran {} gagal: {}", table, e.what());
    out = json::Json::array();
  }
  writeJSON(res, 200, out);
}

}  // namespace rovalt::obox
