#include <gtest/gtest.h>

#include <sstream>

#include "bank.h"
#include "pkg/utils/global_helper.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

// A small demo bank of one core-banking generation in databases of the test's own.
class DemoBank {
 public:
  explicit DemoBank(int generation)
      : main_(testing::ScratchName() + "_g" + std::to_string(generation)) {
    testing::TempDir work;  // the generator keeps its password file in the working directory
    testing::ChdirGuard cd(work.path());
    demobank::Options opts;
    opts.generation = generation;
    std::ostringstream out;
    demobank::BuildDemoBank(opts, {testing::TestDatabase(), main_, main_ + "_sys", main_ + "_re"},
                            out);
    pool_ = db::Pool::Create(testing::TestDatabase(main_));
  }
  ~DemoBank() {
    pool_.reset();
    for (const char* suffix : {"", "_sys", "_re"}) {
      testing::AdminExec("DROP DATABASE IF EXISTS " + main_ + suffix);
    }
  }
  DemoBank(const DemoBank&) = delete;
  DemoBank& operator=(const DemoBank&) = delete;

  const std::string& name() const { return main_; }
  const db::PoolPtr& pool() const { return pool_; }

 private:
  std::string main_;
  db::PoolPtr pool_;
};

TEST(IsQXBGen2, VariantsDecideBeforeTheDatabase) {
  DemoBank gen1(1), gen2(2);
  struct Case {
    std::vector<std::string> variants;
    bool want;
  };
  // Asked on both banks: an answer that holds on both did not come from the database.
  const Case cases[] = {
      {{"QXB Gen 2", ""}, true},
      {{"  GEN2 "}, true},
      {{"", "gen2"}, true},
      {{"lainnya", "gen 2"}, true},  // an undecided variant lets the next one decide
      {{"Gen 1"}, false},
      {{"gen1", "gen 2"}, false},
      {{"QXB Umum"}, false},
      {{"07 - Gen 2"}, false},  // "07" is tested before "gen 2"
      {{"lainnya"}, false},
      {{"lainnya", ""}, false},
  };
  for (const auto& c : cases) {
    for (const DemoBank* bank : {&gen1, &gen2}) {
      EXPECT_EQ(IsQXBGen2(bank->pool(), bank->name(), c.variants), c.want)
          << c.variants[0] << " on " << bank->name();
    }
  }
  // Only empty variants: the marker tables decide.
  EXPECT_TRUE(IsQXBGen2(gen2.pool(), gen2.name(), {"", "  "}));
  EXPECT_TRUE(IsQXBGen2(gen2.pool(), gen2.name(), {}));
  EXPECT_FALSE(IsQXBGen2(gen1.pool(), gen1.name(), {""}));
  EXPECT_FALSE(IsQXBGen2(gen2.pool(), "", {}));
  EXPECT_FALSE(IsQXBGen2(nullptr, gen2.name(), {}));
}

TEST(IsQXBGen2, EitherMarkerTableIsEnoughAndNothingIsKept) {
  testing::PooledScratchDb db;
  EXPECT_FALSE(IsQXBGen2(db.pool(), db.name(), {}));
  db.Exec("CREATE TABLE tabung_history (id INT)");
  EXPECT_TRUE(IsQXBGen2(db.pool(), db.name(), {}));
  db.Exec("DROP TABLE tabung_history");
  db.Exec("CREATE TABLE ph_kredit_pyad (id INT)");
  EXPECT_TRUE(IsQXBGen2(db.pool(), db.name(), {}));
  db.Exec("DROP TABLE ph_kredit_pyad");
  EXPECT_FALSE(IsQXBGen2(db.pool(), db.name(), {}));
}

TEST(CheckColumnExists, NamesAndSchemaFromTheTable) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE kredit (no_rekening VARCHAR(20))");
  const std::string s = db.name();
  struct Case {
    std::string schema, table, column;
    bool want;
  };
  const Case cases[] = {
      {s, "kredit", "no_rekening", true},
      {"`" + s + "`", "`kredit`", "no_rekening", true},
      {"lain", "`" + s + "`.`kredit`", "no_rekening", true},  // the table's schema wins
      {s, "lain.kredit", "no_rekening", false},
      {s, "kredit", "plafond", false},
      {s, "nasabah", "no_rekening", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckColumnExists(db.pool(), c.schema, c.table, c.column), c.want)
        << c.schema << " " << c.table << " " << c.column;
  }
  EXPECT_FALSE(CheckColumnExists(nullptr, s, "kredit", "no_rekening"));
}

TEST(CheckColumnExists, AnswersAreCachedUntilCleared) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE kredit (a INT, b INT)");
  const std::string s = db.name();
  ASSERT_TRUE(CheckColumnExists(db.pool(), s, "kredit", "a"));
  ASSERT_FALSE(CheckColumnExists(db.pool(), s, "kredit", "c"));
  db.Exec("ALTER TABLE kredit DROP COLUMN a, ADD COLUMN c INT");
  // The same question, even spelled differently, is answered from the cache.
  EXPECT_TRUE(CheckColumnExists(db.pool(), s, "kredit", "a"));
  EXPECT_TRUE(CheckColumnExists(db.pool(), "x", s + ".`kredit`", "a"));
  EXPECT_FALSE(CheckColumnExists(db.pool(), s, "kredit", "c"));

  ClearSchemaProbeCaches();
  EXPECT_FALSE(CheckColumnExists(db.pool(), s, "kredit", "a"));
  EXPECT_TRUE(CheckColumnExists(db.pool(), s, "kredit", "c"));
}

TEST(CheckColumnExists, AFailedQueryAnswersMissingAndIsNotRemembered) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE kredit (a INT)");
  // A pool whose database does not exist cannot open a connection.
  auto broken = db::Pool::Create(testing::TestDatabase(db.name() + "_hilang"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(CheckColumnExists(broken, db.name(), "kredit", "a"));
    EXPECT_FALSE(CheckTableExists(broken, db.name(), "kredit"));
  }
  // The same questions over a working pool, without a clear in between, are asked anew.
  EXPECT_TRUE(CheckColumnExists(db.pool(), db.name(), "kredit", "a"));
  EXPECT_TRUE(CheckTableExists(db.pool(), db.name(), "kredit"));
}

TEST(CheckTableExists, CachedSeparatelyAndCleared) {
  testing::PooledScratchDb db;
  const std::string s = db.name();
  db.Exec("CREATE TABLE kre_data_agunan_trans (a INT)");
  EXPECT_TRUE(CheckTableExists(db.pool(), s, "kre_data_agunan_trans"));
  EXPECT_TRUE(CheckTableExists(db.pool(), "lain", "`" + s + "`.kre_data_agunan_trans"));
  EXPECT_FALSE(CheckTableExists(db.pool(), s, "agunan"));
  EXPECT_FALSE(CheckTableExists(nullptr, s, "kre_data_agunan_trans"));
  // A column question about the same names does not answer a table question, nor the reverse.
  EXPECT_FALSE(CheckColumnExists(db.pool(), s, "agunan", "a"));

  db.Exec("DROP TABLE kre_data_agunan_trans");
  db.Exec("CREATE TABLE agunan (a INT)");
  EXPECT_TRUE(CheckTableExists(db.pool(), s, "kre_data_agunan_trans"));
  EXPECT_FALSE(CheckTableExists(db.pool(), s, "agunan"));
  ClearSchemaProbeCaches();
  EXPECT_FALSE(CheckTableExists(db.pool(), s, "kre_data_agunan_trans"));
  EXPECT_TRUE(CheckTableExists(db.pool(), s, "agunan"));
  EXPECT_TRUE(CheckColumnExists(db.pool(), s, "agunan", "a"));
}

}  // namespace
}  // namespace rovalt::utils
