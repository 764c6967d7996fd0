// The one previous-period rule of the SLIK steps.

#include <gtest/gtest.h>

#include "modules/slik/pipeline/slik_periode.h"

namespace rovalt::testing {
namespace {

TEST(SlikPeriode, PreviousPeriod) {
  // Month 00 and the non-digit 2025xx both step back to December like January does, giving 202412.
  // Text that is not six characters long comes back as it was.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"202512", "202511"}, {"202501", "202412"}, {"202500", "202412"},
               {"202510", "202509"}, {"2025xx", "202412"}, {"20251", "20251"},
               {"", ""},             {"202512_0", "202512_0"}};
  for (const Case& c : cases) EXPECT_EQ(slik::pipeline::GetPrevPeriode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace rovalt::testing
