/*
 * Answers settings lookups from a shared cache and reads the table on a miss. A miss notes the
 * cache generation under the read lock, locates the schema and column, queries without holding the
 * lock, then stores the value only if the generation is unchanged. GetVals does the same with one
 * joint statement and falls back to GetVal for each missing key.
 */
#include "modules/common/sysparam_service.h"

#include <mutex>
#include <unordered_map>

#include "modules/common/settings_table.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

constexpr unsigned kErrBadField = 1054;  // ER_BAD_FIELD_ERROR: this bank's column is missing

// The value of a row read as (…, keyvalue, this bank's column) from `at`: this bank's value when
// it is neither NULL nor blank, else the shared one ("" for NULL).
std::string ValueOf(const db::Row& row, size_t at) {
  // Both callers select keyvalue directly before the bank's column. ("A", " ") gives "A", ("A",
  // "B") gives "B", and two NULLs give "".
  if (row.size() > at + 1 && row[at + 1] && !utils::TrimSpace(*row[at + 1]).empty())
    return *row[at + 1];
  return row.size() > at ? row[at].value_or("") : std::string();
}

}  // namespace

std::string SysParamService::GetVal(const Context& ctx, std::string_view key) {
  const std::string_view k = utils::TrimSpace(key);
  if (k.empty()) return {};
  uint64_t generation = 0;
  {
    std::shared_lock lock(mu_);
    if (auto it = cache_.find(k); it != cache_.end()) return it->second;
    // Taken under the same lock as the failed lookup, so a ClearCache at any later moment makes
    // Store discard what this miss reads.
    generation = generation_;
  }
  const std::string trimmed(k);
  std::optional<std::string> value = Read(ctx, trimmed, generation);
  // nullopt means an absent row or a failed read and is not cached; an empty string is a real
  // value and goes on to Store.
  if (!value) return {};
  Store(trimmed, *value, generation);
  return std::move(*value);
}

std::string SysParamService::Get(const std::string& key) { return GetVal(Context(), key); }

std::vector<std::string> SysParamService::GetVals(const Context& ctx,
                                                  const std::vector<std::string_view>& keys) {
  std::vector<std::string> out(keys.size());
  std::vector<size_t> missing;  // positions still to read
  uint64_t generation = 0;
  {
    std::shared_lock lock(mu_);
    generation = generation_;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string_view k = utils::TrimSpace(keys[i]);
      if (k.empty()) continue;
      // Positions are kept rather than keys, so a key asked for twice gets its answer in both
      // places.
      if (auto it = cache_.find(k); it != cache_.end()) out[i] = it->second;
      else missing.push_back(i);
    }
  }
  if (missing.empty()) return out;
  bool joint = false;
  // A single miss gains nothing from a joint statement and goes straight to GetVal below.
  if (missing.size() > 1 && !ctx.Done()) {
    // One statement of one-row branches: each branch is the lookup GetVal makes, so a key
    // matches exactly the rows its own lookup would (the column's collation decides), and the
    // key it answers for comes back with it.
    try {
      db::PoolPtr sys = pool_.GetSys();
      const std::optional<Location> loc = sys ? Locate(ctx, sys) : std::nullopt;
      if (loc && !ctx.Done()) {
        const std::string branch = "(SELECT ?, keyvalue, " + db::QuoteIdent(loc->column) + " FROM " +
                                   QualifiedSettingsTable(loc->schema) +
                                   " WHERE keyname = ? LIMIT 1)";
        std::string sql;
        std::vector<db::Value> args;
        for (size_t i : missing) {
          const std::string k(utils::TrimSpace(keys[i]));
          sql += (sql.empty() ? "" : " UNION ALL ") + branch;
          // Bound twice for each branch: once as the selected label, once for the WHERE. The order
          // must follow the placeholders in branch.
          args.push_back(k);
          args.push_back(k);
        }
        const db::ResultSet rs = sys->Query(sql, args);
        std::unordered_map<std::string, std::string> read;
        for (const db::Row& row : rs.rows) {
          if (row.size() < 3 || !row[0]) continue;
          std::string value = ValueOf(row, 1);
          // The label is the trimmed key as asked for, so the cache entry is found again under the
          // same spelling that GetVal looks up.
          Store(*row[0], value, generation);
          read.emplace(*row[0], std::move(value));
        }
        for (size_t i : missing)
          if (auto it = read.find(std::string(utils::TrimSpace(keys[i]))); it != read.end())
            out[i] = it->second;
        // Set even when some keys had no row: those stay "" and are not queried a second time.
        // Without a pool or a location it stays false.
        joint = true;
      }
    } catch (const std::exception&) {
      // Read key by key below: the single lookups report a missing column as they always do.
    }
  }
  if (!joint)
    for (size_t i : missing) out[i] = GetVal(ctx, keys[i]);
  return out;
}

void SysParamService::Refresh(std::string_view key) {
  const std::string_view k = utils::TrimSpace(key);
  std::unique_lock lock(mu_);
  // Erasing through the iterator lets the transparent hash work on the string_view without
  // building a string.
  if (auto it = cache_.find(k); it != cache_.end()) cache_.erase(it);
}

void SysParamService::ClearCache(const Context&) {
  Cache old;
  {
    std::unique_lock lock(mu_);
    // The old entries move into a local that outlives the lock, so readers do not wait while they
    // are freed. The generation must change under the same lock as the swap, or a Store could slip
    // an older value into the new cache.
    old.swap(cache_);
    ++generation_;
  }
}

std::string SysParamService::ActualDbSys(const Context& ctx) {
  return SettingsSchema(ctx, *cfg_.GetConfig(), pool_.GetSys());
}

std::optional<SysParamService::Location> SysParamService::Locate(const Context& ctx,
                                                                const db::PoolPtr& sys) {
  Location loc;
  loc.schema = SettingsSchema(ctx, *cfg_.GetConfig(), sys);
  // SettingsSchema may have cut its checks short because ctx ended, so its answer is not used
  // then.
  if (ctx.Done()) return std::nullopt;
  try {
    loc.column = BankValueColumn(*sys, loc.schema);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return loc;
}

void SysParamService::Store(const std::string& key, const std::string& value, uint64_t generation) {
  std::unique_lock lock(mu_);
  // The comparison and the insert share one write lock, so no clear can fall between them. A miss
  // begun in generation 3 stores nothing once the counter is 4.
  if (generation_ == generation) cache_.insert_or_assign(key, value);
}

std::optional<std::string> SysParamService::Read(const Context& ctx, const std::string& key,
                                                 uint64_t generation) {
  if (ctx.Done()) return std::nullopt;
  db::PoolPtr sys = pool_.GetSys();
  if (!sys) return std::nullopt;
  const std::optional<Location> loc = Locate(ctx, sys);
  if (!loc) return std::nullopt;
  db::ResultSet rs;
  try {
    if (ctx.Done()) return std::nullopt;
    rs = sys->Query("SELECT keyvalue, " + db::QuoteIdent(loc->column) + " FROM " +
                        QualifiedSettingsTable(loc->schema) + " WHERE keyname = ? LIMIT 1",
                    {key});
  } catch (const db::DbError& e) {
    // Only a bank's own column is reported; an unknown-column error while reading the plain column
    // stays silent.
    if (e.code() == kErrBadField && loc->column != kPlainValueColumn) {
      WarnMissingColumn(loc->schema, loc->column, generation);
    }
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (rs.rows.empty()) return std::nullopt;
  return ValueOf(rs.rows[0], 0);
}

void SysParamService::WarnMissingColumn(const std::string& schema, const std::string& column,
                                        uint64_t generation) {
  // The exchange lets one of several concurrent misses in a generation log. The initial value is
  // the largest uint64, so generation 0 still gets its warning, and a ClearCache allows a new one.
  if (warned_generation_.exchange(generation) == generation) return;
  ROVALT_LOG(
      "⚠️ [SYSPARAM] Kolom {} (SYS_INDEX_MY_ID) tidak ada di {}.sys_mysysid; semua "
      "parameter terbaca kosong",
      column, schema);
}

}  // namespace rovalt::service
