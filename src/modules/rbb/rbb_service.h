#pragma once
// The business-plan module's service: the main pool and the two database names, the master
// tables (created, upgraded and seeded at start-up and before report tables are made), the
// column upgrades of master and report tables, and the register lookup every step uses to know
// which report a prefix names. This is the module's public header.
//
// Thread-safe: `mu_` guards the pool, both names and the checked-table set, swapped together by
// SetDB/SetDBName; no SQL runs under it. `seed_mu_` keeps seeding runs (the master tables and a
// report's narrative reseed) apart, so two requests never seed one table twice.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb {

// One register row of a plan (RBBPRK27) or realisation (REBPRK27).
struct RbbReport {
  int64_t id = 0;
  std::string kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor;
  std::string jenis_pelaporan, no_surat, prefix_table, dibuat_oleh;
  std::string tanggal_dibuat, tanggal_update;  // as read, "" when NULL
  // `no_surat` split at its first "|": the letter number and the core capital (0 when none).
  std::string nomor_surat;
  int64_t modal_inti = 0;
  bool has_modal = false;  // a bar was there
};

// "<letter>|<capital>" → (letter, capital, true), split at the first bar; without a bar
// (text, 0, false). The capital is the whole number at the start of the trimmed rest ("12abc"
// 12); none there counts 0.
struct NoSuratParts {
  std::string nomor_surat;
  int64_t modal_inti = 0;
  bool has_modal = false;
};
NoSuratParts splitNoSuratModal(std::string_view no_surat);

// The rows (sandi, uraian) of a narrative table hold only placeholder content: no row, or no row
// with a real description and at least one with an empty code or a placeholder word ("uraian",
// "misi 2", "uraian 1", anything beginning "contoh", any letter case). The freshly seeded state
// (every code, empty descriptions) is not placeholder content. Rows of fewer than two cells are
// not counted.
bool IsPlaceholderContent(const db::ResultSet& sandi_uraian);

class RbbService {
 public:
  using SettingFn = std::function<std::string(const std::string&)>;

  // `main_name`: the core-banking database ("bpr_db" when empty); the reporting one is that name
  // followed by "_pelaporan". `settings` may be empty (no setting then).
  RbbService(db::PoolPtr pool, std::string main_name, SettingFn settings = {});
  RbbService(const RbbService&) = delete;
  RbbService& operator=(const RbbService&) = delete;

  // Reconnect: each swaps under the lock and empties the checked-table set. An empty name
  // changes nothing.
  void SetDB(db::PoolPtr pool);
  void SetDBName(const std::string& main_name);
  // Both at once, under one hold of the lock, so no request sees the new pool with the old names.
  void Repoint(db::PoolPtr pool, const std::string& main_name);

  db::PoolPtr Pool() const;                   // may be null
  std::string MainName() const;               // dbMainName
  std::string GetDbNamePelaporan() const;     // dbPelaporanName
  std::string Setting(const std::string& key) const;  // "" without a setting source

  // information_schema.tables lists `table` in `database`; false without a pool or on failure.
  bool tableExists(const Context& ctx, std::string_view database, std::string_view table) const;

  // Creates the 25 master tables, upgrades their columns and seeds the empty ones (and narrative
  // ones holding only placeholders), under the seeding lock. "koneksi database belum siap"
  // without a pool; every other failure is logged and skipped (nullopt).
  std::optional<std::string> EnsureMasterTables(const Context& ctx);

  // Brings `schema`.`table` (a copy of master `base_table`) up to date once per pool and names;
  // `schema` and `table` must already be checked names (a master name, or a report table of a
  // checked prefix). Failures are ignored; the table is marked checked whatever happened.
  void ensureTableSchema(const Context& ctx, std::string_view schema, std::string_view table,
                         std::string_view base_table);

  // The bank code of last resort: the first non-blank `sandi_bank` of app_kode_kantor by
  // kode_kantor, trimmed; "600000" without a pool, a row or on failure (`*fallback` true then).
  std::string lookupSandiBank(const Context& ctx, bool* fallback = nullptr) const;

  // The newest register row of this module on `prefix` (RBBPRK27/REBPRK27; only `code` when it
  // is not empty, compared upper-cased). nullopt when there is none; a read failure throws
  // rovalt::Error "gagal membaca register laporan: <cause>".
  std::optional<RbbReport> FindReport(const Context& ctx, std::string_view prefix,
                                      std::string_view code) const;

  // The lock every seeding run holds (EnsureMasterTables takes it itself).
  std::mutex& SeedMutex() { return seed_mu_; }

 private:
  mutable std::shared_mutex mu_;
  db::PoolPtr db_;
  std::string main_name_;
  std::string pelaporan_name_;
  std::set<std::string> schema_checked_;
  SettingFn settings_;
  std::mutex seed_mu_;
};

}  // namespace rovalt::rbb
