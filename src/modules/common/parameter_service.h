#pragma once
// The settings screens' operations on `sys_mysysid`. The table is found by the same rule as the
// settings cache (SettingsSchema), so a screen edits exactly what the calculations read; the
// configuration is read on every call. Saving leaves the settings cache alone: a key read before
// keeps its old value until SysParamService::Refresh or ClearCache. Refusals and database
// failures throw rovalt::Error with their cause. Thread-safe (no state of its own).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "modules/common/parameter_repository.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// The prefixes of /api/setting-parameter and of /api/setting-parameter-slik.
extern const std::vector<std::string> kAllParameterPrefixes;
extern const std::vector<std::string> kSlikParameterPrefixes;

class ParameterService {
 public:
  ParameterService(Manager& cfg, db::DBPool& pool, repository::ParameterRepository& repo)
      : cfg_(cfg), pool_(pool), repo_(repo) {}

  std::vector<repository::SettingParameterItem> ListAll(const Context& ctx);
  std::vector<repository::SettingParameterItem> ListSlik(const Context& ctx);
  // The rows whose keys begin with one of `prefixes` (fixed texts of a module).
  std::vector<repository::SettingParameterItem> ListPrefixed(
      const Context& ctx, const std::vector<std::string>& prefixes);
  std::optional<repository::SettingParameterItem> GetOne(const Context& ctx,
                                                         const std::string& key);

  // Renames and sets the row `old_key`, or inserts `new_key` when there is none; answers
  // "update" or "insert". `new_key` is stored as given, blanks included; a blank `old_key` or
  // `new_key` throws "keyname wajib diisi". `value` nullopt writes NULL. A blank `keterangan`
  // keeps the stored description of an updated row and is written as given by an insert.
  std::string Upsert(const Context& ctx, const std::string& old_key, const std::string& new_key,
                     const std::optional<std::string>& value, const std::string& keterangan);

  // Upsert of every (key, value), the key as old and new name, in one transaction: all keys are
  // written or none. Same refusals as Upsert; the settings cache is left alone.
  void UpsertAll(const Context& ctx,
                 const std::vector<std::pair<std::string, std::optional<std::string>>>& items,
                 const std::string& keterangan);

  // The number of rows deleted.
  uint64_t Delete(const Context& ctx, const std::string& key);

 private:
  std::string Schema(const Context& ctx) const;

  Manager& cfg_;
  db::DBPool& pool_;
  repository::ParameterRepository& repo_;
};

}  // namespace rovalt::service
