#pragma once
// The 29 forms of the annual report: code, form name (the rows endpoints' path), template name,
// and whether it is delivered as a PDF; the working-table naming of one report; the identifier
// rules every statement built from a request's prefix or period relies on.
//
// Immutable data; thread-safe.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "pkg/tablemap/table_map.h"

namespace rovalt::ltbpr {

inline constexpr std::string_view kModuleCode = "LTBPR";

struct LtbprForm {
  std::string_view code;       // "A0301"; A05072 is the only six-character code
  std::string_view form_name;  // "forma0301"
  std::string_view tmpl;       // "ltbpr_A0301"
  bool pdf;                    // delivered as an uploaded PDF, no text record
};

// In catalogue order: creation, the exports and deletion walk the forms in this order.
extern const std::array<LtbprForm, 29> kForms;

// The form addressed by its exact (lower-case) form name; nullptr for any other text.
const LtbprForm* FormByName(std::string_view form_name);
// The form of a template name (exact spelling); nullptr for any other text.
const LtbprForm* FormByTemplate(std::string_view tmpl);
// Whether `tmpl` is one of the seven PDF templates.
bool IsPdfOnly(std::string_view tmpl);
// The text record of a text form's template (its fields in file order with their types), from
// the shared registry; nullptr for the PDF forms and unknown names.
const tablemap::TableDef* TextRecord(std::string_view tmpl);

// "<prefix>_<template>", the report's table in the reporting database.
std::string WorkingTable(std::string_view prefix, std::string_view tmpl);

// ^[A-Za-z0-9_]{1,40}$: the only prefixes a table name is built from.
bool IsValidPrefix(std::string_view prefix);
// ^[0-9]{6}$
bool IsValidPeriode(std::string_view periode);

// "<year−1><month>" of a report prefix ("202512_0" → "202412"): every "_0" removed, the year
// lowered by one. nullopt when the text does not start with a four-digit year and a month.
std::optional<std::string> PreviousYearPeriode(std::string_view prefix);

}  // namespace rovalt::ltbpr
