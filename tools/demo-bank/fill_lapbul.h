#pragma once
// Fills part of an existing LAPBUL report's working tables from the demo bank's core data, until
// the calculation engine does it: set SQL, deterministic per seed.

#include <cstdint>
#include <ostream>
#include <string>

#include "options.h"

namespace rovalt::demobank {

// Replaces the rows of `<main>_pelaporan`.`<prefix>_lbi_2018_{00_4,06,11,12}` (the tables must
// exist): 00_4 the offices of the master, 06 one row per loan realised by the period's month end
// (`sektor_ekonomi` from `slik_kode_sektor_ekonomi`), 11 per savings account, 12 per time deposit
// opened by then; every row `flag_detail` "D01", empty dates NULL. Edge rows: the first loan has
// `gol_debitur` "81", `status_restrukturisasi` "22", no akad dates and `tanggal_mulai`
// 2021-07-01; a few loans and savings carry a customer number found only through the account, or
// nowhere. Throws rovalt::Error "Gagal mengisi laporan LAPBUL: <cause>".
void FillLapbul(const Target& target, const std::string& prefix, uint64_t seed, std::ostream& out);

}  // namespace rovalt::demobank
