#pragma once
// The pieces of the SLIK upload files that other code and the tests reach directly: the send-flag
// rule, the formatting by declared column type and the field rules. Pure functions, thread-safe.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/slik/slik_sanitize.h"

namespace rovalt::slik {

// Whether a row with this `status_kirim` is sent: NULL, and anything but a zero or false, is.
bool isStatusKirimActive(const ColumnValue& value);

// The field text of `value` (in the export's text form; nullopt is NULL) for `type` ("date",
// "number", "decimalkoma", anything else as text), cleaned of separators and line breaks.
std::string formatSlikByType(const std::optional<std::string>& value, std::string_view type);

// The value of "decimalkoma": two decimals rounded half away from zero on the decimal digits,
// "," as the decimal mark; "0,00" for empty text; unreadable text with "." turned into ",".
std::string FormatDecimalKoma(std::string_view text);

// The last formatting step every field passes: NUL removed, "`" → "'", CR, LF and "|" → blank,
// trimmed.
std::string CleanFieldText(std::string_view text);

// What the field rules know besides the row.
struct ExportState {
  std::string bank_code;
  std::set<std::string> accounts;                         // sendable F01/F06 accounts
  std::unordered_map<std::string, std::string> op_codes;  // account → its operation code
  std::unordered_map<std::string, std::set<std::string>> collateral;  // register code → accounts
  size_t Count(const std::string& code) const {
    auto it = collateral.find(code);
    return it == collateral.end() ? 0 : it->second.size();
  }
};

// One stored row, its columns found by name without regard to letter case.
class RowView {
 public:
  // `index` maps lower-case column names to positions in `values`.
  RowView(const std::unordered_map<std::string, size_t>& index,
          const std::vector<std::optional<std::string>>& values)
      : index_(index), values_(values) {}
  bool Has(const std::string& column) const { return index_.count(column) > 0; }
  // NULL when the row lacks the column.
  std::optional<std::string> Get(const std::string& column) const {
    auto it = index_.find(column);
    return it == index_.end() ? std::nullopt : values_[it->second];
  }

 private:
  const std::unordered_map<std::string, size_t>& index_;
  const std::vector<std::optional<std::string>>& values_;
};

// The rule of a segment's column (lower case), or nullptr; valid for the process's life.
struct FieldRule;
const FieldRule* FindFieldRule(std::string_view code, std::string_view column);
// The declared types as the formatting tells them apart.
enum class FieldType { kDate, kNumber, kDecimalKoma, kText };
FieldType FieldTypeOf(std::string_view type);
std::string formatSlikByType(const std::optional<std::string>& value, FieldType type);

// RenderField with the rule looked up once per segment and the field's stored value at hand.
std::string RenderField(const FieldRule* rule, std::optional<std::string> value, FieldType type,
                        const RowView& row, const ExportState& state);

// The field text of `column` (lower case) of segment `code` for this row: the field rules first,
// then, for a value they hand on, formatSlikByType with `type`.
std::string RenderField(std::string_view code, const std::string& column, std::string_view type,
                        const RowView& row, const ExportState& state);

}  // namespace rovalt::slik
