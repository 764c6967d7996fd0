#pragma once
// The SQL console's decisions: which pool and label an endpoint uses, and who may run what.
// Queries (SELECT, WITH, SHOW, DESC/DESCRIBE, EXPLAIN, also in parentheses) are open to every
// session and run read-only. Any other statement needs role 1 or the SQL Analyzer's right
// ("99-2"); an INSERT, UPDATE, DELETE or REPLACE of one unqualified reference table is also open
// to the right of that table's settings screen (lbi_ref… "2-4", slik_ref… "3-6", scv_ref…
// "4-3"). A statement other than a query that names one of the access tables is for role 1 only,
// since writing them makes anybody administrator. Statements reach the bank's own databases only (the configured
// core, system and CKPN databases, the core's _pelaporan, _re and _tks, information_schema); a
// session runs a few at once (console::SessionGate); each stops at the configured statement time
// limit.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "modules/common/console/raw_query_repository.h"
#include "modules/common/console/session_gate.h"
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
                MenuRightCheck can_view, console::GateLimits gate = {})
      : cfg_(cfg), pools_(pools), repo_(repo), can_view_(std::move(can_view)), gate_(gate) {}

  // Who sends a statement: the role it may use, the sign-in whose statements are counted
  // together, and the account all its sign-ins share (empty: the sign-in stands alone).
  struct Caller {
    int64_t role_id = 0;
    std::string session;
    std::string user;
  };

  // Each appends the answer's JSON array to `out` and the column list to `columns` (see
  // RawQueryRepository::ExecuteQuery), reading the configuration and the pool on every call.
  // Throws Forbidden when the caller's role may not run the statement, rovalt::Error for every
  // other failure (console::kBusyMessage when the session's turns are taken). Thread-safe.
  void Run(ConsoleEndpoint endpoint, const Context& ctx, std::string_view statement,
           const Caller& caller, std::string& out, std::string& columns);
  void RawQueryMain(const Context& ctx, std::string_view statement, const Caller& caller,
                    std::string& out, std::string& columns) {
    Run(ConsoleEndpoint::kMain, ctx, statement, caller, out, columns);
  }
  void RawQuerySys(const Context& ctx, std::string_view statement, const Caller& caller,
                   std::string& out, std::string& columns) {
    Run(ConsoleEndpoint::kSys, ctx, statement, caller, out, columns);
  }
  void RawQueryScv(const Context& ctx, std::string_view statement, const Caller& caller,
                   std::string& out, std::string& columns) {
    Run(ConsoleEndpoint::kScv, ctx, statement, caller, out, columns);
  }

  // The databases a statement may name under this configuration.
  static std::set<std::string> BankSchemas(const Config& config);

  const console::SessionGate& gate() const { return gate_; }

  // The plan for a statement's shape, or Forbidden. Public for the rights tests.
  static repository::RawQueryPlan Decide(ConsoleEndpoint endpoint,
                                         const console::StatementShape& shape, int64_t role_id,
                                         const MenuRightCheck& can_view);

 private:
  Manager& cfg_;
  db::DBPool& pools_;
  repository::RawQueryRepository& repo_;
  MenuRightCheck can_view_;
  console::SessionGate gate_;
};

}  // namespace rovalt::service
