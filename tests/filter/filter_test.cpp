#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/utils/sql_filter.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

std::vector<std::string> Texts(const std::vector<db::Value>& args) {
  std::vector<std::string> out;
  for (const auto& a : args) out.push_back(std::get<std::string>(a));
  return out;
}

TEST(SafeColumn, IsReducedAndBackQuoted) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case c : {
           Case{"t.`x`; drop", "`t`.`xdrop`"},
           Case{"nama_nasabah", "`nama_nasabah`"},
           Case{"t.`kode`", "`t`.`kode`"},
           Case{"a.b.c", "`abc`"},
           Case{".a", "`a`"},
           Case{"a.", "`a`"},
           Case{"x y'\"", "`xy`"},
           Case{"`; --", ""},
           Case{"...", ""},
           Case{"", ""},
       }) {
    EXPECT_EQ(formatSafeColExpr(c.in), c.out) << c.in;
  }
}

TEST(SqlFilter, ExpressionsWithoutConditions) {
  for (const auto& [col, expr] : std::vector<std::pair<std::string, std::string>>{
           {"x", ""}, {"x", "  \t "}, {";;", "a"}, {"`...`", "[empty]"}}) {
    const SQLFilter f = BuildSQLFilter(col, expr);
    EXPECT_EQ(f.condition, "") << col << " / " << expr;
    EXPECT_TRUE(f.args.empty());
  }
}

// Every form of the language, with its exact SQL and arguments, run against a real table so the
// condition is proven to execute and to select what it says.
TEST(SqlFilter, EveryFormGivesItsSqlAndSelectsItsRows) {
  testing::PooledScratchDb sdb;
  db::Pool& pool = *sdb.pool();
  pool.Exec(
      "CREATE TABLE f (id INT PRIMARY KEY, x VARCHAR(20) NULL, n INT NULL, "
      "xdrop VARCHAR(20) NULL)");
  pool.Exec(
      "INSERT INTO f (id, x, n) VALUES (1, NULL, NULL), (2, '', 0), (3, 'a', 1), (4, 'b', 3), "
      "(5, 'xa', 5), (6, 'ax', 7), (7, 'a,b', 10), (8, '50%', 2)");
  pool.Exec("UPDATE f SET xdrop = x");

  const std::string blank = "(`x` IS NULL OR `x` = '')";
  const std::string not_blank = "(`x` IS NOT NULL AND `x` <> '')";
  struct Case {
    std::string col, expr, sql;
    std::vector<std::string> args;
    std::vector<int> ids;
  };
  const std::vector<Case> cases = {
      {"x", "[EMPTY]", blank, {}, {1, 2}},
      {"x", " (blanks) ", blank, {}, {1, 2}},
      {"x", "(BLANKS)", blank, {}, {1, 2}},
      {"x", "Blanks", blank, {}, {1, 2}},
      {"x", "[not_empty]", not_blank, {}, {3, 4, 5, 6, 7, 8}},
      {"x", "[NOT_EMPTY]", not_blank, {}, {3, 4, 5, 6, 7, 8}},
      {"n", "BETWEEN:1..5", "`n` BETWEEN ? AND ?", {"1", "5"}, {3, 4, 5, 8}},
      {"n", "BETWEEN: 1 .. 5", "`n` BETWEEN ? AND ?", {"1", "5"}, {3, 4, 5, 8}},
      {"x", "between:1..5", "`x` LIKE ?", {"%between:1..5%"}, {}},
      {"x", "BETWEEN:1..5..7", "`x` LIKE ?", {"%BETWEEN:1..5..7%"}, {}},
      {"x", "!:x", "(`x` NOT LIKE ? OR `x` IS NULL)", {"%x%"}, {1, 2, 3, 4, 7, 8}},
      {"x", "!:a,b", "(`x` NOT LIKE ? OR `x` IS NULL)", {"%a,b%"}, {1, 2, 3, 4, 5, 6, 8}},
      {"x", "!: x", "(`x` NOT LIKE ? OR `x` IS NULL)", {"% x%"}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"x", "^:x", "`x` LIKE ?", {"x%"}, {5}},
      {"x", "^:", "`x` LIKE ?", {"%"}, {2, 3, 4, 5, 6, 7, 8}},
      {"x", "$:x", "`x` LIKE ?", {"%x"}, {6}},
      {"n", ">=5", "`n` >= ?", {"5"}, {5, 6, 7}},
      {"n", "<=1", "`n` <= ?", {"1"}, {2, 3}},
      {"n", "<>5", "`n` <> ?", {"5"}, {2, 3, 4, 6, 7, 8}},
      {"n", "!= 5", "`n` <> ?", {"5"}, {2, 3, 4, 6, 7, 8}},
      {"n", ">5", "`n` > ?", {"5"}, {6, 7}},
      {"n", "<3", "`n` < ?", {"3"}, {2, 3, 8}},
      {"n", "=3", "`n` = ?", {"3"}, {4}},
      {"x", "=", blank, {}, {1, 2}},
      {"x", "= (Blanks)", blank, {}, {1, 2}},
      {"x", "=[empty]", blank, {}, {1, 2}},
      {"x", "=[EMPTY]", "`x` = ?", {"[EMPTY]"}, {}},
      {"x", "<>", not_blank, {}, {3, 4, 5, 6, 7, 8}},
      {"x", "!=", not_blank, {}, {3, 4, 5, 6, 7, 8}},
      {"x", ">", "`x` > ?", {""}, {3, 4, 5, 6, 7, 8}},
      {"x", "=a,b", "`x` = ?", {"a,b"}, {7}},
      {"x", "a,,b", "(`x` IN (?, ?) OR `x` IS NULL OR `x` = '')", {"a", "b"}, {1, 2, 3, 4}},
      {"x", "a, b", "`x` IN (?, ?)", {"a", "b"}, {3, 4}},
      {"x", "a,(Blanks)", "(`x` IN (?) OR `x` IS NULL OR `x` = '')", {"a"}, {1, 2, 3}},
      {"x", "xa,[EMPTY]", "(`x` IN (?) OR `x` IS NULL OR `x` = '')", {"xa"}, {1, 2, 5}},
      {"x", ",", blank, {}, {1, 2}},
      {"x", "blanks,a", "`x` IN (?, ?)", {"blanks", "a"}, {3}},
      {"x", "50%", "`x` LIKE ?", {"%50%%"}, {8}},
      {"x", "_", "`x` LIKE ?", {"%_%"}, {3, 4, 5, 6, 7, 8}},
      {"x", "a", "`x` LIKE ?", {"%a%"}, {3, 5, 6, 7}},
      {"t.`x`; drop", "a", "`t`.`xdrop` LIKE ?", {"%a%"}, {3, 5, 6, 7}},
      {"t.x", "^:a", "`t`.`x` LIKE ?", {"a%"}, {3, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col + " / " + c.expr);
    const SQLFilter f = BuildSQLFilter(c.col, c.expr);
    EXPECT_EQ(f.condition, c.sql);
    EXPECT_EQ(Texts(f.args), c.args);
    const db::ResultSet rs =
        pool.Query("SELECT id FROM f t WHERE " + f.condition + " ORDER BY id", f.args);
    std::vector<int> ids;
    for (const auto& row : rs.rows) ids.push_back(std::stoi(*row[0]));
    EXPECT_EQ(ids, c.ids);
  }
}

}  // namespace
}  // namespace rovalt::utils
