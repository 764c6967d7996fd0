/*
 * Does the database work of making and removing a report: rows in the core register, tables in the
 * reporting database. ReportExists has to answer first, since CreateLike drops a table of the same
 * name before making it, and the reporting database must exist before its tables. MySQL commits
 * table changes at once, so a failed creation is undone by MadeTables::DropAll and not by a
 * rollback. Adding or deleting a core row also clears the run journal of its prefix.
 */
#include "modules/common/report_tables.h"

#include "modules/common/run_journal.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

// In LIKE an "_" matches any one character, so "ab_1" would also find "abx1". A backslash goes
// before each wildcard and before a backslash itself, giving "ab\_1"; the query must name the
// backslash as its ESCAPE character.
std::string LikeLiteral(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '_' || c == '%' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

bool ReportExists(const ReportTarget& t, std::string_view code, const std::string& periode,
                  const std::string& jenis, const std::string& prefix) {
  try {
    // The stored kind is trimmed and a NULL or blank one becomes '0', but `jenis` is bound as
    // given, so the caller passes "0" and not "" for a report without a kind. The prefix test
    // stands outside the period and kind pair: a row on the same prefix is enough, whatever its
    // period.
    return !t.pool
                ->Query("SELECT 1 FROM " + db::QuoteIdent(t.main_name, "status_pelaporan") +
                            " WHERE kode_laporan = ? AND ((periode = ? AND "
                            "IFNULL(NULLIF(TRIM(jenis_pelaporan), ''), '0') = ?) OR "
                            "prefix_table = ?) LIMIT 1",
                        {std::string(code), periode, jenis, prefix})
                .rows.empty();
  } catch (const std::exception& e) {
    throw Wrap("gagal memeriksa laporan yang sudah ada", e);
  }
}

void EnsureReportingDatabase(const ReportTarget& t) {
  try {
    t.pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(t.reporting_name));
  } catch (const std::exception& e) {
    throw Wrap("gagal membuat database pelaporan", e);
  }
}

std::optional<std::string> MadeTables::CreateLike(const Context& ctx, const std::string& table,
                                                  const std::string& like) {
  const std::string qt = db::QuoteIdent(t_.reporting_name, table);
  try {
    // The check sits inside the try so that its error takes the same way out as a database error,
    // dropping the tables made earlier.
    ctx.Check();
    t_.pool->Exec("DROP TABLE IF EXISTS " + qt);
    t_.pool->Exec("CREATE TABLE " + qt + " LIKE " + like);
    // Recorded as soon as CREATE succeeds, so that a failure in the engine query or the ALTER
    // below drops this table too.
    made_.push_back(table);
    // A report's rewrites need transactions; a copy of an older template may not have them.
    // Asking first spares the rebuild an InnoDB copy would otherwise go through.
    const db::ResultSet engine = t_.pool->Query(
        "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
        {t_.reporting_name, table});
    // A missing row or a NULL engine counts as not InnoDB and leads to the ALTER.
    if (engine.rows.empty() || utils::Lower(engine.rows[0][0].value_or("")) != "innodb")
      t_.pool->Exec("ALTER TABLE " + qt + " ENGINE=InnoDB");
  } catch (const std::exception& e) {
    DropAll();
    return std::string(e.what());
  }
  return std::nullopt;
}

std::optional<std::string> MadeTables::CreateFromTemplate(const Context& ctx,
                                                          const std::string& table,
                                                          std::string_view tmpl) {
  // Set both when the template is missing and when the lookup itself fails; either way CreateLike
  // is skipped and the tables made so far are dropped. Once CreateLike is reached, it does its own
  // clearing on failure.
  std::optional<std::string> cause;
  try {
    // Without its template the copy would fail on the database's own words.
    if (t_.pool
            ->Query("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                    "TABLE_NAME = ?",
                    {t_.main_name, std::string(tmpl)})
            .rows.empty())
      cause = "template " + std::string(tmpl) + " belum ada di database " + t_.main_name + "; " +
              std::string(kRunPatchMaster);
  } catch (const std::exception& e) {
    cause = e.what();
  }
  if (!cause) return CreateLike(ctx, table, db::QuoteIdent(t_.main_name, tmpl));
  DropAll();
  return cause;
}

void MadeTables::DropAll() {
  for (const auto& table : made_) {
    // Each drop has its own try, so one table that cannot be dropped does not keep the rest.
    try {
      t_.pool->Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(t_.reporting_name, table));
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [{}] Gagal menghapus tabel {}: {}", module_, table, e.what());
    }
  }
  // A table whose drop failed is forgotten as well, so a second DropAll does not try it again.
  made_.clear();
  utils::ClearSchemaProbeCaches();
}

std::vector<std::string> ListReportTables(const ReportTarget& t, const std::string& prefix,
                                          std::string_view infix) {
  std::vector<std::string> tables;
  try {
    // The "_" after the prefix belongs to the escaped text, so prefix "r1" lists "r1_a" but not
    // "r10_a"; only the final "%" is a wildcard. The four backslashes reach MySQL as two, which it
    // reads as one under its default SQL mode.
    auto listed = t.pool->Query(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME LIKE ? ESCAPE '\\\\' ORDER BY TABLE_NAME",
        {t.reporting_name, LikeLiteral(prefix + "_" + std::string(infix)) + "%"});
    for (const auto& row : listed.rows) tables.push_back(row[0].value_or(""));
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca daftar tabel laporan " + prefix, e);
  }
  return tables;
}

void DropReportTables(const ReportTarget& t, const std::string& prefix,
                      const std::vector<std::string>& tables) {
  // DROP TABLE without a name is a syntax error, so an empty list ends here.
  if (tables.empty()) return;
  std::string list;
  for (const auto& table : tables)
    list += (list.empty() ? "" : ", ") + db::QuoteIdent(t.reporting_name, table);
  try {
    t.pool->Exec("DROP TABLE IF EXISTS " + list);
  } catch (const std::exception& e) {
    // A DROP of several tables may fail after some are gone, so cached answers about them cannot
    // be kept after an error either.
    utils::ClearSchemaProbeCaches();
    throw Wrap("gagal menghapus tabel laporan " + prefix, e);
  }
  utils::ClearSchemaProbeCaches();
}

void ForgetReportRuns(const ReportTarget& t, std::string_view module, const std::string& prefix) {
  RunJournal(std::string(module)).ForgetReport(t.pool, t.reporting_name, prefix);
}

uint64_t DeleteRegisterRow(const ReportTarget& t, std::string_view code, int64_t id,
                           const std::string& prefix, bool mirror, std::string_view module) {
  // Both deletes use this condition, so an id that belongs to another report code deletes nothing.
  const std::string where = " WHERE id = ? AND kode_laporan = ?";
  uint64_t deleted = 0;
  try {
    deleted = t.pool
                  ->Exec("DELETE FROM " + db::QuoteIdent(t.main_name, "status_pelaporan") + where,
                         {id, std::string(code)})
                  .affected_rows;
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [{}] Gagal menghapus status_pelaporan ID={}: {}", module, id, e.what());
    throw Wrap("gagal menghapus status pelaporan", e);
  }
  // When no core row went, the journal is kept, since no report was removed from the prefix.
  if (deleted > 0) ForgetReportRuns(t, module, prefix);
  if (!mirror) return deleted;
  // Reached even when the core delete found no row, so a repeated call can still remove a mirror
  // row left by an earlier failure.
  try {
    t.pool->Exec("DELETE FROM " + db::QuoteIdent(t.reporting_name, "status_pelaporan") + where,
                 {id, std::string(code)});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Gagal menghapus status_pelaporan cermin ID={}: {}", module, id, e.what());
  }
  return deleted;
}

json::OrderedJson CreatedReport::ToJson() const {
  // OrderedJson keeps keys in the order they are assigned. prefix_table is not part of the reply.
  json::OrderedJson j;
  j["id"] = id;
  j["kode_laporan"] = kode_laporan;
  j["nama_laporan"] = nama_laporan;
  j["periode"] = periode;
  j["jenis_pelaporan"] = jenis_pelaporan;
  j["nomor_surat"] = nomor_surat;
  return j;
}

std::string CreatedMessage(std::string_view step, const std::vector<std::string>& failed) {
  std::string msg = "Laporan baru berhasil dibuat";
  if (failed.empty()) return msg;
  msg += "; " + std::string(step) + " gagal: ";
  for (size_t i = 0; i < failed.size(); ++i) msg += (i ? ", " : "") + failed[i];
  return msg;
}

int64_t InsertRegisterRow(const ReportTarget& t, const CreatedReport& r, const db::Value& tahun,
                          const db::Value& bulan, const std::string& creator,
                          std::string_view module) {
  // r.id is not read: the database assigns the id, and the caller has to copy the returned value
  // into its report.
  const auto id = static_cast<int64_t>(
      t.pool
          ->Exec("INSERT INTO " + db::QuoteIdent(t.main_name, "status_pelaporan") +
                     " (kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
                     "tanggal_dibuat, dibuat_oleh, jenis_pelaporan, no_surat, prefix_table) "
                     "VALUES (?, ?, ?, ?, ?, 'Draft', NOW(), ?, ?, ?, ?)",
                 {r.kode_laporan, r.nama_laporan, r.periode, tahun, bulan, creator,
                  r.jenis_pelaporan, r.nomor_surat, r.prefix_table})
          .last_insert_id);
  // Runs only after the insert succeeded; its database errors are logged and not thrown, so they
  // cannot cost the caller the new id.
  ForgetReportRuns(t, module, r.prefix_table);
  return id;
}

std::optional<std::string> RegisterPrefix(const ReportTarget& t, std::string_view code, int64_t id) {
  const auto rs = t.pool->Query("SELECT IFNULL(prefix_table, '') FROM " +
                                    db::QuoteIdent(t.main_name, "status_pelaporan") +
                                    " WHERE id = ? AND kode_laporan = ?",
                                {id, std::string(code)});
  // No row and an empty prefix stay apart, so the caller can tell an unknown report from one
  // without tables of its own.
  if (rs.rows.empty()) return std::nullopt;
  return rs.rows[0][0].value_or("");
}

}  // namespace rovalt::service
