// The response encoder writes what the page's decoder expects, byte for byte: plain text in runs,
// every escape where it was, numbers as the JSON library writes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "pkg/response/json.h"

namespace rovalt {
namespace {

// One row of the table; name only labels a failure, and value takes text, integers, doubles,
// booleans and null through the JSON type's implicit conversions.
struct Case {
  const char* name;
  json::Json value;
  std::string encoded;
};

TEST(ResponseJson, EncodesTextAndScalarsAsThePageExpects) {
  // The explicit lengths 7 and 3 matter: built from a bare literal, the string would stop at the
  // NUL inside "a\0b". Literals such as "a\x7f" "b" are split because a hex escape would otherwise
  // swallow the b. Each rejected byte becomes its own replacement character, so the two-byte
  // overlong form gives two and the three-byte surrogate three.
  const Case cases[] = {
      {"plain", "Kas di kantor 001", "\"Kas di kantor 001\""},
      {"empty", "", "\"\""},
      {"quotes and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"controls", std::string("x\n\r\t\x01y\x1f", 7), "\"x\\n\\r\\t\\u0001y\\u001f\""},
      {"nul inside", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"html", "<b>&</b>", "\"\\u003cb\\u003e\\u0026\\u003c/b\\u003e\""},
      {"delete passes", "a\x7f" "b", "\"a\x7f" "b\""},
      {"utf-8 kept", "Rp \xC2\xB7 \xE2\x82\xAC \xF0\x9F\x8E\x89", "\"Rp \xC2\xB7 \xE2\x82\xAC \xF0\x9F\x8E\x89\""},
      {"line separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"bad bytes", "a\xFF" "b\xC3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      {"overlong", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"zero", 0, "0"},
      {"negative", -120000000000LL, "-120000000000"},
      {"int64 min", std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {"uint64 max", std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {"double", 2.5, "2.5"},
      {"whole double", 3.0, "3.0"},
      {"small double", 0.1, "0.1"},
      {"true", true, "true"},
      {"false", false, "false"},
      {"null", nullptr, "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::Encode(c.value), c.encoded) << c.name;
}

TEST(ResponseJson, NestedValuesAndKeysAreEscapedAlike) {
  // The ordered type keeps insertion order, so "b<" must come out before "a"; a sorted object
  // would swap them.
  json::OrderedJson v;
  v["b<"] = {1, "x\"", nullptr, json::OrderedJson::object()};
  v["a"] = json::OrderedJson::array();
  EXPECT_EQ(json::Encode(v), "{\"b\\u003c\":[1,\"x\\\"\",null,{}],\"a\":[]}");
  // An indent of 1 adds one space per level, while empty containers stay closed on one line.
  EXPECT_EQ(json::Encode(v, 1), "{\n \"b\\u003c\": [\n  1,\n  \"x\\\"\",\n  null,\n  {}\n ],\n \"a\": []\n}");
}

}  // namespace
}  // namespace rovalt
