#pragma once
// The general-ledger balance cache: every account balance of a reporting date, per office and
// consolidated, loaded from the core-banking database with one grouped query (the journal's lines
// are summed here instead, their accounts' sides read once) and answered from memory. The source
// follows the settings LBI_VARIAN_QXB and LBI_METODE_PERHITUNGAN: the daily history
// `acc_history` ("QXB Gen 2"), the dated snapshot `acc_<YYMMDD>` ("RE Folder" in `<main>_re`,
// "RE Gabung" in the core database) or the journal summed up to the date.
//
// Keys of a date's table, for office O and account A: "O_A"; "000_A" and "_A" both the
// consolidated balance. The history and the snapshot key offices by their reporting code
// `sandi_cabang`, the journal by the internal `kode_kantor` (SumberSaldo tells which).
//
// One instance per process, created by the composition root before any module. Thread-safe.
// Up to Options::max_dates dates and max_entries entries stay cached, the least recently used
// date going first (a single date over the bound is kept alone). Each date loads once behind
// its own guard: concurrent first lookups of a date wait for one load, lookups of other dates
// go on; no lock that another date waits on is held during a query. A failed, empty or skipped
// load is redone by the next lookup of its date; a cached date is not reloaded except by
// ReloadSaldo. The main pool is asked from the pool set on every load.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "modules/common/saldo_amount.h"
#include "modules/common/sysparam_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

enum class SaldoSource { kNone, kHistory, kSnapshot, kJournal };

// "history", "snapshot", "journal", "" for kNone.
std::string_view SaldoSourceName(SaldoSource s);

// The date key of a date argument: of its digits, six (YYYYMM) stand for the month's last day,
// eight (YYYYMMDD) give "YYYY-MM-DD"; any other text is the key exactly as passed.
std::string TanggalKey(std::string_view tanggal);

struct SaldoTableHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using SaldoTable = std::unordered_map<std::string, Amount, SaldoTableHash, std::equal_to<>>;

// A copy of one date's balances, with where they came from.
struct SaldoMap {
  std::string tanggal;  // the date key
  SaldoSource source = SaldoSource::kNone;
  SaldoTable saldo;  // key → 1/10,000 rupiah

  // The balance under `key` in rupiah; 0 when absent.
  double Get(std::string_view key) const;
};

class AccService {
 public:
  struct Options {
    size_t max_dates = 6;
    size_t max_entries = 1'000'000;
  };

  // `cfg`, `pool` and `sysparam` outlive the service.
  AccService(Manager& cfg, db::DBPool& pool, SysParamService& sysparam)
      : AccService(cfg, pool, sysparam, Options()) {}
  AccService(Manager& cfg, db::DBPool& pool, SysParamService& sysparam, Options opts)
      : cfg_(cfg), pool_(pool), sysparam_(sysparam), opts_(opts) {}

  // Loads the date's balances unless they are cached. Throws rovalt::Error
  // "Gagal preload saldo perkiraan tanggal <key>: <cause>" (also logged) when the load fails or
  // there is no main pool; a short date under the snapshot methods loads nothing, without error.
  void PreloadSaldo(const Context& ctx, std::string_view tanggal);
  // The same, loading again even when the date is cached: the start of a calculation job calls
  // it so that a re-run after a corrected journal never reads stale balances. Lookups of the
  // date meanwhile answer from the former balances. Concurrent reloads share one load.
  void ReloadSaldo(const Context& ctx, std::string_view tanggal);

  // The balance of one account in rupiah; 0 when not found. The code is trimmed; a leading "-"
  // negates the result, trailing "*" and "%" are dropped and the lookup stays exact. An empty
  // office is "000" (consolidated, falling back to "_A"); a named office without an entry is 0.
  // Loads the date when it is not cached (its failure gives 0). Never throws.
  double GetSaldo(const Context& ctx, std::string_view kode_perk, std::string_view tanggal,
                  std::string_view kantor);

  // A copy of the date's table with its source, loading it as PreloadSaldo does (and throwing
  // as it does). Later loads never change a copy handed out.
  SaldoMap GetSaldoMap(const Context& ctx, std::string_view tanggal);
  // A copy of the date whose load ended last (empty when that load failed or found nothing, or
  // the date is no longer cached). Prefer the dated form: with two jobs loading at once, "last"
  // may be the other job's date.
  SaldoMap GetSaldoMap() const;
  // The source of the date's balances, loading it as PreloadSaldo does (and throwing as it
  // does): callers that key offices by `sandi_cabang` translate when it is kJournal.
  SaldoSource SumberSaldo(const Context& ctx, std::string_view tanggal);

  // The sum of the consolidated balances of a list split at ",", ";", CR and LF; a piece with a
  // leading "-" is subtracted. Exact: the pieces are added as integers. Never throws.
  double HitungSaldoMulti(const Context& ctx, std::string_view kode_list, std::string_view tanggal);

  // The month's movement of one account in journals with any line on an account beginning
  // "101", restricted to office `kantor` unless it is "" or "*": debet − kredit for a "D"
  // account, kredit − debet for "K", else 0. Read directly, not cached; 0 on failure.
  double GetSaldoKas(const Context& ctx, std::string_view kode_perk, std::string_view tanggal,
                     std::string_view kantor);
  // The closing-journal ("CLS") amounts of one account on one day: the debit total for a
  // "PENDAPATAN" account, debit − credit for an account beginning "3", else the credit total.
  // Read directly, not cached; 0 when nothing is found or on failure.
  double GetSaldoCLS(const Context& ctx, std::string_view kode_perk, std::string_view tanggal,
                     std::string_view kantor);

  // Drops every cached date (the bank's database changed).
  void Clear();

  // The cached date keys and their entries (diagnostics and tests).
  std::vector<std::string> CachedDates() const;
  size_t CachedEntries() const;

 private:
  struct Slot {
    std::mutex guard;  // held by the one load of this date
    // Below: written under mu_ (exclusive), read under mu_ (shared).
    std::shared_ptr<const SaldoTable> table;  // null: nothing usable cached
    SaldoSource source = SaldoSource::kNone;
    std::chrono::steady_clock::time_point loaded_at{};  // start of the load that made `table`
    mutable std::atomic<uint64_t> last_use{0};
  };
  struct EnsureResult {
    bool installed = false;  // the date has a table now
    SaldoSource source = SaldoSource::kNone;
  };
  struct Loaded {
    SaldoTable table;
    SaldoSource source = SaldoSource::kNone;
    bool skipped = false;
  };

  // Makes sure the date has a table, loading it (behind its guard) unless one made at or after
  // `fresh_since` is cached. Throws what the load throws (the date then has no table).
  EnsureResult Ensure(const Context& ctx, const std::string& key, std::string_view digits,
                      std::chrono::steady_clock::time_point fresh_since);
  Loaded Load(const Context& ctx, const std::string& key, std::string_view digits);
  // Runs the date-free or dated grouped query and adds its rows into `into`.
  void Fill(const Context& ctx, db::Conn& conn, const std::string& sql,
            const std::vector<db::Value>& args, SaldoTable& into);
  // The journal's balances up to the date summed from its lines into `into`; false (with
  // `into` partly filled) when the grouped statement has to decide instead.
  bool SumJournal(const Context& ctx, db::Conn& conn, const std::string& key, SaldoTable& into);
  // Drops dates over the bounds, least recently used first, never `keep`; their tables go to
  // `garbage` so that they are freed outside the lock. REQUIRES: mu_ held exclusively.
  void Evict(const std::string& keep, std::vector<std::shared_ptr<const SaldoTable>>& garbage);
  // The cached balance of the exact key, under the read lock; nullopt when the date has no table.
  std::optional<Amount> Lookup(const std::string& date, std::string_view office,
                               std::string_view account) const;
  Amount SaldoUnits(const Context& ctx, std::string_view kode_perk, const std::string& key,
                    std::string_view digits, std::string_view kantor);

  Manager& cfg_;
  db::DBPool& pool_;
  SysParamService& sysparam_;
  Options opts_;

  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<Slot>, SaldoTableHash, std::equal_to<>> slots_;
  std::string last_loaded_;
  // Bumped by Clear: a load that began before it does not install what it read.
  uint64_t epoch_ = 0;
  // Ticks at every installed load; a lookup stamps its date with it (LRU without a write per
  // lookup once the stamp is current).
  mutable std::atomic<uint64_t> use_clock_{1};
};

}  // namespace rovalt::service
