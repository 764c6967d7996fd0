/*
 * Loads reference rates, accrued interest per account and the rollover records on either side of a
 * date into four in-memory caches, then answers lookups from them. Preload refills all four in
 * parallel for one date; a lookup whose cache is not ready loads it on demand through Ensure. The
 * Load methods need their cache's exclusive lock held by the caller and read the target (pool and
 * database name) only after that. SetDB and SetDBName change the target first and then drop every
 * cache, so answers from the old database are not served on.
 */
#include "modules/scv/scv_deposito_helper.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "pkg/database/cancellable_conn.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {

namespace {

constexpr const char* kRateTable = "scv_ref_tingkat_bunga_lps";

// The rate table answered, but with nothing to rate against: its own message, never wrapped.
struct EmptyRateTable : Error {
  EmptyRateTable() : Error(std::string("Tabel ") + kRateTable + " kosong") {}
};

// True for empty text as well, which is why ReadTanggal tests for an empty year itself.
bool AllDigits(std::string_view s) {
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Does no checking of its own: the text must already have passed AllDigits, and with at most four
// digits it cannot overflow.
int Number(std::string_view s) {
  int v = 0;
  for (const char c : s) v = v * 10 + (c - '0');
  return v;
}

// The date text a query binds, or "" when the text names no day.
std::string IsoOrEmpty(const std::string& date) {
  const auto ymd = ReadTanggal(date);
  return ymd ? TanggalIso(*ymd) : "";
}

// `main`.`table`, or the bare table when no database is named.
std::string Table(const std::string& main, std::string_view table) {
  return main.empty() ? db::QuoteIdent(table) : db::QuoteIdent(main, table);
}

bool HasTable(db::Conn& conn, const std::string& schema, const std::string& table) {
  // An empty schema turns into NULL and then into the connection's current database, matching the
  // bare table name that a query uses when no database is named.
  const db::ResultSet rs = conn.Query(
      "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
      "COALESCE(NULLIF(?, ''), DATABASE()) AND table_name = ?",
      {schema, table});
  return !rs.rows.empty() && rs.rows[0][0] && std::atoll(rs.rows[0][0]->c_str()) > 0;
}

// Where the first generation keeps the month's snapshots: `<main>_re` unless only `<main>`
// holds the month's loan snapshot. A failed probe counts as "not there".
std::string SnapshotDatabase(db::Conn& conn, const std::string& main, const std::string& yymmdd) {
  const std::string re = main + "_re";
  const std::string loans = "kredit_" + yymmdd;
  auto has = [&](const std::string& schema) {
    try {
      return HasTable(conn, schema, loans);
    } catch (const std::exception&) {
      return false;
    }
  };
  if (!has(re) && has(main)) return main;
  return re;
}

// Preload's and the lookups' wording of a failed load.
Error LoadFailure(std::string_view kind, const std::exception& e) {
  // The return type is plain Error, so the message survives but the EmptyRateTable type does not.
  // The test therefore works only on the exception as the loader threw it, and a failure must pass
  // through here once.
  if (dynamic_cast<const EmptyRateTable*>(&e) != nullptr) return EmptyRateTable();
  return Wrap(std::string("Gagal memuat data pendukung simpanan (") + std::string(kind) + ")", e);
}

void Rethrow(std::string_view kind, const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    throw LoadFailure(kind, e);
  }
}

}  // namespace

// Takes YYYYMMDD or YYYY-MM-DD, with blanks around it ignored. Text of another shape leaves `y`
// empty and gives nullopt.
std::optional<std::chrono::year_month_day> ReadTanggal(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  std::string_view y, m, d;
  if (t.size() == 8) {
    y = t.substr(0, 4), m = t.substr(4, 2), d = t.substr(6, 2);
  } else if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
    y = t.substr(0, 4), m = t.substr(5, 2), d = t.substr(8, 2);
  }
  if (y.empty() || !AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(Number(y)),
                                        std::chrono::month(static_cast<unsigned>(Number(m))),
                                        std::chrono::day(static_cast<unsigned>(Number(d)))};
  // Digits alone do not make a day: "20240229" passes, while "20230229" and a month 13 are
  // rejected here.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

// The throwing counterpart of ReadTanggal, with separate messages for a blank text and an
// unreadable one.
std::chrono::year_month_day parseTanggalFlexible(std::string_view text) {
  const std::string_view t = utils::TrimSpace(text);
  if (t.empty()) throw Error("tanggal kosong");
  if (const auto ymd = ReadTanggal(t)) return *ymd;
  throw Error("format tanggal tidak valid: " + std::string(t));
}

// Zero padding makes these texts sort in day order, which GetSukuBungaLPS relies on when it
// compares periods as strings.
std::string TanggalIso(const std::chrono::year_month_day& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

std::string TanggalCompact(const std::chrono::year_month_day& d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return buf;
}

// `sysparam` is kept as a raw pointer and may be null; when given, it must stay alive as long as
// the helper uses it.
DepositoHelper::DepositoHelper(db::PoolPtr pool, service::SysConfigGetter* sysparam,
                               std::string main_db)
    : sysparam_(sysparam), target_{std::move(pool), std::move(main_db)} {}

// Returns a copy, so a load can run its long queries without holding `target_mu_`.
DepositoHelper::Target DepositoHelper::CurrentTarget() const {
  std::lock_guard lk(target_mu_);
  return target_;
}

// The inner block releases `target_mu_` before DropCaches. Loads take a cache lock first and
// `target_mu_` second; waiting for a cache lock while holding `target_mu_` would reverse that
// order and could deadlock.
void DepositoHelper::SetDB(db::PoolPtr pool) {
  {
    std::lock_guard lk(target_mu_);
    target_.pool = std::move(pool);
  }
  DropCaches();
}

void DepositoHelper::SetDBName(std::string name) {
  {
    std::lock_guard lk(target_mu_);
    target_.main = std::move(name);
  }
  DropCaches();
}

// Each load reads the target after taking its cache's lock, so waiting for that lock here means
// no load that began under the old target can store after the drop.
void DepositoHelper::DropCaches() {
  // Takes one cache lock at a time and exclusively, so it also waits for lookups that are still
  // reading.
  auto drop = [](auto& cache) {
    std::unique_lock lk(cache.mu);
    cache.Reset();
  };
  drop(rates_);
  drop(accrual_);
  drop(last_);
  drop(next_);
}

// Blank parameters are left out of the hints; without a parameter source the hint list is empty
// and the decision rests on the pool and the database name.
bool DepositoHelper::IsGen2(const Target& t) const {
  std::vector<std::string> hints;
  if (sysparam_ != nullptr) {
    for (const char* key :
         {"LBI_VARIAN_QXB", "SYS_KODE_VARIAN_QXB", "OBX_VARIAN_QXB", "SCV_VARIAN_QXB"}) {
      std::string v = sysparam_->Get(key);
      if (!utils::TrimSpace(v).empty()) hints.push_back(std::move(v));
    }
  }
  return utils::IsQXBGen2(t.pool, t.main, hints);
}

void DepositoHelper::LoadRates(db::Conn& conn, const Context& ctx) {
  rates_.Reset();
  const Target t = CurrentTarget();
  // Equal starts come back in a fixed order, so the same table always picks the same period.
  auto sql = [](const std::string& table) {
    return "SELECT COALESCE(DATE_FORMAT(periode_awal, '%Y-%m-%d'), ''), "
           "COALESCE(DATE_FORMAT(periode_akhir, '%Y-%m-%d'), ''), COALESCE(bpr, 0) FROM " +
           table + " ORDER BY periode_awal DESC, id DESC";
  };
  db::ResultSet rs;
  try {
    rs = conn.Query(sql(Table(t.main, kRateTable)));
  } catch (const std::exception&) {
    // The second try uses the bare table name. It is skipped when the first try already did so, or
    // when the run was stopped and the error should simply go up.
    if (t.main.empty() || ctx.Stopped()) throw;
    rs = conn.Query(sql(db::QuoteIdent(kRateTable)));
  }
  std::vector<RateEntry> rates;
  for (const db::Row& row : rs.rows) {
    if (row.size() < 3 || !row[2]) continue;
    char* end = nullptr;
    errno = 0;
    const double rate = std::strtod(row[2]->c_str(), &end);
    // The whole cell must be a number: this drops empty text, trailing characters, out-of-range
    // values and the "inf" or "nan" that strtod accepts. A bad row is skipped rather than failing
    // the load.
    if (end == row[2]->c_str() || *end != '\0' || errno != 0 || !std::isfinite(rate)) continue;
    rates.push_back({row[0].value_or(""), row[1].value_or(""), rate});
  }
  if (rates.empty()) throw EmptyRateTable();
  // The first usable row has the latest start, and its rate serves dates that no period covers. It
  // must be read before the move below empties `rates`.
  rates_.fallback = rates.front().rate;
  rates_.rates = std::move(rates);
  rates_.loaded = true;
}

void DepositoHelper::LoadAccrual(db::Conn& conn, const Context& ctx, const std::string& date) {
  accrual_.Reset();
  const std::string iso = IsoOrEmpty(date);
  // A date that names no day runs no query but still marks the cache loaded, so every account then
  // reads as 0.
  if (!iso.empty()) {
    const Target t = CurrentTarget();
    // Either condition is enough: the parameter being exactly "QXB 07", or a generation 2
    // database.
    const bool bmhd_only =
        (sysparam_ != nullptr && sysparam_->Get("LBI_VARIAN_QXB") == "QXB 07") || IsGen2(t);
    // For a posting with `bunga_trans` 1000 and `BUNGA_TRANS_BMHD` 300, the first form counts 300
    // and the second 700.
    const std::string amount =
        bmhd_only ? "COALESCE(BUNGA_TRANS_BMHD, 0)"
                  : "(COALESCE(bunga_trans, 0) - COALESCE(BUNGA_TRANS_BMHD, 0))";
    // Postings of the hundreds 1 accrue, of the hundreds 2 release; the sum is a whole amount,
    // rounded half away from zero by the server's DECIMAL rounding.
    auto sql = [&](const std::string& table) {
      // Code 150 falls in hundred 1 and adds, 210 in hundred 2 and subtracts, 300 counts nothing.
      // Amounts of 1000 under 150 and 250 under 210 leave 750.
      return "SELECT no_rekening, CAST(ROUND(COALESCE(SUM(CASE FLOOR(TRUNCATE(MY_KODE_TRANS, 0) / "
             "100) WHEN 1 THEN " +
             amount + " WHEN 2 THEN -" + amount + " ELSE 0 END), 0)) AS SIGNED) FROM " + table +
             " WHERE tgl_trans <= ? AND no_rekening IS NOT NULL GROUP BY no_rekening";
    };
    auto read = [&](const std::string& table) {
      // The fallback calls this a second time, and the first try may have stored rows before it
      // failed.
      accrual_.map.clear();
      conn.Stream(sql(table), {iso}, [](const std::vector<db::Column>&) {},
                  [&](const db::Row& row) {
                    if (row.size() >= 2 && row[0] && row[1]) {
                      char* end = nullptr;
                      errno = 0;
                      const long long v = std::strtoll(row[1]->c_str(), &end, 10);
                      // An amount that is not a whole 64-bit number is left out, so its account
                      // reads as 0, just like an unknown one.
                      if (end != row[1]->c_str() && *end == '\0' && errno == 0) {
                        accrual_.map[*row[0]] = v;
                      }
                    }
                    return true;
                  });
    };
    try {
      read(Table(t.main, "deptrans"));
    } catch (const std::exception&) {
      if (t.main.empty() || ctx.Stopped()) throw;
      read(db::QuoteIdent("deptrans"));
    }
  }
  // Keeps the text as received, not its ISO form, because Ready is also asked with the caller's
  // raw text.
  accrual_.date = date;
  accrual_.loaded = true;
}

// The inner query finds each live account's key date, the latest rollover up to `date` for kLast
// or the earliest from it on for kNext, and the outer join fetches the full rows of that day. With
// rollovers on 10 January, 10 February and 10 March and the date 15 February, kLast keeps 10
// February and kNext 10 March.
void DepositoHelper::LoadRollover(db::Conn& conn, const Context& ctx, Side side,
                                  const std::string& date) {
  DatedCache<Rollover>& cache = RolloverCache(side);
  cache.Reset();
  const std::string iso = IsoOrEmpty(date);
  if (!iso.empty()) {
    const Target t = CurrentTarget();
    const std::string deposito = Table(t.main, "deposito");
    std::string live;  // the accounts alive at the date
    // The key-date condition comes first in the text, the live-account one (generation 2) after.
    std::vector<db::Value> bound{db::Value(iso)};
    // Generation 2 takes the balance from one history table filtered by day, hence the second
    // bound date; otherwise the day is part of the snapshot table's name.
    if (IsGen2(t)) {
      live = "SELECT d.no_rekening FROM " + deposito + " d JOIN " +
             Table(t.main, "deposito_history") +
             " s ON s.no_rekening = d.no_rekening WHERE s.tanggal = ? AND s.saldo_akhir > 0";
      bound.emplace_back(iso);
    } else {
      // 2024-01-31 gives "240131" and so the table `deposito_240131`.
      const std::string yymmdd = iso.substr(2, 2) + iso.substr(5, 2) + iso.substr(8, 2);
      std::string snapshot = "deposito_" + yymmdd;
      // Without a configured name the snapshots sit beside the rest, in the pool's database.
      const std::string re = t.main.empty() ? "" : SnapshotDatabase(conn, t.main, yymmdd);
      // Falls back to the table named after the year, such as `deposito_2024`. That one is not
      // probed, so if it is absent too, the query below fails and the load with it.
      if (!HasTable(conn, re, snapshot)) snapshot = "deposito_" + iso.substr(0, 4);
      const std::string where = re.empty() ? db::QuoteIdent(snapshot) : db::QuoteIdent(re, snapshot);
      live = "SELECT d.no_rekening FROM " + deposito + " d JOIN " + where +
             " s ON s.no_rekening = d.no_rekening WHERE s.saldo_akhir > 0";
    }
    const std::string history = Table(t.main, "dep_history_perpanjangan");
    const bool last = side == Side::kLast;
    // The history table drives the join (STRAIGHT_JOIN), so two rows of one account on its key
    // date arrive in the table's own order and the later one is kept.
    const std::string sql =
        "SELECT STRAIGHT_JOIN h.* FROM " + history + " h JOIN (SELECT p.no_rekening, " +
        (last ? "MAX" : "MIN") + "(p.tgl_perpanjangan) AS tgl_kunci FROM " + history +
        " p WHERE p.tgl_perpanjangan " + (last ? "<=" : ">=") + " ? AND p.no_rekening IN (" +
        live + ") GROUP BY p.no_rekening) k ON k.no_rekening = h.no_rekening AND " +
        "h.tgl_perpanjangan = k.tgl_kunci";
    ctx.Check();
    std::vector<db::Column> columns;
    conn.Stream(
        sql, bound, [&](const std::vector<db::Column>& c) { columns = c; },
        [&](const db::Row& row) {
          auto rec = std::make_shared<utils::RowMap>();
          for (size_t i = 0; i < columns.size() && i < row.size(); ++i) {
            utils::DbValue v =
                utils::NormalizeRawBytes(utils::DbValue::FromCell(columns[i], row[i]));
            // NULL cells are left out of the record, so a reader must treat a missing column name
            // as NULL.
            if (v.kind != utils::DbValue::Kind::kNull) (*rec)[columns[i].name] = std::move(v);
          }
          const auto key = rec->find("no_rekening");
          // A row is stored only under a non-empty account number that arrived as text or bytes.
          if (key != rec->end() && !key->second.str.empty() &&
              (key->second.kind == utils::DbValue::Kind::kBytes ||
               key->second.kind == utils::DbValue::Kind::kText)) {
            cache.map[key->second.str] = std::move(rec);
          }
          return true;
        });
  }
  cache.date = date;
  cache.loaded = true;
}

// Reloads all four caches even when they already hold this date. When several loads fail, the one
// reported is the first in `kKinds` order, not the first to happen.
void DepositoHelper::Preload(const Context& ctx, const std::string& date) {
  if (ctx.Stopped()) throw Error("dibatalkan");
  constexpr std::array<const char*, 4> kKinds = {"rates", "accrual", "rollover terakhir",
                                                 "rollover berikut"};
  std::array<std::exception_ptr, 4> failures;
  // Catches everything, because an exception leaving a thread's function would end the process.
  // Each call writes only its own slot of `failures`, so the slots need no lock.
  auto run = [&](size_t i) {
    try {
      auto load = [&](auto& cache, auto&& body) {
        // Held until the load ends, so lookups on this cache wait for the new data, and the target
        // is read only once the lock is held.
        std::unique_lock lk(cache.mu);
        cache.Reset();
        db::CancellableConn conn(CurrentTarget().pool, ctx.stop_token(),
                                 ctx.DeadlineWithin(std::chrono::seconds(30)));
        body(*conn);
      };
      switch (i) {
        case 0:
          load(rates_, [&](db::Conn& c) { LoadRates(c, ctx); });
          break;
        case 1:
          load(accrual_, [&](db::Conn& c) { LoadAccrual(c, ctx, date); });
          break;
        case 2:
          load(last_, [&](db::Conn& c) { LoadRollover(c, ctx, Side::kLast, date); });
          break;
        default:
          load(next_, [&](db::Conn& c) { LoadRollover(c, ctx, Side::kNext, date); });
          break;
      }
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  {
    // Index 0 runs on the calling thread. The jthreads join at the end of this block, so
    // `failures` is complete before it is read.
    std::array<std::jthread, 3> others;
    for (size_t i = 1; i < 4; ++i) others[i - 1] = std::jthread(run, i);
    run(0);
  }
  // Comes before the failures, since a stop can make the queries fail and should then be reported
  // as the stop.
  if (ctx.Stopped()) throw Error("dibatalkan");
  for (size_t i = 0; i < failures.size(); ++i) {
    if (failures[i]) Rethrow(kKinds[i], failures[i]);
  }
}

// Lookups on a ready cache share the lock and do not block each other; only a needed load takes it
// exclusively.
template <typename Cache, typename Load>
void DepositoHelper::Ensure(Cache& cache, const std::string& date, std::string_view kind,
                            Load&& load) {
  {
    std::shared_lock lk(cache.mu);
    if (cache.Ready(date)) return;
  }
  std::unique_lock lk(cache.mu);
  // Asked again because another thread may have finished the same load between the two locks.
  if (cache.Ready(date)) return;
  cache.Reset();
  try {
    const db::PoolPtr pool = CurrentTarget().pool;
    // Thrown inside the try, so a missing pool gets the same wrapped message as a failed query.
    if (!pool) throw Error("database belum terhubung");
    db::Conn conn = pool->Acquire();
    load(conn);
  } catch (const std::exception& e) {
    throw LoadFailure(kind, e);
  }
}

// Periods are scanned from the latest start down, so where two overlap the later-starting one
// wins. An unreadable date, or a day outside every period, gets the fallback rate.
double DepositoHelper::GetSukuBungaLPS(const std::string& date) {
  Ensure(rates_, date, "rates", [&](db::Conn& c) { LoadRates(c, Context()); });
  const std::string iso = IsoOrEmpty(date);
  std::shared_lock lk(rates_.mu);
  if (iso.empty()) return rates_.fallback;
  for (const RateEntry& r : rates_.rates) {
    // Both bounds are inclusive: 2024-01-01 to 2024-05-31 still covers 31 May. A missing bound
    // leaves that side open, and a period with neither bound covers no day.
    const bool covers = !r.start.empty() && !r.end.empty() ? r.start <= iso && iso <= r.end
                        : !r.start.empty()                 ? iso >= r.start
                        : !r.end.empty()                   ? iso <= r.end
                                                           : false;
    if (covers) return r.rate;
  }
  return rates_.fallback;
}

// Gives 0 both for an empty account, without loading anything, and for an account with no postings
// up to the date.
int64_t DepositoHelper::HitungSaldoBungaAccrual(const std::string& account,
                                                const std::string& date) {
  if (account.empty()) return 0;
  Ensure(accrual_, date, "accrual", [&](db::Conn& c) { LoadAccrual(c, Context(), date); });
  std::shared_lock lk(accrual_.mu);
  const auto it = accrual_.map.find(account);
  return it == accrual_.map.end() ? 0 : it->second;
}

// Null means an empty account number, no rollover on that side of the date, or an account without
// a positive balance then. The result shares ownership of the record, so it stays valid after the
// cache is dropped.
Rollover DepositoHelper::FindRollover(Side side, const std::string& account,
                                      const std::string& date) {
  if (account.empty()) return nullptr;
  DatedCache<Rollover>& cache = RolloverCache(side);
  Ensure(cache, date, side == Side::kLast ? "rollover terakhir" : "rollover berikut",
         [&](db::Conn& c) { LoadRollover(c, Context(), side, date); });
  std::shared_lock lk(cache.mu);
  const auto it = cache.map.find(account);
  return it == cache.map.end() ? nullptr : it->second;
}

Rollover DepositoHelper::AmbilPerpanjanganTerakhir(const std::string& account,
                                                   const std::string& date) {
  return FindRollover(Side::kLast, account, date);
}

// Both sides include the day itself, so a rollover dated exactly `date` is returned here and by
// AmbilPerpanjanganTerakhir alike.
Rollover DepositoHelper::AmbilPerpanjanganTerakhirBerikut(const std::string& account,
                                                          const std::string& date) {
  return FindRollover(Side::kNext, account, date);
}

}  // namespace rovalt::scv
