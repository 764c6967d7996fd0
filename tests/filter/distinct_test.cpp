#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/distinct_handler.h"
#include "pkg/utils/error.h"
#include "pkg/utils/sql_filter.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

std::string EncodeAll(const std::vector<DistinctValue>& values) {
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& v : values) list.push_back(v.ToJson());
  return json::Encode(list);
}

class DistinctTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sdb_.Exec("CREATE TABLE d (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10) NULL)");
    sdb_.Exec(
        "INSERT INTO d (v) VALUES (NULL), ('b'), (''), (NULL), ('a'), ('b'), (NULL)");
    sdb_.Exec("CREATE TABLE kosong (v INT)");
  }
  std::string Table(const std::string& t) { return "`" + sdb_.name() + "`.`" + t + "`"; }

  testing::PooledScratchDb sdb_;
};

TEST_F(DistinctTest, GroupsInColumnOrderWithBlankLabels) {
  EXPECT_EQ(EncodeAll(FetchDistinctValues(*sdb_.pool(), Table("d"), "v", 0)),
            R"j([{"value":"","label":"(Blanks)","count":3},)j"
            R"j({"value":"","label":"(Blanks)","count":1},)j"
            R"({"value":"a","label":"a","count":1},{"value":"b","label":"b","count":2}])");
  // The column keeps its word characters only; the table may be bare.
  EXPECT_EQ(FetchDistinctValues(*sdb_.pool(), "d", "v;", 2).size(), 2u);
}

TEST_F(DistinctTest, LimitDefaultsTo100000AndIsCappedAt200000) {
  sdb_.Exec("CREATE TABLE big (v INT) SELECT seq AS v FROM seq_1_to_200001");
  struct Case {
    int64_t limit;
    size_t entries;
  };
  for (const Case c : {Case{0, 100000}, Case{-3, 100000}, Case{500000, 200000}, Case{7, 7}}) {
    EXPECT_EQ(FetchDistinctValues(*sdb_.pool(), Table("big"), "v", c.limit).size(), c.entries)
        << c.limit;
  }
}

TEST_F(DistinctTest, BadColumnAndTableAreRefusedBeforeAnySql) {
  // A pool on a port where nothing listens: any statement would fail with a connection error.
  DatabaseConfig cfg = testing::TestDatabase("x");
  cfg.port = 1;
  const db::PoolPtr dead = db::Pool::Create(cfg);
  try {
    FetchDistinctValues(*dead, "d", "`; .", 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "nama kolom tidak valid");
  }
  for (const std::string t :
       {"", "``", "d;", "d d", "a.b.c", "db.", ".d", "`a`b`", "`db`.`d` WHERE 1",
        "`db`.`d`; DROP TABLE d", "`db`.`d``", "db-1.d", "`db`.`202401_f`` x`"}) {
    try {
      FetchDistinctValues(*dead, t, "v", 0);
      ADD_FAILURE() << "accepted: " << t;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "ekspresi tabel tidak valid: " + t);
    }
  }
  for (const std::string t : {"d", "db.d", "`db`.d", "`db x`.`d.1`"}) {
    try {
      FetchDistinctValues(*dead, t, "v", 0);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).find("ekspresi tabel"), std::string::npos) << t;
    }
  }
}

TEST_F(DistinctTest, QueryErrorCarriesContext) {
  try {
    FetchDistinctValues(*sdb_.pool(), Table("tidak_ada"), "v", 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("gagal mengambil nilai unik kolom v: ", 0), 0u)
        << e.what();
  }
}

class DistinctRouteTest : public DistinctTest {
 protected:
  http::Response Ask(std::vector<std::pair<std::string, std::string>> query,
                     const std::string& table, bool accepts_limit) {
    http::Request req;
    for (auto& [k, v] : query) req.query_params.emplace(k, v);
    http::Response res;
    http::AnswerDistinct(req, res, *sdb_.pool(), table, accepts_limit);
    return res;
  }
};

TEST_F(DistinctRouteTest, Replies) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> query;
    std::string table;
    bool accepts_limit;
    int status;
    std::string body;
  };
  const std::string d = Table("d");
  const std::string all =
      R"j({"success":true,"column":"v","values":[{"value":"","label":"(Blanks)","count":3},)j"
      R"j({"value":"","label":"(Blanks)","count":1},{"value":"a","label":"a","count":1},)j"
      R"({"value":"b","label":"b","count":2}]})";
  const std::vector<Case> cases = {
      {{}, d, true, 400, R"({"success":false,"error":"Parameter column wajib disertakan"})"},
      {{{"column", ""}}, d, true, 400,
       R"({"success":false,"error":"Parameter column wajib disertakan"})"},
      {{{"column", "v"}}, d, true, 200, all},
      {{{"column", "v"}, {"limit", "abc"}}, d, true, 200, all},
      {{{"column", "v"}, {"limit", "-1"}}, d, true, 200, all},
      {{{"column", "v"}, {"limit", "1"}}, d, false, 200, all},
      {{{"column", "v"}, {"limit", "1"}}, d, true, 200,
       R"j({"success":true,"column":"v","values":[{"value":"","label":"(Blanks)","count":3}]})j"},
      {{{"column", "v"}}, Table("kosong"), true, 200,
       R"({"success":true,"column":"v","values":null})"},
      {{{"column", "v"}}, "`" + sdb_.name() + "`.`x`` y`", true, 500,
       R"j({"success":false,"error":"ekspresi tabel tidak valid: `)j" + sdb_.name() +
           R"(`.`x`` y`"})"},
  };
  for (const Case& c : cases) {
    const http::Response res = Ask(c.query, c.table, c.accepts_limit);
    EXPECT_EQ(res.status(), c.status) << c.body;
    EXPECT_EQ(res.body(), c.body + "\n");
    EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
  }
}

}  // namespace
}  // namespace rovalt::utils
