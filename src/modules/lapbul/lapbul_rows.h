#pragma once
// How these handlers turn result cells into reply values: texts without NUL characters, dates
// as YYYY-MM-DD (with the time of day only when it is not midnight), zero dates and NULL as null.

#include <optional>
#include <string>

#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::lapbul {

inline std::optional<std::string> CellText(const db::Column& c, const std::optional<std::string>& cell) {
  if (!cell) return std::nullopt;
  std::string s;
  s.reserve(cell->size());
  for (char ch : *cell)
    if (ch != '\0') s += ch;
  if (c.kind == db::ColumnKind::kDate || c.kind == db::ColumnKind::kDateTime) {
    if (s.rfind("0000-00-00", 0) == 0) return std::nullopt;
    if (s.size() >= 19 && s.compare(10, 9, " 00:00:00") == 0 &&
        (s.size() == 19 || s.find_first_not_of("0", 20) == std::string::npos))
      s.resize(10);
  }
  return s;
}

// Appends one row as a JSON object (keys in column order) to `out`.
inline void AppendRowJson(std::string& out, const std::vector<db::Column>& cols, const db::Row& row) {
  out += '{';
  for (size_t i = 0; i < cols.size(); ++i) {
    if (i) out += ',';
    json::AppendQuoted(out, cols[i].name);
    out += ':';
    auto v = i < row.size() ? CellText(cols[i], row[i]) : std::nullopt;
    if (v)
      json::AppendQuoted(out, *v);
    else
      out += "null";
  }
  out += '}';
}

// A row as an ordered JSON object (small results).
inline json::OrderedJson RowObject(const std::vector<db::Column>& cols, const db::Row& row) {
  json::OrderedJson o = json::OrderedJson::object();
  for (size_t i = 0; i < cols.size(); ++i) {
    auto v = i < row.size() ? CellText(cols[i], row[i]) : std::nullopt;
    o[cols[i].name] = v ? json::OrderedJson(*v) : json::OrderedJson(nullptr);
  }
  return o;
}

}  // namespace rovalt::lapbul
