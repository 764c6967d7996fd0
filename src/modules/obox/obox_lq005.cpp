// LQ005, the weekly cash ratio: liquid assets (cash, current accounts at other banks and the
// excess of savings at other banks over the interbank savings the bank holds) against current
// liabilities (liabilities due at once, savings, time deposits), for the report date and the
// date a week before it.

#include <chrono>
#include <string>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_lq_ratio.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

enum Setting { kHitungDepositoAbp, kHanyaTabBankUmum };

// The mapped components of one date: each mapping row's signed sum rounded once, assigned by its
// position code; of several rows of one code the last in id order counts.
struct Mapped {
  double kas = 0, giro = 0, tab_bank_lain = 0, kewajiban_segera = 0;
};

Mapped MappedComponents(const RatioRun& run, const std::vector<MappingRow>& rows,
                        std::chrono::sys_days d) {
  Mapped m;
  for (const MappingRow& r : rows) {
    const std::string sandi(utils::TrimSpace(r.kode_sandi));
    double* slot = sandi == "001"   ? &m.kas
                   : sandi == "002" ? &m.giro
                   : sandi == "003" ? &m.tab_bank_lain
                   : sandi == "004" ? &m.kewajiban_segera
                                    : nullptr;
    if (!slot) continue;
    *slot = RoundHalfAway(SumSigned(ParseKodePerkList(r.kode_perk),
                                    [&](const std::string& code) { return run.Saldo(code, d); }));
  }
  return m;
}

}  // namespace

void RunLq005(const ObxJob& job) {
  RatioRun run(job, "lq005");
  run.Prepare(
      15, {"OBX_SETTING_LQ005_HITUNG_DEPOSITO_ABP", "OBX_SETTING_ABP_LQ005_HANYA_TAB_BANK_UMUM"});
  const bool with_abp_deposits = FlagOn(run.setting(kHitungDepositoAbp));
  const std::vector<MappingRow> mapping = run.Mapping("LQ005");

  std::vector<std::vector<db::Value>> rows;
  for (size_t i = 0; i < run.dates().size(); ++i) {
    const std::chrono::sys_days d = run.dates()[i];
    run.BeginDate(i, 20, {"tabung", "deposito"});
    const Mapped m = MappedComponents(run, mapping, d);
    const std::vector<double> abp =
        run.NetSums("abptrans", "abp",
                    {{"tab_pokok", "b.jenis_bank = '700' AND b.jenis IN (20, 25)"},
                     {"tab_pokok", "b.jenis_bank = '600' AND b.jenis IN (20, 25)"},
                     {"dep_pokok", "b.jenis IN (30, 35)"}},
                    d);
    const double tabungan = run.SumBalances("tabung", "saldo_akhir", d);
    double deposito = run.SumBalances("deposito", "saldo_akhir", d);
    if (with_abp_deposits) deposito += abp[2];
    rows.push_back({std::string("D"), IsoDate(d), WholeValue(m.kas), WholeValue(m.giro), int64_t{0},
                    WholeValue(m.tab_bank_lain), WholeValue(abp[0]), WholeValue(abp[1]), int64_t{0},
                    WholeValue(m.kewajiban_segera), WholeValue(tabungan), WholeValue(deposito),
                    int64_t{0}, int64_t{0}});
  }

  // Both settings test the excess net of both kinds of interbank savings; with "only the
  // commercial banks' savings" the excess itself subtracts only those.
  const std::string excess = FlagOn(run.setting(kHanyaTabBankUmum))
                                 ? "tab_pada_bank_lain - tab_bank_umum"
                                 : "tab_pada_bank_lain - tab_bank_umum - tab_bpr";
  run.Publish(
      {"flag_detail", "periode_data", "kas", "giro", "selisih_lebih_tab_antar_bank",
       "tab_pada_bank_lain", "tab_bank_umum", "tab_bpr", "jml_alat_liquid", "kewajiban_segera",
       "tabungan", "deposito_berjangka", "jml_kewajiban_lancar", "cash_ratio"},
      std::move(rows),
      {{75,
        "🔄 Menghitung selisih tabungan antar bank...",
        {"UPDATE {W} SET selisih_lebih_tab_antar_bank = CASE WHEN tab_pada_bank_lain - "
         "tab_bank_umum - tab_bpr < 0 THEN 0 ELSE " +
         excess + " END"}},
       {85,
        "🔄 Menghitung jumlah alat liquid & kewajiban lancar...",
        {"UPDATE {W} SET jml_alat_liquid = kas + giro + selisih_lebih_tab_antar_bank",
         "UPDATE {W} SET jml_kewajiban_lancar = kewajiban_segera + tabungan + deposito_berjangka",
         RatioUpdate("{W}", "cash_ratio", "jml_alat_liquid", "jml_kewajiban_lancar")}}});
  job.Report(100, "✅ Form LQ005 selesai.");
}

}  // namespace rovalt::obox
