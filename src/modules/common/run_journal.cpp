/*
 * Keeps one row per module and run code with the state of its latest run, and drops leftover
 * tables by name. Started writes 'processing' and Ended the final status; Recover takes a row
 * still 'processing' as cut off, so it has to run before the module starts new runs. FailedOn
 * reads the bad outcomes of one report and ForgetReport deletes its rows. Database errors are
 * logged and not thrown, so the journal does not stop the work it records.
 */
#include "modules/common/run_journal.h"

#include <regex>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

std::string Table(const std::string& reporting_db) {
  return db::QuoteIdent(reporting_db, kRunJournalTable);
}

// The primary key on modul and kode is what lets the REPLACE in Started overwrite a code's earlier
// run instead of adding a row.
void Create(db::Pool& pool, const std::string& reporting_db) {
  pool.Exec("CREATE TABLE IF NOT EXISTS " + Table(reporting_db) +
            " (modul VARCHAR(20) NOT NULL, kode VARCHAR(64) NOT NULL,"
            " prefix_table VARCHAR(100) DEFAULT NULL, periode VARCHAR(20) DEFAULT NULL,"
            " status VARCHAR(20) NOT NULL, mulai DATETIME DEFAULT NULL,"
            " selesai DATETIME DEFAULT NULL, PRIMARY KEY (modul, kode))"
            " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

// Runs `work`; where T is missing, makes it and runs `work` once more.
template <class Work>
void WithTable(db::Pool& pool, const std::string& reporting_db, Work&& work) {
  try {
    work();
  } catch (const db::DbError& e) {
    // 1146 is MySQL's error for a missing table; other errors go to the caller, a missing database
    // among them. Since `work` can run twice, it must be something that can be repeated.
    if (e.code() != 1146) throw;
    Create(pool, reporting_db);
    work();
  }
}

}  // namespace

void RunJournal::Started(const db::PoolPtr& pool, const std::string& reporting_db,
                         const std::string& code, const std::string& prefix,
                         const std::string& periode) const {
  if (!pool || reporting_db.empty()) return;
  try {
    WithTable(*pool, reporting_db, [&] {
      // REPLACE removes the old row whole, its prefix and end time included. A code that failed on
      // report A and is then run for report B no longer counts as failed on A.
      pool->Exec("REPLACE INTO " + Table(reporting_db) +
                     " (modul, kode, prefix_table, periode, status, mulai, selesai)"
                     " VALUES (?, ?, ?, ?, 'processing', NOW(), NULL)",
                 {module_, utils::Lower(code), prefix, periode});
    });
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Awal proses {} tidak tercatat: {}", module_, code, e.what());
  }
}

void RunJournal::Ended(const db::PoolPtr& pool, const std::string& reporting_db,
                       const std::string& code, const std::string& status) const {
  if (!pool || reporting_db.empty()) return;
  try {
    // The code is lowercased as in Started, or the row would not be found. A plain update is
    // enough: without a row from Started there is no run to close.
    pool->Exec("UPDATE " + Table(reporting_db) +
                   " SET status = ?, selesai = NOW() WHERE modul = ? AND kode = ?",
               {status, module_, utils::Lower(code)});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Akhir proses {} tidak tercatat: {}", module_, code, e.what());
  }
}

int RunJournal::Recover(const db::PoolPtr& pool, const std::string& reporting_db,
                        progress::Store& store) const {
  if (!pool || reporting_db.empty()) return 0;
  int shown = 0;
  try {
    // Marking comes before reading, so the SELECT returns the runs cut off just now together with
    // those marked by earlier calls. These are shown again each time until the code is run again
    // or the report is forgotten.
    pool->Exec("UPDATE " + Table(reporting_db) +
                   " SET status = 'terputus' WHERE modul = ? AND status = 'processing'",
               {module_});
    const auto rs = pool->Query("SELECT kode, IFNULL(prefix_table, '') FROM " +
                                    Table(reporting_db) +
                                    " WHERE modul = ? AND status = 'terputus' ORDER BY kode",
                                {module_});
    for (const auto& row : rs.rows) {
      if (!row[0]) continue;
      // The progress entry goes under the lowercase code that Started stored.
      store.Update(*row[0], "error", 100, kRunCutOffMessage);
      ROVALT_LOG("⚠️ [{}] Proses {} laporan {} terhenti tanpa selesai", module_, *row[0],
                 row[1].value_or(""));
      ++shown;
    }
  } catch (const db::DbError& e) {
    // No journal yet: no run was ever recorded.
    if (e.code() != 1146 && e.code() != 1049)
      ROVALT_LOG("⚠️ [{}] Catatan proses tidak terbaca: {}", module_, e.what());
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Catatan proses tidak terbaca: {}", module_, e.what());
  }
  return shown;
}

std::vector<std::string> RunJournal::FailedOn(const db::PoolPtr& pool,
                                             const std::string& reporting_db,
                                             const std::string& prefix) const {
  std::vector<std::string> out;
  // Empty also stands for a journal that could not be reached or read, so an empty answer does not
  // prove that every run went well.
  if (!pool || reporting_db.empty()) return out;
  try {
    const auto rs = pool->Query("SELECT kode FROM " + Table(reporting_db) +
                                    " WHERE modul = ? AND prefix_table = ? AND status IN"
                                    " ('error', 'terputus') ORDER BY kode",
                                {module_, prefix});
    for (const auto& row : rs.rows)
      if (row[0]) out.push_back(*row[0]);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Catatan proses laporan {} tidak terbaca: {}", module_, prefix, e.what());
  }
  return out;
}

void RunJournal::ForgetReport(const db::PoolPtr& pool, const std::string& reporting_db,
                              const std::string& prefix) const {
  // An empty prefix is turned away because it would match the rows of all runs recorded without
  // one.
  if (!pool || reporting_db.empty() || prefix.empty()) return;
  try {
    pool->Exec("DELETE FROM " + Table(reporting_db) + " WHERE modul = ? AND prefix_table = ?",
               {module_, prefix});
  } catch (const db::DbError& e) {
    // No journal (or no reporting database) yet: there is nothing to forget.
    if (e.code() != 1146 && e.code() != 1049)
      ROVALT_LOG("⚠️ [{}] Catatan proses laporan {} tidak terhapus: {}", module_, prefix, e.what());
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [{}] Catatan proses laporan {} tidak terhapus: {}", module_, prefix, e.what());
  }
}

std::vector<std::string> DropLeftoverTables(const db::PoolPtr& pool, const std::string& db,
                                            const std::string& like, const std::string& pattern) {
  std::vector<std::string> dropped;
  if (!pool || db.empty()) return dropped;
  try {
    // Built inside the try: a malformed pattern throws, is logged, and nothing is dropped.
    const std::regex exact(pattern);
    // LIKE only narrows the list, and BASE TABLE keeps views out of it; the pattern below decides.
    const auto rs = pool->Query(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME LIKE ? ORDER BY TABLE_NAME",
        {db, like});
    for (const auto& row : rs.rows) {
      // regex_match needs the whole name to fit: the pattern "tmp_[0-9]+" takes "tmp_12" but
      // leaves "tmp_12_old".
      if (!row[0] || !std::regex_match(*row[0], exact)) continue;
      try {
        pool->Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(db, *row[0]));
        // Added only after the drop succeeded, so the result names no table that failed to go; a
        // failure moves on to the next one.
        dropped.push_back(*row[0]);
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ Tabel sisa {}.{} tidak terhapus: {}", db, *row[0], e.what());
      }
    }
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Tabel sisa di {} tidak terbaca: {}", db, e.what());
  }
  if (!dropped.empty())
    ROVALT_LOG("🧹 {} tabel sisa proses yang terputus dihapus dari {}", dropped.size(), db);
  return dropped;
}

}  // namespace rovalt::service
