// The upload-package route as the composition root mounts it: a live session is needed.
#include "../admin/auth_fixture.h"

namespace rovalt::testing {
namespace {

class OboxTxtRoot : public AuthBank {
 protected:
  // The operator works on the fortnightly risk report.
  std::vector<std::string> OperatorMenus() const override { return kOboxMenus; }
};

TEST_F(OboxTxtRoot, PackageRouteNeedsASession) {
  const std::string path = "/api/obox/generate-txt-folder";
  Reply r = Call("POST", path, R"({"periode":"20251231","prefixTable":"20251231_0"})");
  EXPECT_EQ(r.status, 401) << r.body.dump();
  const std::string token = Login("OPERATOR", kOperatorDigest);
  struct Case {
    std::string body;
    int status;
    std::string message;
  } cases[] = {
      {R"({"periode":"2025ab"})", 400, "periode tidak valid: 2025ab"},
      {"{", 400, "Payload JSON tidak valid"},
      {R"({"periode":"20251231","prefixTable":"a;b"})", 400, "prefixTable tidak valid"},
      // No prefix: a package of header lines, sent as the ZIP.
      {R"({"periode":"20251231"})", 200, ""},
  };
  for (const auto& c : cases) {
    r = Call("POST", path, c.body, token);
    EXPECT_EQ(r.status, c.status) << c.body << " " << r.body.dump();
    if (c.status != 200) {
      EXPECT_EQ(r.code(), "99") << c.body;
      EXPECT_EQ(r.message(), c.message) << c.body;
    }
  }
}

}  // namespace
}  // namespace rovalt::testing
