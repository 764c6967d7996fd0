// The page's filter encoding and the server's filter language over one case table: each case's
// expression (what the page sends for its setting) must select, through BuildSQLFilter and
// MariaDB, exactly the rows the page's own evaluation keeps. The page suite runs the same file.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/sql_filter.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

json::Json LoadCases() {
  std::ifstream in(ROVALT_WIRE_CASES);
  std::stringstream s;
  s << in.rdbuf();
  return json::Json::parse(s.str());
}

db::Value Bound(const json::Json& v) {
  if (v.is_null()) return db::Null{};
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
  return v.dump();
}

class WireCases : public ::testing::Test {
 protected:
  void SetUp() override {
    cases_ = LoadCases();
    const json::Json& table = cases_.at("table");
    std::string create = "CREATE TABLE " + db::QuoteIdent(sdb_.name(), "wire") + " (";
    std::string cols;
    for (const auto& c : table.at("columns")) {
      const std::string name = c.at("name").get<std::string>();
      create += (cols.empty() ? "" : ", ") + db::QuoteIdent(name) + " " + c.at("sql").get<std::string>();
      cols += (cols.empty() ? "" : ", ") + db::QuoteIdent(name);
      names_.push_back(name);
    }
    sdb_.Exec(create + ")");
    for (const auto& row : table.at("rows")) {
      std::vector<db::Value> args;
      std::string marks;
      for (const auto& n : names_) {
        args.push_back(row.contains(n) ? Bound(row.at(n)) : db::Value(db::Null{}));
        marks += marks.empty() ? "?" : ", ?";
      }
      sdb_.pool()->Exec("INSERT INTO " + db::QuoteIdent(sdb_.name(), "wire") + " (" + cols +
                            ") VALUES (" + marks + ")",
                        args);
    }
  }

  // Runs every case with an expression on one connection (whose session settings the caller
  // may have changed); ran_ counts them.
  void RunAll(db::Conn& conn) {
    int ran = 0;
    for (const auto& c : cases_.at("cases")) {
      if (c.at("expression").is_null()) continue;
      const std::string name = c.at("name").get<std::string>();
      const std::string column = c.at("column").get<std::string>();
      ASSERT_NE(std::find(names_.begin(), names_.end(), column), names_.end()) << name;
      const SQLFilter f = BuildSQLFilter(column, c.at("expression").get<std::string>());
      const std::string where = f.condition.empty() ? "" : " WHERE " + f.condition;
      const db::ResultSet rs = conn.Query(
          "SELECT id FROM " + db::QuoteIdent(sdb_.name(), "wire") + where + " ORDER BY id", f.args);
      std::vector<int64_t> got;
      for (const auto& r : rs.rows) got.push_back(std::stoll(*r[0]));
      std::vector<int64_t> want = c.at("ids").get<std::vector<int64_t>>();
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << name << ": " << c.at("expression") << " → " << f.condition;
      ++ran;
    }
    ran_ = ran;
  }

  json::Json cases_;
  std::vector<std::string> names_;
  testing::PooledScratchDb sdb_;
  int ran_ = 0;
};

TEST_F(WireCases, EveryExpressionSelectsTheRowsThePageKeeps) {
  db::Conn conn = sdb_.pool()->Acquire();
  RunAll(conn);
  EXPECT_GT(ran_, 0);
}

// Dates are calendar dates on both sides: neither the process's zone nor the session's moves a
// YYYY-MM-DD bound by a day.
TEST_F(WireCases, DateCasesHoldInAnotherTimeZone) {
  setenv("TZ", "America/Bogota", 1);
  tzset();
  db::Conn conn = sdb_.pool()->Acquire();
  conn.Exec("SET time_zone = '-05:00'");
  RunAll(conn);
  EXPECT_GT(ran_, 0);
}

}  // namespace
}  // namespace rovalt::utils
