/*
 * Picks the pool, label and permitted schemas for a console statement and decides whether the
 * caller's role may run it. Run takes a turn at the session gate and hands the repository a
 * callback to Decide, since the statement's shape is known only once the repository has scanned
 * it. Decide returns a plan or throws Forbidden, and may be asked twice for one statement.
 */
#include "modules/common/console/global_service.h"

#include <array>
#include <cctype>

#include "pkg/utils/error.h"

namespace rovalt::service {
namespace {

constexpr int64_t kAdministrator = 1;
constexpr const char* kAnalyzerMenu = "99-2";

constexpr std::array<std::string_view, 4> kAccessTables = {"sys_daftar_user", "sys_role",
                                                           "sys_kuvo_role_menu", "sys_kuvo_menu"};

struct ReferenceEditor {
  std::string_view prefix;
  const char* menu;
};
constexpr std::array<ReferenceEditor, 3> kReferenceEditors = {{
    {"lbi_ref", "2-4"},
    {"slik_ref", "3-6"},
    {"scv_ref", "4-3"},
}};

// Only `s` is lowered, so `prefix` must already be in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

// The order of the checks is the rule: the access tables are tested before the analyzer right, so
// that right does not open them. A role holding only "2-4" may update lbi_ref_x through kMain or
// kScv, but is refused on kSys or for a table outside the lbi_ref prefix. An exception from
// `can_view` passes through, so unreadable rights grant nothing.
repository::RawQueryPlan GlobalService::Decide(ConsoleEndpoint endpoint,
                                               const console::StatementShape& shape,
                                               int64_t role_id, const MenuRightCheck& can_view) {
  using console::StatementKind;
  if (shape.kind == StatementKind::kQuery || shape.kind == StatementKind::kEmpty) {
    return {.read_only = true};
  }
  if (role_id == kAdministrator) return {.read_only = false};
  // Without trustworthy tokens neither the kind nor the names are known.
  if (shape.kind == StatementKind::kUnreadable) throw Forbidden("statement tidak dapat dibaca");
  for (std::string_view table : kAccessTables) {
    if (console::NamesObject(shape, table)) throw Forbidden("tabel hak akses");
  }
  if (can_view(role_id, {kAnalyzerMenu})) return {.read_only = false};
  // The reference editors write their tables on the core-banking database.
  if (shape.kind == StatementKind::kWrite && !shape.write_table.empty() &&
      endpoint != ConsoleEndpoint::kSys) {
    for (const auto& editor : kReferenceEditors) {
      if (StartsWithNoCase(shape.write_table, editor.prefix) &&
          can_view(role_id, {editor.menu})) {
        return {.read_only = false};
      }
    }
  }
  throw Forbidden("hak akses konsol");
}

// A core named "bank" adds bank, bank_pelaporan, bank_re and bank_tks. An empty core adds no
// suffixed names, which would otherwise be bare suffixes.
std::set<std::string> GlobalService::BankSchemas(const Config& config) {
  std::set<std::string> names;
  for (const std::string& n : {config.database_main.name, config.database_sys.name,
                               config.database_ckpn.name}) {
    if (!n.empty()) names.insert(n);
  }
  const std::string& core = config.database_main.name;
  if (!core.empty()) {
    for (const char* suffix : {"_pelaporan", "_re", "_tks"}) names.insert(core + suffix);
  }
  return names;
}

void GlobalService::Run(ConsoleEndpoint endpoint, const Context& ctx, std::string_view statement,
                        const Caller& caller, std::string& out, std::string& columns) {
  // One configuration object serves both the label and the scope, so they cannot come from
  // different settings.
  const auto config = cfg_.GetConfig();
  db::PoolPtr pool;
  std::string label;
  switch (endpoint) {
    case ConsoleEndpoint::kMain:
      pool = pools_.GetMain();
      label = config->database_main.name;
      break;
    case ConsoleEndpoint::kSys:
      pool = pools_.GetSys();
      label = config->database_sys.name;
      break;
    case ConsoleEndpoint::kScv:
      // The scv endpoint shares the main pool; only its label differs.
      pool = pools_.GetMain();
      label = config->database_main.name + "_scv";
      break;
  }
  const repository::RawQueryScope scope{
      BankSchemas(*config), std::chrono::seconds(ConsoleStatementSeconds(*config))};
  // Must stay a named local: it lives until ExecuteQuery has returned, so the turn covers the
  // whole statement.
  const console::SessionGate::Turn turn = gate_.Enter(ctx, caller.session, caller.user);
  repo_.ExecuteQuery(
      ctx, pool, label, statement, scope,
      [&](const console::StatementShape& shape) {
        return Decide(endpoint, shape, caller.role_id, can_view_);
      },
      out, columns);
}

}  // namespace rovalt::service
