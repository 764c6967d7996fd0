/*
 * Turns the static form tables into the catalogue the RBB code looks things up in: form metadata,
 * narrative items, sandi and column lists, and the DDL of the master tables. Form lists are built
 * once on first use and then only read, so returned references and pointers stay valid while the
 * program runs. Lookups by report code pick the realisation's list for its code and the plan's
 * list for anything else. The JSON functions shape single entries and keep their keys in insertion
 * order.
 */
#include "modules/rbb/rbb_catalog.h"

#include <algorithm>

#include "modules/rbb/rbb_catalog_data.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using utils::EqualFold;
using utils::TrimSpace;

// Joins each form row with the column set it names. A name that matches no set leaves the form
// without columns and labels.
std::vector<FormMeta> Build(const std::vector<data::FormRow>& rows) {
  std::vector<FormMeta> out;
  out.reserve(rows.size());
  for (const auto& r : rows) {
    FormMeta m;
    m.code = r.code;
    m.name = r.name;
    m.table_name = r.table;
    m.is_pdf = r.kind == data::kPdf;
    m.is_narrative = r.kind == data::kNarrative;
    m.footer_label = r.footer_label;
    m.footer_f02_label = r.footer_f02_label;
    // The flags are derived from the labels, so a footer exists exactly when its label is not
    // empty.
    m.has_footer = !m.footer_label.empty();
    m.has_f02 = !m.footer_f02_label.empty();
    m.max_rows = r.max_rows;
    for (const auto& set : data::kColumnSets) {
      if (set.name != r.column_set) continue;
      for (const auto& c : set.columns) {
        m.columns.emplace_back(c.column);
        m.labels.emplace_back(c.label);
        // Columns and labels grow together and share an index; the text columns are a subset, and
        // stay empty for PDF forms.
        if (c.in_txt && !m.is_pdf) m.txt_cols.emplace_back(c.column);
      }
    }
    out.push_back(std::move(m));
  }
  return out;
}

// Exact, case-sensitive comparison; callers that accept outer spaces trim first.
bool Contains(const std::vector<std::string>& set, std::string_view v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

}  // namespace

// Ignores case but not spaces, so callers trim the code beforehand.
bool IsRebCode(std::string_view kode_laporan) { return EqualFold(kode_laporan, kKodeReb); }

nlohmann::ordered_json FormMetaJson(const FormMeta& form) {
  nlohmann::ordered_json j;
  j["code"] = form.code;
  j["name"] = form.name;
  j["tableName"] = form.table_name;
  j["isPdf"] = form.is_pdf;
  j["isNarrative"] = form.is_narrative;
  j["hasFooter"] = form.has_footer;
  j["hasF02"] = form.has_f02;
  // Labels and the row limit are left out when unset, so a reader must treat a missing key as
  // none.
  if (!form.footer_label.empty()) j["footerLabel"] = form.footer_label;
  if (!form.footer_f02_label.empty()) j["footerF02Label"] = form.footer_f02_label;
  if (form.max_rows != 0) j["maxRows"] = form.max_rows;
  j["columns"] = form.columns;
  j["labels"] = form.labels;
  // PDF forms give null rather than an empty array, which keeps them apart from a form that merely
  // has no text columns.
  if (form.is_pdf)
    j["txtCols"] = nullptr;
  else
    j["txtCols"] = form.txt_cols;
  return j;
}

const std::vector<FormMeta>& RbbForms() {
  static const std::vector<FormMeta> forms = Build(data::kRbbForms);
  return forms;
}

const std::vector<FormMeta>& RebForms() {
  static const std::vector<FormMeta> forms = Build(data::kRebForms);
  return forms;
}

const std::vector<FormMeta>& FormsFor(std::string_view kode_laporan) {
  return IsRebCode(kode_laporan) ? RebForms() : RbbForms();
}

// Searches the plan's forms only, by code or table name in any case, and returns null when nothing
// matches.
const FormMeta* GetRbbFormMeta(std::string_view code_or_table) {
  const std::string_view key = TrimSpace(code_or_table);
  for (const auto& f : RbbForms())
    if (EqualFold(f.code, key) || EqualFold(f.table_name, key)) return &f;
  return nullptr;
}

// Stricter than the lookup above: the code alone counts and must match exactly after trimming, but
// the list follows the report code.
const FormMeta* FindForm(std::string_view kode_laporan, std::string_view form_code) {
  const std::string_view key = TrimSpace(form_code);
  for (const auto& f : FormsFor(kode_laporan))
    if (f.code == key) return &f;
  return nullptr;
}

nlohmann::ordered_json NarrativeJson(const NarrativeSandiMeta& item) {
  nlohmann::ordered_json j;
  j["sandi"] = item.sandi;
  j["label"] = item.label;
  j["multi"] = item.multi;
  if (item.optional) j["optional"] = true;
  if (!item.section.empty()) j["section"] = item.section;
  return j;
}

const std::vector<NarrativeSandiMeta>& Narrative0100() { return data::kNarrative0100; }
const std::vector<NarrativeSandiMeta>& Narrative0200() { return data::kNarrative0200; }
const std::vector<NarrativeSandiMeta>& Narrative0500() { return data::kNarrative0500; }
const std::vector<NarrativeSandiMeta>& NarrativeReb0200() { return data::kNarrativeReb0200; }

const std::vector<NarrativeSandiMeta>& getNarrativeMetaSlice(std::string_view kode_laporan,
                                                             std::string_view form_code) {
  // Static, so the reference returned for a form without narrative items stays valid.
  static const std::vector<NarrativeSandiMeta> kNone;
  const std::string_view form = TrimSpace(form_code);
  // Only 0200 has a list of its own for the realisation; 0100 and 0500 use the same lists under
  // either code.
  if (IsRebCode(TrimSpace(kode_laporan)) && form == "0200") return NarrativeReb0200();
  if (form == "0100") return Narrative0100();
  if (form == "0200") return Narrative0200();
  if (form == "0500") return Narrative0500();
  return kNone;
}

bool IsPdfFormTable(std::string_view master_table) {
  // Table names are compared as given, without the trimming the sandi checks below do.
  return Contains(data::kPdfFormTables, master_table);
}
bool IsRatioRowSandi0400(std::string_view sandi) {
  return Contains(data::kRatioRowSandi0400, TrimSpace(sandi));
}
bool IsProjectionSkipSandi(std::string_view sandi) {
  return Contains(data::kProjectionSkipSandi, TrimSpace(sandi));
}
bool IsRefCodedColumn(std::string_view column) {
  return Contains(data::kRefCodedColumns, column);
}
const std::vector<std::string>& RatioRowSandi0400() { return data::kRatioRowSandi0400; }

const std::vector<std::string>& RbbMasterTables() { return data::kRbbMasterTables; }
const std::vector<std::string>& RebMasterTables() { return data::kRebMasterTables; }
const std::vector<std::string>& MasterTablesFor(std::string_view kode_laporan) {
  return IsRebCode(kode_laporan) ? RebMasterTables() : RbbMasterTables();
}

// The name must equal a known master table, so no other text enters the statement; an unknown name
// gives an empty string, which the caller has to check.
std::string MasterTableDdl(std::string_view master_table) {
  for (const auto& [name, columns] : data::kMasterColumns)
    if (name == master_table)
      return "CREATE TABLE IF NOT EXISTS `" + name + "` (id INT AUTO_INCREMENT PRIMARY KEY, " +
             columns + ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
  return "";
}

}  // namespace rovalt::rbb
