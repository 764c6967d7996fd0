#pragma once
// The raw catalogue tables (tks_catalogue_data.cpp), one entry a line; tks_catalogue.cpp builds
// the catalogues of tks_catalogue.h from them.

#include <vector>

namespace rovalt::tks::data {

struct FactorRow {
  int num;
  const char* sheet;
  const char* code;
  double default_bobot;
  const char* title;
};
struct TextRow {
  const char* code;
  const char* desc;
};
struct PillarRow {
  int num;
  const char* name;
  const char* form_main;
  const char* form_inh;
  const char* form_kpmr;
  const char* risk_word;  // the risk's name inside the KPMR questions
};
struct RiskRow {
  const char* code;
  const char* desc;
  bool has_rasio;
};
struct KpmrRow {
  int pillar;  // 0: every pillar
  const char* suffix;
  const char* desc;
};

extern const std::vector<FactorRow> kFactors;
extern const std::vector<TextRow> kGcgIndicators;
extern const std::vector<PillarRow> kPillars;
extern const std::vector<RiskRow> kInherent;
extern const std::vector<KpmrRow> kKpmr;

}  // namespace rovalt::tks::data
