#pragma once
// The reference lists as tables: the eleven short ones (rbb_refs_data.cpp) and the two long ones
// the build makes from data/*.tsv.

#include <vector>

#include "modules/rbb/rbb_refs.h"

namespace rovalt::rbb::data {

extern const std::vector<RefItem> kSektorEkonomi;
extern const std::vector<RefItem> kDatiII;

extern const std::vector<RefItem> kJenisModal;
extern const std::vector<RefItem> kJenisRencanaTI;
extern const std::vector<RefItem> kBidangTugas0821;
extern const std::vector<RefItem> kTargetWaktu;
extern const std::vector<RefItem> kBidangPelatihan0822;
extern const std::vector<RefItem> kPihakPelaksana0822;
extern const std::vector<RefItem> kBidangTugas0823;
extern const std::vector<RefItem> kMekanisme0900;
extern const std::vector<RefItem> kJenisRencana1000;
extern const std::vector<RefItem> kJaringanKantor1000;
extern const std::vector<RefItem> kKantorInduk1000;

}  // namespace rovalt::rbb::data
