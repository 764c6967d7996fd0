#pragma once
// The regulator's LAPBUL upload text files: file names, header line, which rows each form gives,
// and how every stored value becomes the text of its field (type formatters and the per-form
// value rules). The text export writes by these rules and the text import reads them back.
//
// Every function here is pure (no I/O, no state) and may run on any thread at once.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rovalt::lapbul::txt {

// A stored value as text; nullopt is SQL NULL.
using Cell = std::optional<std::string>;
// One row: lower-cased column name → normalised value. Rules read other columns from it.
using TxtRow = std::map<std::string, Cell, std::less<>>;

// The value by registry type ("date", "number", "decimal", "decimal2", anything else as text),
// then the form's rule. `table` is the form's table without report prefix; in this path a NULL
// is an empty field for every type (it still passes the rule).
std::string formatColumnValue(std::string_view table, std::string_view column, const Cell& value,
                              std::string_view type, const TxtRow& row);
// A column of a form without registry entry, by inferType of its name; no rule applies.
std::string formatFallbackValue(std::string_view column, const Cell& value);
// "date", "number", "decimal" or "string" from the column's name.
std::string_view inferType(std::string_view column);

// NULL → ""; see the source for the exact rules of each.
std::string formatDate(const Cell& value);
std::string formatNumber(const Cell& value);    // NULL → "0"
std::string formatDecimal(const Cell& value);   // NULL → "0"
std::string formatDecimal2(const Cell& value);  // NULL → "0.00"
std::string formatString(const Cell& value);
// The trimmed text is 0, 000, 0.00 …; "-0", "0." and "" are not.
bool isZeroDecimal(std::string_view text);

// The per-form value rules, on the type-formatted text; `column` in any letter case.
std::string applyRuleLbi201800(std::string_view column, std::string text, const TxtRow& row);
std::string applyRuleLbi201805(std::string_view column, std::string text, const TxtRow& row);
std::string applyRuleLbi201806(std::string_view column, std::string text, const TxtRow& row);
std::string applyRuleLbi201806_1(std::string_view column, std::string text, const TxtRow& row);
std::string applyRuleLbi201811(std::string_view column, std::string text, const TxtRow& row);
std::string applyRuleLbi201800_16(std::string_view column, std::string text);

// Which rows a form gives in a month (1–12): `write` false leaves the file with its header alone;
// `clause` is appended to "SELECT * FROM <table>" (row conditions, or ""); the writer orders the
// rows itself.
struct RowSelection {
  bool write = true;
  std::string_view clause;
};
RowSelection SelectRows(std::string_view table, int month);

// "R" for the routine kinds "" and "0", else "K".
std::string_view KindLetter(std::string_view jenis);
// "LBBPRK-<code>-<R|K>-M-<date8>-<bank>-01<ext>" (ext ".txt" or ".pdf").
std::string UploadFileName(std::string_view code, std::string_view jenis, std::string_view date8,
                           std::string_view bank, std::string_view ext);
// The letter number as the header carries it: CR, LF and "|" removed, then trimmed.
std::string CleanLetterNumber(std::string_view letter);
// "H01|010201|<bank>|<date_iso>|LBBPRK|<code>|<jenis>|<letter cleaned>" without line end.
std::string HeaderLine(std::string_view bank, std::string_view date_iso, std::string_view code,
                       std::string_view jenis, std::string_view letter);

}  // namespace rovalt::lapbul::txt
