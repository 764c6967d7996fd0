#pragma once
// The position rows the core keeps in its LAPBUL form templates: the balance sheet (01), the
// administrative accounts (01_1) and profit and loss (02) without an office, the other assets (09),
// immediate liabilities (10), other liabilities (14) and the cash-flow statement (00_18) at the
// head office "001", and the transaction kinds of Form 00_15.
//
// Account lists (`kode_perk`) name detail accounts of the demo chart joined by ";". Every account
// the generated journals book sits in exactly one balance-sheet or profit-and-loss position, so a
// month's positions add up to the ledger; "-/-" marks a position whose accounts lie opposite the
// side of their class (allowances, accumulated depreciation). The lists of 1299000000,
// 2101000000 and 2299000000 are exactly those of Forms 09, 10 and 14 together, so the detail
// forms sum to their balance-sheet positions.

#include <vector>

namespace rovalt::demobank {

struct LapbulPosition {
  const char* sandi_pos;
  const char* deskripsi;
  const char* kode_perk;
};

// `form` is "01", "01_1", "02", "09", "10", "14" or "00_18"; any other gives an empty list.
const std::vector<LapbulPosition>& LapbulPositions(const char* form);

struct LapbulTransaksi {
  const char* sandi;
  const char* jenis_transaksi;
  const char* kode_trans_tab;
  const char* kode_trans_dep;
};

// The twelve transaction kinds of Form 00_15's template.
const std::vector<LapbulTransaksi>& LapbulTransactionKinds();

// The template's totals, 5000 to 5220: the cash and non-cash customer rows carry code lists, the
// ledger (5120) and interbank (5220) rows and the parents 5000, 5100, 5110, 5200 and 5210 are the
// form's own computation.
const std::vector<LapbulTransaksi>& LapbulTransactionTotals();

struct LapbulRatio {
  const char* sandi_pos;
  double base;  // the ratio's usual level in the demo bank, in percent
};

// The twelve ratio positions of Form 00_8, in the codes the soundness rating pushes.
const std::vector<LapbulRatio>& LapbulRatios();

}  // namespace rovalt::demobank
