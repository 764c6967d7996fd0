#pragma once
// Fills an existing SLIK report's nine working tables from the demo bank's core data, until the
// processing pipeline does it: set SQL, deterministic per seed.

#include <cstdint>
#include <ostream>
#include <string>

#include "options.h"

namespace rovalt::demobank {

// Replaces the rows of `<main>_pelaporan`.`<prefix>_slik_*` (the tables must exist): F01 per loan
// realised by the period's month end ("00" open, "02"/"03" paid off), F02 and F06 for a few
// loans, D01/D02 per debtor, A01 per collateral relation, P01 per guaranteed loan, M01 from
// `slik_pemilik`, K01 from `slik_keuangan`; `status_kirim` 1, NULL for a few; one account is
// stored with dashes. A row that would repeat a unique key of its table (one debtor row a cif)
// is left out. Throws rovalt::Error "Gagal mengisi laporan SLIK: <cause>".
void FillSlik(const Target& target, const std::string& prefix, uint64_t seed, std::ostream& out);

}  // namespace rovalt::demobank
