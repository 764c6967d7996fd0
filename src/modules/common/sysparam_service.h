#pragma once
// The one reader of the settings in `sys_mysysid` for every module: each key is read from the
// database once and kept in a process-wide cache, so the many lookups of a calculation cost no
// round trip. One instance per process, created by the composition root before any module and
// handed to every module by reference.
//
// Thread-safe. A hit takes the read lock; a store, Refresh and ClearCache the write lock; no
// query ever runs under the lock. A miss costs three or four queries on the system pool (asked
// for anew on every miss, so a reconnected pool is used at once): one or two schema counts, the
// bank index and the value; GetVals pays the first ones once for all its misses. A key without a
// row is not cached: it queries on every lookup.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// The settings lookup as the SLIK report services (SysParamGetter) and the SCV module
// (SysConfigGetter) hold it.
class SysParamGetter {
 public:
  virtual ~SysParamGetter() = default;
  // The value of the setting, "" when it is absent or unreadable. Thread-safe; never throws.
  virtual std::string Get(const std::string& key) = 0;
};
using SysConfigGetter = SysParamGetter;

class SysParamService final : public SysParamGetter {
 public:
  // `cfg` and `pool` outlive the service; both are read on every miss.
  SysParamService(Manager& cfg, db::DBPool& pool) : cfg_(cfg), pool_(pool) {}

  // The stored text of the setting, unchanged (blanks included); "" when it is empty, absent or
  // cannot be read. The key is trimmed and otherwise taken as given: "lbi_sandi_bank" is an
  // entry of its own. This bank's value column wins over `keyvalue` when it is neither NULL nor
  // blank. Empty values are cached, absent rows and failed reads are not. A done `ctx` skips
  // the queries (the answer is ""). Never throws.
  std::string GetVal(const Context& ctx, std::string_view key);
  // GetVal with the background context.
  std::string Get(const std::string& key) override;
  std::string GetWithContext(const Context& ctx, std::string_view key) { return GetVal(ctx, key); }
  // GetVal of each key, in order, the misses read together in one statement: what a
  // calculation reading several settings at its start asks for. Same answers, caching and
  // warnings as GetVal key by key (a failed joint read falls back to that). Never throws.
  std::vector<std::string> GetVals(const Context& ctx, const std::vector<std::string_view>& keys);

  // Drops the entry of the trimmed key, so its next lookup reads the table again.
  void Refresh(std::string_view key);
  // Drops every entry (POST /api/admin/refresh-sysparam, a change of the bank's database).
  void ClearCache(const Context& ctx = {});

  // The schema that holds `sys_mysysid` (SettingsSchema over the current configuration and
  // system pool). Never throws.
  std::string ActualDbSys(const Context& ctx);

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Cache = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;

  // Where a miss reads its value: the settings schema and this bank's value column, worked out
  // anew for every miss (a bank's index changed in the table is seen at the next one).
  struct Location {
    std::string schema, column;
  };
  // nullopt when the context is done or the schema name is not valid.
  std::optional<Location> Locate(const Context& ctx, const db::PoolPtr& sys);
  // The value from the database, or nullopt (nothing to cache).
  std::optional<std::string> Read(const Context& ctx, const std::string& key, uint64_t generation);
  // Stores a value read under `generation` unless a ClearCache came since.
  void Store(const std::string& key, const std::string& value, uint64_t generation);
  // Logs once per cache generation that this bank's column is missing from the table.
  void WarnMissingColumn(const std::string& schema, const std::string& column, uint64_t generation);

  Manager& cfg_;
  db::DBPool& pool_;
  mutable std::shared_mutex mu_;
  Cache cache_;
  // Bumped by ClearCache: a miss that began before a clear does not store its (older) value.
  uint64_t generation_ = 0;
  std::atomic<uint64_t> warned_generation_{~uint64_t{0}};
};

}  // namespace rovalt::service
