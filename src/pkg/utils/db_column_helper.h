#pragma once
// Lets query builders name optional core-banking columns: installations differ, so before a query
// names such a column the builder asks whether it exists and gets either a column reference for
// the SQL or a fallback expression. One helper serves the whole process; the reconnect listener
// hands it the new main pool.

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pkg/database/database.h"

namespace rovalt::utils {

// Thread-safe. Answers (negative ones and those of a failed query, which is logged, too) are
// cached until SetDB or ClearSchemaProbeCaches; lookups share the read-write lock, stores and
// SetDB take it exclusively, and the database is asked without holding it.
class DbColumnHelper {
 public:
  explicit DbColumnHelper(db::PoolPtr pool);

  // Makes `pool` the helper's pool and starts an empty cache.
  void SetDB(db::PoolPtr pool);

  // "<alias>.<column>" (the column as the caller spelled it; the column alone when the alias is
  // empty) when `schema`.`table` has that column, else `fallback`. No pool: `fallback`.
  // The caller's names are code constants; they reach the SQL only as bound values.
  std::string GetColumnNameOrDefault(std::string_view schema, std::string_view table,
                                     std::string_view column, std::string_view fallback,
                                     std::string_view alias);

  // "t." + the table's `joint_account` or `join_account` column (the first the server lists),
  // else "''".
  std::string GetJointAccountColumnName(std::string_view schema, std::string_view table);

  // The reference of `saldo_blokir`, else of `nominal_blokir`, else "0".
  std::string GetSaldoBlokirColumnName(std::string_view schema, std::string_view table,
                                       std::string_view alias);

  // The reference of `gol_debitur`, else `slik_kode_gol_debitur`, else `kode_gol_debitur`,
  // else "''".
  std::string GetGolDebiturColumnName(std::string_view schema, std::string_view table,
                                      std::string_view alias);

 private:
  // The cached answer for `key`, else `ask(pool)`'s, stored unless the pool or the schema
  // generation changed while it ran.
  template <typename Ask>
  std::string Cached(const std::string& key, std::string_view fallback, Ask ask);

  std::shared_mutex mu_;
  db::PoolPtr pool_;
  uint64_t epoch_ = 0;       // bumped by SetDB
  uint64_t generation_ = 0;  // SchemaProbeGeneration() the cache was filled under
  std::unordered_map<std::string, std::string> cache_;
};

}  // namespace rovalt::utils
