#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "modules/events/event_common.h"

namespace rovalt::events {
namespace {

TEST(EventCommon, AmountsRoundHalfToEven) {
  const std::pair<double, const char*> cases[] = {
      {1234567.5, "1234568"}, {1234566.5, "1234566"}, {0.5, "0"}, {-0.4, "0"}, {2.5, "2"}, {150000000000.0, "150000000000"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(Amount0(v), want) << v;
}

TEST(EventCommon, DayFirstDatesBecomeCompact) {
  const std::pair<const char*, const char*> cases[] = {
      {"31/12/2024", "20241231"}, {"31-12-2024", "20241231"}, {"31/02/2024", "31/02/2024"},
      {"2024-12-31", "2024-12-31"}, {"1/2/2024", "1/2/2024"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(DayFirstToCompact(in), want) << in;
  for (const char* ok : {"2025-12-31", "20240229", "31/12/2024"}) EXPECT_TRUE(IsRealDate(ok)) << ok;
  for (const char* bad : {"2025-02-30", "20230229", "31-12-2024x", "", "2025/12/31"}) EXPECT_FALSE(IsRealDate(bad)) << bad;
}

TEST(EventCommon, UuidsAreVersionFourAndDistinct) {
  const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string u = NewUuid();
    EXPECT_TRUE(std::regex_match(u, shape)) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace rovalt::events
