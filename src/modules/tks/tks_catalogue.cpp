/*
 * Joins the flat tables of the data header into two nested catalogues, governance factors with
 * their indicators and risk pillars with their inherent and KPMR items, and renders both as JSON.
 * Each catalogue is built on its first request and kept; the JSON functions read that kept copy
 * but assemble a new array on every call. Entries keep the order of the data tables throughout.
 */
#include "modules/tks/tks_catalogue.h"

#include <string_view>

#include "modules/tks/tks_catalogue_data.h"

namespace rovalt::tks {
namespace {

// Any letter other than S or P lands in category C, so a mistyped code is not rejected here.
std::string Category(char type) {
  switch (type) {
    case 'S':
      return "A. Struktur dan Infrastruktur Tata Kelola (S)";
    case 'P':
      return "B. Proses Penerapan Tata Kelola (P)";
    default:
      return "C. Hasil Penerapan Tata Kelola (H)";
  }
}

std::vector<GcgFactorMeta> BuildGcg() {
  std::vector<GcgFactorMeta> out;
  for (const auto& f : data::kFactors) {
    GcgFactorMeta m{f.num, f.sheet, f.code, f.title, f.default_bobot, {}};
    const std::string num = std::string(f.code).substr(0, 2);
    for (const auto& ind : data::kGcgIndicators) {
      const std::string_view code(ind.code);
      // The factor number sits after the type letter: "P03" joins the factor whose code starts
      // with "03". An empty indicator code would make substr throw.
      if (code.substr(1, 2) != num) continue;
      m.indicators.push_back({std::string(code), std::string(1, code[0]), Category(code[0]), ind.desc});
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Replaces only the first "%s"; text without one comes back unchanged.
std::string Fill(std::string_view text, std::string_view word) {
  std::string s(text);
  const size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, word);
  return s;
}

std::vector<RiskPillarMeta> BuildRisk() {
  std::vector<RiskPillarMeta> out;
  for (const auto& p : data::kPillars) {
    RiskPillarMeta m{p.num, p.name, p.form_main, p.form_inh, p.form_kpmr, {}, {}};
    // One digit only, so pillar numbers must stay within 0 to 9: 10 would give ':' and match no
    // inherent code.
    const char digit = static_cast<char>('0' + p.num);
    for (const auto& r : data::kInherent)
      if (r.code[0] == digit) m.inheren.push_back({r.code, r.desc, r.has_rasio});
    // Rows with pillar 0 are shared by all pillars; the digit put before the suffix keeps their
    // codes distinct, and the pillar's own word fills the description.
    for (const auto& k : data::kKpmr)
      if (k.pillar == 0 || k.pillar == p.num)
        m.kpmr.push_back({std::string(1, digit) + k.suffix, Fill(k.desc, p.risk_word), false});
    out.push_back(std::move(m));
  }
  return out;
}

json::OrderedJson RiskItems(const std::vector<RiskIndicatorMeta>& items) {
  json::OrderedJson a = json::OrderedJson::array();
  for (const auto& i : items) a.push_back({{"code", i.code}, {"desc", i.desc}, {"hasRasio", i.has_rasio}});
  return a;
}

}  // namespace

// Initialisation of the local static is thread-safe, and callers may hold the reference while the
// program runs.
const std::vector<GcgFactorMeta>& GcgCatalogue() {
  static const std::vector<GcgFactorMeta> k = BuildGcg();
  return k;
}

const std::vector<RiskPillarMeta>& RiskCatalogue() {
  static const std::vector<RiskPillarMeta> k = BuildRisk();
  return k;
}

json::OrderedJson GcgCatalogueJson() {
  json::OrderedJson a = json::OrderedJson::array();
  for (const auto& f : GcgCatalogue()) {
    json::OrderedJson inds = json::OrderedJson::array();
    for (const auto& i : f.indicators)
      inds.push_back({{"code", i.code}, {"type", i.type}, {"category", i.category}, {"desc", i.desc}});
    a.push_back({{"factorNum", f.factor_num},
                 {"sheet", f.sheet},
                 {"code", f.code},
                 {"title", f.title},
                 {"defaultBobot", f.default_bobot},
                 {"indicators", std::move(inds)}});
  }
  return a;
}

json::OrderedJson RiskCatalogueJson() {
  json::OrderedJson a = json::OrderedJson::array();
  for (const auto& p : RiskCatalogue())
    a.push_back({{"pillarNum", p.pillar_num},
                 {"name", p.name},
                 {"formMain", p.form_main},
                 {"formInh", p.form_inh},
                 {"formKpmr", p.form_kpmr},
                 {"inheren", RiskItems(p.inheren)},
                 {"kpmr", RiskItems(p.kpmr)}});
  return a;
}

}  // namespace rovalt::tks
