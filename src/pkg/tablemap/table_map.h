#pragma once
// The fixed knowledge of the report tables whose rows leave the system as regulator text files:
// five registries (one per report family) giving each table's columns in file order with their
// declared types, the resolver that finds a table from whatever name or form code a caller holds,
// the column classifier that decides how a column is displayed and exported, and the table lists
// of the backup types.
//
// Everything here is immutable once built (each registry on its first use, thread-safe) and may be
// read from any number of threads at once without locking.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::tablemap {

// The declared column types; how each is rendered belongs to the module's text writer.
inline constexpr std::string_view kTypeString = "string";            // text as stored
inline constexpr std::string_view kTypeNumber = "number";            // whole number
inline constexpr std::string_view kTypeDecimal = "decimal";          // at most two decimals
inline constexpr std::string_view kTypeDecimal2 = "decimal2";        // exactly two decimals
inline constexpr std::string_view kTypeDecimalKoma = "decimalkoma";  // two decimals, decimal comma
inline constexpr std::string_view kTypeDate = "date";                // YYYYMMDD, empty for none

struct ColumnDef {
  std::string Name;  // the database column name as the table spells it
  std::string Type;  // one of the kType* texts
};

struct TableDef {
  std::string Table;               // base (template) name; a working table has a report prefix
  std::vector<ColumnDef> Columns;  // in the order the text file carries them
};

// Key → table. Within one registry no two entries share a key or a table name, even ignoring case.
using Registry = std::map<std::string, TableDef, std::less<>>;

// 45 entries keyed by the table name (lbi_2018_00 … lbi_2018_19).
const Registry& LapbulTableRegistry();
// 9 entries keyed by the segment code in capitals ("F01"); tables slik_<code in lower case>.
const Registry& SlikTableRegistry();
// 4 entries: "DN" scv_nasabah, "DK" scv_kewajiban, "DSN" scv_simpanan, "DSJ" scv_simpanan_joint.
const Registry& ScvTableRegistry();
// 11 entries keyed by the form code ("CR006-A"); tables obx_<letters>_<digits> (obx_cr_006).
const Registry& OboxTableRegistry();
// 22 entries keyed by the table name with its section letter in capitals (ltbpr_A0301).
const Registry& LtbprTableRegistry();

// The registry key of a table name as a caller holds it: trimmed, lower-cased, without a database
// qualifier (up to the last "."), without surrounding backticks and quotes, and without one report
// prefix in front of the base name. The prefix forms recognised, first match wins:
//   <d1>_<d2>_lunas_   d1 and d2 six or eight digits (a paid-off range report)
//   <8 digits>_<k>_    k digits (a report dated by day, such as OBOX)
//   <6 chars>_<k>_     k digits (a monthly report's period and kind: routine 0, corrections 1…)
//   <6 chars>_         (a period alone)
// Nothing is stripped when the name already is a table name of a registry (obx_cr_006), or when
// the prefix would leave nothing.
std::string NormalizeTableKey(std::string_view name);

// The definition named by a table name (prefixed, qualified or quoted as NormalizeTableKey
// accepts) or a form code, or nullptr. Tried in this order: SLIK (segment code in any case, or
// table name), LAPBUL (table name, or a form code such as "Form0600", "0600", "06", "0600xyz"),
// SCV, OBOX (key or table name, any case), LTBPR (key, any case). The pointer stays valid for the
// life of the process.
const TableDef* ResolveTableDef(std::string_view name);

// The display class of a column: one of these six texts.
using ColumnCategory = std::string_view;
inline constexpr ColumnCategory kCategoryDate = "date";
inline constexpr ColumnCategory kCategoryCurrency = "currency";
inline constexpr ColumnCategory kCategoryDecimal = "decimal";
inline constexpr ColumnCategory kCategoryInteger = "integer";
inline constexpr ColumnCategory kCategoryCode = "code";
inline constexpr ColumnCategory kCategoryText = "text";

// The class of `column` of `table`: by the column's declared type when ResolveTableDef(table)
// knows the column (letter case ignored), refined by its name; otherwise by its name alone.
ColumnCategory ClassifyColumn(std::string_view table, std::string_view column);

// The base names of the tables a backup of `type` covers ("full", "pokok", "mapping", "slik",
// "scv", "obox", "ltbpr"; any letter case), in backup order. The list is shared: callers must not
// change it. Throws rovalt::Error "tipe backup tidak dikenal: <type as given>" for any other type.
const std::vector<std::string>& BackupTablesByType(std::string_view type);

}  // namespace rovalt::tablemap
