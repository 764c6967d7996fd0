// The per-report tables every module copies from its templates: they come out transactional
// whatever the template's engine, and a copy that fails takes the earlier ones with it.

#include <gtest/gtest.h>

#include <string>

#include "modules/common/report_tables.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::service {
namespace {

TEST(ReportTables, CopiesAreInnoDbWhateverTheTemplateAndAFailureDropsThoseMade) {
  testing::ScratchCoreAndReporting dbs;
  const db::PoolPtr& pool = dbs.pool();
  pool->Exec("CREATE TABLE tpl_old (id INT PRIMARY KEY, a VARCHAR(10)) ENGINE=MyISAM");
  pool->Exec("CREATE TABLE tpl_new (id INT PRIMARY KEY, a VARCHAR(10)) ENGINE=InnoDB");
  ReportTarget t{pool, dbs.main(), dbs.reporting()};
  auto engine = [&](const std::string& table) {
    return pool
        ->Query("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                "TABLE_NAME = ?",
                {dbs.reporting(), table})
        .rows.at(0)
        .at(0)
        .value_or("");
  };
  MadeTables made(t, "UJI");
  EXPECT_FALSE(made.CreateFromTemplate(Context(), "r_old", "tpl_old"));
  EXPECT_FALSE(made.CreateFromTemplate(Context(), "r_new", "tpl_new"));
  EXPECT_EQ(engine("r_old"), "InnoDB");
  EXPECT_EQ(engine("r_new"), "InnoDB");

  const auto cause = made.CreateFromTemplate(Context(), "r_none", "tpl_tidak_ada");
  ASSERT_TRUE(cause);
  EXPECT_NE(cause->find("belum ada di database"), std::string::npos) << *cause;
  EXPECT_TRUE(pool->Query("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = ?",
                          {dbs.reporting()})
                  .rows.empty());
}

}  // namespace
}  // namespace rovalt::service
