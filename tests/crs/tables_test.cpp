// The five tables on the real MariaDB: created when missing, a second start changes nothing,
// and a CREATE the server refuses is printed while the next ones are still tried.

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "modules/crs/crs_service.h"
#include "pkg/database/database.h"
#include "test_support.h"

namespace rovalt::testing {
namespace {

class CrsTables : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device dev;
    std::ostringstream name;
    name << "rovalt_t_crstab_" << std::hex << dev();
    db_ = name.str();
    AdminExec("CREATE DATABASE `" + db_ + "`");
  }
  void TearDown() override {
    AdminExec("DROP DATABASE IF EXISTS `" + db_ + "`");
  }
  std::string Tables(db::Pool& pool) {
    std::string out;
    for (const auto& row : pool.Query("SELECT table_name FROM information_schema.tables WHERE "
                                      "table_schema = ? ORDER BY 1",
                                      {db_})
                               .rows) {
      out += row[0].value_or("") + " ";
    }
    return out;
  }
  std::string db_;
};

TEST_F(CrsTables, EveryFailureIsPrintedTheRestStillRunAndARerunChangesNothing) {
  auto admin = db::Pool::Create(TestDatabase(db_));
  db::DBPool pools;
  pools.SetPools(admin, nullptr, nullptr);
  crs::CrsService svc(&pools, nullptr, nullptr, nullptr, db_);
  // The pool's database gone: each statement fails by itself and the next one is still tried.
  admin->Exec("SELECT 1");
  AdminExec("DROP DATABASE `" + db_ + "`");
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  svc.ensureTables(Context());
  const std::string printed =
      ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  size_t warnings = 0;
  for (size_t at = printed.find("[CRS] ensureTables warning: "); at != std::string::npos;
       at = printed.find("[CRS] ensureTables warning: ", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, 5u) << printed;

  AdminExec("CREATE DATABASE `" + db_ + "`");
  svc.ensureTables(Context());
  const std::string five = Tables(*admin);
  EXPECT_EQ(five,
            "rovalt_crs_controlling_person rovalt_crs_domestik rovalt_crs_internasional "
            "rovalt_crs_laporan rovalt_crs_nasabah_ext ");
  admin->Exec("INSERT INTO rovalt_crs_laporan (id, tahun_data) VALUES ('A', '2025')");
  svc.ensureTables(Context());
  EXPECT_EQ(Tables(*admin), five);
  EXPECT_EQ(admin->Query("SELECT COUNT(*) FROM rovalt_crs_laporan").rows[0][0].value_or(""), "1");
  pools.SetPools(nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace rovalt::testing
