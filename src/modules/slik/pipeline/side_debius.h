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

// A phase's reported rows as the server sent them, in their order (row maps only when they are
// built: a few times smaller while they wait), with what the building takes besides.
struct SideReport {
  std::vector<db::Column> columns;
  std::vector<db::Row> rows;
  std::string status;         // "DEBIUS" / "HAPUSTAGIH"
  std::string lunas_kondisi;  // slik_kode_kondisi of a paid-off row
  bool clamp_negative = false;
};

// `collected`: the phase's accounts read before (null: read here). Throws rovalt::Error
// "Gagal memproses DEBIUS: …" when the collection or the reading fails.
void processDebius(const Context& ctx, const SideArgs& a,
                   const SideAccounts* collected = nullptr);
// Throws rovalt::Error "Gagal memproses Hapus Tagih: …".
void processHapusTagih(const Context& ctx, const SideArgs& a,
                       const SideAccounts* collected = nullptr);

// The two halves of each: the reading (working table, register, the accounts with their loan
// and debtor rows; core and reporting tables only, none of the segment tables, so it may run
// while the main stream does) and the building, in the rows' order. The process functions are
// the two in turn.
SideReport readDebius(const Context& ctx, const SideArgs& a, const SideAccounts* collected);
SideReport readHapusTagih(const Context& ctx, const SideArgs& a, const SideAccounts* collected);
void buildSideReport(const Context& ctx, const SideArgs& a, SideReport& report);

}  // namespace rovalt::slik::pipeline
