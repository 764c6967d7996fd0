#include "modules/common/core_indexes.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

// An index build reads its whole table and sorts; a few at once keep the server's disks and
// cores busy without starving the report that asked for them.
constexpr std::size_t kTablesAtOnce = 4;

std::mutex g_mu;  // guards the two maps below, never held across a statement

// schema + '\0' + table + '\0' + index of each index known to be in place.
std::set<std::string>& Present() {
  static std::set<std::string> present;
  return present;
}

// One lock a table (schema + '\0' + table), held across its check and ALTER, so that two runs
// asking at once do not both ALTER the same table, while other tables build beside it.
std::shared_ptr<std::mutex> TableLock(const std::string& key) {
  static std::map<std::string, std::shared_ptr<std::mutex>> locks;
  std::lock_guard lk(g_mu);
  auto& m = locks[key];
  if (!m) m = std::make_shared<std::mutex>();
  return m;
}

bool IsPresent(const std::string& key) {
  std::lock_guard lk(g_mu);
  return Present().count(key) > 0;
}

void MarkPresent(const std::string& key) {
  std::lock_guard lk(g_mu);
  Present().insert(key);
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Columns(const char* list) {
  std::vector<std::string> out;
  if (!list) return out;
  const std::string_view all(list);
  std::size_t from = 0;
  while (from <= all.size()) {
    const std::size_t comma = std::min(all.find(',', from), all.size());
    std::string col(utils::TrimSpace(all.substr(from, comma - from)));
    from = comma + 1;
    if (!col.empty()) out.push_back(std::move(col));
  }
  return out;
}

// The first column of each row, lower-cased (the server compares these names without case);
// nothing when the query itself failed.
std::optional<std::set<std::string>> Names(const Context& ctx, db::Pool& pool,
                                           const std::string& sql,
                                           const std::vector<db::Value>& args) {
  ctx.Check();
  try {
    std::set<std::string> out;
    for (const db::Row& r : pool.Query(sql, args).rows)
      if (r[0]) out.insert(Lower(*r[0]));
    return out;
  } catch (const std::exception&) {
    ctx.Check();
    return std::nullopt;
  }
}

struct Planned {
  std::string name;
  std::string columns;  // quoted, comma-separated
  std::string key;
};

std::string NameList(const std::vector<const Planned*>& ixs) {
  std::string out;
  for (const Planned* p : ixs) {
    if (!out.empty()) out += ", ";
    out += p->name;
  }
  return out;
}

// One ALTER that adds every index of `ixs`: InnoDB reads the table once for all of them.
bool Alter(const Context& ctx, db::Pool& pool, const std::string& schema, const std::string& table,
           const std::vector<const Planned*>& ixs, std::string_view module) {
  std::string sql = "ALTER TABLE " + db::QuoteIdent(schema, table);
  for (std::size_t i = 0; i < ixs.size(); ++i)
    sql += (i ? ", ADD INDEX " : " ADD INDEX ") + db::QuoteIdent(ixs[i]->name) + " (" +
           ixs[i]->columns + ")";
  ctx.Check();
  const auto t0 = std::chrono::steady_clock::now();
  try {
    pool.Exec(sql);
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [{}] Gagal menambah indeks {} pada {}.{}: {}", module, NameList(ixs), schema,
               table, e.what());
    return false;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
  ROVALT_LOG("🔧 [{}] Indeks {} ditambahkan pada {}.{} ({:.1f} s)", module, NameList(ixs), schema,
             table, took.count());
  for (const Planned* p : ixs) MarkPresent(p->key);
  return true;
}

// Makes the missing ones of `wanted`, all indexes of one table.
void EnsureTable(const Context& ctx, db::Pool& pool, const std::string& schema,
                 const std::string& table, const std::vector<const CoreIndex*>& wanted,
                 std::string_view module) {
  std::string table_key = schema;
  table_key.append(1, '\0').append(table);
  const std::shared_ptr<std::mutex> lock = TableLock(table_key);
  std::lock_guard lk(*lock);

  const auto columns = Names(ctx, pool,
                             "SELECT column_name FROM information_schema.columns WHERE "
                             "table_schema = ? AND table_name = ?",
                             {schema, table});
  if (!columns || columns->empty()) return;  // no such table, or the check failed
  const auto indexes = Names(ctx, pool,
                             "SELECT DISTINCT index_name FROM information_schema.statistics WHERE "
                             "table_schema = ? AND table_name = ?",
                             {schema, table});
  if (!indexes) return;

  std::vector<Planned> plan;
  for (const CoreIndex* ix : wanted) {
    std::string key = table_key;
    key.append(1, '\0').append(ix->name);
    if (IsPresent(key)) continue;  // another run made it while this one waited for the table
    if (indexes->count(Lower(ix->name))) {
      MarkPresent(key);
      continue;
    }
    if (std::any_of(plan.begin(), plan.end(),
                    [&](const Planned& p) { return Lower(p.name) == Lower(ix->name); }))
      continue;
    std::string quoted;
    bool complete = true;
    for (const std::string& col : Columns(ix->columns)) {
      if (!columns->count(Lower(col))) {
        complete = false;
        break;
      }
      quoted += (quoted.empty() ? "" : ", ") + db::QuoteIdent(col);
    }
    if (!complete) continue;
    for (const std::string& col : Columns(ix->optional_columns))
      if (columns->count(Lower(col))) quoted += ", " + db::QuoteIdent(col);
    plan.push_back({ix->name, std::move(quoted), std::move(key)});
  }
  if (plan.empty()) return;

  std::vector<const Planned*> all;
  for (const Planned& p : plan) all.push_back(&p);
  if (Alter(ctx, pool, schema, table, all, module) || all.size() == 1) return;
  // One index the server refuses must not keep the others from being made.
  for (const Planned* p : all) Alter(ctx, pool, schema, table, {p}, module);
}

}  // namespace

void EnsureCoreIndexes(const Context& ctx, const db::PoolPtr& pool, const std::string& schema,
                       std::span<const CoreIndex> wanted, std::string_view module) {
  if (!pool) return;
  // The missing ones by table, in the order they were asked for.
  std::vector<std::pair<std::string, std::vector<const CoreIndex*>>> tables;
  {
    std::lock_guard lk(g_mu);
    for (const CoreIndex& ix : wanted) {
      std::string key = schema;
      key.append(1, '\0').append(ix.table).append(1, '\0').append(ix.name);
      if (Present().count(key)) continue;
      auto it = std::find_if(tables.begin(), tables.end(),
                             [&](const auto& t) { return t.first == ix.table; });
      if (it == tables.end()) it = tables.insert(tables.end(), {ix.table, {}});
      it->second.push_back(&ix);
    }
  }
  if (tables.empty()) return;

  // Tables build side by side, each on a connection of its own; a stop reaches every one of them
  // before its next statement, and the first failure that escapes is thrown once all are back.
  std::atomic<std::size_t> next{0};
  std::mutex error_mu;
  std::exception_ptr error;
  auto work = [&] {
    for (std::size_t i; (i = next++) < tables.size();) {
      try {
        EnsureTable(ctx, *pool, schema, tables[i].first, tables[i].second, module);
      } catch (...) {
        std::lock_guard lk(error_mu);
        if (!error) error = std::current_exception();
        return;
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t n = 1; n < std::min(kTablesAtOnce, tables.size()); ++n)
      helpers.emplace_back(work);
    work();
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace rovalt::service
