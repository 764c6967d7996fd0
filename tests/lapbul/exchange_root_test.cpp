// The report file routes as the composition root mounts them: a live session is needed.
#include "../admin/auth_fixture.h"
#include "lapbul_fixture.h"

namespace rovalt::testing {
namespace {

class LapbulExchangeRoot : public AuthBank {
 protected:
  // The operator works on the monthly report.
  std::vector<std::string> OperatorMenus() const override { return kLapbulMenus; }
};

TEST_F(LapbulExchangeRoot, FileRoutesNeedASession) {
  for (const char* path : {"/api/lapbul/generate-txt-folder", "/api/lapbul/generate-excel-folder"}) {
    Reply r = Call("POST", path, R"({"periode":"202512","prefixTable":"202512_0"})");
    EXPECT_EQ(r.status, 401) << path << " " << r.body.dump();
  }
  const std::string token = Login("OPERATOR", kOperatorDigest);
  Reply r = Call("POST", "/api/lapbul/generate-txt-folder", R"({"periode":"../x"})", token);
  EXPECT_EQ(r.status, 400) << r.body.dump();
  EXPECT_EQ(r.body.value("responseMessage", ""),
            "Gagal generate TXT folder: periode harus YYYYMM (6 digit)");
}

}  // namespace
}  // namespace rovalt::testing
