#pragma once
// Fills an existing LAPBUL report's working tables from the demo bank's core data, until the
// calculation engine does it: set SQL, deterministic per seed, in one transaction.

#include <cstdint>
#include <ostream>
#include <string>

#include "options.h"

namespace rovalt::demobank {

// Replaces the rows of `<main>_pelaporan`.`<prefix>_lbi_2018_<form>` (the tables must exist):
// - 01, 01_1, 02: one row per template position (the core template's office-less rows) for "000"
//   and every office, from the month-end ledger summed from the journals (the closing journal of
//   the month end left out); "-/-" positions hold the absolute value, the heads 1000000000,
//   2000000000, 3000000000 their class's positions, 3105020000 and 3104040400 the year's result,
//   Form 02's heads (4100000000 … 5200000000) and profit lines as its recap derives them;
// - 09, 10, 14: the head office's template positions for every office (no "000": the detail
//   forms sum to the whole bank), so the balance sheet's positions agree with them;
// - 06 one row per loan realised by the month end and not paid off (`sektor_ekonomi` from
//   `slik_kode_sektor_ekonomi`), 06_1 their collateral, 11 per savings account, 12 per time
//   deposit still held, 05 each office's placements, 00_4 the master's offices, 00 the master's
//   bank row; small fixed sets in 00_1 to 00_21 (00_2 `jabatan` 110, 120, " 210 ", 220; 00_8 the
//   twelve ratio codes; 00_13, 00_19 to 00_21 attachment paths in the PDF upload folder);
// every row `flag_detail` "D01", empty dates NULL. Form 06 `kualitas` is the loan history's (or
// month-end snapshot's) of the month end when the core keeps one, so an earlier month shows the
// loans downgraded since; eight loans with a balance carry the sectors 011130, 014110, 021000,
// 031100, 351000, 410114, 016300 (each green class once) and 471100. Edge rows: the first
// loan has `gol_debitur` "81", `status_restrukturisasi` "22", no akad dates and `tanggal_mulai`
// 2021-07-01; a few loans and savings carry a customer number found only through the account, or nowhere; Form 05 of
// office 001 `kualitas` "3" with NULL `pend_bunga_dlm_penyelesaian`; a name with "/", "|", a tab
// and a no-break space (00_1, 00_16); 00_16 `alamat` "###"; the attachment path "../x.pdf".
// For the soundness rating's work paper: in each office the two first current loans by a hash of
// their own become quality 4 and 5; Form 06_1 `jenis_agunan` (where empty) from the collateral
// kind ("101", "105", "201", "202", some "203", "211", "212") and `ikatan_agunan_detail` "c",
// "d", "h", "a" (unbound "z"); Form 06 `kategori_usaha` "1"–"3", `gol_penjamin` "875"/"880" on a
// few, `nilai_agun_liquid` on cash-secured loans (some the whole balance, some half),
// `nilai_agun_non_liquid` on half the mortgaged ones and `ppap_dibentuk` the required share.
// Account balances are those of the month end; loan, savings and deposit balances are the core
// masters' own, i.e. of the history's last day (the December 2025 report).
// Throws rovalt::Error "Gagal mengisi laporan LAPBUL: <cause>".
void FillLapbul(const Target& target, const std::string& prefix, uint64_t seed, std::ostream& out);

}  // namespace rovalt::demobank
