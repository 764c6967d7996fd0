/*
 * Keeps the LTBPR report register and its working tables in step. A report is a row in the core
 * status_pelaporan, a mirror of it in the reporting database, and one table per catalogue form
 * named from the report's prefix. Creation makes the tables, then the row, then the content;
 * deletion drops the tables before the rows, so a failure part way never leaves tables that no row
 * points to. Creation and deletion hold register_mu_ throughout their database work, while the two
 * updates take no lock. Statements on register rows carry the module code beside the id, prefix or
 * period.
 */
#include "modules/ltbpr/ltbpr_service.h"

#include <algorithm>

#include "modules/common/raw_table.h"
#include "modules/common/register_status.h"
#include "modules/common/report_tables.h"
#include "modules/lapbul/lapbul_data_service.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

const std::string kCode(kModuleCode);

std::string Field(std::string_view name, std::string_view value) {
  return std::string(name) + " tidak valid: " + std::string(value);
}

// The accepted values of jenis_pelaporan, compared as text: "01" or " 1" is refused.
bool IsKind(std::string_view k) { return k == "0" || k == "1" || k == "2"; }

// The core register, in the main database; the reporting database holds a mirror table of the same
// name.
std::string Core(const service::ReportTarget& t) {
  return db::QuoteIdent(t.main_name, "status_pelaporan");
}

// Last year's December rows into `table`, ids included, by the columns both tables have. A
// missing or empty source leaves the table empty: no initial content takes its place.
void CopyPreviousYear(const db::PoolPtr& pool, const std::string& reporting,
                      const std::string& source, const std::string& table) {
  const auto src_cols = service::CatalogueColumns(*pool, reporting, source);
  if (src_cols.empty()) {
    ROVALT_LOG("ℹ️ [LTBPR] Tabel periode sebelum {} tidak ditemukan untuk {}", source, table);
    return;
  }
  std::vector<std::string> mine;
  // Names are compared in lower case because the two tables may spell the same column differently.
  for (const auto& c : service::CatalogueColumns(*pool, reporting, table)) mine.push_back(utils::Lower(c));
  std::string list;
  for (const auto& c : src_cols) {
    if (std::find(mine.begin(), mine.end(), utils::Lower(c)) == mine.end()) continue;
    // One list serves both the INSERT and the SELECT, which keeps source and target columns paired
    // in the same order.
    list += (list.empty() ? "" : ", ") + db::QuoteIdent(c);
  }
  if (list.empty()) return;
  const uint64_t n = pool->Exec("INSERT INTO " + db::QuoteIdent(reporting, table) + " (" + list +
                                ") SELECT " + list + " FROM " + db::QuoteIdent(reporting, source))
                         .affected_rows;
  ROVALT_LOG("📦 [LTBPR] Duplikasi data dari {} ({} baris) ke {}", source, n, table);
}

}  // namespace

json::OrderedJson LaporanCreated::ToJson() const {
  json::OrderedJson j;
  j["id"] = id;
  j["kodeLaporan"] = kode_laporan;
  j["namaLaporan"] = nama_laporan;
  j["periode"] = periode;
  j["jenisPelaporan"] = jenis_pelaporan;
  j["nomorSurat"] = nomor_surat;
  if (!pengisian_gagal.empty()) j["pengisian_gagal"] = pengisian_gagal;
  return j;
}

std::string LaporanCreated::Message() const {
  return service::CreatedMessage("pengisian", pengisian_gagal);
}

LtbprService::LtbprService(std::shared_ptr<service::ReportTargetHolder> target,
                           lapbulsync::Service* lapbul, tks::TksService* tks)
    : target_(std::move(target)), lapbul_(lapbul), tks_(tks) {}

std::shared_ptr<const service::ReportTarget> LtbprService::Target() const {
  return target_->Connected();
}

LaporanCreated LtbprService::CreateLaporan(const Context& ctx, const CreateLaporanRequest& req) {
  // Zero stands for a missing value and gets its own message, ahead of the range checks.
  if (req.tahun == 0 || req.bulan == 0) throw BadRequest("Tahun dan bulan wajib diisi");
  // Another module's code would register our tables under its name.
  if (!req.kode_laporan.empty() && req.kode_laporan != kCode)
    throw BadRequest(Field("kode_laporan", req.kode_laporan));
  // Four digits are required because the year is the start of `periode`, which must come out as
  // six characters.
  if (req.tahun < 1000 || req.tahun > 9999) throw BadRequest(Field("tahun", std::to_string(req.tahun)));
  if (req.bulan < 1 || req.bulan > 12) throw BadRequest(Field("bulan", std::to_string(req.bulan)));
  LaporanCreated r;
  r.kode_laporan = kCode;
  r.jenis_pelaporan = req.jenis_pelaporan.empty() ? "0" : req.jenis_pelaporan;
  if (!IsKind(r.jenis_pelaporan)) throw BadRequest(Field("jenis_pelaporan", r.jenis_pelaporan));
  const std::string year = std::to_string(req.tahun);
  // 2024 and 3 give "202403"; the zero is added only below 10. The prefix built from it below is
  // then "202403_0".
  r.periode = year + (req.bulan < 10 ? "0" : "") + std::to_string(req.bulan);
  r.nama_laporan = "Pelaporan " + year;
  r.nomor_surat = req.nomor_surat;
  r.prefix_table = r.periode + "_0";
  const std::string creator = req.dibuat_oleh.empty() ? "System" : req.dibuat_oleh;
  const bool copy = utils::Lower(req.duplikasi_data) == "ya";

  // Taken before the existence check and held to the end: otherwise two requests for one period
  // could both find no report and build the same tables.
  std::lock_guard lock(register_mu_);
  const auto t = Target();
  if (service::ReportExists(*t, kCode, r.periode, r.jenis_pelaporan, r.prefix_table))
    throw BadRequest("Laporan dengan periode " + r.periode + " dan jenis pelaporan " +
                     r.jenis_pelaporan + " sudah ada.");
  // The annual report is built on the month's LAPBUL report (a correction counts).
  std::string monthly;
  // A null lapbul_ leaves `monthly` empty and so leads to the refusal below. That refusal is
  // thrown outside the try, so it stays a BadRequest and is not wrapped as a lookup failure.
  try {
    if (lapbul_)
      monthly = lapbul_->FindReportForPeriod(ctx, r.periode,
                                             lapbulsync::Service::ReportScope::SameMonth).prefix;
  } catch (const std::exception& e) {
    throw Wrap("gagal cek dependensi LAPBUL", e);
  }
  if (monthly.empty())
    throw BadRequest("Laporan Tahunan untuk periode " + r.periode +
                     " tidak dapat dibuat karena laporan bulanan bulan " +
                     std::to_string(req.bulan) + "-" + year +
                     " belum ada. Harap lakukan proses laporan bulanan terlebih dahulu.");
  service::EnsureReportingDatabase(*t);
  ROVALT_LOG("🚀 [LTBPR] Mulai simpan data LTBPR periode {} ke database pelaporan...", r.periode);

  // No LTBPR row holds the prefix (checked above), so tables of these names are leftovers.
  service::MadeTables made(*t, "LTBPR");
  // All tables come before the register row, so a failure in this loop leaves no report whose
  // tables are missing.
  for (const LtbprForm& f : kForms) {
    const std::string table = WorkingTable(r.prefix_table, f.tmpl);
    if (auto cause = made.CreateFromTemplate(ctx, table, f.tmpl))
      throw BadRequest("gagal membuat tabel " + table + ": " + *cause);
  }

  try {
    r.id = service::InsertRegisterRow(*t, r, req.tahun, req.bulan, creator, "LTBPR");
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LTBPR Service] Gagal insert status_pelaporan: {}", e.what());
    // Deletion finds a report's tables through its register row, so without the row these would be
    // out of its reach.
    made.DropAll();
    throw Wrap("gagal insert status_pelaporan", e);
  }

  // The copy reads the "_0" tables of the period found: "202312" leads to "202312_0". With no such
  // period, a requested copy is skipped without counting as a failure, and the new tables stay as
  // they were made.
  const std::optional<std::string> previous = PreviousYearPeriode(r.prefix_table);
  for (const LtbprForm& f : kForms) {
    const std::string table = WorkingTable(r.prefix_table, f.tmpl);
    std::optional<std::string> failed;
    // Each form has its own try, so one that fails is noted and the rest are still filled. Fill
    // reports its cause as a value, the copy by throwing; both end in `failed`.
    try {
      if (!copy)
        failed = Fill(ctx, *t, f.tmpl, r.prefix_table, r.jenis_pelaporan);
      else if (previous)
        CopyPreviousYear(t->pool, t->reporting_name, WorkingTable(*previous + "_0", f.tmpl), table);
    } catch (const std::exception& e) {
      failed = e.what();
    }
    if (failed) {
      ROVALT_LOG("⚠️ [LTBPR] Gagal mengisi {}: {}", table, *failed);
      r.pengisian_gagal.push_back(std::string(f.code) + " (" + *failed + ")");
    }
  }
  // The set of tables has changed, so schema answers remembered from before must not be reused.
  utils::ClearSchemaProbeCaches();
  ROVALT_LOG("✅ [LTBPR] Laporan baru berhasil dibuat (ID: {}, Prefix: {})", r.id, r.prefix_table);
  return r;
}

// Tables go first and the core row after them. If a drop fails the row is still there, so the same
// call can be repeated, and IF EXISTS passes over the tables already gone.
bool LtbprService::DeleteLaporan(const Context& ctx, int64_t id) {
  std::lock_guard lock(register_mu_);
  const auto t = Target();
  std::optional<std::string> stored;
  try {
    stored = service::RegisterPrefix(*t, kCode, id);
  } catch (const std::exception& e) {
    throw Wrap("gagal cari laporan", e);
  }
  if (!stored) return false;
  const std::string prefix(utils::TrimSpace(*stored));
  // A prefix breaking the rule must never name tables to drop.
  if (!IsValidPrefix(prefix)) throw Error("gagal cari laporan: prefix tidak valid: " + prefix);
  ROVALT_LOG("🗑️ [LTBPR] Hapus laporan LTBPR id={}, prefix={}", id, prefix);

  // Checked once, before the first drop; the loop does not look at the context again, so it is not
  // cut short between tables.
  ctx.Check();
  // Exactly the catalogue's names: a pattern would also match another module's tables.
  for (const LtbprForm& f : kForms) {
    const std::string table = WorkingTable(prefix, f.tmpl);
    try {
      t->pool->Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(t->reporting_name, table));
    } catch (const std::exception& e) {
      // Earlier tables in the loop may already be gone, so the caches are cleared on this path as
      // well.
      utils::ClearSchemaProbeCaches();
      throw Wrap("gagal hapus tabel " + table, e);
    }
  }
  utils::ClearSchemaProbeCaches();
  const uint64_t deleted = service::DeleteRegisterRow(*t, kCode, id, prefix, false, "LTBPR");
  // A failure on the mirror is only logged: the tables and core row are already dealt with, and
  // the result depends on the core row alone.
  try {
    t->pool->Exec("DELETE FROM " + db::QuoteIdent(t->reporting_name, "status_pelaporan") +
                      " WHERE kode_laporan = ? AND prefix_table = ?",
                  {kCode, prefix});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LTBPR] Gagal menghapus status_pelaporan cermin prefix={}: {}", prefix, e.what());
  }
  return deleted > 0;
}

bool LtbprService::UpdateLaporan(const Context&, int64_t id, const std::string& jenis,
                                 const std::string& nomor_surat) {
  if (id <= 0) throw BadRequest("ID laporan wajib disertakan");
  if (!IsKind(jenis)) throw BadRequest(Field("jenis_pelaporan", jenis));
  const auto t = Target();
  // The module code sits beside the id, so an id that belongs to another module's report counts as
  // not found.
  const std::string where = " WHERE id = ? AND kode_laporan = ?";
  // A row left unchanged counts as no row affected: existence is asked first.
  if (t->pool->Query("SELECT 1 FROM " + Core(*t) + where, {id, kCode}).rows.empty()) return false;
  t->pool->Exec("UPDATE " + Core(*t) +
                    " SET jenis_pelaporan = ?, no_surat = ?, tanggal_update = NOW()" + where,
                {jenis, nomor_surat, id, kCode});
  return true;
}

bool LtbprService::UpdateStatusLaporan(const Context&, int64_t id, const std::string& status,
                                       const std::string& prefix, const std::string& periode) {
  if (status.empty()) throw BadRequest("Status laporan wajib diisi");
  if (id <= 0 && prefix.empty() && periode.empty())
    throw BadRequest("ID atau Prefix laporan wajib disertakan");
  if (!prefix.empty() && !IsValidPrefix(prefix)) throw BadRequest(Field("prefixTable", prefix));
  if (!periode.empty() && !IsValidPeriode(periode)) throw BadRequest(Field("periode", periode));
  const auto t = Target();
  std::optional<service::RegisterKey> key;
  // An id is first turned into the report's own prefix and period. Both keys are built with id 0,
  // so no id is passed on as the key.
  if (id > 0) {
    // The mirror's ids are not the core's: the report is named there by its prefix.
    auto rs = t->pool->Query("SELECT IFNULL(TRIM(prefix_table), ''), IFNULL(TRIM(periode), '') "
                             "FROM " + Core(*t) + " WHERE id = ? AND kode_laporan = ?",
                             {id, kCode});
    if (rs.rows.empty()) return false;
    key = service::StatusKey(0, rs.rows[0][0].value_or(""), rs.rows[0][1].value_or(""));
  } else {
    key = service::StatusKey(0, prefix, periode);
  }
  if (!key) return false;
  // Confirms that an LTBPR row matches before anything is written. `key->where` supplies the
  // condition and `key->value` its bound value, after the module code.
  if (t->pool->Query("SELECT 1 FROM " + Core(*t) + " WHERE kode_laporan = ? AND " + key->where +
                         " LIMIT 1",
                     {kCode, key->value})
          .rows.empty())
    return false;
  service::ApplyRegisterStatus(*t, kCode, status, *key, "LTBPR");
  return true;
}

}  // namespace rovalt::ltbpr
