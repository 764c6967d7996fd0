/*
 * Compares two tables by row count and shared column names, all over the main pool; the reporting
 * table is reached by its schema-qualified name. Compare first passes both names through
 * CheckedTable, and only the quoted names it returns are put into SQL text. Failures there end the
 * request, whereas the later reads in ColumnsOf and CountRows turn a failure into an empty value.
 */
#include "modules/common/console/compare_service.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

using utils::Lower;

// The table's quoted `db`.`table` when the information schema lists exactly that name.
std::string CheckedTable(db::Pool& pool, const std::string& schema, const std::string& table) {
  // Both names travel as bound parameters here, because nothing has vouched for them yet.
  db::ResultSet rs;
  try {
    rs = pool.Query(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = ?",
        {schema, table});
  } catch (const std::exception& e) {
    throw InvalidInput(std::string("tabel tidak dapat diperiksa: ") + e.what());
  }
  // The schema's comparison may ignore letter case; the name must be the table's own.
  const bool listed = std::any_of(rs.rows.begin(), rs.rows.end(), [&](const db::Row& r) {
    // With a `nasabah` table, a request for "Nasabah" may match in SQL but is refused here.
    return !r.empty() && r[0] && *r[0] == table;
  });
  if (!listed) throw InvalidInput("tabel tidak ditemukan: " + table);
  try {
    return db::QuoteIdent(schema, table);
  } catch (const std::exception& e) {
    throw InvalidInput(e.what());
  }
}

std::vector<std::string> ColumnsOf(db::Pool& pool, const std::string& schema,
                                   const std::string& table) {
  std::vector<std::string> out;
  try {
    db::ResultSet rs = pool.Query(
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
        {schema, table});
    for (const auto& r : rs.rows) {
      if (!r.empty() && r[0]) out.push_back(*r[0]);
    }
  } catch (const std::exception&) {
    // Drops names already collected, so a failed read never passes for a shorter column list.
    out.clear();
  }
  return out;
}

// `quoted` is concatenated into the statement, so it must come from CheckedTable. A failed query,
// a missing cell and an unparsable number all end as 0.
int64_t CountRows(db::Pool& pool, const std::string& quoted) {
  try {
    db::ResultSet rs = pool.Query("SELECT COUNT(*) FROM " + quoted);
    if (rs.rows.empty() || rs.rows[0].empty() || !rs.rows[0][0]) return 0;
    return std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

json::OrderedJson CompareService::Compare(const Context& ctx, const std::string& table_a,
                                          const std::string& table_b,
                                          const std::string& key_column,
                                          const std::optional<std::vector<std::string>>& exclude) {
  db::PoolPtr pool = pools_.GetMain();
  if (!pool) throw MainPoolMissing();
  ctx.Check();
  const std::string main(utils::TrimSpace(cfg_.GetConfig()->database_main.name));
  const std::string reporting = main + "_pelaporan";
  const std::string quoted_a = CheckedTable(*pool, main, table_a);
  const std::string quoted_b = CheckedTable(*pool, reporting, table_b);

  // Held in lower case, like every name looked up in it; the caller's list adds to these two and
  // cannot remove them.
  std::set<std::string> excluded = {"id", "flag_detail"};
  if (exclude) {
    for (const auto& c : *exclude) excluded.insert(Lower(c));
  }
  std::set<std::string> columns_a;
  for (const auto& c : ColumnsOf(*pool, main, table_a)) columns_a.insert(Lower(c));
  // Stays null when nothing is shared; the first push_back turns it into an array. With A holding
  // ID, No_Rek, Saldo and B holding id, no_rek, SALDO, the result is ["no_rek","SALDO"]: B's
  // spelling, without the excluded id.
  json::OrderedJson common = nullptr;
  for (const auto& c : ColumnsOf(*pool, reporting, table_b)) {
    const std::string l = Lower(c);
    if (columns_a.count(l) && !excluded.count(l)) common.push_back(c);
  }

  json::OrderedJson out;
  out["totalRowsA"] = CountRows(*pool, quoted_a);
  out["totalRowsB"] = CountRows(*pool, quoted_b);
  out["totalAdded"] = 0;
  out["totalRemoved"] = 0;
  out["totalChanged"] = 0;
  out["commonColumns"] = common;
  out["excludeColumns"] = exclude ? json::OrderedJson(*exclude) : json::OrderedJson(nullptr);
  out["keyColumn"] = key_column.empty() ? "no_rekening" : key_column;
  out["diffColsDetail"] = json::OrderedJson::object();
  out["added"] = json::OrderedJson::array();
  out["removed"] = json::OrderedJson::array();
  out["changed"] = json::OrderedJson::array();
  return out;
}

}  // namespace rovalt::service
