#pragma once
// Loans taken off the books that the report still carries: written-off loans (debius) with an
// outstanding write-off, or repaid in the report month, and loans whose claim was waived
// (hapus tagih), or settled in the report month. Each phase collects its accounts into a working
// table of the reporting database (`<prefix>_slik_temp_debius` / `_slik_temp_hapus_tagih`,
// rebuilt per run and dropped afterwards) with batched inserts, then reads them with their loan
// and debtor rows (own book, registered) and hands each to the builders.

#include <vector>

#include "modules/slik/pipeline/side_common.h"

namespace rovalt::slik::pipeline {

// A phase's accounts as its working table takes them. They come from the core's tables alone,
// so the calculation reads them while its main stream runs.
struct SideAccounts {
  std::vector<std::vector<db::Value>> rows;
};
// Throw rovalt::Error "Gagal memproses DEBIUS: …" / "Gagal memproses Hapus Tagih: …" when the
// read fails.
SideAccounts collectDebius(const Context& ctx, const SideArgs& a);
SideAccounts collectHapusTagih(const Context& ctx, const SideArgs& a);

// `accounts` without those the exclusion set holds: the reads above keep them when they run
// before the set is built (no exclusion in their arguments); the result is the same.
void DropExcluded(SideAccounts& accounts, const ExclusionSet& exclusion);

// `collected`: the phase's accounts read before (null: read here). Throws rovalt::Error
// "Gagal memproses DEBIUS: …" when the collection or the reading fails.
void processDebius(const Context& ctx, const SideArgs& a,
                   const SideAccounts* collected = nullptr);
// Throws rovalt::Error "Gagal memproses Hapus Tagih: …".
void processHapusTagih(const Context& ctx, const SideArgs& a,
                       const SideAccounts* collected = nullptr);

}  // namespace rovalt::slik::pipeline
