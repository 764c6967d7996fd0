/*
 * Turns displayed reference values into codes and back, and picks the code list that serves a
 * form's column. Values are first cut by StripRefCode, then looked up by exact code in a list, so
 * the lookup, display and check functions agree on what a value's code is. One table of keys and
 * lists feeds both RefList and the references reply. The lists are only read, and callers get
 * references or pointers to them, not copies.
 */
#include "modules/rbb/rbb_refs.h"

#include <utility>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_refs_data.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using utils::TrimSpace;

// Reply key → list, in the reply's order after the four narrative lists.
const std::vector<std::pair<std::string_view, const std::vector<RefItem>*>>& Lists() {
  // Holds pointers to the lists, built on the first call. A new entry becomes both a key RefList
  // knows and a key of the reply, at its place in this order.
  static const std::vector<std::pair<std::string_view, const std::vector<RefItem>*>> lists = {
      {"sektorEkonomi", &data::kSektorEkonomi},
      {"datiII", &data::kDatiII},
      {"jenisModal", &data::kJenisModal},
      {"jenisRencanaTI", &data::kJenisRencanaTI},
      {"bidangTugas0821", &data::kBidangTugas0821},
      {"targetWaktu", &data::kTargetWaktu},
      {"bidangPelatihan0822", &data::kBidangPelatihan0822},
      {"pihakPelaksana0822", &data::kPihakPelaksana0822},
      {"bidangTugas0823", &data::kBidangTugas0823},
      {"mekanisme0900", &data::kMekanisme0900},
      {"jenisRencana1000", &data::kJenisRencana1000},
      {"jaringanKantor1000", &data::kJaringanKantor1000},
      {"kantorInduk1000", &data::kKantorInduk1000},
  };
  return lists;
}

// Codes compare as text, so "1" does not find "01". An empty code finds nothing, and the first
// match wins.
const RefItem* Find(const std::vector<RefItem>& items, std::string_view code) {
  if (code.empty()) return nullptr;
  for (const auto& it : items)
    if (it.code == code) return &it;
  return nullptr;
}

}  // namespace

const std::vector<RefItem>& RefList(std::string_view key) {
  // Static because the function returns a reference, which must outlive the call.
  static const std::vector<RefItem> kNone;
  for (const auto& [k, list] : Lists())
    if (k == key) return *list;
  return kNone;
}

std::string StripRefCode(std::string_view value) {
  const std::string_view v = TrimSpace(value);
  // The separator needs its spaces: "0102 - Kab. Bekasi" gives "0102", while "01-02" stays whole.
  // Only the first one cuts, so "A - B - C" gives "A".
  const size_t sep = v.find(" - ");
  if (sep != std::string_view::npos && sep > 0) return std::string(TrimSpace(v.substr(0, sep)));
  return std::string(v);
}

// "" covers both an unknown code and a known one without a label; IsValidRefCode tells them apart.
std::string LookupRefLabel(const std::vector<RefItem>& items, std::string_view value) {
  const RefItem* it = Find(items, StripRefCode(value));
  return it ? it->label : std::string();
}

// The label comes from the list, not from the value, so formatting an already formatted value does
// not double it. A code not in the list comes back bare, without the text that followed it.
std::string FormatRefDisplay(const std::vector<RefItem>& items, std::string_view value) {
  const std::string code = StripRefCode(value);
  if (code.empty()) return "";
  const RefItem* it = Find(items, code);
  if (!it || it->label.empty()) return code;
  return code + " - " + it->label;
}

// Only the code is checked; a known code with a wrong label passes.
bool IsValidRefCode(const std::vector<RefItem>& items, std::string_view value) {
  return Find(items, StripRefCode(value)) != nullptr;
}

// The form matters only for bidang_tugas and jenis_rencana, names that several forms share with
// different lists. The other columns are matched by name alone, whatever the form.
const std::vector<RefItem>* refItemsForFormColumn(std::string_view form_code,
                                                  std::string_view column) {
  const std::string_view form = TrimSpace(form_code);
  const std::string col = utils::Lower(TrimSpace(column));
  if (col == "jenis_modal") return &data::kJenisModal;
  if (col == "bidang_tugas") {
    if (form == "0821") return &data::kBidangTugas0821;
    if (form == "0822") return &data::kBidangPelatihan0822;
    if (form == "0823") return &data::kBidangTugas0823;
    return nullptr;
  }
  if (col == "kantor_induk") return &data::kKantorInduk1000;
  if (col == "target_waktu" || col == "waktu_pelaksanaan") return &data::kTargetWaktu;
  if (col == "jenis_rencana") {
    if (form == "0810") return &data::kJenisRencanaTI;
    if (form == "1000") return &data::kJenisRencana1000;
    return nullptr;
  }
  if (col == "sektor_ekonomi") return &data::kSektorEkonomi;
  if (col == "lokasi_kab_kota") return &data::kDatiII;
  if (col == "pihak_pelaksana") return &data::kPihakPelaksana0822;
  if (col == "jaringan_kantor") return &data::kJaringanKantor1000;
  if (col == "jenis_mekanisme") return &data::kMekanisme0900;
  return nullptr;
}

// Four narrative lists, then the thirteen of Lists(), make the seventeen keys. ordered_json keeps
// them as inserted, where plain json would sort them.
nlohmann::ordered_json ReferencesJson() {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  auto narrative = [](const std::vector<NarrativeSandiMeta>& items) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& it : items) a.push_back(NarrativeJson(it));
    return a;
  };
  out["narrative0100"] = narrative(Narrative0100());
  out["narrative0200"] = narrative(Narrative0200());
  out["narrative0500"] = narrative(Narrative0500());
  out["narrativeReb0200"] = narrative(NarrativeReb0200());
  for (const auto& [key, list] : Lists()) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& it : *list) a.push_back({{"code", it.code}, {"label", it.label}});
    out[std::string(key)] = std::move(a);
  }
  return out;
}

}  // namespace rovalt::rbb
