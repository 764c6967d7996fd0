/*
 * Turns a question about an optional column into a piece of SQL text, probing INFORMATION_SCHEMA
 * and remembering the answer. The public lookups hand a key and a probe to Cached, which runs the
 * probe without the lock when the cache has no entry. An epoch and a schema generation, noted
 * before the probe, decide whether its result may still be stored.
 */
#include "pkg/utils/db_column_helper.h"

#include <fmt/format.h>

#include <mutex>

#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::utils {

namespace {

// The first COLUMN_NAME of the result, or "".
std::string FirstName(const db::ResultSet& rs) {
  if (rs.rows.empty() || rs.rows[0].empty() || !rs.rows[0][0]) return {};
  return *rs.rows[0][0];
}

}  // namespace

DbColumnHelper::DbColumnHelper(db::PoolPtr pool)
    : pool_(std::move(pool)), generation_(SchemaProbeGeneration()) {}

void DbColumnHelper::SetDB(db::PoolPtr pool) {
  std::unique_lock lock(mu_);
  pool_ = std::move(pool);
  // A lookup still running on the old pool noted the previous epoch; the bump makes Cached keep
  // its answer out of the new database's cache.
  ++epoch_;
  generation_ = SchemaProbeGeneration();
  cache_.clear();
}

template <typename Ask>
std::string DbColumnHelper::Cached(const std::string& key, std::string_view fallback, Ask ask) {
  const uint64_t generation = SchemaProbeGeneration();
  db::PoolPtr pool;
  uint64_t epoch = 0;
  {
    std::shared_lock lock(mu_);
    if (!pool_) return std::string(fallback);
    // After a generation change the entries count as misses; clearing them needs the exclusive
    // lock and so waits for the store below.
    if (generation_ == generation) {
      if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    pool = pool_;
    epoch = epoch_;
  }
  std::string answer;
  try {
    answer = ask(*pool);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal memeriksa kolom {}: {}", key, e.what());
    answer = fallback;
  }
  std::unique_lock lock(mu_);
  // If SetDB moved epoch_ from 3 to 4 meanwhile, the caller still gets its answer but the cache
  // does not.
  if (epoch == epoch_ && generation == SchemaProbeGeneration()) {
    if (generation_ != generation) {
      cache_.clear();
      generation_ = generation;
    }
    cache_[key] = answer;
  }
  return answer;
}

std::string DbColumnHelper::GetColumnNameOrDefault(std::string_view schema,
                                                   std::string_view table,
                                                   std::string_view column,
                                                   std::string_view fallback,
                                                   std::string_view alias) {
  // The cached text is the finished expression, so fallback and alias belong in the key: one
  // column asked with two aliases gives two entries.
  const std::string key = fmt::format("{}.{}.{}.{}.{}", schema, table, column, fallback, alias);
  return Cached(key, fallback, [&](db::Pool& pool) {
    const std::string name = FirstName(pool.Query(
        "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ? "
        "AND TABLE_NAME = ? AND COLUMN_NAME = ? LIMIT 1",
        {std::string(schema), std::string(table), std::string(column)}));
    if (name.empty()) return std::string(fallback);
    return alias.empty() ? std::string(column) : fmt::format("{}.{}", alias, column);
  });
}

std::string DbColumnHelper::GetJointAccountColumnName(std::string_view schema,
                                                      std::string_view table) {
  const std::string key = fmt::format("joint.{}.{}", schema, table);
  return Cached(key, "''", [&](db::Pool& pool) {
    const std::string name = FirstName(pool.Query(
        "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ? "
        "AND TABLE_NAME = ? AND COLUMN_NAME IN ('joint_account', 'join_account') LIMIT 1",
        {std::string(schema), std::string(table)}));
    // The reference is fixed to t, so the query it goes into must give the table that alias.
    return name.empty() ? std::string("''") : "t." + name;
  });
}

std::string DbColumnHelper::GetSaldoBlokirColumnName(std::string_view schema,
                                                     std::string_view table,
                                                     std::string_view alias) {
  for (const char* column : {"saldo_blokir", "nominal_blokir"}) {
    // An empty answer means the column is absent: with only nominal_blokir present and alias s,
    // the second probe gives s.nominal_blokir. A failed probe counts as absent too.
    std::string ref = GetColumnNameOrDefault(schema, table, column, "", alias);
    if (!ref.empty()) return ref;
  }
  return "0";
}

std::string DbColumnHelper::GetGolDebiturColumnName(std::string_view schema,
                                                    std::string_view table,
                                                    std::string_view alias) {
  for (const char* column : {"gol_debitur", "slik_kode_gol_debitur", "kode_gol_debitur"}) {
    std::string ref = GetColumnNameOrDefault(schema, table, column, "", alias);
    if (!ref.empty()) return ref;
  }
  return "''";
}

}  // namespace rovalt::utils
