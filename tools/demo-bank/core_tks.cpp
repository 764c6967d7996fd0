#include "core_tks.h"

#include <algorithm>
#include <optional>
#include <string>

#include "prng.h"

namespace rovalt::demobank {
namespace {

// What one loan carries for the whole of its life: the collateral kind and binding as tellers
// typed them, and the share of its balance the collateral counts for.
struct LoanCollateral {
  std::optional<std::string> jenis, ikatan;
  int counted_pct = 0;
};

LoanCollateral CollateralOf(const Bank& b, size_t index) {
  Rng r = Rng(b.seed).Fork("kredit-tks-agunan", index);
  // Drawn in a fixed order whatever the kind, so each loan's draws never depend on its kind.
  const uint64_t kind = r.Below(100);
  const uint64_t pick = r.Below(6);
  const int counted = static_cast<int>(r.Range(20, 90));
  static const char* const kDeposit[] = {"GADAI DEPOSITO", "Deposito BPR", "TUNAI / DEPOSITO"};
  static const char* const kGold[] = {"GADAI EMAS", "Emas Perhiasan"};
  static const char* const kMortgage[] = {"HAK TANGGUNGAN KPR", "SKMHT KPR", "kpr rumah tinggal"};
  static const char* const kOther[] = {"FIDUSIA", "SKMHT", "HAK TANGGUNGAN", "Fidusia BPKB", "", "SURAT KUASA"};
  static const char* const kOtherKind[] = {"03", "04", "05", "06", "07", "09"};
  LoanCollateral c;
  c.counted_pct = counted;
  if (kind < 6) {
    c.jenis = "01", c.ikatan = kDeposit[pick % std::size(kDeposit)];
  } else if (kind < 8) {
    // The kind typed without its leading zero, or the deposit named only in the binding.
    c.jenis = pick % 2 == 0 ? "1" : "06", c.ikatan = pick % 2 == 0 ? "GADAI DEPOSITO" : "blokir deposito";
  } else if (kind < 13) {
    c.jenis = "02", c.ikatan = kGold[pick % std::size(kGold)];
  } else if (kind < 15) {
    c.jenis = "07", c.ikatan = "Emas batangan";
  } else if (kind < 27) {
    c.jenis = pick % 2 == 0 ? "03" : "04", c.ikatan = kMortgage[pick % std::size(kMortgage)];
  } else if (kind < 65) {
    c.jenis = kOtherKind[pick], c.ikatan = kOther[pick];
  } else {
    // Unsecured: nothing typed, now and then an empty text.
    c.counted_pct = 0;
    if (pick == 0) c.jenis = "", c.ikatan = "";
  }
  return c;
}

// The allowance the class requires, in basis points: current 0.5 %, special mention 3 %,
// substandard 10 %, doubtful 50 %, loss 100 %; on what the collateral leaves uncovered, the
// current loans on their whole balance.
constexpr int64_t kRequiredBp[] = {0, 50, 300, 1000, 5000, 10000};

}  // namespace

int64_t LoanAllowance(const LoanDay& s) { return s.kol >= 3 ? s.balance / 2 : s.balance / 100; }

void TksLoanColumns(BulkInsert& ins, const Bank& b, size_t index, const LoanDay& s) {
  const LoanCollateral c = CollateralOf(b, index);
  const int64_t counted = s.balance * c.counted_pct / 100 / 1000 * 1000;
  const int kol = std::clamp(s.kol, 1, 5);
  const int64_t base = kol == 1 ? s.balance : std::max<int64_t>(0, s.balance - counted);
  ins.Set("jenis_agunan", c.jenis)
      .Set("ikatan_agunan", c.ikatan)
      .Set("nilai_ppapwd", std::to_string(base * kRequiredBp[kol] / 10000))
      .Set("jaminan_diperhitungkan", std::to_string(counted));
}

void TksLoanClass(BulkInsert& ins, const LoanDay& s) {
  ins.Set("my_kolek_number", s.kol).Set("nilai_ckpn", std::to_string(LoanAllowance(s)));
}

void TksPlacementColumns(BulkInsert& ins, int64_t balance) {
  ins.Set("saldo_akhir", std::to_string(balance)).Set("nilai_ckpn", std::to_string(balance / 100));
}

}  // namespace rovalt::demobank
