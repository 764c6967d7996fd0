// The compact stores of the calculation's caches: a record read back field by field as it was
// added, NULL apart from empty; a key's records in the order they were filed, a record filed
// twice under one key once, keys that are prefixes of each other apart.

#include <gtest/gtest.h>

#include <vector>

#include "modules/slik/pipeline/cache_store.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::KeyIndex;
using slik::pipeline::TextRecords;

std::vector<std::uint32_t> Found(const KeyIndex& index, std::string_view key) {
  const auto span = index.Find(key);
  return {span.begin(), span.end()};
}

TEST(SlikCacheStore, RecordsKeepTheirTextsAndNulls) {
  TextRecords items(3);
  const db::Row a{std::string("skip"), std::string("0001"), std::nullopt, std::string("")};
  const db::Row b{std::string("x"), std::string(""), std::string("Jl. Mawar 1"), std::nullopt};
  EXPECT_EQ(items.Add(a, 1), 0u);
  EXPECT_EQ(items.Add(b, 1), 1u);
  items.Shrink();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items.Get(0, 0), std::optional<std::string_view>("0001"));
  EXPECT_EQ(items.Get(0, 1), std::nullopt);
  EXPECT_EQ(items.Get(0, 2), std::optional<std::string_view>(""));
  EXPECT_EQ(items.Get(1, 0), std::optional<std::string_view>(""));
  EXPECT_EQ(items.Get(1, 1), std::optional<std::string_view>("Jl. Mawar 1"));
  EXPECT_EQ(items.Get(1, 2), std::nullopt);
  EXPECT_THROW(items.Add(db::Row{std::string("only")}, 0), std::exception);
}

TEST(SlikCacheStore, KeysGiveTheirRecordsInFilingOrder) {
  KeyIndex index;
  // Filed as a loader files them: each record under its forms, forms that coincide repeated.
  const struct {
    const char* key;
    std::uint32_t record;
  } filed[] = {{"000123", 0}, {"123", 0}, {"123", 0}, {"0000123", 0}, {"12", 1},
               {"123", 2},    {"1234", 3}, {"000123", 4}, {"", 5},    {"123", 0}};
  for (const auto& f : filed) index.Add(f.key, f.record);
  index.Finish();
  const struct {
    const char* key;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {"123", {0, 2, 0}},  // repeats next to each other fold, a later filing stays
      {"000123", {0, 4}},
      {"0000123", {0}},
      {"12", {1}},
      {"1234", {3}},
      {"1", {}},
      {"12345", {}},
      {"", {}},
      {"00123", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Found(index, c.key), c.want) << c.key;
  EXPECT_EQ(index.Keys(), 5u);
  EXPECT_TRUE(index.Contains("12"));
  EXPECT_FALSE(index.Contains("0"));
}

TEST(SlikCacheStore, AnEmptyIndexFindsNothing) {
  KeyIndex index;
  index.Finish();
  EXPECT_TRUE(index.Find("1").empty());
  EXPECT_EQ(index.Keys(), 0u);
  KeyIndex never_finished;
  EXPECT_TRUE(never_finished.Find("1").empty());
}

}  // namespace
}  // namespace rovalt::testing
