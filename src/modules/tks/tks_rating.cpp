/*
 * Turns indicator scores into the two ratings of a report, governance and risk. On the governance
 * side, each factor's scores become a weighted value, and the sum of these values is cut into
 * ranks. On the risk side, each pillar gets an inherent and a control level, a matrix joins them
 * into a net level, and the weighted net levels give the rank. Both composites walk the catalogue
 * rather than the caller's list, so absent entries still count with default values.
 * ApplyComposites comes last and copies the finished figures into the report header.
 */
#include "modules/tks/tks_rating.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rovalt::tks {
namespace {

int Clamp15(int v) { return std::clamp(v, 1, 5); }

// Also serves as the "was it given" test: a level of 0 fails it, so callers pass 0 to have the
// level derived.
bool Valid(int skor) { return skor >= 1 && skor <= 5; }

// The rounded average of the valid scores over the catalogue's codes; 2 when none is valid.
int Level(const std::vector<RiskIndicatorMeta>& items, const std::optional<ScoreMap>& scores) {
  int sum = 0, count = 0;
  if (scores) {
    for (const auto& item : items) {
      auto it = scores->find(item.code);
      if (it == scores->end() || !Valid(it->second.skor)) continue;
      sum += it->second.skor;
      ++count;
    }
  }
  if (count == 0) return 2;
  // The cast keeps the fraction that integer division would drop: scores 2 and 3 average 2.5 and
  // give level 3.
  return static_cast<int>(std::round(static_cast<double>(sum) / count));
}

const char* PredikatGcg(int rating) {
  switch (rating) {
    case 1:
      return "Sangat Baik";
    case 2:
      return "Baik";
    case 3:
      return "Cukup Baik";
    case 4:
      return "Kurang Baik";
    default:
      return "Tidak Baik";
  }
}

const char* PredikatRisiko(int rating) {
  switch (rating) {
    case 1:
      return "Low";
    case 2:
      return "Low to Moderate";
    case 3:
      return "Moderate";
    case 4:
      return "Moderate to High";
    default:
      return "High";
  }
}

// The six weights add up to 1, so the weighted sum of net levels stays on the 1 to 5 scale.
double PillarWeight(int pillar) {
  switch (pillar) {
    case 1:
      return 0.3;
    case 2:
    case 4:
      return 0.2;
    case 3:
    case 5:
    case 6:
      return 0.1;
    default:
      return 0;
  }
}

}  // namespace

double RoundTo(double v, int places) {
  const double f = std::pow(10.0, places);
  return std::round(v * f) / f;
}

// Any class other than exactly "A" or "D" takes the middle weights. For class "A", factor 11 gives
// up the 0.025 that factor 7 gains with an external audit, so the sum stays 1.
double GetGcgFactorWeight(int factor_num, const std::string& bobot_bpr, bool audit_ekstern) {
  switch (factor_num) {
    case 1:
      return 0.2;
    case 2:
      return bobot_bpr == "D" ? 0.125 : 0.15;
    case 3:
      return bobot_bpr == "D" ? 0.025 : 0;
    case 4:
    case 5:
    case 6:
    case 8:
      return 0.1;
    case 7:
      return audit_ekstern ? 0.025 : 0;
    case 9:
    case 10:
      return 0.075;
    case 11:
      return bobot_bpr == "A" && !audit_ekstern ? 0.1 : 0.075;
    default:
      return 0;
  }
}

GcgFactorResult CalculateGcgFactor(const GcgFactorMeta& meta, const std::optional<ScoreMap>& scores,
                                   double weight) {
  double sum[3] = {0, 0, 0};
  int count[3] = {0, 0, 0};
  for (const auto& ind : meta.indicators) {
    const int slot = ind.type == "S" ? 0 : ind.type == "P" ? 1 : ind.type == "H" ? 2 : -1;
    if (slot < 0) continue;
    // An indicator without a valid score is still counted, as 1, so it pulls the average of its
    // group down.
    int skor = 1;
    if (scores) {
      auto it = scores->find(ind.code);
      if (it != scores->end() && Valid(it->second.skor)) skor = it->second.skor;
    }
    sum[slot] += skor;
    ++count[slot];
  }
  auto avg = [&](int i) { return count[i] ? sum[i] / count[i] : 0.0; };
  GcgFactorResult r;
  r.factor_num = meta.factor_num;
  r.code = meta.code;
  r.title = meta.title;
  r.bobot = weight;
  // Each part is rounded before it is added. Averages of 2.5, 2 and 3 give 1.25, 0.8 and 0.3,
  // together 2.35; with weight 0.2 the factor's value is 0.47. A group without indicators adds 0.
  r.nilai_struktur = RoundTo(avg(0) * 0.5, 2);
  r.nilai_proses = RoundTo(avg(1) * 0.4, 2);
  r.nilai_hasil = RoundTo(avg(2) * 0.1, 2);
  r.penjumlahan_sph = RoundTo(r.nilai_struktur + r.nilai_proses + r.nilai_hasil, 2);
  r.total_nilai_faktor = RoundTo(weight * r.penjumlahan_sph, 3);
  r.scores = scores;
  return r;
}

GcgComposite CalculateCompositeGcg(const std::vector<GcgFactorResult>& given, const std::string& bobot_bpr,
                                   bool audit_ekstern) {
  std::map<int, const GcgFactorResult*> by_num;
  for (const auto& f : given) by_num[f.factor_num] = &f;
  GcgComposite c;
  double total = 0;
  bool high_sph = false;
  for (const auto& meta : GcgCatalogue()) {
    auto it = by_num.find(meta.factor_num);
    const GcgFactorResult* g = it == by_num.end() ? nullptr : it->second;
    // Recalculated from the scores because the weight depends on class and audit, which may differ
    // from those behind the given result.
    GcgFactorResult r = CalculateGcgFactor(meta, g ? g->scores : std::optional<ScoreMap>(ScoreMap{}),
                                           GetGcgFactorWeight(meta.factor_num, bobot_bpr, audit_ekstern));
    r.kesimpulan = g ? g->kesimpulan : "";
    total += r.total_nilai_faktor;
    // Looks at the value before weighting, so even a factor of weight 0 can set it.
    high_sph = high_sph || r.penjumlahan_sph >= 4.5;
    c.factors.push_back(std::move(r));
  }
  c.nilai = RoundTo(total, 3);
  // Tested from the worst rank down. One factor at 4.5 or more lifts the rank to at least 3: a
  // total of 1.5 then gives 3 instead of 1.
  if (c.nilai >= 4.2)
    c.peringkat = 5;
  else if (c.nilai >= 3.4)
    c.peringkat = 4;
  else if (c.nilai >= 2.6 || high_sph)
    c.peringkat = 3;
  else if (c.nilai >= 1.8)
    c.peringkat = 2;
  else
    c.peringkat = 1;
  c.predikat = PredikatGcg(c.peringkat);
  return c;
}

int CalculateNetRiskMatrix(int inheren, int kpmr) {
  static constexpr int kMatrix[5][5] = {
      {1, 1, 2, 2, 3}, {1, 2, 2, 3, 3}, {2, 2, 3, 4, 4}, {2, 3, 4, 4, 5}, {3, 3, 4, 5, 5},
  };
  // Clamping keeps both indexes inside the table. Inherent 4 with control 2 reads row 4, column 2,
  // and gives 3.
  return kMatrix[Clamp15(inheren) - 1][Clamp15(kpmr) - 1];
}

RiskPillarResult CalculateRiskPillar(const RiskPillarMeta& meta, const std::optional<ScoreMap>& inheren,
                                     const std::optional<ScoreMap>& kpmr, int tingkat_inheren,
                                     int tingkat_kpmr, int tingkat_netto, const std::string& analisis) {
  RiskPillarResult r;
  r.pillar_num = meta.pillar_num;
  r.name = meta.name;
  r.form_main = meta.form_main;
  r.tingkat_risiko_inheren = Valid(tingkat_inheren) ? tingkat_inheren : Level(meta.inheren, inheren);
  r.tingkat_kpmr = Valid(tingkat_kpmr) ? tingkat_kpmr : Level(meta.kpmr, kpmr);
  // Must follow the two levels above, since the matrix reads their settled values. A given net
  // level wins even where the matrix would differ.
  r.tingkat_risiko_netto =
      Valid(tingkat_netto) ? tingkat_netto : CalculateNetRiskMatrix(r.tingkat_risiko_inheren, r.tingkat_kpmr);
  r.analisis = analisis;
  r.inheren_scores = inheren;
  r.kpmr_scores = kpmr;
  return r;
}

RiskComposite CalculateCompositeRisk(const std::vector<RiskPillarResult>& given) {
  std::map<int, const RiskPillarResult*> by_num;
  for (const auto& p : given) by_num[p.pillar_num] = &p;
  RiskComposite c;
  double sum = 0;
  for (const auto& meta : RiskCatalogue()) {
    // Levels already in the given result are passed back in and kept, so changed scores alone do
    // not move them. An absent pillar gets 2 for both levels, and hence net 2.
    auto it = by_num.find(meta.pillar_num);
    RiskPillarResult r =
        it == by_num.end() ? CalculateRiskPillar(meta, std::nullopt, std::nullopt, 0, 0, 0, "")
                           : CalculateRiskPillar(meta, it->second->inheren_scores, it->second->kpmr_scores,
                                                 it->second->tingkat_risiko_inheren, it->second->tingkat_kpmr,
                                                 it->second->tingkat_risiko_netto, it->second->analisis);
    sum += r.tingkat_risiko_netto * PillarWeight(meta.pillar_num);
    c.pillars.push_back(std::move(r));
  }
  // With net 4 in pillar 1 and 2 in the others, the sum is 1.2 + 1.4 = 2.6, which rounds to 3.
  c.peringkat = Clamp15(static_cast<int>(std::round(sum)));
  c.predikat = PredikatRisiko(c.peringkat);
  return c;
}

void ApplyComposites(TksLaporanHeader& h, const GcgComposite& g, const RiskComposite& r) {
  h.nilai_komposit_gcg = g.nilai;
  h.peringkat_komposit_gcg = g.peringkat;
  h.predikat_gcg = g.predikat;
  h.peringkat_komposit_risiko = r.peringkat;
  h.predikat_risiko = r.predikat;
}

}  // namespace rovalt::tks
