/*
 * Holds the fixed list of report forms and the rules that turn a request's prefix into table names
 * and period texts. The lookups search read-only data and return pointers into it, null for an
 * unknown name. A prefix has to pass IsValidPrefix before it reaches WorkingTable, which joins its
 * parts without checking them.
 */
#include "modules/ltbpr/ltbpr_catalogue.h"

#include <algorithm>

namespace rovalt::ltbpr {

// The views point to string literals, so they stay valid throughout. The array size is fixed at
// 29: a longer list does not compile, but a shorter one would leave empty entries at the end
// without an error.
const std::array<LtbprForm, 29> kForms = {{
    {"A0301",  "forma0301",  "ltbpr_A0301",  false},
    {"A0304",  "forma0304",  "ltbpr_A0304",  false},
    {"A0305",  "forma0305",  "ltbpr_A0305",  true},
    {"A0400",  "forma0400",  "ltbpr_A0400",  true},
    {"A0502",  "forma0502",  "ltbpr_A0502",  false},
    {"A0503",  "forma0503",  "ltbpr_A0503",  true},
    {"A0504",  "forma0504",  "ltbpr_A0504",  true},
    {"A0506",  "forma0506",  "ltbpr_A0506",  false},
    {"A05072", "forma05072", "ltbpr_A05072", false},
    {"C0100",  "formc0100",  "ltbpr_C0100",  true},
    {"D0000",  "formd0000",  "ltbpr_D0000",  true},
    {"E0100",  "forme0100",  "ltbpr_E0100",  false},
    {"E0201",  "forme0201",  "ltbpr_E0201",  false},
    {"E0202",  "forme0202",  "ltbpr_E0202",  false},
    {"E0203",  "forme0203",  "ltbpr_E0203",  false},
    {"E0204",  "forme0204",  "ltbpr_E0204",  false},
    {"E0302",  "forme0302",  "ltbpr_E0302",  false},
    {"E0303",  "forme0303",  "ltbpr_E0303",  false},
    {"E0401",  "forme0401",  "ltbpr_E0401",  false},
    {"E0402",  "forme0402",  "ltbpr_E0402",  false},
    {"E0500",  "forme0500",  "ltbpr_E0500",  false},
    {"E0600",  "forme0600",  "ltbpr_E0600",  false},
    {"E0701",  "forme0701",  "ltbpr_E0701",  false},
    {"E0702",  "forme0702",  "ltbpr_E0702",  false},
    {"E0800",  "forme0800",  "ltbpr_E0800",  false},
    {"E0900",  "forme0900",  "ltbpr_E0900",  false},
    {"E1000",  "forme1000",  "ltbpr_E1000",  false},
    {"E1100",  "forme1100",  "ltbpr_E1100",  false},
    {"F0000",  "formf0000",  "ltbpr_F0000",  true},
}};

const LtbprForm* FormByName(std::string_view form_name) {
  for (const LtbprForm& f : kForms)
    if (f.form_name == form_name) return &f;
  return nullptr;
}

const LtbprForm* FormByTemplate(std::string_view tmpl) {
  for (const LtbprForm& f : kForms)
    if (f.tmpl == tmpl) return &f;
  return nullptr;
}

bool IsPdfOnly(std::string_view tmpl) {
  const LtbprForm* f = FormByTemplate(tmpl);
  // Also false for an unknown template, so false alone does not mean a text form.
  return f && f->pdf;
}

const tablemap::TableDef* TextRecord(std::string_view tmpl) {
  const auto& reg = tablemap::LtbprTableRegistry();
  const auto it = reg.find(tmpl);
  return it == reg.end() ? nullptr : &it->second;
}

std::string WorkingTable(std::string_view prefix, std::string_view tmpl) {
  // Prefix "202512_0" and template "ltbpr_A0301" give "202512_0_ltbpr_A0301".
  std::string out(prefix);
  out += '_';
  out += tmpl;
  return out;
}

bool IsValidPrefix(std::string_view prefix) {
  return !prefix.empty() && prefix.size() <= 40 &&
         std::all_of(prefix.begin(), prefix.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_';
         });
}

bool IsValidPeriode(std::string_view periode) {
  // Digits only; the month's range is not tested here.
  return periode.size() == 6 &&
         std::all_of(periode.begin(), periode.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> PreviousYearPeriode(std::string_view prefix) {
  std::string p;
  for (size_t i = 0; i < prefix.size(); ++i) {
    // The extra ++i skips the zero along with its underscore, so "202512_0" becomes "202512".
    if (prefix[i] == '_' && i + 1 < prefix.size() && prefix[i + 1] == '0') {
      ++i;
      continue;
    }
    p += prefix[i];
  }
  // The size test keeps begin() + 6 within the text, and the digit test ensures that stoi below
  // gets a number.
  if (p.size() < 6 || !std::all_of(p.begin(), p.begin() + 6, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int year = std::stoi(p.substr(0, 4)) - 1;
  // Year 1000 would give 999, which prints as three digits and would shift the month.
  if (year < 1000) return std::nullopt;
  return std::to_string(year) + p.substr(4);
}

}  // namespace rovalt::ltbpr
