/*
 * Turns the filter text of a table column into an SQL condition with bound arguments, and lists a
 * column's distinct values with their counts. BuildSQLFilter cleans and quotes the column, then
 * tries the forms from the most specific to the loosest: blank words, prefixes, comparison, comma
 * list, and finally "contains". That order is part of the language, since a text is read by the
 * first form that accepts it. Filter values travel as "?" arguments, while column and table names
 * have to be part of the SQL text and are therefore reduced or checked first. No state is kept
 * between calls.
 */
#include "pkg/utils/sql_filter.h"

#include <cctype>
#include <charconv>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::utils {
namespace {

// Plain ASCII ranges, so the result does not depend on the locale and bytes of multi-byte
// characters are refused.
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}


bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string BlankTest(const std::string& col) {
  return "(" + col + " IS NULL OR " + col + " = '')";
}

std::string NotBlankTest(const std::string& col) {
  return "(" + col + " IS NOT NULL AND " + col + " <> '')";
}

SQLFilter Like(std::string condition, std::string pattern) {
  return {std::move(condition), {db::Value(std::move(pattern))}};
}

// The operators in the order they are tried, so ">=" wins over ">".
constexpr std::string_view kOperators[] = {">=", "<=", "<>", "!=", ">", "<", "="};

// The white space that may separate an operator from its value; a line break further on makes
// the whole text no comparison (the value may not span lines).
bool IsGapSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Returns false when no operator leads the text or the value spans lines; `out` is then untouched
// and the caller goes on to the list and "contains" forms.
bool TryComparison(const std::string& col, std::string_view e, SQLFilter& out) {
  for (std::string_view op : kOperators) {
    if (!StartsWith(e, op)) continue;
    std::string_view rest = e.substr(op.size());
    size_t i = 0;
    while (i < rest.size() && IsGapSpace(rest[i])) ++i;
    rest = rest.substr(i);
    if (rest.find('\n') != std::string_view::npos) return false;
    const std::string_view value = TrimSpace(rest);
    const std::string sql_op = op == "!=" ? "<>" : std::string(op);
    const bool blank = value.empty() || value == "[empty]" || Lower(value) == "(blanks)";
    if (blank && sql_op == "=") {
      out = {BlankTest(col), {}};
    } else if (blank && sql_op == "<>") {
      out = {NotBlankTest(col), {}};
    } else {
      // A blank value after an ordering operator is bound as it stands: ">" alone becomes "col >
      // ?" with an empty text.
      out = {col + " " + sql_op + " ?", {db::Value(std::string(value))}};
    }
    return true;
  }
  return false;
}

SQLFilter List(const std::string& col, std::string_view e) {
  std::vector<db::Value> values;
  bool blank = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = e.find(',', start);
    // For the last item `comma` is npos, and substr cuts the oversized length at the end of the
    // text.
    const std::string_view item = TrimSpace(e.substr(start, comma - start));
    const std::string lower = Lower(item);
    if (item.empty() || lower == "(blanks)" || lower == "[empty]") {
      blank = true;
    } else {
      values.emplace_back(std::string(item));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // A list such as "," has only blank items, and "IN ()" would not be valid SQL.
  if (values.empty()) return {BlankTest(col), {}};
  std::string marks;
  for (size_t i = 0; i < values.size(); ++i) marks += i == 0 ? "?" : ", ?";
  std::string in = col + " IN (" + marks + ")";
  // The outer parentheses keep the ORs together when the condition is joined to others with AND.
  // "a,,b" gives two marks plus the blank test.
  if (blank) in = "(" + in + " OR " + col + " IS NULL OR " + col + " = '')";
  return {std::move(in), std::move(values)};
}

// `name` or `db`.`name`, each part back-quoted without a back-quote inside or bare word
// characters: the routes build it from the server's own database name and a derived table name,
// so a client value with stray characters ends here.
bool IsTableExpression(std::string_view s) {
  // Takes one part off the front of `s`, which it holds by reference, so the code after it sees
  // only what remains.
  auto part = [&s]() {
    if (!s.empty() && s.front() == '`') {
      const size_t close = s.find('`', 1);
      if (close == std::string_view::npos || close == 1) return false;
      s.remove_prefix(close + 1);
      return true;
    }
    size_t n = 0;
    while (n < s.size() && IsWordChar(s[n])) ++n;
    if (n == 0) return false;
    s.remove_prefix(n);
    return true;
  };
  if (!part()) return false;
  if (s.empty()) return true;
  if (s.front() != '.') return false;
  s.remove_prefix(1);
  // Nothing may follow the second part: "a.b.c" leaves ".c" and is refused.
  return part() && s.empty();
}

}  // namespace

std::string formatSafeColExpr(std::string_view column) {
  std::string kept;
  for (char c : column) {
    if (IsWordChar(c) || c == '.') kept += c;
  }
  const size_t dot = kept.find('.');
  // Only one inner dot separates table and column; ".abc" and "a.b.c" fall through and become one
  // name, `abc`.
  if (dot != std::string::npos && dot > 0 && dot + 1 < kept.size() &&
      kept.find('.', dot + 1) == std::string::npos) {
    return Cat({"`", kept.substr(0, dot), "`.`", kept.substr(dot + 1), "`"});
  }
  std::string bare;
  for (char c : kept) {
    if (c != '.') bare += c;
  }
  return bare.empty() ? std::string() : "`" + bare + "`";
}

SQLFilter BuildSQLFilter(std::string_view column, std::string_view expression) {
  const std::string col = formatSafeColExpr(column);
  const std::string_view e = TrimSpace(expression);
  if (col.empty() || e.empty()) return {};

  const std::string lower = Lower(e);
  if (lower == "[empty]" || lower == "(blanks)" || lower == "blanks") return {BlankTest(col), {}};
  if (lower == "[not_empty]") return {NotBlankTest(col), {}};

  if (StartsWith(e, "BETWEEN:")) {
    const std::string_view rest = e.substr(8);
    const size_t sep = rest.find("..");
    // A second ".." makes the range ambiguous, so "BETWEEN:1..2..3" goes on to the later forms and
    // ends as "contains". "BETWEEN:1...5" is still a range, from "1" to ".5".
    if (sep != std::string_view::npos && rest.find("..", sep + 2) == std::string_view::npos) {
      return {col + " BETWEEN ? AND ?",
              {db::Value(std::string(TrimSpace(rest.substr(0, sep)))),
               db::Value(std::string(TrimSpace(rest.substr(sep + 2))))}};
    }
  }
  if (StartsWith(e, "!:")) {
    // NOT LIKE yields NULL for a NULL column, which would drop the row, hence the extra IS NULL.
    return Like("(" + col + " NOT LIKE ? OR " + col + " IS NULL)",
                "%" + std::string(e.substr(2)) + "%");
  }
  if (StartsWith(e, "^:")) return Like(col + " LIKE ?", std::string(e.substr(2)) + "%");
  if (StartsWith(e, "$:")) return Like(col + " LIKE ?", "%" + std::string(e.substr(2)));

  SQLFilter cmp;
  // Tried before the comma test, so "=a,b" compares with the whole text "a,b".
  if (TryComparison(col, e, cmp)) return cmp;
  if (e.find(',') != std::string_view::npos) return List(col, e);
  return Like(col + " LIKE ?", "%" + std::string(e) + "%");
}

json::OrderedJson DistinctValue::ToJson() const {
  json::OrderedJson j = json::OrderedJson::object();
  j["value"] = value;
  j["label"] = label;
  j["count"] = count;
  return j;
}

std::vector<DistinctValue> FetchDistinctValues(db::Pool& pool, std::string_view table,
                                               std::string_view column, int64_t limit) {
  std::string col;
  for (char c : column) {
    // Dots are dropped here too, unlike in formatSafeColExpr, so "t.x" names the column `tx`.
    if (IsWordChar(c)) col += c;
  }
  if (col.empty()) throw InvalidInput("nama kolom tidak valid");
  if (!IsTableExpression(table)) throw Error("ekspresi tabel tidak valid: " + std::string(table));
  if (limit <= 0) limit = 100000;
  if (limit > 200000) limit = 200000;

  // Grouping and sorting use the raw column, not the text cast: numbers sort as numbers, 2 before
  // 10, and NULL stays a group apart from ''.
  const std::string sql = "SELECT COALESCE(CAST(`" + col + "` AS CHAR), '') AS val, " +
                          "COUNT(*) AS cnt FROM " + std::string(table) + " GROUP BY `" + col +
                          "` ORDER BY `" + col + "` ASC LIMIT " + std::to_string(limit);
  db::ResultSet rs;
  try {
    rs = pool.Query(sql);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SQL Filter Error] {} | Query: {}", e.what(), sql);
    throw Wrap("gagal mengambil nilai unik kolom " + col, e);
  }

  std::vector<DistinctValue> out;
  out.reserve(rs.rows.size());
  for (const db::Row& row : rs.rows) {
    // A row of unexpected shape, or below with a count that is not wholly a number, is skipped and
    // does not fail the list.
    if (row.size() != 2 || !row[0] || !row[1]) continue;
    int64_t count = 0;
    const std::string& c = *row[1];
    const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), count);
    if (ec != std::errc() || end != c.data() + c.size()) continue;
    const std::string& v = *row[0];
    out.push_back({v, v.empty() ? "(Blanks)" : v, count});
  }
  return out;
}

}  // namespace rovalt::utils
