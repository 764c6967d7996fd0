// The OBOX reply functions: the JSON writer, the logged error envelope and strVal.

#include "modules/obox/obox_reply.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace rovalt::obox {
namespace {

// One object holds a value of each kind, and the last entry asks for "teks" as "TEKS", so keys
// match without regard to letter case. A null and a missing key both give empty text.
TEST(OboxReply, StrValPrintsEveryJsonKindAsText) {
  // 18446744073709551615 is the largest unsigned 64-bit number: read as signed it would print as
  // -1. 12.0 prints as 12.
  const json::Json obj = json::Json::parse(
      R"({"teks":" 2024 ","bil":2024,"neg":-7,"pecahan":2.5,"bulat":12.0,"ya":true,"tidak":false,)"
      R"("kosong":null,"daftar":[1,"a"],"objek":{"a":1},"besar":18446744073709551615})");
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"teks", " 2024 "}, {"bil", "2024"},    {"neg", "-7"},        {"pecahan", "2.5"},
      {"bulat", "12"},    {"ya", "true"},     {"tidak", "false"},   {"kosong", ""},
      {"tidak_ada", ""},  {"daftar", "[1,\"a\"]"}, {"objek", "{\"a\":1}"},
      {"besar", "18446744073709551615"},       {"TEKS", " 2024 "},  // letter case of the key
  };
  for (const auto& c : cases) EXPECT_EQ(strVal(obj, c.key), c.want) << c.key;
  // Neither value is an object, so there is no key to find: the answer is empty text, not an
  // exception.
  EXPECT_EQ(strVal(nullptr), "");
  EXPECT_EQ(strVal(json::Json::array(), "teks"), "");
}

TEST(OboxReply, ErrorsAreLoggedAndWrittenAsTheEnvelope) {
  testing::LogCapture log;
  http::Response res;
  writeJSON(res, 400, errorResponse("99", "Payload JSON tidak valid"));
  EXPECT_EQ(res.status(), 400);
  EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
  // writeJSON ends the body with one newline; json::Encode below adds none.
  EXPECT_EQ(res.body(), "{\"responseCode\":\"99\",\"responseMessage\":\"Payload JSON tidak valid\"}\n");

  json::OrderedJson data;
  data["prefix"] = "20251231_0";
  const auto j = errorResponse("01", "Laporan tidak ditemukan", data);
  EXPECT_EQ(json::Encode(j),
            "{\"responseCode\":\"01\",\"responseMessage\":\"Laporan tidak ditemukan\","
            "\"responseData\":{\"prefix\":\"20251231_0\"}}");
  // The second envelope is never written to a response, yet it has its line: errorResponse logs,
  // not writeJSON. The capture must exist before the first call.
  const auto lines = log.Starting("❌ [OBOX API ERROR]");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "❌ [OBOX API ERROR] Code: 99 | Message: Payload JSON tidak valid | Data: <nil>");
  EXPECT_EQ(lines[1],
            "❌ [OBOX API ERROR] Code: 01 | Message: Laporan tidak ditemukan | Data: "
            "{\"prefix\":\"20251231_0\"}");
}

}  // namespace
}  // namespace rovalt::obox
