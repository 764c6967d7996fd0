#pragma once
// The OBOX form table: for each form its title, job code, the regulator's form code, template,
// working and second table, and the key an attachment refers to. Every OBOX file takes these
// names from here.

#include <string>
#include <string_view>
#include <vector>

namespace rovalt::obox {

struct ObxForm {
  std::string_view form;      // "CR006"
  std::string_view title;     // "Debitur Baru Plafon Terbesar"
  std::string_view code;      // job code, lower case: "cr006"
  std::string_view form_ojk;  // regulator's form code: "CR006-A"
  std::string_view tmpl;      // template (core database): "obx_cr_006"
  // The suffix of the form's second table: "_temp" (a staging twin of the template), "_agg"
  // (OP001's temporary table, on the run's own connection only) or "" (none).
  std::string_view second;
  std::string_view key_col;   // the form's main key: "no_rekening"
};

// The eleven forms in the order creation makes their tables.
const std::vector<ObxForm>& Forms();

// The attachments' template; its per-report copy is made after the eleven forms.
inline constexpr std::string_view kUnstructuredTemplate = "obx_unstructured";
// The closing step of a run; it owns no table.
inline constexpr std::string_view kUpdateDataCode = "updatedata";
// Shared tables, never copied per report.
inline constexpr std::string_view kMappingTable = "obx_mapping";
inline constexpr std::string_view kEntryBukuTable = "obx_entry_buku";

// By job code, compared case-insensitively ("CR006" and "cr006"); null when unknown.
const ObxForm* FindByCode(std::string_view code);
// By regulator's form code, with or without its "-A" ending, case-insensitively; null when
// unknown.
const ObxForm* FindByFormOjk(std::string_view form_ojk);

// A table prefix from a request: ASCII letters, digits and "_" only, and short enough that every
// table named from it ("<prefix>_obx_unstructured", the longest) fits MariaDB's 64 characters.
bool IsValidPrefix(std::string_view prefix);

// Unquoted table names inside the reporting database.
std::string WorkTable(std::string_view prefix, const ObxForm& f);    // <prefix>_obx_cr_006
std::string SecondTable(std::string_view prefix, const ObxForm& f);  // "" when the form has none
std::string UnstructuredTable(std::string_view prefix);              // <prefix>_obx_unstructured
// Every table name of a report, forms then attachments: what creation makes.
std::vector<std::string> ReportTables(std::string_view prefix);

}  // namespace rovalt::obox
