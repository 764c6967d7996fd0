#pragma once
// The settings table `sys_mysysid` as the settings screens edit it, on the system pool. Every
// call reads this bank's value column anew (BankValueColumn) and lists, reads and writes that
// column only. The schema comes from the caller (ParameterService resolves it). Every operation
// throws rovalt::Error with the database's message, or "database sistem tidak terhubung".
// Thread-safe (no state of its own).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::repository {

// One setting as the endpoints return it; NULL columns are nullopt.
struct SettingParameterItem {
  std::string keyname;
  std::optional<std::string> keyvalue;  // this bank's value column, without fallback
  std::optional<std::string> keterangan;
};

class ParameterRepository {
 public:
  explicit ParameterRepository(db::DBPool& pool) : pool_(pool) {}

  // The rows whose first characters equal one of `prefixes` (fixed texts of the system; the
  // table's collation decides about letter case), by KEYNAME descending.
  std::vector<SettingParameterItem> ListParameters(const Context& ctx, const std::string& schema,
                                                   const std::vector<std::string>& prefixes);
  // The first row whose KEYNAME equals `key`, nullopt when there is none.
  std::optional<SettingParameterItem> GetParameter(const Context& ctx, const std::string& schema,
                                                   const std::string& key);
  // With no row named `old_key`: inserts `new_key`, `value` (nullopt: NULL) and `keterangan`;
  // answers "insert". Otherwise renames every row named `old_key` to `new_key` and sets its
  // value; `keterangan` replaces the description only when it is not blank (a screen that sends
  // none must not wipe it); answers "update".
  std::string UpsertParameter(const Context& ctx, const std::string& schema,
                              const std::string& old_key, const std::string& new_key,
                              const std::optional<std::string>& value,
                              const std::string& keterangan);
  // UpsertParameter of each (key, value) with the key as old and new name, all in one
  // transaction on one connection: every row is written or none.
  void UpsertParameters(const Context& ctx, const std::string& schema,
                        const std::vector<std::pair<std::string, std::optional<std::string>>>& items,
                        const std::string& keterangan);
  // The number of rows deleted.
  uint64_t DeleteParameter(const Context& ctx, const std::string& schema, const std::string& key);

 private:
  db::PoolPtr Sys(const Context& ctx) const;

  db::DBPool& pool_;
};

}  // namespace rovalt::repository
