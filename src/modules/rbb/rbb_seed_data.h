#pragma once
// The seeded rows of the six numeric forms, as tables (rbb_seed_data.cpp).

#include <vector>

#include "modules/rbb/rbb_catalog.h"

namespace rovalt::rbb::data {

extern const std::vector<MasterRow> kRows0310;
extern const std::vector<MasterRow> kRows0320;
extern const std::vector<MasterRow> kRows0330;
extern const std::vector<MasterRow> kRows0400;
extern const std::vector<MasterRow> kRows0620;
extern const std::vector<MasterRow> kRows0630;

}  // namespace rovalt::rbb::data
