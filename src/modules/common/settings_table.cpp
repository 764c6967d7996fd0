/*
 * Works out which schema and which value column a settings lookup must use. SettingsSchema probes
 * the server's catalogue for the table, and BankValueColumn reads the bank index through the plain
 * column and turns it into a column name. Failed reads fall back to the configured schema name or
 * the plain column instead of raising an error.
 */
#include "modules/common/settings_table.h"

#include <charconv>

#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

bool HasSettingsTable(const Context& ctx, db::Pool& sys, const std::string& schema) {
  if (ctx.Done()) return false;
  try {
    db::ResultSet rs = sys.Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {schema, db::V(kSettingsTable)});
    return !rs.rows.empty() && rs.rows[0][0].value_or("0") != "0";
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string SettingsSchema(const Context& ctx, const Config& cfg, const db::PoolPtr& sys) {
  std::string name(utils::TrimSpace(cfg.database_sys.name));
  if (name.empty()) name = std::string(utils::TrimSpace(cfg.database_main.name));
  if (!sys || name.empty() || HasSettingsTable(ctx, *sys, name)) return name;
  // When neither schema holds the table, or ctx is done, the configured name is returned
  // unverified.
  if (!name.ends_with("_sys") && HasSettingsTable(ctx, *sys, name + "_sys")) return name + "_sys";
  return name;
}

std::optional<int64_t> ParseBankIndex(std::string_view keyvalue) {
  std::string_view t = utils::TrimSpace(keyvalue);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return std::nullopt;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  // from_chars takes a minus sign itself, so "+-5" arrives here as -5 and is refused by n <= 0.
  // Trailing text ("12a") and values beyond 64 bits are refused too.
  if (ec != std::errc() || end != t.data() + t.size() || negative || n <= 0) return std::nullopt;
  return n;
}

std::string BankValueColumn(db::Pool& sys, const std::string& schema) {
  // Built outside the try, so an invalid schema name reaches the caller while a failing query does
  // not.
  const std::string table = QualifiedSettingsTable(schema);
  try {
    db::ResultSet rs =
        sys.Query("SELECT keyvalue FROM " + table + " WHERE keyname = 'SYS_INDEX_MY_ID' LIMIT 1");
    if (!rs.rows.empty() && rs.rows[0][0]) {
      if (auto n = ParseBankIndex(*rs.rows[0][0])) {
        // The suffix comes from the parsed number, not the stored text: " +07 " selects
        // "keyvalue7".
        return std::string(kPlainValueColumn) + std::to_string(*n);
      }
    }
  } catch (const std::exception&) {
    // An unreadable index reads the plain column, like a missing one.
  }
  return kPlainValueColumn;
}

std::string QualifiedSettingsTable(const std::string& schema) {
  return db::QuoteIdent(schema, kSettingsTable);
}

}  // namespace rovalt::service
