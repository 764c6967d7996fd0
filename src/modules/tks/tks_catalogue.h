#pragma once
// The two fixed catalogues of the soundness rating: eleven governance factors with their
// structure (S), process (P) and outcome (H) indicators, and six risk pillars with their
// inherent parameters and risk-management (KPMR) items. Constant data, built once on first use;
// thread-safe to read from any request.

#include <string>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::tks {

struct GcgIndicatorMeta {
  std::string code;      // S0101 …: type letter, factor number, running number
  std::string type;      // "S", "P" or "H"
  std::string category;  // the heading of the type
  std::string desc;
};

struct GcgFactorMeta {
  int factor_num = 0;
  std::string sheet;  // "B0100" …
  std::string code;   // "0100" …
  std::string title;
  double default_bobot = 0;                  // shown to the user only; the weights come from the class
  std::vector<GcgIndicatorMeta> indicators;  // S, then P, then H, each in code order
};

struct RiskIndicatorMeta {
  std::string code;
  std::string desc;
  bool has_rasio = false;
};

struct RiskPillarMeta {
  int pillar_num = 0;
  std::string name;
  std::string form_main, form_inh, form_kpmr;
  std::vector<RiskIndicatorMeta> inheren;
  std::vector<RiskIndicatorMeta> kpmr;  // section headings are items like the questions
};

const std::vector<GcgFactorMeta>& GcgCatalogue();
const std::vector<RiskPillarMeta>& RiskCatalogue();

// The catalogues as the meta route serves them (JSON names factorNum, sheet, code, title,
// defaultBobot, indicators / pillarNum, name, formMain, formInh, formKpmr, inheren, kpmr).
json::OrderedJson GcgCatalogueJson();
json::OrderedJson RiskCatalogueJson();

}  // namespace rovalt::tks
