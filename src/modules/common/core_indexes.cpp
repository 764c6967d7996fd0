#include "modules/common/core_indexes.h"

#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

// schema + '\0' + table + '\0' + index of each index known to be in place. The lock is held
// across a whole list, so that two runs asking at once do not both ALTER the same table.
std::mutex g_mu;
std::set<std::string>& Present() {
  static std::set<std::string> present;
  return present;
}

// -1 when the check itself failed (the index is then left alone).
int64_t Count(const Context& ctx, db::Pool& pool, const std::string& sql,
              const std::vector<db::Value>& args) {
  ctx.Check();
  try {
    auto rs = pool.Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
    ctx.Check();
    return -1;
  }
}

// True once the index is in place (found or made).
bool EnsureOne(const Context& ctx, db::Pool& pool, const std::string& schema, const CoreIndex& ix,
               std::string_view module) {
  const std::string table = ix.table, index = ix.name, columns = ix.columns;
  if (Count(ctx, pool,
            "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
            "table_name = ?",
            {schema, table}) <= 0)
    return false;
  const int64_t found = Count(ctx, pool,
                              "SELECT COUNT(*) FROM information_schema.statistics WHERE "
                              "table_schema = ? AND table_name = ? AND index_name = ?",
                              {schema, table, index});
  if (found < 0) return false;
  if (found >= 1) return true;
  std::string quoted;
  std::size_t from = 0;
  while (from <= columns.size()) {
    const std::size_t comma = std::min(columns.find(',', from), columns.size());
    const std::string col(utils::TrimSpace(std::string_view(columns).substr(from, comma - from)));
    from = comma + 1;
    if (Count(ctx, pool,
              "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? AND "
              "table_name = ? AND column_name = ?",
              {schema, table, col}) <= 0)
      return false;
    if (!quoted.empty()) quoted += ", ";
    quoted += db::QuoteIdent(col);
  }
  try {
    ctx.Check();
    pool.Exec("ALTER TABLE " + db::QuoteIdent(schema, table) + " ADD INDEX " +
              db::QuoteIdent(index) + " (" + quoted + ")");
    ROVALT_LOG("🔧 [{}] Indeks {} ditambahkan pada {}.{}", module, index, schema, table);
    return true;
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [{}] Gagal menambah indeks {} pada {}.{}: {}", module, index, schema, table,
               e.what());
    return false;
  }
}

}  // namespace

void EnsureCoreIndexes(const Context& ctx, const db::PoolPtr& pool, const std::string& schema,
                       std::span<const CoreIndex> wanted, std::string_view module) {
  if (!pool) return;
  std::lock_guard lk(g_mu);
  for (const CoreIndex& ix : wanted) {
    std::string key = schema;
    key.append(1, '\0').append(ix.table).append(1, '\0').append(ix.name);
    if (Present().count(key)) continue;
    if (EnsureOne(ctx, *pool, schema, ix, module)) Present().insert(std::move(key));
  }
}

}  // namespace rovalt::service
