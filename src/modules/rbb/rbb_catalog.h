#pragma once
// The fixed description of the two reports' forms: the business plan (RBBPRK27, 21 forms) and its
// realisation (REBPRK27, 3 forms), the narrative items of the narrative forms, the code sets
// several steps share, the master tables in their creation order and the rows seeded into them.
// Everything here is constant data built once; any number of threads read it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rovalt::rbb {

inline constexpr std::string_view kKodeRbb = "RBBPRK27";
inline constexpr std::string_view kKodeReb = "REBPRK27";

// True for "REBPRK27" in any letter case (not trimmed: callers trim where their rule says so).
bool IsRebCode(std::string_view kode_laporan);

struct FormMeta {
  std::string code;        // "0310"
  std::string name;        // "Proyeksi Laporan Posisi Keuangan"
  std::string table_name;  // master table: "rbb_0310" / "reb_0200"
  bool is_pdf = false;
  bool is_narrative = false;
  bool has_footer = false;
  bool has_f02 = false;
  std::string footer_label;      // "" = none
  std::string footer_f02_label;  // "" = none
  int max_rows = 0;              // 0 = no limit
  std::vector<std::string> columns;   // display order, "id" first
  std::vector<std::string> labels;    // same length as columns
  std::vector<std::string> txt_cols;  // text-file columns; empty for PDF forms
};

// The JSON object of one form: empty labels and a 0 row limit left out, `txtCols` null for PDF
// forms.
nlohmann::ordered_json FormMetaJson(const FormMeta& form);

// The business-plan catalogue (21) and the realisation catalogue (3), in catalogue order.
const std::vector<FormMeta>& RbbForms();
const std::vector<FormMeta>& RebForms();
// The catalogue a report code selects: REBPRK27 (any case) the realisation one, else the plan's.
const std::vector<FormMeta>& FormsFor(std::string_view kode_laporan);

// The business-plan form whose code or master table equals the trimmed argument, any letter
// case; nullptr when none (the realisation catalogue is not searched).
const FormMeta* GetRbbFormMeta(std::string_view code_or_table);
// The form of the catalogue `kode_laporan` selects whose code equals the trimmed `form_code`;
// nullptr when none.
const FormMeta* FindForm(std::string_view kode_laporan, std::string_view form_code);

struct NarrativeSandiMeta {
  std::string sandi;
  std::string label;
  bool multi = false;
  bool optional = false;
  std::string section;
};
nlohmann::ordered_json NarrativeJson(const NarrativeSandiMeta& item);

const std::vector<NarrativeSandiMeta>& Narrative0100();
const std::vector<NarrativeSandiMeta>& Narrative0200();
const std::vector<NarrativeSandiMeta>& Narrative0500();
const std::vector<NarrativeSandiMeta>& NarrativeReb0200();
// The realisation 0200 list for (REBPRK27, 0200); else by the trimmed form code the 0100, 0200 or
// 0500 list; else empty.
const std::vector<NarrativeSandiMeta>& getNarrativeMetaSlice(std::string_view kode_laporan,
                                                             std::string_view form_code);

// The shared sets.
bool IsPdfFormTable(std::string_view master_table);      // rbb_0910 … reb_0210
bool IsRatioRowSandi0400(std::string_view sandi);        // the 25 ratio rows (trimmed)
bool IsProjectionSkipSandi(std::string_view sandi);      // 3105020000 and the four grand totals
bool IsRefCodedColumn(std::string_view column);          // sektor_ekonomi … kantor_induk
const std::vector<std::string>& RatioRowSandi0400();     // in the listed order

// The master tables in creation order: the 22 of the plan (rbb_0100 … rbb_9901, rbb_footer),
// then the 3 of the realisation.
const std::vector<std::string>& RbbMasterTables();
const std::vector<std::string>& RebMasterTables();
// The kind's table list: REBPRK27 (any case) the realisation list, else the plan's.
const std::vector<std::string>& MasterTablesFor(std::string_view kode_laporan);
// The CREATE TABLE IF NOT EXISTS statement of one master table (no schema named); "" when the
// name is not a master table.
std::string MasterTableDdl(std::string_view master_table);

// The seed statements of the ten seeded master tables, each list in row order (no schema named).
std::map<std::string, std::vector<std::string>> GetMasterSeedQueriesByTable();

// One seeded row of a numeric form, as the totals and the pulls find it.
struct MasterRow {
  std::string sandi;
  std::string plus_minus;  // "+" / "-" ("" for 0620/0630)
  std::string label;       // pos_pos / komponen, exactly as seeded
};
// The seeded rows of rbb_0310, rbb_0320, rbb_0330, rbb_0400, rbb_0620, rbb_0630 (55, 97, 17, 75,
// 7, 5) in row order; empty for any other table.
const std::vector<MasterRow>& MasterRows(std::string_view master_table);

}  // namespace rovalt::rbb
