#pragma once
// What the SCV row-rule cases share: source rows written as texts the way the server hands them
// over, a cleaner that shows where cleaning applies, and values printed for comparison.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/maintenance/patch_master_queries.h"
#include "pkg/database/database.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::scv::rowcase {

// Drops every "#": a stand-in for the name-safe pattern whose effect a case can see.
inline std::string DropHash(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c != '#') out += c;
  }
  return out;
}

using Cells = std::vector<std::pair<std::string, utils::DbValue>>;

// `base` with `over` laid on top (an override replaces the column).
inline utils::RowMap Row(const Cells& base, const Cells& over) {
  utils::RowMap row;
  for (const auto& [k, v] : base) row[k] = v;
  for (const auto& [k, v] : over) row[k] = v;
  return row;
}

// `a` followed by `b` (a later cell of a column wins when laid on a row).
inline Cells Plus(Cells a, const Cells& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline utils::DbValue B(const char* s) { return utils::DbValue::Bytes(s); }

// NULL, whole numbers, decimals (shortest form) and texts as one comparable text.
inline std::string Show(const db::Value& v) {
  if (std::holds_alternative<db::Null>(v)) return "NULL";
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", *d);
    return std::string("~") + buf;
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  return "'" + std::get<std::string>(v) + "'";
}

using Want = std::vector<std::pair<std::string_view, std::string_view>>;

// Each expected column of `want` ("column", printed value) against `got` laid out as `columns`.
template <typename Columns>
void ExpectColumns(const Columns& columns, const std::vector<db::Value>& got,
                   const Want& want,
                   const std::string& label) {
  ASSERT_EQ(got.size(), columns.size()) << label;
  for (const auto& [name, value] : want) {
    size_t i = 0;
    while (i < columns.size() && columns[i] != name) ++i;
    ASSERT_LT(i, columns.size()) << label << ": no column " << name;
    EXPECT_EQ(Show(got[i]), value) << label << ": " << name;
  }
}

// The patcher's own statements for `tables` in the bank's main database: the report templates
// (scv_kewajiban, ...), so rows are stored as they declare, and the reference lists with their
// seeded rows.
inline void CreateTemplates(rovalt::testing::Bank& bank, const std::vector<std::string>& tables) {
  for (const std::string& stmt : service::patch::BuildMasterQueries(bank.main(), false, false)) {
    const auto sql = service::patch::PrepareMasterQuery(stmt);
    if (!sql) continue;
    for (const std::string& t : tables) {
      std::string bare(1, ' ');
      bare.append(t).append(" (");
      const size_t at = sql->find(bare);
      if (at == std::string::npos) continue;
      std::string qualified = *sql;
      qualified.replace(at + 1, bare.size() - 3, bank.M(t));
      bank.Exec(qualified);
    }
  }
}

template <typename Columns>
std::string ColumnList(const Columns& columns) {
  std::string out;
  for (const auto& c : columns) {
    if (!out.empty()) out.push_back(',');
    out.append(c);
  }
  return out;
}

// One multi-row INSERT of `rows` into `table` of the main database, values bound.
template <typename Columns>
void Insert(rovalt::testing::Bank& bank, const std::string& table, const Columns& columns,
            const std::vector<std::vector<db::Value>>& rows) {
  std::string sql = "INSERT INTO " + bank.M(table) + " (" + ColumnList(columns) + ") VALUES ";
  std::vector<db::Value> args;
  for (size_t r = 0; r < rows.size(); ++r) {
    sql += r ? ",(" : "(";
    for (size_t i = 0; i < columns.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    args.insert(args.end(), rows[r].begin(), rows[r].end());
  }
  bank.Exec(sql, args);
}

// The stored rows of `table` in id order, each column as text ("NULL" for NULL), "|"-joined.
template <typename Columns>
std::vector<std::string> Stored(rovalt::testing::Bank& bank, const std::string& table,
                                const Columns& columns) {
  const db::ResultSet rs =
      bank.Query("SELECT " + ColumnList(columns) + " FROM " + bank.M(table) + " ORDER BY id");
  std::vector<std::string> out;
  for (const auto& row : rs.rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) line.push_back('|');
      line.append(row[i].value_or("NULL"));
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace rovalt::scv::rowcase
