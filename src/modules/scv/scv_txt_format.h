#pragma once
// The field texts of the insurer's upload files: one value by its registry type, and the
// per-form rules (a person's or an entity's identity fields, the holder count and accrual date
// of a deposit) that decide what a data line carries. Pure and thread-safe.
//
// Numbers are rounded on their decimal digits, never through a binary float, so that a stored
// 12.5 is 13 and 4.255 is 4.26 whatever the column's type.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/tablemap/table_map.h"

namespace rovalt::scv::txt {

// A value as the server sent it (its text), nullopt for NULL or a column the table lacks.
using Cell = std::optional<std::string>;

// The field text of `value` for a registry type:
//   date     trimmed; "YYYYMMDD" or "YYYY-MM-DD…" of a year after 1900 as YYYYMMDD; anything
//            else (a zero date, 0001-…, 1899-…, 1900-01-01) empty
//   number   the decimal text rounded half away from zero to a whole number ("12.5" → "13");
//            "0" when it does not read
//   decimal  (also decimal2) two decimals, half away from zero ("4.5" → "4.50"); commas are
//            thousands separators; "0.00" when it does not read
//   decimalkoma  as decimal with a decimal comma
//   other    text: NUL dropped, "|" a blank, every white-space run one blank, trimmed; a whole
//            number followed by ".00" loses the ".00"
// NULL is empty for every type.
std::string formatByType(const Cell& value, std::string_view type);

// `text` with `places` decimals, rounded half away from zero on its decimal digits; nullopt when
// it is no plain decimal number (an exponent form goes through a long double first).
std::optional<std::string> RoundDecimalText(std::string_view text, int places);

// A customer group that makes a customer a person: its digits read as 0, 9001, 9002 or 9700
// (no digits at all, NULL included, read as 0).
bool IsPersonGroup(const Cell& gol_nasabah);

// Only the letters and digits of an identity number; empty or "0" becomes twelve zeros.
std::string IdentityDigits(std::string_view text);

// Writes the data lines of one form: built once per form from its registry entry, then fed the
// cells of each row in registry order.
class LineFormatter {
 public:
  // `form` is the registry key (DN, DK, DSN, DSJ).
  LineFormatter(std::string_view form, const tablemap::TableDef& def);

  // Appends the row's fields joined by "|" (no line end) to `out`. `cells[i]` is the value of
  // the registry's column i, nullptr when the table lacks it. REQUIRES: cells.size() equals the
  // registry's column count.
  void Append(const std::vector<const Cell*>& cells, std::string& out) const;

  size_t size() const { return rules_.size(); }

 private:
  enum class Rule {
    kPlain,
    kDetail,
    kPersonAsStored,    // person: as stored; entity: empty
    kPersonIdentity,    // person: identity digits unless NULL; entity: empty
    kPersonBirthDate,   // person: the date or 19700101; entity: empty
    kEntityAsStored,    // entity: as stored; person: empty
    kEntityIdentity,    // entity: identity digits (NULL as empty); person: empty
    kJointOnly,         // only for a joint account
    kDepositOnly,       // only for a time deposit
  };
  std::vector<Rule> rules_;
  std::vector<std::string> types_;
  int group_ = -1;           // DN: gol_nasabah
  int classification_ = -1;  // DSN: klasifikasi_rekening
  int kind_ = -1;            // DSN: jenis_simpanan
};

}  // namespace rovalt::scv::txt
