#pragma once
// Backup and restore of report tables (one report's working tables, or the LAPBUL mapping and
// master tables) and of the whole reporting database, as ".zo4vezeve" files.
//
// Everything streams: a backup writes rows into its file as the server sends them (unbuffered
// reads), a restore reads its file with a SAX parser and writes multi-row INSERTs, so memory
// stays flat whatever the size. A restore reads its file twice: the first pass checks
// everything (layout, bounds, names, tables and columns, creation statements) and changes
// nothing; the second writes. Each table is written so that a failure leaves its old rows.
//
// One operation runs at a time (see Begin); its progress is in tracker().

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "modules/maintenance/backup_file_reader.h"
#include "modules/maintenance/backup_progress_tracker.h"
#include "modules/maintenance/backup_temp_files.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::service {

// Another backup or restore is running.
struct BackupBusy : Error {
  BackupBusy() : Error("operasi backup atau restore lain sedang berjalan") {}
};

struct BackupOptions {
  uint64_t type_file_bytes = uint64_t{2} << 30;   // a type restore's file
  uint64_t full_file_bytes = uint64_t{64} << 30;  // a full restore's file
  BackupReadLimits read;                          // one value, one row, the entries
};

// The text of a file bound ("2 GiB", "64 GiB"; smaller bounds in MiB).
std::string SizeText(uint64_t bytes);

class BackupService {
 public:
  // `main` may be null (the main pool is down): every operation then fails.
  BackupService(db::PoolPtr main, std::string main_name, BackupOptions opts = {});

  // The reconnect listener's step: later operations use the new pool and names (`<main>`,
  // `<main>_pelaporan`); a running one finishes on the old.
  void Repoint(db::PoolPtr main, std::string main_name);

  // Start-up, before any restore can run: drops the scratch tables (IsScratchName) that a
  // restore cut off by the end of the process left in the main and reporting databases. Returns
  // how many; never throws (without a pool it does nothing).
  int RemoveScratchTables();

  // Proof that the holder runs the one operation there may be.
  class Lease {
   public:
    Lease(Lease&& o) noexcept : flag_(o.flag_) { o.flag_ = nullptr; }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (flag_) flag_->store(false);
    }

   private:
    friend class BackupService;
    explicit Lease(std::atomic<bool>* flag) : flag_(flag) {}
    std::atomic<bool>* flag_;
  };
  // Throws BackupBusy while another lease is held. Thread-safe.
  Lease Begin();

  // The tables of `type` ("full", "mapping", "pokok", "slik", "scv", "ltbpr", "obox"; any letter
  // case) in one file "<type as given>-backup-<unix ms>.zo4vezeve", keys the base names in byte
  // order. "mapping" and "pokok" read `<main>`.`<table>` and take no prefix; the others read
  // `<main>_pelaporan`.`<prefix>_<table>`, the prefix registered for their module in
  // `<main>`.`status_pelaporan`. A missing table (error 1146) is written as []; any other read
  // failure fails the backup ("gagal membaca tabel <table>: <cause>").
  TempFile BackupByType(const Lease& lease, std::string_view type, std::string_view prefix);

  // Puts the tables of a type file back. Refuses, before any change, a file of another layout,
  // one past the bounds, a key outside the type's list ("tabel <key> bukan bagian dari backup
  // <type>"), a missing target of a non-empty array, a row key that is not a column. Each
  // table's DELETE and INSERTs run in one transaction (a table whose engine cannot roll back is
  // filled as a scratch copy and swapped in), so a failing table keeps its rows: "gagal restore
  // tabel <table>: <cause>", later tables untouched.
  void RestoreByType(const Lease& lease, std::string_view type, const std::string& path,
                     std::string_view prefix);

  // Every table and view of the reporting database: "dbpelaporan-full-<unix ms>.zo4vezeve",
  // {"<name>": {"ddl": SHOW CREATE's statement, "rows": […]}}, views without rows.
  TempFile BackupFullPelaporan(const Lease& lease);

  // Puts a full file back: tables (each filled under a scratch name in one transaction, then
  // swapped in with one RENAME TABLE), then views. Refuses, before any change, a file that fails
  // the checks (names, creation statements, bounds, targets of entries without `ddl`). Entries
  // that fail while writing keep their old content; the others stay restored, and the call then
  // throws "<n> entri gagal: a, b, …".
  void RestoreFullPelaporan(const Lease& lease, const std::string& path);

  BackupProgressTracker& tracker() { return tracker_; }
  const BackupOptions& options() const { return opts_; }

 private:
  struct Target {
    db::PoolPtr main;
    std::string main_name, reporting_name;
  };
  Target Current() const;

  mutable std::mutex mu_;
  db::PoolPtr main_;
  std::string main_name_;
  BackupOptions opts_;
  std::atomic<bool> busy_{false};
  BackupProgressTracker tracker_;
};

}  // namespace rovalt::service
