/*
 * Supplies the admission rule the shared raw-table handler applies to a requested table name; an
 * admitted name is paired with the target's reporting database.
 */
#include "modules/scv/scv_raw_handler.h"

#include <algorithm>

#include "modules/scv/scv_names.h"

namespace rovalt::scv {
namespace {

bool IsTemplate(std::string_view name) {
  return std::any_of(kForms.begin(), kForms.end(), [&](const ScvForm& f) { return f.tmpl == name; });
}

// `<prefix>_<template>` with a report prefix, or "".
std::string AdmittedName(const std::string& table, const std::string& prefix) {
  // The whole of `table` must be a template here, so a name that already carries its prefix is
  // refused.
  if (!prefix.empty()) return IsValidPrefix(prefix) && IsTemplate(table) ? prefix + "_" + table : "";
  // 202512_0 is eight characters; the template follows its "_".
  if (table.size() > 9 && table[8] == '_' && IsValidPrefix(std::string_view(table).substr(0, 8)) &&
      IsTemplate(std::string_view(table).substr(9)))
    return table;
  // Names of nine characters or fewer end here too: the size test runs first, keeping index 8 and
  // substr(9) in range.
  return "";
}

service::RawTableRules Rules() {
  service::RawTableRules r;
  r.tag = "SCV";
  r.admit = [](const service::ReportTarget& t, const std::string& table, const std::string& prefix,
               bool, std::string& refusal) -> std::optional<service::RawTableRules::Admitted> {
    const std::string name = AdmittedName(table, prefix);
    // An empty name is the only refusal signal from AdmittedName.
    if (name.empty()) {
      refusal = "Tabel tidak diizinkan: " + (prefix.empty() ? table : prefix + "_" + table);
      return std::nullopt;
    }
    return service::RawTableRules::Admitted{t.reporting_name, name};
  };
  return r;
}

}  // namespace

ScvRawHandler::ScvRawHandler(std::shared_ptr<service::ReportTargetHolder> target)
    : raw_(std::move(target), Rules()) {}

}  // namespace rovalt::scv
