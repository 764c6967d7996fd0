#pragma once
// The SQL console's one database operation: a statement run as sent on a connection of its own,
// its rows written straight into the reply text as JSON objects.

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "modules/common/console/statement_scan.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::repository {

// How one statement is run, decided by the caller from its shape.
struct RawQueryPlan {
  // SET SESSION TRANSACTION READ ONLY first, so a write hidden in a query fails.
  bool read_only = true;
};

// Decides the plan for a statement's shape; throws Forbidden (or another Error) to refuse it.
// May be called twice: again once the session shows that the server reads backslashes in strings
// literally, which changes where strings end.
using RawQueryPlanner = std::function<RawQueryPlan(const console::StatementShape&)>;

// What one statement may reach and for how long, decided by the caller from the configuration.
struct RawQueryScope {
  // The databases the statement may name, in any letter case (information_schema's lists of
  // columns, tables, schemas, indexes, keys and routines are always allowed); every other schema the account sees, and mysql, performance_schema and sys, is
  // refused wherever it is named.
  std::set<std::string> schemas;
  // The server's max_statement_time for it (the earlier of this and the context's deadline).
  std::chrono::milliseconds statement_time{std::chrono::seconds(120)};
};

class RawQueryRepository {
 public:
  static constexpr int64_t kMaxRows = 200000;
  static constexpr size_t kMaxBytes = size_t{256} << 20;

  explicit RawQueryRepository(db::DBPool& pools) : pools_(pools) {}

  // Appends the JSON array of the statement's answer to `out`: one object per row (keys in
  // ascending byte order, the later of two equal names winning), or [{"updateCount":n}] when the
  // server answers without a result set; `columns` gets the JSON array of the result's column
  // names in the statement's order, each once (["updateCount"] for a statement result).
  // `pool` null: "koneksi database (<label>) belum aktif". The block list and the other refusals
  // of console::RefusalOf answer their message before anything is sent; `plan` is asked next.
  // The connection is opened for this call alone and closed after it; the session's quoting
  // rules are read and the statement vetted again under them, then a statement naming a schema
  // outside `scope.schemas` answers console::kOtherSchemaMessage before it runs. Over kMaxRows
  // rows or kMaxBytes of text: "hasil query melebihi …". Every failure is logged (the statement
  // cut to 1,000 bytes) and thrown; `out` then holds a partial answer the caller must drop.
  // Thread-safe (keeps no state).
  void ExecuteQuery(const Context& ctx, const db::PoolPtr& pool, const std::string& label,
                    std::string_view statement, const RawQueryScope& scope,
                    const RawQueryPlanner& plan, std::string& out, std::string& columns);

  db::DBPool& pools() { return pools_; }

 private:
  db::DBPool& pools_;
};

// The statement as the log shows it: at most 1,000 bytes, never cut inside a UTF-8 character.
std::string LoggedStatement(std::string_view statement);

}  // namespace rovalt::repository
