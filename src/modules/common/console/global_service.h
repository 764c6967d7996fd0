#pragma once
// The SQL console's decisions: which pool and label an endpoint uses, and who may run what.
// Queries (SELECT, WITH, SHOW, DESC/DESCRIBE, EXPLAIN, also in parentheses) are open to every
// session and run read-only. Any other statement needs role 1 or the SQL Analyzer's right
// ("99-2"); an INSERT, UPDATE, DELETE or REPLACE of one unqualified reference table is also open
// to the right of that table's settings screen (lbi_ref… "2-4", slik_ref… "3-6", scv_ref…
// "4-3"). A statement other than a query that names one of the access tables is for role 1 only,
// since writing them makes anybody administrator.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "modules/common/console/raw_query_repository.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// Whether a role holds can_view on one of the menus (role 1 holds every one). May throw when the
// rights cannot be read.
using MenuRightCheck = std::function<bool(int64_t role_id, const std::vector<std::string>& menus)>;

enum class ConsoleEndpoint { kMain, kSys, kScv };

class GlobalService {
 public:
  GlobalService(Manager& cfg, db::DBPool& pools, repository::RawQueryRepository& repo,
                MenuRightCheck can_view)
      : cfg_(cfg), pools_(pools), repo_(repo), can_view_(std::move(can_view)) {}

  // Each appends the answer's JSON array to `out` (see RawQueryRepository::ExecuteQuery), reading
  // the configuration and the pool on every call. Throws Forbidden when `role_id` may not run the
  // statement, rovalt::Error for every other failure. Thread-safe.
  void RawQueryMain(const Context& ctx, std::string_view statement, int64_t role_id,
                    std::string& out);
  void RawQuerySys(const Context& ctx, std::string_view statement, int64_t role_id,
                   std::string& out);
  void RawQueryScv(const Context& ctx, std::string_view statement, int64_t role_id,
                   std::string& out);

  void Run(ConsoleEndpoint endpoint, const Context& ctx, std::string_view statement,
           int64_t role_id, std::string& out);

  // The plan for a statement's shape, or Forbidden. Public for the rights tests.
  static repository::RawQueryPlan Decide(ConsoleEndpoint endpoint,
                                         const console::StatementShape& shape, int64_t role_id,
                                         const MenuRightCheck& can_view);

 private:
  Manager& cfg_;
  db::DBPool& pools_;
  repository::RawQueryRepository& repo_;
  MenuRightCheck can_view_;
};

}  // namespace rovalt::service
