// The LAPBUL routes as the composition root mounts them: a live session is needed, no menu right,
// and the creator is the signed-in user.
#include "../admin/auth_fixture.h"
#include "lapbul_fixture.h"

namespace rovalt::testing {
namespace {

class LapbulRoot : public AuthBank {
 protected:
  // The operator works on the monthly report.
  std::vector<std::string> OperatorMenus() const override { return kLapbulMenus; }
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ + ".status_pelaporan " + kRegister);
    for (const auto& e : lapbul::Catalogue()) {
      std::string sql = LapbulBank::TemplateSql(std::string(e.table));
      sql.replace(sql.find("%MAIN%"), 6, main_db_);
      AdminExec(sql);
    }
  }
  std::string MainScalar(const std::string& sql) {
    auto rs = pools_.GetMain()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
};

TEST_F(LapbulRoot, SessionNeededAndCreatorIsTheSignedInUser) {
  const std::string body = R"({"tahun":"2025","bulan":"11","dibuat_oleh":"Siapa Saja"})";
  Reply r = Call("POST", "/api/lapbul/create-laporan", body);
  EXPECT_EQ(r.status, 401) << r.body.dump();
  EXPECT_EQ(MainScalar("SELECT COUNT(*) FROM " + main_db_ + ".status_pelaporan"), "0");

  // The operator's role holds the LAPBUL menus.
  const std::string token = Login("OPERATOR", kOperatorDigest);
  r = Call("POST", "/api/lapbul/create-laporan", body, token);
  ASSERT_EQ(r.code(), "00") << r.body.dump();
  EXPECT_EQ(MainScalar("SELECT dibuat_oleh FROM " + main_db_ + ".status_pelaporan"), "Operator Satu");
  r = Call("GET", "/api/lapbul/form0600/columns?prefixTable=202511_0", "", token);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.value("success", false)) << r.body.dump();
}

}  // namespace
}  // namespace rovalt::testing
