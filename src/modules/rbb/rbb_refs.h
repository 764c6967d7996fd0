#pragma once
// The regulator's code lists behind the reference-coded columns, the rule that says which list
// serves which form column, and the four operations on a displayed value ("0102 - Kab. Bekasi"):
// cut to its code, look its label up, format it for display, check it. Constant tables built at
// compile time; the two long lists come from data files turned into code by the build.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace rovalt::rbb {

struct RefItem {
  std::string code;   // as the regulator's files expect it, leading zeros significant
  std::string label;  // "" where the label is not known
};

// The thirteen lists by their reply key ("jenisModal", "sektorEkonomi", "datiII", …), in list
// order; an unknown key gives an empty list.
const std::vector<RefItem>& RefList(std::string_view key);

// The text before the first " - " (trimmed) when that separator is not at the start, else the
// trimmed text whole.
std::string StripRefCode(std::string_view value);
// The label of the value's code (exact match), "" when none or empty.
std::string LookupRefLabel(const std::vector<RefItem>& items, std::string_view value);
// "code - label", the bare code without a label, "" for an empty value.
std::string FormatRefDisplay(const std::vector<RefItem>& items, std::string_view value);
// Whether the value's code is in the list (never for an empty value).
bool IsValidRefCode(const std::vector<RefItem>& items, std::string_view value);
// The list serving a form's column (form trimmed, column trimmed and lower-cased); nullptr when
// none.
const std::vector<RefItem>* refItemsForFormColumn(std::string_view form_code,
                                                  std::string_view column);

// The `data` of GET /references: the seventeen keys in their order.
nlohmann::ordered_json ReferencesJson();

}  // namespace rovalt::rbb
