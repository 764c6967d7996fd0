#pragma once
// The rating method: governance factor values and composite, risk pillar levels and composite.
// Pure functions of their arguments and the catalogues (tks_catalogue.h): no state, no database,
// safe from any thread. Scores run from 1 (best) to 5 (worst).

#include <string>
#include <vector>

#include "modules/tks/tks_catalogue.h"
#include "modules/tks/tks_records.h"

namespace rovalt::tks {

// `v` rounded to `places` decimals, halves away from zero.
double RoundTo(double v, int places);

// The factor's weight by BPR class ("A"…"D") and whether an external auditor audits the bank.
double GetGcgFactorWeight(int factor_num, const std::string& bobot_bpr, bool audit_ekstern);

// One factor's values from its scores: a missing score, or one outside 1–5, counts as 1.
GcgFactorResult CalculateGcgFactor(const GcgFactorMeta& meta, const std::optional<ScoreMap>& scores,
                                   double weight);

struct GcgComposite {
  std::vector<GcgFactorResult> factors;  // the eleven, in catalogue order
  int peringkat = 1;
  std::string predikat;
  double nilai = 0;
};
// The later of two results with one number wins; numbers outside the catalogue are dropped; only
// the scores and the conclusion of a given result are kept.
GcgComposite CalculateCompositeGcg(const std::vector<GcgFactorResult>& given, const std::string& bobot_bpr,
                                   bool audit_ekstern);

// The net level of the matrix; both levels are first brought into 1–5.
int CalculateNetRiskMatrix(int inheren, int kpmr);

// A level given from 1 to 5 is kept; otherwise it is the rounded average of the valid scores
// (2 when none is valid), and the net level comes from the matrix.
RiskPillarResult CalculateRiskPillar(const RiskPillarMeta& meta, const std::optional<ScoreMap>& inheren,
                                     const std::optional<ScoreMap>& kpmr, int tingkat_inheren,
                                     int tingkat_kpmr, int tingkat_netto, const std::string& analisis);

struct RiskComposite {
  std::vector<RiskPillarResult> pillars;  // the six, in catalogue order
  int peringkat = 2;
  std::string predikat;
};
RiskComposite CalculateCompositeRisk(const std::vector<RiskPillarResult>& given);

// Writes class-dependent composites into a header: nilai/peringkat/predikat of both.
void ApplyComposites(TksLaporanHeader& h, const GcgComposite& g, const RiskComposite& r);

}  // namespace rovalt::tks
