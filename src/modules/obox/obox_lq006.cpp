// LQ006, the loan-to-deposit ratio: loans given (to other banks and to customers) against the
// funding components (customers' deposits, funds of other banks, borrowings counted as funds
// and, by setting, core capital), for the report date and the date a week before it.
//
// Core capital is the mapped equity accounts weighted by their `bobot`, less five deductions for
// foreclosed assets held past set periods, plus the current year's result. The cut-off dates of
// the deductions are upper bounds only: an asset held longer than five years counts in every
// deduction of its rule, each with that deduction's weight.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_lq_ratio.h"
#include "modules/obox/obox_mapping.h"
#include "modules/obox/obox_workers.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

enum Setting {
  kNonModul,
  kHitungDepositoAbp,
  kDenganModalInti,
  kDanaSamaSimpKetiga,
  kDanaTambahModalInti,
};

// The interbank components, in this order in both modes.
enum Interbank { kKreditBankLain, kDepBankLain, kPinjamanBankLain, kPinjamanDiterima, kCount };

bool Contains(std::string_view text, std::string_view part) {
  return utils::Lower(text).find(utils::Lower(part)) != std::string::npos;
}

// A foreclosed asset (a `kretrans` row of code 700) with its account's release amounts up to the
// date: 710 and 711, and both together, each summed exactly by the server.
struct Ayda {
  sys_days taken;
  double pokok = 0;
  double p710 = 0, p711 = 0, p710_711 = 0;
};

enum class AydaRule { kTanah, kKendaraan };

struct Deduction {
  const char* pattern;  // of the weight's mapping row (SQL LIKE)
  int days_held;        // the cut-off: taken over on or before d − days_held
  AydaRule rule;
};

constexpr Deduction kDeductions[] = {
    {"%1%3%", 360, AydaRule::kTanah},
    {"%3%5%", 1080, AydaRule::kTanah},
    {"%jangka waktu 5 tahun sejak%", 1800, AydaRule::kTanah},
    {"%jangka waktu 1%2 tahun%", 360, AydaRule::kKendaraan},
    {"%jangka waktu 2 tahun sejak%", 720, AydaRule::kKendaraan},
};

// Land and buildings: every asset less all that was released of its account. Vehicles: an
// account with any 710 release is left out, the others less their 711 releases.
double AydaContribution(const Ayda& a, AydaRule rule) {
  if (rule == AydaRule::kTanah) return a.pokok - RoundHalfAway(a.p710_711);
  if (RoundHalfAway(a.p710) != 0) return 0;
  return a.pokok - RoundHalfAway(a.p711);
}

double CalcAyda(const std::vector<Ayda>& assets, sys_days cutoff, AydaRule rule, double bobot) {
  double sum = 0;
  for (const Ayda& a : assets)
    if (a.taken <= cutoff) sum += AydaContribution(a, rule);
  if (sum < 0) sum = 0;
  return RoundHalfAway(sum * bobot / 100);
}

double CalcAydaTanah(const std::vector<Ayda>& assets, sys_days cutoff, double bobot) {
  return CalcAyda(assets, cutoff, AydaRule::kTanah, bobot);
}

double CalcAydaKendaraan(const std::vector<Ayda>& assets, sys_days cutoff, double bobot) {
  return CalcAyda(assets, cutoff, AydaRule::kKendaraan, bobot);
}

// A yyyy-mm-dd text as a day; nullopt for a zero or broken date.
std::optional<sys_days> ParseIsoDay(const std::string& s) {
  if (s.size() != 10) return std::nullopt;
  const auto num = [&](size_t at, size_t len) { return std::atoi(s.substr(at, len).c_str()); };
  const std::chrono::year_month_day ymd{std::chrono::year{num(0, 4)},
                                        std::chrono::month{static_cast<unsigned>(num(5, 2))},
                                        std::chrono::day{static_cast<unsigned>(num(8, 2))}};
  if (!ymd.ok()) return std::nullopt;
  return sys_days{ymd};
}

class Lq006 {
 public:
  explicit Lq006(const ObxJob& job) : job_(job), run_(job, "lq006") {}

  void Run() {
    run_.Prepare(12, {"OBX_SETTING_ABA_ABP_NON_MODUL", "OBX_SETTING_LQ006_HITUNG_DEPOSITO_ABP",
                      "OBX_SETTING_LQ006_DENGAN_MODAL_INTI",
                      "OBX_LQ006_JML_KOMPONEN_DANA_SAMA_DGN_SIMP_KETIGA",
                      "OBX_SETTING_LQ006_KOMPONEN_DANA_TAMBAH_MODAL_INTI"});
    const bool non_modul = FlagOn(run_.setting(kNonModul));
    const bool bank_funds = FlagNotOff(run_.setting(kHitungDepositoAbp));
    const bool modal = FlagNotOff(run_.setting(kDenganModalInti));
    borrowings_ = run_.Mapping("LQ00601");
    if (modal) ReadCoreCapitalMapping();
    if (non_modul) ReadLedgerAccounts();

    std::vector<std::vector<db::Value>> rows;
    for (size_t i = 0; i < run_.dates().size(); ++i) {
      const sys_days d = run_.dates()[i];
      run_.BeginDate(i, 15, {"kredit", "tabung", "deposito"});
      const std::vector<double> ib = non_modul ? LedgerInterbank(d) : ModuleInterbank(d);
      const double kredit = run_.SumBalances("kredit", "saldo_bank", d);
      const double simp = run_.SumBalances("tabung", "saldo_akhir", d) +
                          run_.SumBalances("deposito", "saldo_akhir", d);
      double diperhitungkan = 0;
      for (const MappingRow& r : borrowings_)
        diperhitungkan += SumSigned(ParseKodePerkList(r.kode_perk), [&](const std::string& c) {
          return RoundHalfAway(run_.Saldo(c, d));
        });
      const double modal_inti = modal ? CalculateModalInti(d) : 0;
      rows.push_back(
          {std::string("D"), IsoDate(d), WholeValue(ib[kKreditBankLain]), WholeValue(kredit),
           int64_t{0}, WholeValue(simp), int64_t{0}, WholeValue(bank_funds ? ib[kDepBankLain] : 0),
           WholeValue(bank_funds ? ib[kPinjamanBankLain] : 0), WholeValue(ib[kPinjamanDiterima]),
           WholeValue(diperhitungkan), WholeValue(modal_inti), int64_t{0}, int64_t{0}});
    }

    std::string dana = "simp_pihak_ketiga";
    if (!FlagOn(run_.setting(kDanaSamaSimpKetiga))) {
      dana +=
          " + pinjaman_dr_bi + dep_dr_bank_lain + pinjaman_dr_bank_lain + "
          "pinjaman_yg_diterima + pinjaman_yg_diperhitungkan";
      if (FlagOn(run_.setting(kDanaTambahModalInti))) dana += " + modal_inti";
    }
    run_.Publish(
        {"flag_detail", "periode_data", "kredit_kpd_bank_lain", "kredit_kpd_pihak_ketiga",
         "jml_kredit_yg_diberikan", "simp_pihak_ketiga", "pinjaman_dr_bi", "dep_dr_bank_lain",
         "pinjaman_dr_bank_lain", "pinjaman_yg_diterima", "pinjaman_yg_diperhitungkan",
         "modal_inti", "jml_komponen_dana", "ldr"},
        std::move(rows),
        {{70,
          "🔄 Menghitung total kredit yang diberikan...",
          {"UPDATE {W} SET jml_kredit_yg_diberikan = kredit_kpd_bank_lain + "
           "kredit_kpd_pihak_ketiga"}},
         {80, "🔄 Menghitung komponen dana...", {"UPDATE {W} SET jml_komponen_dana = " + dana}},
         {90,
          "🔄 Menghitung LDR...",
          {RatioUpdate("{W}", "ldr", "jml_kredit_yg_diberikan", "jml_komponen_dana")}}});
    job_.Report(100, "✅ Form LQ006 selesai.");
  }

 private:
  // Net module sums: loans to other banks over the placements (`aba`), the other three over the
  // bank's interbank liabilities (`abp`); only terms above three months count.
  std::vector<double> ModuleInterbank(sys_days d) {
    const std::vector<double> aba =
        run_.NetSums("abatrans", "aba", {{"kre_pokok", "b.jenis IN (50, 55) AND b.jkw > 3"}}, d);
    const std::vector<double> abp =
        run_.NetSums("abptrans", "abp",
                     {{"dep_pokok", "b.jenis IN (30, 35) AND b.jkw > 3"},
                      {"kre_pokok", "b.jenis IN (50, 55) AND b.jkw > 3"},
                      {"kre_pokok", "b.jenis = 59 AND b.jkw > 3"}},
                     d);
    return {aba[0], abp[0], abp[1], abp[2]};
  }

  // The distinct non-empty ledger accounts of `lbi_antarbank` for each component; read once,
  // they do not depend on the date.
  void ReadLedgerAccounts() {
    const db::ResultSet rs = run_.Query(
        "gagal membaca lbi_antarbank",
        "SELECT DISTINCT CASE WHEN aba_or_abp = 'ABA' AND jenis IN (50, 55) THEN 0 "
        "WHEN aba_or_abp = 'ABP' AND jenis IN (30, 35) THEN 1 "
        "WHEN aba_or_abp = 'ABP' AND jenis IN (50, 55) THEN 2 "
        "WHEN aba_or_abp = 'ABP' AND jenis = 59 THEN 3 END AS komponen, TRIM(kode_perk) FROM " +
            run_.Core("lbi_antarbank") +
            " WHERE jkw > 3 AND TRIM(IFNULL(kode_perk, '')) <> '' HAVING komponen IS NOT NULL "
            "ORDER BY 1, 2");
    ledger_.assign(kCount, {});
    for (const db::Row& r : rs.rows) {
      const int k = std::stoi(r[0].value_or("0"));
      const std::string code = r[1].value_or("");
      if (k >= 0 && k < kCount && !code.empty()) ledger_[k].insert(code);
    }
  }

  std::vector<double> LedgerInterbank(sys_days d) const {
    std::vector<double> out(kCount, 0);
    for (int k = 0; k < kCount; ++k)
      for (const std::string& code : ledger_[k]) out[k] += RoundHalfAway(run_.Saldo(code, d));
    return out;
  }

  // The weight of the first row (by id) of the core-capital group whose description matches
  // `pattern`; 0 when none does or its weight is NULL.
  double GetBobot(std::string_view group, std::string_view pattern) {
    const db::ResultSet rs =
        run_.Query("gagal membaca bobot obx_mapping",
                   "SELECT bobot FROM " +
                       ResolveObxTable(job_.target->pool, job_.target->main_name, kMappingTable) +
                       " WHERE kode_group = ? AND deskripsi LIKE ? ORDER BY id LIMIT 1",
                   {std::string(group), std::string(pattern)});
    if (rs.rows.empty()) return 0;
    return FloatVal(utils::DbValue::Bytes(rs.rows[0][0].value_or("")));
  }

  // The core-capital rows and weights; the mapping does not change with the date.
  void ReadCoreCapitalMapping() {
    for (const MappingRow& r : run_.Mapping("LQ00602")) {
      if (Contains(r.deskripsi, "tahun berjalan")) {
        if (!current_year_) current_year_ = r;
        continue;
      }
      if (utils::Lower(r.deskripsi).rfind("ayda", 0) == 0 || Contains(r.deskripsi, "jangka waktu"))
        continue;
      plain_.push_back(r);
    }
    for (const Deduction& x : kDeductions) weights_.push_back(GetBobot("LQ00602", x.pattern));
  }

  // Every foreclosed asset taken over by the latest cut-off, with its account's releases up to d.
  std::vector<Ayda> ReadAyda(sys_days d) {
    const db::ResultSet rs = run_.Query(
        "gagal membaca aset yang diambil alih (kretrans)",
        "SELECT DATE_FORMAT(a.tgl_trans, '%Y-%m-%d'), a.pokok, IFNULL(s.p710, 0), "
        "IFNULL(s.p711, 0), IFNULL(s.p710_711, 0) FROM " +
            run_.Core("kretrans") +
            " a LEFT JOIN (SELECT no_rekening, SUM(CASE WHEN my_kode_trans = 710 THEN pokok ELSE "
            "0 END) AS p710, SUM(CASE WHEN my_kode_trans = 711 THEN pokok ELSE 0 END) AS p711, "
            "SUM(pokok) AS p710_711 FROM " +
            run_.Core("kretrans") +
            " WHERE my_kode_trans IN (710, 711) AND tgl_trans < ? GROUP BY no_rekening) s ON "
            "s.no_rekening = a.no_rekening WHERE a.my_kode_trans = 700 AND a.tgl_trans < ? "
            "ORDER BY a.tgl_trans, a.no_rekening",
        {IsoDate(d + days(1)), IsoDate(d - days(360) + days(1))});
    std::vector<Ayda> out;
    const auto num = [](const std::optional<std::string>& v) {
      return FloatVal(utils::DbValue::Bytes(v.value_or("")));
    };
    for (const db::Row& r : rs.rows) {
      const std::optional<sys_days> taken = r[0] ? ParseIsoDay(*r[0]) : std::nullopt;
      if (!taken) continue;
      out.push_back({*taken, num(r[1]), num(r[2]), num(r[3]), num(r[4])});
    }
    return out;
  }

  double CalculateModalInti(sys_days d) {
    double s = 0;
    for (const MappingRow& r : plain_)
      s += SumSigned(ParseKodePerkList(r.kode_perk), [&](const std::string& c) {
        return RoundHalfAway(run_.Saldo(c, d) * r.bobot / 100);
      });
    const std::vector<Ayda> assets = ReadAyda(d);
    double f = s;
    for (size_t k = 0; k < std::size(kDeductions); ++k) {
      const Deduction& x = kDeductions[k];
      const sys_days cutoff = d - days(x.days_held);
      f -= x.rule == AydaRule::kTanah ? CalcAydaTanah(assets, cutoff, weights_[k])
                                      : CalcAydaKendaraan(assets, cutoff, weights_[k]);
    }
    if (current_year_ && !utils::TrimSpace(current_year_->kode_perk).empty()) {
      // One account, not a list: the row names the result account itself.
      const double laba = RoundHalfAway(run_.Saldo(current_year_->kode_perk, d));
      f += laba > 0 ? RoundHalfAway(laba * current_year_->bobot / 100) : laba;
    }
    return RoundHalfAway(f);
  }

  const ObxJob& job_;
  RatioRun run_;
  std::vector<MappingRow> borrowings_, plain_;
  std::optional<MappingRow> current_year_;
  std::vector<double> weights_;
  std::vector<std::set<std::string>> ledger_;
};

}  // namespace

void RunLq006(const ObxJob& job) { Lq006(job).Run(); }

}  // namespace rovalt::obox
