/*
 * Builds and runs the SQL behind the settings screens. Each public method gets the system pool
 * from Sys, and those that read or write a value ask BankValueColumn for the column to use. Table
 * and column names go into the statement text, keys and values travel as bound arguments. Both
 * upserts count the rows of a key first and then insert or update; the batch form does so inside
 * one transaction.
 */
#include "modules/common/parameter_repository.h"

#include "modules/common/settings_table.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::repository {
namespace {

// ItemOf reads these columns by position, so their order must change in both places. `column` is
// the bare name, since it is quoted here.
std::string Select(const std::string& schema, const std::string& column) {
  return "SELECT KEYNAME, " + db::QuoteIdent(column) + " AS KEYVALUE, KETERANGAN FROM " +
         service::QualifiedSettingsTable(schema);
}

// A NULL KEYNAME becomes empty text; the other two stay nullopt, which keeps NULL apart from an
// empty value.
SettingParameterItem ItemOf(const db::Row& row) {
  return {row.at(0).value_or(""), row.at(1), row.at(2)};
}

}  // namespace

db::PoolPtr ParameterRepository::Sys(const Context& ctx) const {
  ctx.Check();
  db::PoolPtr sys = pool_.GetSys();
  // Turning a null pool into an Error here lets the callers use the pointer without a test.
  if (!sys) throw Error("database sistem tidak terhubung");
  return sys;
}

std::vector<SettingParameterItem> ParameterRepository::ListParameters(
    const Context& ctx, const std::string& schema, const std::vector<std::string>& prefixes) {
  db::PoolPtr sys = Sys(ctx);
  const std::string column = service::BankValueColumn(*sys, schema);
  std::string where;
  std::vector<db::Value> args;
  // {"SLIK", "APP_"} gives " WHERE LEFT(KEYNAME, 4) = ? OR LEFT(KEYNAME, 4) = ?" with the
  // arguments in the same order. In a LIKE pattern the "_" of "APP_" would match any character. An
  // empty list adds no condition and so returns the whole table.
  for (const std::string& p : prefixes) {
    where += where.empty() ? " WHERE " : " OR ";
    where += "LEFT(KEYNAME, " + std::to_string(p.size()) + ") = ?";
    args.emplace_back(p);
  }
  db::ResultSet rs = sys->Query(Select(schema, column) + where + " ORDER BY KEYNAME DESC", args);
  std::vector<SettingParameterItem> items;
  items.reserve(rs.rows.size());
  for (const db::Row& row : rs.rows) items.push_back(ItemOf(row));
  return items;
}

std::optional<SettingParameterItem> ParameterRepository::GetParameter(const Context& ctx,
                                                                      const std::string& schema,
                                                                      const std::string& key) {
  db::PoolPtr sys = Sys(ctx);
  const std::string column = service::BankValueColumn(*sys, schema);
  db::ResultSet rs = sys->Query(Select(schema, column) + " WHERE KEYNAME = ? LIMIT 1", {key});
  if (rs.rows.empty()) return std::nullopt;
  return ItemOf(rs.rows[0]);
}

std::string ParameterRepository::UpsertParameter(const Context& ctx, const std::string& schema,
                                                 const std::string& old_key,
                                                 const std::string& new_key,
                                                 const std::optional<std::string>& value,
                                                 const std::string& keterangan) {
  db::PoolPtr sys = Sys(ctx);
  const std::string table = service::QualifiedSettingsTable(schema);
  const std::string column = db::QuoteIdent(service::BankValueColumn(*sys, schema));
  const db::Value v = value ? db::Value(*value) : db::Value(db::Null{});
  // The test is on `old_key`: with old "A", new "B" and no row "A", the call inserts "B".
  db::ResultSet rs = sys->Query("SELECT COUNT(*) FROM " + table + " WHERE KEYNAME = ?", {old_key});
  const bool exists = !rs.rows.empty() && rs.rows[0][0].value_or("0") != "0";
  ctx.Check();
  if (!exists) {
    sys->Exec("INSERT INTO " + table + " (KEYNAME, " + column + ", KETERANGAN) VALUES (?, ?, ?)",
              {new_key, v, keterangan});
    return "insert";
  }
  if (utils::TrimSpace(keterangan).empty()) {
    sys->Exec("UPDATE " + table + " SET KEYNAME = ?, " + column + " = ? WHERE KEYNAME = ?",
              {new_key, v, old_key});
  } else {
    sys->Exec("UPDATE " + table + " SET KEYNAME = ?, " + column +
                  " = ?, KETERANGAN = ? WHERE KEYNAME = ?",
              {new_key, v, keterangan, old_key});
  }
  return "update";
}

void ParameterRepository::UpsertParameters(
    const Context& ctx, const std::string& schema,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& items,
    const std::string& keterangan) {
  db::PoolPtr sys = Sys(ctx);
  const std::string table = service::QualifiedSettingsTable(schema);
  const std::string column = db::QuoteIdent(service::BankValueColumn(*sys, schema));
  // Count and write both go through `conn`; statements sent through `sys` could run on another
  // connection, outside the transaction. A key listed twice works in order: for {K, 1}, {K, 2} and
  // no row K, the first pair inserts 1 and the second finds that row and updates it to 2.
  sys->WithTx([&](db::Conn& conn) {
    for (const auto& [key, value] : items) {
      ctx.Check();
      const db::Value v = value ? db::Value(*value) : db::Value(db::Null{});
      db::ResultSet rs = conn.Query("SELECT COUNT(*) FROM " + table + " WHERE KEYNAME = ?", {key});
      const bool exists = !rs.rows.empty() && rs.rows[0][0].value_or("0") != "0";
      if (!exists) {
        conn.Exec("INSERT INTO " + table + " (KEYNAME, " + column +
                      ", KETERANGAN) VALUES (?, ?, ?)",
                  {key, v, keterangan});
      } else if (utils::TrimSpace(keterangan).empty()) {
        conn.Exec("UPDATE " + table + " SET " + column + " = ? WHERE KEYNAME = ?", {v, key});
      } else {
        conn.Exec("UPDATE " + table + " SET " + column + " = ?, KETERANGAN = ? WHERE KEYNAME = ?",
                  {v, keterangan, key});
      }
    }
  });
}

uint64_t ParameterRepository::DeleteParameter(const Context& ctx, const std::string& schema,
                                              const std::string& key) {
  db::PoolPtr sys = Sys(ctx);
  // A key without a row is no error here and gives 0.
  return sys
      ->Exec("DELETE FROM " + service::QualifiedSettingsTable(schema) + " WHERE KEYNAME = ?", {key})
      .affected_rows;
}

}  // namespace rovalt::repository
