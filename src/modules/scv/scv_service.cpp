#include "modules/scv/scv_service.h"

#include <algorithm>
#include <set>

#include "modules/common/register_status.h"
#include "modules/common/report_tables.h"
#include "modules/scv/scv_names.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

const std::string kCode(kModuleCode);

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string TrimBlanks(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string Field(std::string_view name, std::string_view value) {
  return std::string(name) + " tidak valid: " + std::string(value);
}

// A listed name is dropped only when it is one of the prefix's tables by its own spelling.
bool IsOwnTable(const std::string& prefix, const std::string& table) {
  const std::string start = prefix + "_scv";
  return table.compare(0, start.size(), start) == 0 &&
         std::all_of(table.begin(), table.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
         });
}

std::vector<std::string> ColumnsOf(const db::PoolPtr& pool, const std::string& schema,
                                   const std::string& table) {
  std::vector<std::string> cols;
  auto rs = pool->Query(
      "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
      {schema, table});
  for (const auto& r : rs.rows) cols.push_back(r[0].value_or(""));
  return cols;
}

// Last month's routine rows into `table` by the columns both have, `id` left to the new table.
// Nothing when that table is missing or empty.
void CopyPrevious(const db::PoolPtr& pool, const std::string& reporting, const std::string& prev,
                  const std::string& table) {
  const auto prev_cols = ColumnsOf(pool, reporting, prev);
  if (prev_cols.empty()) return;
  if (pool->Query("SELECT 1 FROM " + db::QuoteIdent(reporting, prev) + " LIMIT 1").rows.empty())
    return;
  std::set<std::string> mine;
  for (const auto& c : ColumnsOf(pool, reporting, table)) mine.insert(utils::Lower(c));
  std::string list;
  for (const auto& c : prev_cols) {
    if (utils::Lower(c) == "id" || !mine.count(utils::Lower(c))) continue;
    list += (list.empty() ? "" : ", ") + db::QuoteIdent(c);
  }
  if (list.empty()) return;
  pool->Exec("INSERT INTO " + db::QuoteIdent(reporting, table) + " (" + list + ") SELECT " + list +
             " FROM " + db::QuoteIdent(reporting, prev));
}

}  // namespace

std::string LaporanCreated::Message() const {
  return service::CreatedMessage("duplikasi", duplikasi_gagal);
}

std::string NamaLaporan(std::string_view kind, std::string_view sending, int month,
                        std::string_view year) {
  std::string out;
  for (std::string_view part : {KindName(kind), SendingPeriodName(sending), MonthName(month), year}) {
    if (part.empty()) continue;
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

ScvService::ScvService(std::shared_ptr<service::ReportTargetHolder> target)
    : target_(std::move(target)) {}

std::shared_ptr<const service::ReportTarget> ScvService::Target() const {
  return target_->Connected();
}

LaporanCreated ScvService::CreateLaporan(const Context& ctx, const CreateLaporanRequest& req) {
  if (req.tahun.empty() || req.bulan.empty()) throw BadRequest("Tahun dan bulan wajib diisi");
  // Another module's code would name its report after ours and its tables after our prefix.
  if (!req.kode_laporan.empty() && req.kode_laporan != kModuleCode)
    throw BadRequest(Field("kode_laporan", req.kode_laporan));
  if (req.tahun.size() != 4 || !AllDigits(req.tahun)) throw BadRequest(Field("tahun", req.tahun));
  const int month = AllDigits(req.bulan) && req.bulan.size() <= 2 ? std::stoi(req.bulan) : 0;
  if (month < 1 || month > 12) throw BadRequest(Field("bulan", req.bulan));
  LaporanCreated r;
  r.jenis_pelaporan = req.jenis_pelaporan.empty() ? "0" : req.jenis_pelaporan;
  if (KindName(r.jenis_pelaporan).empty())
    throw BadRequest(Field("jenis_pelaporan", r.jenis_pelaporan));
  // The sending period names the regulator's files: a code they do not know is refused.
  if (!req.periode_pengiriman.empty() && SendingPeriodName(req.periode_pengiriman).empty())
    throw BadRequest(Field("periode_pengiriman", req.periode_pengiriman));

  r.kode_laporan = kCode;
  r.periode = req.tahun + (month < 10 ? "0" : "") + std::to_string(month);
  r.nama_laporan = NamaLaporan(r.jenis_pelaporan, req.periode_pengiriman, month, req.tahun);
  r.nomor_surat = req.nomor_surat;
  r.prefix_table = r.periode + "_" + r.jenis_pelaporan;
  const std::string creator = req.dibuat_oleh.empty() ? "System" : req.dibuat_oleh;
  const bool copy = utils::Lower(req.duplikasi_data) == "ya";

  std::lock_guard lock(register_mu_);
  const auto t = Target();
  const std::string core = db::QuoteIdent(t->main_name, "status_pelaporan");
  const std::string mirror = db::QuoteIdent(t->reporting_name, "status_pelaporan");

  if (service::ReportExists(*t, kCode, r.periode, r.jenis_pelaporan, r.prefix_table))
    throw BadRequest("Laporan dengan periode " + r.periode + " dan jenis pelaporan " +
                     r.jenis_pelaporan + " sudah ada.");
  service::EnsureReportingDatabase(*t);

  // No SCV row holds the prefix (checked above), so tables of that name are leftovers.
  service::MadeTables made(*t, "SCV");
  for (const ScvForm& f : kForms) {
    const std::string table = WorkingTable(r.prefix_table, f.tmpl);
    if (auto cause = made.CreateFromTemplate(ctx, table, f.tmpl))
      throw BadRequest("gagal membuat tabel " + table + ": " + *cause);
  }

  const std::string cols =
      "kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, tanggal_dibuat, "
      "dibuat_oleh, jenis_pelaporan, periode_pengiriman, no_surat, prefix_table";
  const std::string marks = "?, ?, ?, ?, ?, 'Draft', NOW(), ?, ?, ?, ?, ?";
  const std::vector<db::Value> values = {kCode,       r.nama_laporan,     r.periode,
                                         req.tahun,   req.bulan,          creator,
                                         r.jenis_pelaporan, req.periode_pengiriman,
                                         r.nomor_surat, r.prefix_table};
  try {
    r.id = static_cast<int64_t>(
        t->pool->Exec("INSERT INTO " + core + " (" + cols + ") VALUES (" + marks + ")", values)
            .last_insert_id);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SCV] Gagal insert status_pelaporan: {}", e.what());
    made.DropAll();
    throw Wrap("gagal menyimpan status pelaporan", e);
  }
  ROVALT_LOG("✅ [SCV] Laporan baru berhasil dibuat (ID: {}, Prefix: {})", r.id, r.prefix_table);
  service::ForgetReportRuns(*t, "SCV", r.prefix_table);

  // The mirror row carries the core id. A leftover SCV row of this report or id is replaced;
  // another module's row with this id is left alone (the insert then fails and is logged).
  try {
    t->pool->WithTx([&](db::Conn& c) {
      c.Exec("DELETE FROM " + mirror +
                 " WHERE kode_laporan = ? AND (prefix_table = ? OR id = ?)",
             {kCode, r.prefix_table, r.id});
      std::vector<db::Value> v = {r.id};
      v.insert(v.end(), values.begin(), values.end());
      c.Exec("INSERT INTO " + mirror + " (id, " + cols + ") VALUES (?, " + marks + ")", v);
    });
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCV] Gagal menyimpan status_pelaporan cermin (ID: {}): {}", r.id, e.what());
  }

  if (copy) {
    const std::string previous = PreviousPeriode(r.periode);
    for (const ScvForm& f : kForms) {
      const std::string table = WorkingTable(r.prefix_table, f.tmpl);
      try {
        CopyPrevious(t->pool, t->reporting_name, RoutineTable(previous, f.tmpl), table);
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [SCV] Gagal menyalin data {} ke {}: {}", RoutineTable(previous, f.tmpl),
                   table, e.what());
        r.duplikasi_gagal.push_back(table + " (" + e.what() + ")");
      }
    }
  }
  utils::ClearSchemaProbeCaches();
  return r;
}

bool ScvService::DeleteLaporan(const Context& ctx, int64_t id) {
  std::lock_guard lock(register_mu_);
  const auto t = Target();
  std::optional<std::string> stored;
  try {
    stored = service::RegisterPrefix(*t, kCode, id);
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca laporan", e);
  }
  // Blanks only, as the database's TRIM takes them: a tab left in stays and is refused below.
  const std::string prefix = stored ? TrimBlanks(*stored) : "";
  if (prefix.empty()) return false;
  // A prefix breaking the rule must never name tables to drop.
  if (!IsValidPrefix(prefix)) throw Error("prefix laporan tidak valid: " + prefix);
  ROVALT_LOG("🗑️ [SCV] Menghapus laporan ID={} (prefix: {})...", id, prefix);

  ctx.Check();
  std::vector<std::string> tables;
  for (auto& table : service::ListReportTables(*t, prefix, "scv"))
    if (IsOwnTable(prefix, table)) tables.push_back(std::move(table));
  service::DropReportTables(*t, prefix, tables);
  const uint64_t deleted = service::DeleteRegisterRow(*t, kCode, id, prefix, true, "SCV");
  if (deleted == 0) return false;
  ROVALT_LOG("✅ [SCV] Berhasil menghapus laporan ID={} dan tabel terkait", id);
  return true;
}

bool ScvService::UpdateLaporan(const Context&, int64_t id, const std::string& jenis,
                               const std::string& nomor_surat) {
  if (KindName(jenis).empty()) throw BadRequest(Field("jenis_pelaporan", jenis));
  const auto t = Target();
  const std::string where = " WHERE id = ? AND kode_laporan = ?";
  auto apply = [&](const std::string& schema) {
    t->pool->Exec("UPDATE " + db::QuoteIdent(schema, "status_pelaporan") +
                      " SET jenis_pelaporan = ?, no_surat = ?, tanggal_update = NOW()" + where,
                  {jenis, nomor_surat, id, kCode});
  };
  try {
    // A row left unchanged counts as no row affected: existence is asked first.
    if (t->pool->Query("SELECT 1 FROM " + db::QuoteIdent(t->main_name, "status_pelaporan") + where,
                       {id, kCode})
            .rows.empty())
      return false;
    apply(t->main_name);
  } catch (const std::exception& e) {
    throw Wrap("gagal memperbarui laporan", e);
  }
  try {
    apply(t->reporting_name);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCV] Gagal memperbarui status_pelaporan cermin ID={}: {}", id, e.what());
  }
  return true;
}

void ScvService::UpdateStatusLaporan(const Context&, int64_t id, const std::string& status,
                                     const std::string& prefix, const std::string& periode) {
  if (status.empty()) throw BadRequest("status_lapor wajib diisi");
  // One identifier decides, so that a request naming one report never marks its neighbours.
  const auto key = service::StatusKey(id, prefix, periode);
  if (!key) throw BadRequest("Identitas laporan (ID/Prefix/Periode) wajib diisi");
  service::ApplyRegisterStatus(*Target(), kCode, status, *key, "SCV");
}

}  // namespace rovalt::scv
