// The calculation routes as the composition root mounts them: a live session is needed.
#include "../admin/auth_fixture.h"
#include "lapbul_fixture.h"

namespace rovalt::testing {
namespace {

class LapbulRootHitung : public AuthBank {
 protected:
  // The operator works on the monthly report.
  std::vector<std::string> OperatorMenus() const override { return kLapbulMenus; }
  void BeforeRouter() override {
    AdminExec("CREATE TABLE " + main_db_ + ".status_pelaporan " + kRegister);
  }
};

TEST_F(LapbulRootHitung, RoutesNeedASessionAndAnswerThroughTheEngine) {
  for (const auto& [method, path] : std::vector<std::pair<std::string, std::string>>{
           {"POST", "/api/lapbul/hitung/01/hitung?periode=202511&prefixTable=202511_0"},
           {"GET", "/api/lapbul/hitung/01/progress"},
           {"POST", "/api/lapbul/hitung/01/stop"}}) {
    EXPECT_EQ(Call(method, path).status, 401) << path;
  }
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("GET", "/api/lapbul/hitung/form0100/progress", "", token);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.dump(), R"({"status":"idle","progress":0,"message":"Idle"})");
  // A read that may wait answers the standing state once its bound has passed; a wait that is
  // not a count of milliseconds is refused before anything is read.
  r = Call("GET", "/api/lapbul/hitung/0100/progress?wait=20", "", token);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.dump(), R"({"status":"idle","progress":0,"message":"Idle"})");
  r = Call("GET", "/api/lapbul/hitung/01/progress?wait=sebentar", "", token);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body.value("success", true), false);
  EXPECT_NE(r.body.value("message", "").find("Parameter wait"), std::string::npos) << r.body.dump();
  r = Call("POST", "/api/lapbul/hitung/01/hitung?prefixTable=202511_0", "", token);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.value("message", ""), "⚠️ Laporan LAPBUL dengan prefix 202511_0 tidak ditemukan.");
  r = Call("POST", "/api/lapbul/hitung/05/stop", "", token);
  EXPECT_EQ(r.body.value("message", ""), "Worker Form 05 dihentikan.");
}

}  // namespace
}  // namespace rovalt::testing
