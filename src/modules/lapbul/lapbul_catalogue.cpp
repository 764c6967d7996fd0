/*
 * Translates between the names a form goes by (form code, master table, text-file code) using one
 * constant table, and decides which table names and prefixes are accepted. Form codes are matched
 * without regard to case, table names and text codes exactly. ReportTable joins a name for SQL
 * only after its prefix and table have passed the checks here, while RequireReport asks the
 * database whether the report is registered at all. Derived lists are function-local statics,
 * built on the first call and only read afterwards.
 */
#include "modules/lapbul/lapbul_catalogue.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::lapbul {
namespace {

// Stand for the flags in the table's last four columns, in the order of CatalogueEntry's bool
// members; swapping two columns would still compile.
constexpr bool Y = true;
constexpr bool N = false;

// form code      master table       text  single delete-first exported pdf
const std::vector<CatalogueEntry> kCatalogue = {
    {"form00",   "lbi_2018_00",    "0000", Y, N, Y, N},
    {"form001",  "lbi_2018_00_1",  "0001", N, N, Y, N},
    {"form002",  "lbi_2018_00_2",  "0002", N, N, Y, N},
    {"form003",  "lbi_2018_00_3",  "0003", N, N, Y, N},
    {"form004",  "lbi_2018_00_4",  "0004", N, N, Y, N},
    {"form005",  "lbi_2018_00_5",  "0005", N, N, Y, N},
    {"form006",  "lbi_2018_00_6",  "0006", N, N, Y, N},
    {"form007",  "lbi_2018_00_7",  "0007", N, N, Y, N},
    {"form008",  "lbi_2018_00_8",  "0008", N, N, Y, N},
    {"form009",  "lbi_2018_00_9",  "0009", N, N, Y, N},
    {"form0010", "lbi_2018_00_10", "0010", N, N, Y, N},
    {"form0011", "lbi_2018_00_11", "0011", N, N, Y, N},
    {"form0012", "lbi_2018_00_12", "0012", N, N, Y, N},
    {"form0013", "lbi_2018_00_13", "0013", N, N, Y, Y},
    {"form0014", "lbi_2018_00_14", "0014", N, N, N, N},
    {"form0015", "lbi_2018_00_15", "0015", N, N, Y, N},
    {"form0016", "lbi_2018_00_16", "0016", N, N, Y, N},
    {"form0017", "lbi_2018_00_17", "0017", N, N, Y, N},
    {"form0018", "lbi_2018_00_18", "0018", N, N, Y, N},
    {"form0019", "lbi_2018_00_19", "0019", N, Y, Y, Y},
    {"form0020", "lbi_2018_00_20", "0020", N, Y, Y, Y},
    {"form0021", "lbi_2018_00_21", "0021", N, Y, Y, Y},
    {"form0100", "lbi_2018_01",    "0100", N, N, Y, N},
    {"form0101", "lbi_2018_01_1",  "0101", N, N, Y, N},
    {"form0200", "lbi_2018_02",    "0200", N, N, Y, N},
    {"form0300", "lbi_2018_03",    "0300", N, N, Y, N},
    {"form0400", "lbi_2018_04",    "0400", N, N, Y, N},
    {"form0500", "lbi_2018_05",    "0500", N, N, Y, N},
    {"form0600", "lbi_2018_06",    "0600", N, N, Y, N},
    {"form0601", "lbi_2018_06_1",  "0601", N, N, Y, N},
    {"form0602", "lbi_2018_06_2",  "0602", N, N, Y, N},
    {"form0700", "lbi_2018_07",    "0700", N, N, Y, N},
    {"form0800", "lbi_2018_08",    "0800", N, N, Y, N},
    {"form0900", "lbi_2018_09",    "0900", N, N, Y, N},
    {"form0901", "lbi_2018_09_1",  "0901", N, N, Y, N},
    {"form1000", "lbi_2018_10",    "1000", N, N, Y, N},
    {"form1100", "lbi_2018_11",    "1100", N, N, Y, N},
    {"form1200", "lbi_2018_12",    "1200", N, N, Y, N},
    {"form1300", "lbi_2018_13",    "1300", N, N, Y, N},
    {"form1400", "lbi_2018_14",    "1400", N, N, Y, N},
    {"form1401", "lbi_2018_14_1",  "1401", N, N, Y, N},
    {"form1500", "lbi_2018_15",    "1500", N, N, Y, N},
    {"form1600", "lbi_2018_16",    "1600", N, N, Y, N},
    {"form1700", "lbi_2018_17",    "1700", N, N, Y, N},
    {"form1800", "lbi_2018_18",    "1800", N, N, Y, N},
    {"form1900", "lbi_2018_19",    "1900", N, N, Y, N},
};

using utils::Lower;

// Compares against ASCII digits directly, so the result does not depend on the locale; an empty
// text is not a number.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The vector is filled during static initialisation, so it must not be read from another source
// file's static initialiser, which may run earlier.
const std::vector<CatalogueEntry>& Catalogue() { return kCatalogue; }

const std::vector<std::string>& ExportList() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> out;
    for (const auto& e : kCatalogue)
      if (e.exported) out.emplace_back(e.table);
    return out;
  }();
  return list;
}

// The comparison is exact: "lbi_2018_06" is found, "LBI_2018_06" and a name with a report prefix
// are not.
bool IsExportTable(std::string_view table) {
  const auto& list = ExportList();
  return std::find(list.begin(), list.end(), table) != list.end();
}

// Only the input is lower-cased because the stored codes already are. The pointer leads into the
// constant table and stays valid while the program runs.
const CatalogueEntry* FindForm(std::string_view form_code) {
  const std::string lower = Lower(form_code);
  for (const auto& e : kCatalogue)
    if (e.form_code == lower) return &e;
  return nullptr;
}

FormMeta GetFormMeta(std::string_view code, bool* found) {
  const std::string lower = Lower(code);
  if (const CatalogueEntry* e = FindForm(lower)) {
    if (found) *found = true;
    return FormMeta{std::string(e->table), e->single, e->delete_first};
  }
  // Such a name keeps both flags false even if its form has them set: "form00" gives Single true,
  // "LBI_2018_00" gives the same table with Single false. The name is not compared with the export
  // list here.
  if (lower.size() >= 8 && lower.rfind("lbi_2018", 0) == 0) {
    if (found) *found = true;
    return FormMeta{lower, false, false};
  }
  if (found) *found = false;
  return FormMeta{std::string(code), false, false};
}

// An unknown code comes back unchanged, so the result alone does not show whether such a table
// exists.
std::string ResolveTable(std::string_view code) { return GetFormMeta(code).TableName; }

std::optional<std::string> TableOfTextCode(std::string_view code) {
  // The transparent comparator std::less<> lets find take the string_view directly, without
  // building a string.
  static const std::map<std::string, std::string, std::less<>> lookup = [] {
    std::map<std::string, std::string, std::less<>> m;
    for (const auto& e : kCatalogue) m.emplace(std::string(e.text_code), std::string(e.table));
    // Two-character codes name Forms 00 and 00_1 … 00_21, not Forms 01 … 21.
    m.emplace("00", "lbi_2018_00");
    // So "01" gives lbi_2018_00_1 and "21" gives lbi_2018_00_21, whereas the four-character "0100"
    // gives lbi_2018_01.
    for (int i = 1; i <= 21; ++i) {
      std::string code2 = utils::Cat({i < 10 ? "0" : "", std::to_string(i)});
      m.emplace(code2, utils::Cat({"lbi_2018_00_", std::to_string(i)}));
    }
    return m;
  }();
  auto it = lookup.find(code);
  if (it == lookup.end()) return std::nullopt;
  return it->second;
}

// Searches the whole catalogue and not the export list, so lbi_2018_00_14 has a code too. The
// result is the four-character form, never the two-character short one.
std::optional<std::string> TextCodeOfTable(std::string_view table) {
  for (const auto& e : kCatalogue)
    if (e.table == table) return std::string(e.text_code);
  return std::nullopt;
}

// "202403_1" passes. The length is tested first, which keeps the index and both substr calls in
// range; only the shape is checked, not whether the digits form a real month.
bool IsReportPrefix(std::string_view p) {
  return p.size() == 8 && AllDigits(p.substr(0, 6)) && p[6] == '_' && AllDigits(p.substr(7, 1));
}

bool IsAdmittedTable(std::string_view name) {
  if (IsExportTable(name)) return true;
  // A working copy is cut after the eight prefix characters and the underscore:
  // "202403_1_lbi_2018_06" splits into "202403_1" and "lbi_2018_06".
  return name.size() > 9 && IsReportPrefix(name.substr(0, 8)) && name[8] == '_' &&
         IsExportTable(name.substr(9));
}

std::string ReportTable(std::string_view reporting_db, std::string_view prefix,
                        std::string_view table) {
  // Both checks must precede the joining below, as the parts become an identifier and cannot be
  // bound as parameters. An empty prefix fails too, so a master table cannot be named through this
  // function.
  if (!IsReportPrefix(prefix)) throw InvalidInput("prefix tabel tidak valid: " + std::string(prefix));
  if (!IsExportTable(table)) throw Error("tabel Lapbul tidak dikenal: " + std::string(table));
  return db::QuoteDatabase(reporting_db) + "." +
         db::QuoteIdent(std::string(prefix) + "_" + std::string(table));
}

// A register row of another report kind under the same prefix does not count.
void RequireReport(db::Pool& pool, std::string_view main_db, const std::string& prefix) {
  if (pool.Query("SELECT 1 FROM " + db::QuoteIdent(main_db, "status_pelaporan") +
                     " WHERE prefix_table = ? AND kode_laporan IN ('LAPBUL','LAPBULBPR') LIMIT 1",
                 {prefix})
          .rows.empty())
    throw NotFound("Laporan " + prefix + " tidak ditemukan");
}

}  // namespace rovalt::lapbul
