/*
 * Caches account balances by date and answers lookups from them, loading a date on first use.
 * Ensure lets one caller per date run Load, which fills a table from the history, the snapshot or
 * the journal, and installs it under mu_. Lookups read it under the shared lock; Evict drops the
 * least recently used dates once a limit is passed. A slot's guard is taken before mu_ and held
 * during the load, and Clear raises epoch_ so that a load begun earlier is not installed.
 * GetSaldoKas and GetSaldoCLS bypass the cache and query the journal.
 */
#include "modules/common/acc_service.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

using Clock = std::chrono::steady_clock;

// A query of the ledger may run for minutes on a large journal; a connection is waited for at
// most this long.
constexpr auto kAcquireBound = std::chrono::minutes(30);

// Folds ASCII letters alone, whatever the locale; other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string Digits(std::string_view s) {
  std::string d;
  for (char c : s) {
    if (c >= '0' && c <= '9') d += c;
  }
  return d;
}

// February has 29 days in 2000 and 2024 but 28 in 1900. month must be 1 to 12, as it indexes
// kDays.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The date key and the digit string the load works with (a period becomes its last day).
struct DateArg {
  std::string key;
  std::string digits;
};

// Six digits are completed to the month's last day: "2024-02" gives the digits "20240229" and the
// key "2024-02-29". Eight digits are split as they are. In other cases the key is the text as
// given, so "202413" stays its own key with its six digits.
DateArg ParseDate(std::string_view tanggal) {
  std::string d = Digits(tanggal);
  if (d.size() == 6) {
    const int year = std::stoi(d.substr(0, 4));
    const int month = std::stoi(d.substr(4, 2));
    if (month >= 1 && month <= 12) {
      const int last = DaysInMonth(year, month);
      d += (last < 10 ? "0" : "") + std::to_string(last);
    }
  }
  if (d.size() == 8) return {d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2), d};
  return {std::string(tanggal), d};
}

// The account code of a lookup: trimmed, a leading "-" taken off (negating), trailing "*" and
// "%" dropped.
std::string_view AccountOf(std::string_view code, bool& negate) {
  // " - 101*" yields "101" with negate set; "*" alone yields "", which SaldoUnits answers with 0.
  // The result is a view, so the text behind code must outlive it.
  std::string_view a = utils::TrimSpace(code);
  negate = false;
  if (a.starts_with('-')) {
    negate = true;
    a = utils::TrimSpace(a.substr(1));
  }
  while (!a.empty() && (a.back() == '*' || a.back() == '%')) a.remove_suffix(1);
  return a;
}

// SUM over no rows gives NULL, which comes out as no value here; the direct reads then use 0.
std::optional<Amount> AmountOf(const std::optional<std::string>& text) {
  Amount a = 0;
  if (!text || ParseAmount(*text, a) != AmountParse::kOk) return std::nullopt;
  return a;
}

// Within Amount's range the shared conversion is used; a wider sum is divided directly instead of
// being narrowed first.
double ToDouble(__int128 sum) {
  if (sum >= std::numeric_limits<Amount>::min() && sum <= std::numeric_limits<Amount>::max()) {
    return AmountToDouble(static_cast<Amount>(sum));
  }
  return static_cast<double>(sum) / kAmountPerRupiah;
}

// Whether decimal text holds no digit past the cache's fourth decimal (other than zeros) and no
// exponent: then parsing it rounds nothing and line sums equal the server's sum.
bool WithinUnits(std::string_view text) {
  if (text.find_first_of("eE") != std::string_view::npos) return false;
  const size_t dot = text.find('.');
  if (dot == std::string_view::npos) return true;
  // dot + 5 skips the point and four decimals: "12.34560" leaves "0" and passes, "12.34567" leaves
  // "7" and fails. min keeps substr from throwing when there are fewer decimals.
  const std::string_view beyond = text.substr(std::min(text.size(), dot + 5));
  return beyond.find_first_not_of('0') == std::string_view::npos;
}

// Trailing blanks off and ASCII letters in lower case, as a case-insensitive collation with
// padding compares; false for a character outside printable ASCII.
bool FoldAscii(std::string_view s, std::string& out) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // "10A  " becomes "10a". On false, out holds just the part before the refused character and must
  // not be used.
  out.clear();
  for (char c : s) {
    if (c < 0x20 || c > 0x7e) return false;
    out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return true;
}

// Adds an office's balance of an account under its keys: "O_A", "000_A" (once for "000") and
// "_A"; an empty office is "000".
class KeyAdder {
 public:
  explicit KeyAdder(SaldoTable& into) : into_(into) {}

  // False, with `failure` set, when a key's sum leaves the range.
  bool operator()(std::string_view office, std::string_view account, Amount s,
                  std::string& failure) {
    // An amount of 5 for office "001" and account "101" is added to "001_101", "000_101" and
    // "_101"; for "000" or "" it goes to "000_101" and "_101". Both of the latter keys thus carry
    // the total over the offices.
    if (office.empty()) office = "000";
    key_.assign(office).append("_").append(account);
    if (!One(s, failure)) return false;
    if (office != "000") {
      key_.assign("000_").append(account);
      if (!One(s, failure)) return false;
    }
    key_.assign("_").append(account);
    return One(s, failure);
  }

 private:
  // A key starts at 0 on first sight. On overflow its sum stays as it was, but keys added earlier
  // in the same call are already changed, so the table must be dropped after a failure.
  bool One(Amount s, std::string& failure) {
    auto it = into_.find(key_);
    if (it == into_.end()) it = into_.emplace(key_, 0).first;
    auto sum = AddAmount(it->second, s);
    if (!sum) {
      failure = "saldo " + key_ + " di luar jangkauan";
      return false;
    }
    it->second = *sum;
    return true;
  }

  SaldoTable& into_;
  std::string key_;
};

}  // namespace

std::string_view SaldoSourceName(SaldoSource s) {
  switch (s) {
    case SaldoSource::kHistory:
      return "history";
    case SaldoSource::kSnapshot:
      return "snapshot";
    case SaldoSource::kJournal:
      return "journal";
    default:
      return "";
  }
}

std::string TanggalKey(std::string_view tanggal) { return ParseDate(tanggal).key; }

// A key the table lacks reads as 0.0, so an unknown account looks the same as a zero balance.
double SaldoMap::Get(std::string_view key) const {
  auto it = saldo.find(key);
  return it == saldo.end() ? 0.0 : AmountToDouble(it->second);
}

// --- loading -----------------------------------------------------------------------------------

void AccService::Fill(const Context& ctx, db::Conn& conn, const std::string& sql,
                      const std::vector<db::Value>& args, SaldoTable& into) {
  // The row callback does not throw: it sets failure and returns false to end the stream, and the
  // error is thrown once Stream has returned.
  std::string failure;
  size_t rows = 0;
  KeyAdder add(into);
  conn.Stream(
      sql, args, [](const std::vector<db::Column>&) {},
      [&](const db::Row& row) {
        // Tested once in 4096 rows, so a long stream notices a cancellation or deadline without
        // paying for the check on each row.
        if (++rows % 4096 == 0 && ctx.Done()) {
          failure = ctx.Stopped() ? "proses dibatalkan" : "batas waktu proses habis";
          return false;
        }
        // Rows are office, account, sum. One with a NULL or an unreadable amount is passed over,
        // while an amount beyond the range fails the load.
        if (row.size() < 3 || !row[0] || !row[1] || !row[2]) return true;
        Amount s = 0;
        const AmountParse p = ParseAmount(*row[2], s);
        if (p == AmountParse::kInvalid) return true;
        if (p == AmountParse::kOverflow) {
          failure = "saldo di luar jangkauan: " + *row[2];
          return false;
        }
        return add(*row[0], *row[1], s, failure);
      });
  if (!failure.empty()) throw Error(failure);
}

// Sums the journal lines in this process. True means that `into` is filled; false means that
// equality with the server's own result cannot be established, and the caller must clear `into`,
// which may hold some keys already, and run the grouped statement. Cancellation, a passed deadline
// and a key's sum out of range throw.
bool AccService::SumJournal(const Context& ctx, db::Conn& conn, const std::string& key,
                            SaldoTable& into) {
  // Per office, per account as the journal spells them: the exact sum of debet − kredit.
  using Sums = std::unordered_map<std::string, __int128, SaldoTableHash, std::equal_to<>>;
  std::unordered_map<std::string, Sums, SaldoTableHash, std::equal_to<>> offices;
  std::string failure;
  bool exact = true;
  size_t rows = 0;
  // Remembers the office of the previous line, so a run of lines of one office skips the outer
  // lookup. Both point into the map and stay valid while it grows, because unordered_map does not
  // move its elements on a rehash.
  std::string_view last_office;
  Sums* last = nullptr;
  // The bound "before the next day" takes in times within the day: for 2024-02-29 it is
  // 2024-03-01. STRAIGHT_JOIN makes the server read the detail lines first. The MAX(trans_id)
  // condition spares it lines of later transactions and changes no result, since a master above
  // that id fails the date test anyway.
  conn.Stream(
      "SELECT m.kode_kantor, d.kode_perk, d.debet - d.kredit FROM transaksi_detail d "
      "STRAIGHT_JOIN transaksi_master m ON m.trans_id = d.master_id WHERE m.tgl_trans < "
      "DATE_ADD(?, INTERVAL 1 DAY) AND d.master_id <= (SELECT MAX(trans_id) FROM "
      "transaksi_master WHERE tgl_trans < DATE_ADD(?, INTERVAL 1 DAY))",
      {key, key}, [](const std::vector<db::Column>&) {},
      [&](const db::Row& row) {
        if (++rows % 4096 == 0 && ctx.Done()) {
          failure = ctx.Stopped() ? "proses dibatalkan" : "batas waktu proses habis";
          return false;
        }
        // A NULL amount adds nothing, as in SUM; a NULL account joins no account.
        if (row.size() < 3 || !row[1] || !row[2]) return true;
        Amount v = 0;
        // A single amount that would be rounded or does not fit ends the attempt; exact = false
        // marks this as a fallback and not an error.
        if (!WithinUnits(*row[2]) || ParseAmount(*row[2], v) != AmountParse::kOk) {
          exact = false;
          return false;
        }
        // A NULL office counts as "000", like the IFNULL in the grouped statement.
        const std::string_view office = row[0] ? std::string_view(*row[0]) : "000";
        if (!last || office != last_office) {
          auto it = offices.find(office);
          if (it == offices.end()) it = offices.emplace(std::string(office), Sums()).first;
          last = &it->second;
          last_office = it->first;
        }
        auto it = last->find(*row[1]);
        if (it == last->end()) it = last->emplace(*row[1], 0).first;
        // __int128 leaves room for intermediate sums beyond Amount; the range is tested at the
        // end, after offsetting lines have cancelled out.
        it->second += v;
        return true;
      });
  if (!failure.empty()) throw Error(failure);
  if (!exact) return false;

  // The server compares offices and accounts by its collation, this by their spelling: the same
  // as long as no two of them differ only in case or trailing blanks and none holds a character
  // outside printable ASCII.
  std::unordered_map<std::string, std::string> account_of;  // folded → as the journal spells it
  {
    std::unordered_set<std::string> folded_offices;
    std::string f;
    for (const auto& [office, sums] : offices) {
      // The offices are distinct spellings here, so a refused insert means two that fold alike,
      // such as "a1" and "A1", which the server may treat as one.
      if (!FoldAscii(office, f) || !folded_offices.insert(f).second) return false;
      for (const auto& [code, sum] : sums) {
        if (!FoldAscii(code, f)) return false;
        // One account under several offices is fine, as its spelling agrees; "10a" beside "10A"
        // gives up. The map also serves as the list of distinct accounts for the query below.
        auto [it, fresh] = account_of.emplace(f, code);
        if (!fresh && it->second != code) return false;
      }
    }
  }

  // The side of each account the journal moves, matched by the server; an account it does not
  // find counts for nothing.
  std::unordered_map<std::string, bool> debit;  // as the journal spells it → d_or_k = 'D'
  {
    std::vector<const std::string*> accounts;
    for (const auto& [f, code] : account_of) accounts.push_back(&code);
    constexpr size_t kPerStatement = 1000;
    std::string f;
    // 2500 accounts take three statements, with 1000, 1000 and 500 placeholders.
    for (size_t from = 0; from < accounts.size(); from += kPerStatement) {
      const size_t to = std::min(accounts.size(), from + kPerStatement);
      const std::string sql = "SELECT kode_perk, d_or_k = 'D' FROM perkiraan WHERE kode_perk IN (" +
                              db::Placeholders(to - from) + ")";
      std::vector<db::Value> args;
      for (size_t i = from; i < to; ++i) args.emplace_back(*accounts[i]);
      bool matched = true;
      for (const db::Row& row : conn.Query(sql, args).rows) {
        if (!row[0]) continue;
        // The server returns the spelling of perkiraan, which may differ from the journal's in
        // case or padding; folding leads back to the journal's, under which the sums are kept.
        auto it = FoldAscii(*row[0], f) ? account_of.find(f) : account_of.end();
        if (it == account_of.end()) {
          matched = false;  // found through a character this does not fold
          break;
        }
        // A NULL d_or_k makes the comparison NULL and counts as not debit, like the ELSE branch of
        // the grouped statement.
        debit[it->second] = row[1] && *row[1] == "1";
      }
      if (!matched) return false;
    }
  }

  KeyAdder add(into);
  for (const auto& [office, sums] : offices)
    for (const auto& [code, sum] : sums) {
      auto side = debit.find(code);
      if (side == debit.end()) continue;
      // sum is debet − kredit, and accounts not on the debit side flip it: debet 30 and kredit 100
      // give −70, stored as 70.
      const __int128 s = side->second ? sum : -sum;
      // Beyond the range the grouped statement fails the load with the sum's own text.
      if (s < std::numeric_limits<Amount>::min() || s > std::numeric_limits<Amount>::max())
        return false;
      if (!add(office, code, static_cast<Amount>(s), failure)) throw Error(failure);
    }
  return true;
}

// Chooses the source: the variant "QXB Gen 2" means the history, otherwise the method "RE Gabung"
// or "RE Folder" the snapshot, and otherwise the journal. Letter case and outer blanks do not
// matter. It touches no slot and needs no mu_; Ensure installs what it returns.
AccService::Loaded AccService::Load(const Context& ctx, const std::string& key,
                                    std::string_view digits) {
  ctx.Check();
  db::PoolPtr main = pool_.GetMain();
  if (!main) throw Error("database Main tidak tersedia");
  const std::string variant(utils::TrimSpace(sysparam_.GetVal(ctx, "LBI_VARIAN_QXB")));
  const std::string method(utils::TrimSpace(sysparam_.GetVal(ctx, "LBI_METODE_PERHITUNGAN")));
  Loaded out;

  // The history and the snapshot share their two forms: offices by reporting code, and should
  // that fail, every row with the offices lacking one under "000".
  auto two_forms = [&](const std::string& from, const std::string& date_cond,
                       const std::vector<db::Value>& args) {
    const std::string first =
        "SELECT k.sandi_cabang, h.kode_perk, SUM(h.saldo_akhir) FROM " + from +
        " h JOIN app_kode_kantor k ON k.kode_kantor = h.kode_kantor WHERE " +
        (date_cond.empty() ? std::string() : date_cond + " AND ") +
        "k.sandi_cabang IS NOT NULL AND k.sandi_cabang <> '' GROUP BY k.sandi_cabang, h.kode_perk";
    const std::string second =
        "SELECT CASE WHEN k.sandi_cabang IS NULL OR k.sandi_cabang = '' THEN '000' ELSE "
        "k.sandi_cabang END AS kode, h.kode_perk, SUM(h.saldo_akhir) FROM " +
        from + " h LEFT JOIN app_kode_kantor k ON k.kode_kantor = h.kode_kantor" +
        (date_cond.empty() ? std::string() : " WHERE " + date_cond) + " GROUP BY kode, h.kode_perk";
    try {
      db::Conn conn = main->Acquire(ctx.DeadlineWithin(kAcquireBound));
      Fill(ctx, conn, first, args, out.table);
    } catch (const std::exception&) {
      // A cancelled or expired context should end here instead of starting the second form. The
      // clear is needed because the first form may have added rows before it failed, and those
      // would count twice.
      ctx.Check();
      out.table.clear();
      // The first connection went out of scope with the try block, so the retry does not hold two
      // at once.
      db::Conn conn = main->Acquire(ctx.DeadlineWithin(kAcquireBound));
      Fill(ctx, conn, second, args, out.table);
    }
  };

  if (SameIgnoringCase(variant, "QXB Gen 2")) {
    out.source = SaldoSource::kHistory;
    two_forms(db::QuoteIdent("acc_history"), "h.tanggal = ?", {key});
  } else if (SameIgnoringCase(method, "RE Gabung") || SameIgnoringCase(method, "RE Folder")) {
    out.source = SaldoSource::kSnapshot;
    // The table name takes the day without its century: "20240229" gives "acc_240229". With fewer
    // than eight digits no such name can be formed, so nothing is read, and skipped keeps Ensure
    // from logging a finished load.
    if (digits.size() <= 7) {
      out.skipped = true;
      return out;
    }
    const std::string table = "acc_" + std::string(digits.substr(2, 6));
    std::string from;
    if (SameIgnoringCase(method, "RE Gabung")) {
      from = db::QuoteIdent(table);
    } else {
      // "RE Folder" finds the table in a second database named after the main one: "bank" leads to
      // bank_re.acc_240229. A blank configured name is replaced by the default here.
      std::string core(utils::TrimSpace(cfg_.GetConfig()->database_main.name));
      from = db::QuoteIdent((core.empty() ? std::string("bpr_db") : core) + "_re", table);
    }
    two_forms(from, "", {});
  } else {
    out.source = SaldoSource::kJournal;
    db::Conn conn = main->Acquire(ctx.DeadlineWithin(kAcquireBound));
    // The server's grouping writes a temporary table once per journal line, which costs more
    // than sending the line: the lines are summed here. Should a line or a sum not fit the
    // cache's units, or a code not compare here as the server compares it, the grouped
    // statement decides. Same result either way: a line with a NULL amount adds nothing, an
    // account not in perkiraan counts for nothing, and kredit − debet is −(debet − kredit).
    if (!SumJournal(ctx, conn, key, out.table)) {
      // SumJournal may have added keys before it met a sum beyond the range; without the clear
      // they would count twice.
      out.table.clear();
      Fill(ctx, conn,
           "SELECT g.kode, g.kode_perk, CASE WHEN p.d_or_k = 'D' THEN g.s ELSE -g.s END FROM "
           "(SELECT IFNULL(m.kode_kantor, '000') AS kode, d.kode_perk, SUM(d.debet - d.kredit) "
           "AS s FROM transaksi_detail d JOIN transaksi_master m ON m.trans_id = d.master_id "
           "WHERE m.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY) GROUP BY kode, d.kode_perk) g JOIN "
           "perkiraan p ON p.kode_perk = g.kode_perk",
           {key}, out.table);
    }
  }
  return out;
}

// Sees to it that the cache holds a table for key whose load began at or after fresh_since;
// time_point::min() accepts one of whatever age. installed is false when the load found no
// balances or a Clear came in between; a failed load throws. digits must stem from the same date
// as key, as the snapshot's table name is made from them.
AccService::EnsureResult AccService::Ensure(const Context& ctx, const std::string& key,
                                            std::string_view digits,
                                            Clock::time_point fresh_since) {
  std::shared_ptr<Slot> slot;
  {
    std::shared_lock lock(mu_);
    if (auto it = slots_.find(key); it != slots_.end()) {
      if (it->second->table && it->second->loaded_at >= fresh_since) {
        return {true, it->second->source};
      }
      slot = it->second;
    }
  }
  if (!slot) {
    std::unique_lock lock(mu_);
    // Another caller may have made the slot between the two locks; operator[] then finds it, and
    // both wait on the same guard.
    auto& s = slots_[key];
    if (!s) s = std::make_shared<Slot>();
    slot = s;
  }
  // Callers for the same date wait here while one loads. mu_ is free meanwhile, so lookups and
  // loads of other dates go on.
  std::lock_guard guard(slot->guard);
  uint64_t epoch = 0;
  {
    std::shared_lock lock(mu_);
    // Second look after the wait: the previous holder of the guard may just have installed a table
    // that is fresh enough.
    if (slot->table && slot->loaded_at >= fresh_since) return {true, slot->source};
    epoch = epoch_;
  }
  // The start counts, not the end, because entries booked during the load may be missing from it.
  // If a load runs from 10 to 20 and a reload is asked for at 15, loaded_at is 10 and the reload
  // reads again.
  const Clock::time_point started = Clock::now();
  Loaded loaded;
  try {
    loaded = Load(ctx, key, digits);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [ACC] Gagal preload saldo perkiraan tanggal {}: {}", key, e.what());
    std::shared_ptr<const SaldoTable> stale;
    {
      std::unique_lock lock(mu_);
      // A failed load also drops the former table, so the date is uncached afterwards and old
      // balances are not served. stale lives outside the locked block, so the table is freed after
      // mu_ is released.
      stale = std::move(slot->table);
      slot->table.reset();
      // A date that failed becomes the last one too, so GetSaldoMap() without a date then names it
      // with no balances. After a Clear the field is left alone.
      if (epoch == epoch_) last_loaded_ = key;
    }
    throw Wrap("Gagal preload saldo perkiraan tanggal " + key, e);
  }
  if (!loaded.skipped) {
    ROVALT_LOG("📊 [ACC] PreloadSaldo selesai untuk tanggal {}: {} saldo perkiraan termuat", key,
               loaded.table.size());
  }
  auto table = std::make_shared<const SaldoTable>(std::move(loaded.table));
  // Declared before the lock and therefore destroyed after it, which keeps this order on the early
  // returns as well.
  std::vector<std::shared_ptr<const SaldoTable>> garbage;  // freed after the lock is let go
  std::unique_lock lock(mu_);
  if (epoch != epoch_) return {false, loaded.source};  // read from the database before a Clear
  slot->source = loaded.source;
  last_loaded_ = key;
  garbage.push_back(std::move(slot->table));
  // An empty result is not kept: the next request for the date loads again, and a later Evict
  // removes the idle slot.
  if (table->empty()) {
    slot->table.reset();
    return {false, loaded.source};
  }
  slot->table = std::move(table);
  slot->loaded_at = started;
  // fetch_add returns the former value, so + 1 stores the clock's new one and marks this date as
  // the most recently used.
  slot->last_use.store(use_clock_.fetch_add(1) + 1, std::memory_order_relaxed);
  slots_[key] = slot;  // again, should a load of other dates have evicted it meanwhile
  Evict(key, garbage);
  lock.unlock();
  garbage.clear();
  return {true, loaded.source};
}

// Needs mu_ held exclusively. The first pass drops idle slots without a table and counts the rest;
// the second removes the least recently used dates until both limits hold. keep is spared and one
// date remains, even if it alone exceeds max_entries. Removed tables go to garbage for the caller
// to free.
void AccService::Evict(const std::string& keep,
                       std::vector<std::shared_ptr<const SaldoTable>>& garbage) {
  size_t dates = 0, entries = 0;
  for (auto it = slots_.begin(); it != slots_.end();) {
    Slot& s = *it->second;
    // Blocking here could deadlock, as the holder of a guard may be waiting for mu_. The
    // comparison with keep must stand before try_lock: the caller already owns that slot's guard
    // and must not try it again.
    if (!s.table && it->first != keep && s.guard.try_lock()) {
      // Nobody is loading it: a failed or empty date leaves no trace.
      s.guard.unlock();
      it = slots_.erase(it);
      continue;
    }
    if (s.table) {
      ++dates;
      entries += s.table->size();
    }
    ++it;
  }
  while ((dates > opts_.max_dates || entries > opts_.max_entries) && dates > 1) {
    auto victim = slots_.end();
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
      if (it->first == keep || !it->second->table) continue;
      if (victim == slots_.end()) {
        victim = it;
        continue;
      }
      const Slot& a = *it->second;
      const Slot& b = *victim->second;
      const uint64_t ua = a.last_use.load(std::memory_order_relaxed);
      const uint64_t ub = b.last_use.load(std::memory_order_relaxed);
      // The lowest last_use goes first; on a tie, the table whose load began earlier.
      if (ua < ub || (ua == ub && a.loaded_at < b.loaded_at)) victim = it;
    }
    if (victim == slots_.end()) break;
    --dates;
    entries -= victim->second->table->size();
    garbage.push_back(std::move(victim->second->table));
    victim->second->table.reset();
    slots_.erase(victim);
  }
}

// --- lookups -----------------------------------------------------------------------------------

std::optional<Amount> AccService::Lookup(const std::string& date, std::string_view office,
                                         std::string_view account) const {
  // No value means that the date is not cached and a load is due. A cached date that lacks the key
  // gives 0 instead, so an unknown account does not set off a load on each lookup.
  std::string key;
  key.reserve(office.size() + 1 + account.size());
  key.append(office).append("_").append(account);
  std::shared_lock lock(mu_);
  auto it = slots_.find(date);
  if (it == slots_.end() || !it->second->table) return std::nullopt;
  const Slot& slot = *it->second;
  // Lookups hold mu_ shared and still write here, hence the atomics. Two that race may both
  // advance the clock, which affects nothing but the order of eviction.
  const uint64_t now = use_clock_.load(std::memory_order_relaxed);
  if (slot.last_use.load(std::memory_order_relaxed) != now) {
    // The first lookup since the clock moved makes this date the most recent one; further
    // lookups of it write nothing until another date is used or loaded.
    slot.last_use.store(use_clock_.fetch_add(1, std::memory_order_relaxed) + 1,
                        std::memory_order_relaxed);
  }
  const SaldoTable& t = *slot.table;
  if (auto v = t.find(key); v != t.end()) return v->second;
  if (office == "000") {
    // Falls back to the key without an office: substr(3) turns "000_101" into "_101".
    if (auto v = t.find(std::string_view(key).substr(3)); v != t.end()) return v->second;
  }
  return Amount{0};
}

// Answers from the cache and loads the date on a miss. An empty account, a load without balances
// and a failed load come out as 0, so callers see no exception from the load. An empty kantor
// means "000", and "-101" gives the negated balance of "101".
Amount AccService::SaldoUnits(const Context& ctx, std::string_view kode_perk,
                              const std::string& key, std::string_view digits,
                              std::string_view kantor) {
  bool negate = false;
  const std::string_view account = AccountOf(kode_perk, negate);
  if (account.empty()) return 0;
  const std::string_view office = kantor.empty() ? std::string_view("000") : kantor;
  // A load of other dates may evict this one between the load and the read; a few rounds
  // settle it.
  for (int round = 0; round < 3; ++round) {
    if (auto v = Lookup(key, office, account)) return negate ? -*v : *v;
    try {
      if (!Ensure(ctx, key, digits, Clock::time_point::min()).installed) return 0;
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

void AccService::PreloadSaldo(const Context& ctx, std::string_view tanggal) {
  const DateArg d = ParseDate(tanggal);
  Ensure(ctx, d.key, d.digits, Clock::time_point::min());
}

void AccService::ReloadSaldo(const Context& ctx, std::string_view tanggal) {
  // Taken before the wait in Ensure, so a table whose load began earlier does not count as fresh,
  // while one that another caller began loading after this moment is shared.
  const Clock::time_point asked = Clock::now();
  const DateArg d = ParseDate(tanggal);
  Ensure(ctx, d.key, d.digits, asked);
}

double AccService::GetSaldo(const Context& ctx, std::string_view kode_perk,
                            std::string_view tanggal, std::string_view kantor) {
  const DateArg d = ParseDate(tanggal);
  return AmountToDouble(SaldoUnits(ctx, kode_perk, d.key, d.digits, kantor));
}

// Copies the whole table under the shared lock, so later reloads do not affect the result. The
// rounds cover an eviction between Ensure and the lock. Without balances, saldo stays empty and
// source is still set; a failed load throws, unlike in GetSaldo.
SaldoMap AccService::GetSaldoMap(const Context& ctx, std::string_view tanggal) {
  const DateArg d = ParseDate(tanggal);
  SaldoMap out;
  out.tanggal = d.key;
  for (int round = 0; round < 3; ++round) {
    const EnsureResult r = Ensure(ctx, d.key, d.digits, Clock::time_point::min());
    out.source = r.source;
    if (!r.installed) return out;
    std::shared_lock lock(mu_);
    if (auto it = slots_.find(d.key); it != slots_.end() && it->second->table) {
      out.source = it->second->source;
      out.saldo = *it->second->table;
      return out;
    }
  }
  return out;
}

// Shows the date last loaded or tried, without loading. If it has been evicted, tanggal still
// names it and saldo is empty; after Clear both are empty.
SaldoMap AccService::GetSaldoMap() const {
  SaldoMap out;
  std::shared_lock lock(mu_);
  out.tanggal = last_loaded_;
  if (auto it = slots_.find(last_loaded_); it != slots_.end()) {
    out.source = it->second->source;
    if (it->second->table) out.saldo = *it->second->table;
  }
  return out;
}

SaldoSource AccService::SumberSaldo(const Context& ctx, std::string_view tanggal) {
  const DateArg d = ParseDate(tanggal);
  // The source is known from a cached table or a load, so asking for an uncached date reads its
  // balances too.
  return Ensure(ctx, d.key, d.digits, Clock::time_point::min()).source;
}

double AccService::HitungSaldoMulti(const Context& ctx, std::string_view kode_list,
                                    std::string_view tanggal) {
  const DateArg d = ParseDate(tanggal);
  try {
    Ensure(ctx, d.key, d.digits, Clock::time_point::min());
  } catch (const std::exception&) {
    // The pieces then answer 0, as single lookups do.
  }
  // Summed exactly in Amount's units and converted once at the end, so rounding does not add up
  // over the pieces.
  __int128 sum = 0;
  size_t start = 0;
  // The <= lets the empty tail after a final separator run once: for "101," the second round finds
  // "", skips it and leaves start past the end.
  while (start <= kode_list.size()) {
    size_t end = kode_list.find_first_of(",;\r\n", start);
    if (end == std::string_view::npos) end = kode_list.size();
    std::string_view piece = utils::TrimSpace(kode_list.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    // "101, -102; 103" is the balance of 101 less that of 102 plus that of 103. SaldoUnits takes
    // off a further sign, so "--101" is added.
    bool subtract = false;
    if (piece.starts_with('-')) {
      subtract = true;
      piece = utils::TrimSpace(piece.substr(1));
    }
    const Amount v = SaldoUnits(ctx, piece, d.key, d.digits, "000");
    sum += subtract ? -static_cast<__int128>(v) : static_cast<__int128>(v);
  }
  return ToDouble(sum);
}

// --- direct reads ------------------------------------------------------------------------------

double AccService::GetSaldoKas(const Context& ctx, std::string_view kode_perk,
                               std::string_view tanggal, std::string_view kantor) {
  // Gives one month's movement of an account, counting transactions that have some line on an
  // account starting with 101. The day in tanggal does not matter. A bad month, an account not in
  // perkiraan or a database failure gives 0.
  const std::string digits = ParseDate(tanggal).digits;
  if (digits.size() < 6) return 0;
  const int year = std::stoi(digits.substr(0, 4));
  const int month = std::stoi(digits.substr(4, 2));
  if (month < 1 || month > 12) return 0;
  auto day_one = [](int y, int m) {
    return std::to_string(y) + (m < 10 ? "-0" : "-") + std::to_string(m) + "-01";
  };
  const std::string from = day_one(year, month);
  // The first day of the next month is an excluded bound, so times on the last day count: 2024-12
  // runs from 2024-12-01 to before 2025-01-01.
  const std::string to = month == 12 ? day_one(year + 1, 1) : day_one(year, month + 1);
  const std::string account(utils::TrimSpace(kode_perk));
  try {
    ctx.Check();
    db::PoolPtr main = pool_.GetMain();
    if (!main) return 0;
    db::Conn conn = main->Acquire(ctx.DeadlineWithin(kAcquireBound));
    // EXISTS instead of another join keeps a line from being counted once per matching 101 line of
    // its transaction.
    std::string sql =
        "SELECT SUM(d.debet), SUM(d.kredit) FROM transaksi_detail d JOIN transaksi_master m ON "
        "m.trans_id = d.master_id WHERE d.kode_perk = ? AND m.tgl_trans >= ? AND m.tgl_trans < ? "
        "AND EXISTS (SELECT 1 FROM transaksi_detail k WHERE k.master_id = d.master_id AND "
        "k.kode_perk LIKE '101%')";
    std::vector<db::Value> args = {account, from, to};
    // An empty kantor or "*" leaves the filter out, which adds the offices together.
    if (!kantor.empty() && kantor != "*") {
      sql += " AND m.kode_kantor = ?";
      args.emplace_back(std::string(kantor));
    }
    db::ResultSet sums = conn.Query(sql, args);
    db::ResultSet kind =
        conn.Query("SELECT d_or_k FROM perkiraan WHERE kode_perk = ? LIMIT 1", {account});
    if (sums.rows.empty() || kind.rows.empty() || !kind.rows[0][0]) return 0;
    const Amount debet = AmountOf(sums.rows[0][0]).value_or(0);
    const Amount kredit = AmountOf(sums.rows[0][1]).value_or(0);
    const std::string_view dk = utils::TrimSpace(*kind.rows[0][0]);
    // Widened before the subtraction, so the difference of two Amounts cannot overflow. The side
    // decides the sign: debet 100 and kredit 30 give 70 for "D" and −70 for "K".
    if (SameIgnoringCase(dk, "D")) return ToDouble(static_cast<__int128>(debet) - kredit);
    if (SameIgnoringCase(dk, "K")) return ToDouble(static_cast<__int128>(kredit) - debet);
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
}

double AccService::GetSaldoCLS(const Context& ctx, std::string_view kode_perk,
                               std::string_view tanggal, std::string_view kantor) {
  const std::string digits = Digits(tanggal);
  // Reads a single day. Eight digits become the dashed form; other text goes to the server as
  // given, so "2024-02" is not extended to the month's end as ParseDate would do.
  const std::string day = digits.size() == 8 ? ParseDate(digits).key : std::string(tanggal);
  const std::string account(utils::TrimSpace(kode_perk));
  try {
    ctx.Check();
    db::PoolPtr main = pool_.GetMain();
    if (!main) return 0;
    db::Conn conn = main->Acquire(ctx.DeadlineWithin(kAcquireBound));
    std::string sql =
        "SELECT SUM(d.debet), SUM(d.kredit), COUNT(*) FROM transaksi_detail d JOIN "
        "transaksi_master m ON m.trans_id = d.master_id WHERE d.kode_perk = ? AND m.kode_jurnal = "
        "'CLS' AND m.tgl_trans >= ? AND m.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY)";
    std::vector<db::Value> args = {account, day, day};
    if (!kantor.empty() && kantor != "*") {
      sql += " AND m.kode_kantor = ?";
      args.emplace_back(std::string(kantor));
    }
    db::ResultSet sums = conn.Query(sql, args);
    // Without a matching line the answer is 0 and the account's type need not be read.
    if (sums.rows.empty() || sums.rows[0][2].value_or("0") == "0") return 0;
    const Amount debet = AmountOf(sums.rows[0][0]).value_or(0);
    const Amount kredit = AmountOf(sums.rows[0][1]).value_or(0);
    db::ResultSet type =
        conn.Query("SELECT type_perk FROM perkiraan WHERE kode_perk = ? LIMIT 1", {account});
    const bool income = !type.rows.empty() && type.rows[0][0] &&
                        SameIgnoringCase(utils::TrimSpace(*type.rows[0][0]), "PENDAPATAN");
    // The type is tested before the code. With debet 100 and kredit 30, a PENDAPATAN account gives
    // 100, another account starting with 3 gives 70, and the rest give 30.
    if (income) return AmountToDouble(debet);
    if (account.starts_with('3')) return ToDouble(static_cast<__int128>(debet) - kredit);
    return AmountToDouble(kredit);
  } catch (const std::exception&) {
    return 0;
  }
}

// --- housekeeping ------------------------------------------------------------------------------

void AccService::Clear() {
  std::unordered_map<std::string, std::shared_ptr<Slot>, SaldoTableHash, std::equal_to<>> old;
  {
    std::unique_lock lock(mu_);
    old.swap(slots_);
    last_loaded_.clear();
    // Ensure compares this with the value it saw before its load and discards the result when they
    // differ.
    ++epoch_;
    // A caller in Ensure may still hold a slot's pointer; with the table left in place it would
    // report the old balances as installed.
    for (auto& [key, slot] : old) slot->table.reset();
  }
}

std::vector<std::string> AccService::CachedDates() const {
  std::shared_lock lock(mu_);
  std::vector<std::string> out;
  for (const auto& [key, slot] : slots_) {
    if (slot->table) out.push_back(key);
  }
  // The map has no order of its own; keys in the form YYYY-MM-DD sort by time when compared as
  // text.
  std::sort(out.begin(), out.end());
  return out;
}

size_t AccService::CachedEntries() const {
  std::shared_lock lock(mu_);
  size_t n = 0;
  for (const auto& [key, slot] : slots_) {
    // Counts keys, as Evict does for max_entries, and not accounts: one account of office "001"
    // alone makes three.
    if (slot->table) n += slot->table->size();
  }
  return n;
}

}  // namespace rovalt::service
