#pragma once
// The reference data a deposit row needs besides its own source row: the LPS guarantee rates,
// each time deposit's accrued interest up to the report date, and each live time deposit's last
// rollover on or before that date and first one on or after it. Each kind is one bulk query into
// an in-memory cache, so the per-account lookups made while the deposit rows stream are map reads.
//
// The caches serve one run: Preload loads all four anew every time it is called, so an edited
// rate or a corrected core row reaches the next run without a restart. A load that fails is an
// error of the run, never an empty cache taken for "no data": a failed or empty rate table would
// otherwise rate every deposit against 0.
//
// One helper per process, shared by the DS runs. Thread-safe: each cache has its own read-write
// lock; a load holds its cache's write lock for its whole query, so a lookup of that cache waits
// for fresh data while lookups of the other caches go on.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/common/sysparam_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::scv {

// A date text as the SCV steps pass it: trimmed, then eight digits YYYYMMDD, or ten characters
// YYYY-MM-DD; it must name a calendar day. Throws rovalt::Error "tanggal kosong" for an empty
// text and "format tanggal tidak valid: <text>" for anything else. Pure.
std::chrono::year_month_day parseTanggalFlexible(std::string_view text);
// The same reading without the throw, for the row rules that read a date per row: no value for
// anything parseTanggalFlexible refuses.
std::optional<std::chrono::year_month_day> ReadTanggal(std::string_view text);
// The day as YYYY-MM-DD, and as YYYYMMDD.
std::string TanggalIso(const std::chrono::year_month_day& d);
std::string TanggalCompact(const std::chrono::year_month_day& d);

// One dep_history_perpanjangan row, every column through NormalizeRawBytes, NULL and zero dates
// left out. Shared between the cache and the callers: read-only.
using Rollover = std::shared_ptr<const utils::RowMap>;

class DepositoHelper {
 public:
  // `sysparam` may be absent (tests): every setting reads as empty. `main_db` is the
  // core-banking database; empty, the tables are named unqualified (the pool's own database).
  DepositoHelper(db::PoolPtr pool, service::SysConfigGetter* sysparam, std::string main_db);

  DepositoHelper(const DepositoHelper&) = delete;
  DepositoHelper& operator=(const DepositoHelper&) = delete;

  // The reconnect: later loads use the new pool or name, and every cache is dropped (after a
  // load under way has ended, so nothing read from the old database stays).
  void SetDB(db::PoolPtr pool);
  void SetDBName(std::string name);

  // Loads the rates and, for `date`, the accruals and both rollover maps, the four at once, each
  // on a connection of its own bound to `ctx`'s stop (a stop cuts the running query); returns
  // when all four have ended. Throws rovalt::Error, checked in this order:
  //   "dibatalkan" once `ctx` is stopped;
  //   "Tabel scv_ref_tingkat_bunga_lps kosong" when the rate table has no readable row;
  //   "Gagal memuat data pendukung simpanan (<rates|accrual|rollover terakhir|rollover berikut>):
  //    <cause>" for the first load, in that order, whose query failed.
  // A cache whose load failed is left not loaded; the others hold their new data.
  // An unparseable date is no failure: its maps are empty (no accrual, no rollover).
  void Preload(const Context& ctx, const std::string& date);

  // The `bpr` rate of the first period, in load order (latest start first), that covers the
  // date, bounds inclusive, an empty bound open; no covering period or an unparseable date: the
  // rate of the latest-starting period. Loads the rates first when they are not loaded (throwing
  // as Preload does).
  double GetSukuBungaLPS(const std::string& date);
  // Accrued interest of the account up to the date; 0 for an empty account number (nothing
  // loaded) or an account without entry. Loads the date's accruals first when they are not the
  // cached ones (throwing as Preload does).
  int64_t HitungSaldoBungaAccrual(const std::string& account, const std::string& date);
  // The account's last rollover on or before the date, and its first on or after it; nullptr for
  // an empty account number or none. Load on a miss as above.
  Rollover AmbilPerpanjanganTerakhir(const std::string& account, const std::string& date);
  Rollover AmbilPerpanjanganTerakhirBerikut(const std::string& account, const std::string& date);

 private:
  struct RateEntry {
    std::string start, end;  // YYYY-MM-DD, "" when NULL
    double rate = 0;
  };
  struct RateCache {
    std::shared_mutex mu;
    bool loaded = false;
    std::vector<RateEntry> rates;  // load order
    double fallback = 0;
    bool Ready(const std::string&) const { return loaded; }
    void Reset() {
      loaded = false;
      rates.clear();
      fallback = 0;
    }
  };
  // A map that belongs to one date text (compared byte for byte).
  template <typename V>
  struct DatedCache {
    std::shared_mutex mu;
    bool loaded = false;
    std::string date;
    std::unordered_map<std::string, V> map;
    bool Ready(const std::string& d) const { return loaded && date == d; }
    void Reset() {
      loaded = false;
      map.clear();
    }
  };
  enum class Side { kLast, kNext };
  struct Target {
    db::PoolPtr pool;
    std::string main;
  };

  Target CurrentTarget() const;
  void DropCaches();

  // Each runs its query on `conn` into its reset cache and marks it loaded at the end.
  // REQUIRES: the caller holds the cache's write lock. Throws the bare cause on failure (the
  // cache is then left not loaded).
  void LoadRates(db::Conn& conn, const Context& ctx);
  void LoadAccrual(db::Conn& conn, const Context& ctx, const std::string& date);
  void LoadRollover(db::Conn& conn, const Context& ctx, Side side, const std::string& date);

  // A lookup's load on a miss, on a connection of the current pool; a failure is thrown in
  // Preload's wording for `kind`.
  template <typename Cache, typename Load>
  void Ensure(Cache& cache, const std::string& date, std::string_view kind, Load&& load);
  Rollover FindRollover(Side side, const std::string& account, const std::string& date);
  DatedCache<Rollover>& RolloverCache(Side side) { return side == Side::kLast ? last_ : next_; }
  bool IsGen2(const Target& t) const;

  service::SysConfigGetter* sysparam_;
  mutable std::mutex target_mu_;
  Target target_;

  RateCache rates_;
  DatedCache<int64_t> accrual_;
  DatedCache<Rollover> last_;
  DatedCache<Rollover> next_;
};

}  // namespace rovalt::scv
