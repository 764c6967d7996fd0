#pragma once
// Two corrections of the stored F01 rows of a monthly report, run on F01's writer connection
// inside its open transaction after the final flush: the e-commerce merge (every facility of a
// merge group gets the group's total balance and a ceiling of at least that total) and the
// restructuring extension (facilities restructured after their latest '096' transaction are
// marked restructured with their count, dates and latest contract number).

#include <string>
#include <vector>

#include "modules/slik/pipeline/side_common.h"

namespace rovalt::slik::pipeline {

// `kelas` "DEBIUS" (exactly) merges the written-off rows ('03'), any other the rest. Throws
// rovalt::Error "Gagal memproses penggabungan e-commerce: …".
void prosesPenggabunganEcommerce(const Context& ctx, const SideArgs& a, const std::string& kelas);

// Throws rovalt::Error "Gagal memproses perpanjangan F01: …".
void prosesPerpanjanganF01(const Context& ctx, const SideArgs& a);

// Its two halves: the restructured facilities' groups, read from the core and the report's
// restructuring table alone (so while the main stream runs), and their marking of F01.
struct PerpanjanganGroups {
  std::vector<std::vector<db::Value>> groups;  // account, count, first, last, contract
};
PerpanjanganGroups readPerpanjanganF01(const Context& ctx, const SideArgs& a);
void prosesPerpanjanganF01(const Context& ctx, const SideArgs& a, const PerpanjanganGroups& read);

// The latest contract number of a restructured facility, at most 50 bytes: the latest-contract
// value when there is one, else "<no_spk> Rest <n>" with as much of `no_spk` as fits.
std::string NoAkadAkhirRestruk(const std::string& no_spk_akhir, const std::string& no_spk,
                               int64_t count);

}  // namespace rovalt::slik::pipeline
