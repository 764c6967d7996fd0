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

#include "pkg/database/database.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::scv::testing {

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

}  // namespace rovalt::scv::testing
