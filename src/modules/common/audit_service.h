#pragma once
// The audit log of automatic data corrections: every default filled in, difference balanced or
// row corrected by a calculation is written to T = `<main>_pelaporan`.`sys_audit_adjustment`
// (T0: the table of that name in the main pool's own database, read when T cannot be). One
// instance per process, created by the composition root before any module; the reconnect
// listener re-points it.
//
// Thread-safe: each call takes the pool and the name once, as one pair, and finishes on it; it
// keeps no other state and takes no lock during a statement. Without a pool, writes do nothing
// and report no error, reads answer an empty page. A write or read that fails because T is
// missing (a fresh installation, whose reporting database the start-up patch creates after the
// start-up EnsureTable) creates it and tries once more.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// One correction. Writers fill the eleven texts; `id` and `created_at` come from the table.
struct AuditAdjustmentEntry {
  int64_t id = 0;
  std::string modul;             // "LAPBUL", "SLIK", "SCV" (at most 20 characters)
  std::string periode;           // at most 10
  std::string prefix_table;      // at most 50
  std::string form_code;         // "0600", "form0500", "F01", "updateData" (at most 50)
  std::string table_name;        // without the prefix, such as "lbi_2018_06" (at most 100)
  std::string record_id;         // an account number or row key (at most 100)
  std::string field_name;        // at most 50
  std::string tipe_penyesuaian;  // "PENYESUAIAN_SELISIH", "KODE_DEFAULT" (at most 50)
  std::string nilai_awal;
  std::string nilai_baru;
  std::string keterangan;
  std::chrono::system_clock::time_point created_at{};
};

struct AuditPage {
  std::vector<AuditAdjustmentEntry> entries;  // newest id first
  int64_t total = 0;                          // every matching entry
};

// The codes under which an entry of form code `form` is filed (the form's own spellings and its
// LAPBUL table and form names): `form` trimmed, in lower and in upper case, and by one of two
// rules ("F6.1" adds form0601, form061, lbi_2018_06_1, 0601; "lbi_2018_06" adds form0600,
// 0600, F6). Empty for a blank code. Without duplicates, in that order.
std::vector<std::string> FormAliases(std::string_view form);

class AuditService {
 public:
  // `reporting_db` is `<main>_pelaporan` ("" addresses T0 alone).
  AuditService(db::PoolPtr pool, std::string reporting_db)
      : pool_(std::move(pool)), reporting_db_(std::move(reporting_db)) {}

  // Creates T and T0 when missing; throws rovalt::Error with the cause of creating T.
  void EnsureTable(const Context& ctx);

  // One entry. Throws the database's error, after logging
  // "❌ [AUDIT] Gagal menyimpan log adjustment (<modul> <form> <record>): <cause>".
  void LogAdjustment(const Context& ctx, const AuditAdjustmentEntry& e);

  // Every entry or none: multi-row INSERTs of at most 500 entries (fewer past 4 MiB a
  // statement) in one transaction (run again by Pool::WithTx after a deadlock). Logs "📝 [AUDIT]
  // Berhasil mencatat <n> penyesuaian data
  // (<modul> <form>)" of the first entry once per call, or "❌ [AUDIT] Gagal menyimpan <n> batch
  // log adjustment: <cause>" and throws. An empty list does nothing.
  void LogBatch(const Context& ctx, const std::vector<AuditAdjustmentEntry>& entries);
  // The same on the caller's connection, inside its open transaction, which it neither commits
  // nor rolls back: the entries go with the caller's commit. A failure takes back the entries
  // already inserted (a savepoint), not the caller's own statements. A missing T is created on
  // another connection of the pool (DDL would commit the caller's transaction). Writes on `conn`
  // even when the service has no pool (then without that recovery).
  void LogBatch(const Context& ctx, db::Conn& conn,
                const std::vector<AuditAdjustmentEntry>& entries);
  // Entries the server makes itself, one a row of `select` (bound with `args`), whose columns are
  // the eleven texts of an entry in the order of AuditAdjustmentEntry (modul first): one
  // INSERT … SELECT on the caller's connection, inside its open transaction as above, so no row
  // travels to this process and back. `modul` and `form_code` name the entries in the log line
  // (logged as LogBatch does, when any was written). Returns the number of entries written;
  // throws the database's error after logging it.
  uint64_t LogSelected(const Context& ctx, db::Conn& conn, const std::string& select,
                       const std::vector<db::Value>& args, std::string_view modul,
                       std::string_view form_code);

  // Deletes the entries of `modul` and `periode`, and of each further argument that is not
  // empty: `prefix_table` equal, `tipe` equal to tipe_penyesuaian, `form_prefix` the beginning
  // of form_code. Throws the database's error.
  void ClearByPeriode(const Context& ctx, const std::string& modul, const std::string& periode,
                      const std::string& prefix_table, const std::string& tipe = "",
                      const std::string& form_prefix = "");
  // The same on the caller's connection, inside its open transaction (which it neither commits
  // nor rolls back): the entries go only with the caller's commit. A missing T is created on
  // another connection of the pool, as for LogBatch.
  void ClearByPeriode(const Context& ctx, db::Conn& conn, const std::string& modul,
                      const std::string& periode, const std::string& prefix_table,
                      const std::string& tipe = "", const std::string& form_prefix = "");
  // On the caller's connection, inside its open transaction (which it neither commits nor rolls
  // back): deletes the entries of `modul`, `periode` and `prefix_table` whose tipe_penyesuaian is
  // one of `tipes` (a step's own kinds of correction) and writes `entries` in their place, so the
  // log holds one set of the step's entries per report whatever the number of runs. Both or
  // neither: a failure takes back what it did (a savepoint), not the caller's own statements,
  // and is thrown after logging as LogBatch does. A missing T is created on another connection.
  void ReplaceTypes(const Context& ctx, db::Conn& conn, const std::string& modul,
                    const std::string& periode, const std::string& prefix_table,
                    const std::vector<std::string>& tipes,
                    const std::vector<AuditAdjustmentEntry>& entries);
  // ClearByPeriode(modul, periode, prefix_table) and LogBatch(entries) in one transaction.
  void ReplaceByPeriode(const Context& ctx, const std::string& modul, const std::string& periode,
                        const std::string& prefix_table,
                        const std::vector<AuditAdjustmentEntry>& entries);

  // A page of the matching entries, newest first, and their total: `modul`, `periode` and
  // `prefix_table` equal when not empty, form_code or table_name one of FormAliases(form_code).
  // `limit` below 1 reads 100, above 1000 reads 1000. Reads T, else T0; never throws (what
  // cannot be read gives fewer entries or an empty page).
  AuditPage GetAdjustments(const Context& ctx, const std::string& modul, const std::string& periode,
                           const std::string& prefix_table, const std::string& form_code,
                           int64_t limit, int64_t offset);

  // Replaces the pool when `pool` is not empty.
  void SetDB(db::PoolPtr pool);
  // With a non-empty name, the reporting database becomes `<core_name>_pelaporan`.
  void SetDBName(const std::string& core_name);
  // Both at once, so that no call sees the new pool with the former name.
  void Repoint(db::PoolPtr pool, const std::string& core_name);

  // The pool and the reporting database name a call would use now.
  std::string ReportingDb() const;

 private:
  struct Target {
    db::PoolPtr pool;
    std::string db;     // "" : T is T0
    std::string table;  // T, quoted
  };
  Target Current() const;
  static void EnsureOn(db::Pool& pool, const Target& t);
  // `clear(T)` (when given) and the entries' insert on `conn`, under one savepoint, creating a
  // missing T once; logs and throws a failure.
  void ReplaceOn(const Context& ctx, db::Conn& conn,
                 const std::function<void(const std::string&)>& clear,
                 const std::vector<AuditAdjustmentEntry>& entries);
  // Inserts in chunks on `conn` (no transaction handling).
  static void InsertChunks(const Context& ctx, db::Conn& conn, const std::string& table,
                           const std::vector<AuditAdjustmentEntry>& entries);
  // Runs `work`; when it fails because T is missing (the server's error number says so), creates
  // T through `pool` (never on a connection of `work`'s) and runs it once more.
  template <class Work>
  static void WithTable(db::Pool& pool, const Target& t, Work&& work);

  mutable std::mutex mu_;
  db::PoolPtr pool_;
  std::string reporting_db_;
};

}  // namespace rovalt::service
