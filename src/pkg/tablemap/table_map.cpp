/*
 * Builds the five table registries from their compact rows and finds a table's definition from the
 * name or form code a caller holds. Each registry is a function-local static, built on the first
 * call of its accessor and shared unchanged afterwards, so pointers into it stay good.
 * ResolveTableDef first reduces the name with NormalizeTableKey, then asks the registries in a
 * fixed order and returns the first hit. NormalizeTableKey consults all five registries itself, so
 * the first name resolved builds them all.
 */
#include "pkg/tablemap/table_map.h"

#include <array>

#include "pkg/tablemap/registry_data.h"
#include "pkg/utils/strings.h"

namespace rovalt::tablemap {
namespace {

using detail::EqualFold;

// Groups the flat rows by table, appending columns in row order. With keys given, a row is filed
// under the key paired with its table (scv_nasabah under "DN"); without keys, under the table name
// itself. A key with no rows produces no entry.
Registry Build(const detail::RegistrySource& source) {
  std::map<std::string_view, std::string_view> key_of_table;
  for (const detail::TableKey& k : source.keys) key_of_table.emplace(k.table, k.key);
  Registry registry;
  for (const detail::ColumnRow& row : source.rows) {
    // at() throws std::out_of_range for a row whose table has no key, so a mismatch between the
    // two lists stops the build instead of losing columns.
    const std::string_view key = source.keys.empty() ? row.table : key_of_table.at(row.table);
    TableDef& def = registry[std::string(key)];
    def.Table = row.table;
    def.Columns.push_back({std::string(row.name), std::string(row.type)});
  }
  return registry;
}

// Compares letter case exactly. The registry's std::less<> lets find take the view without
// building a string.
const TableDef* FindKey(const Registry& registry, std::string_view key) {
  const auto it = registry.find(key);
  return it == registry.end() ? nullptr : &it->second;
}

// The entry whose key or table name equals `name` ignoring letter case.
const TableDef* FindFold(const Registry& registry, std::string_view name) {
  for (const auto& [key, def] : registry) {
    if (EqualFold(key, name) || EqualFold(def.Table, name)) return &def;
  }
  return nullptr;
}

std::array<const Registry*, 5> AllRegistries() {
  return {&LapbulTableRegistry(), &SlikTableRegistry(), &ScvTableRegistry(), &OboxTableRegistry(),
          &LtbprTableRegistry()};
}

bool IsRegistryTableName(std::string_view name) {
  for (const Registry* registry : AllRegistries()) {
    for (const auto& entry : *registry) {
      if (EqualFold(entry.second.Table, name)) return true;
    }
  }
  return false;
}

// A `pos` at or past the end gives 0, so callers may pass a computed position unchecked.
size_t DigitsAt(std::string_view s, size_t pos) {
  size_t n = 0;
  while (pos + n < s.size() && s[pos + n] >= '0' && s[pos + n] <= '9') ++n;
  return n;
}

bool CharAt(std::string_view s, size_t pos, char c) { return pos < s.size() && s[pos] == c; }

// Length of the report prefix at the front of the lower-cased `s`, 0 when there is none.
size_t PrefixLength(std::string_view s) {
  // "20240131_20240229_lunas_x" has d1 = 8, d2 = 8 and end = 17, so 24 characters go. Both digit
  // runs lie inside `s`, which keeps `end` within the range substr accepts.
  const size_t d1 = DigitsAt(s, 0);
  if ((d1 == 6 || d1 == 8) && CharAt(s, d1, '_')) {
    const size_t d2 = DigitsAt(s, d1 + 1);
    const size_t end = d1 + 1 + d2;
    if ((d2 == 6 || d2 == 8) && s.substr(end).starts_with("_lunas_")) return end + 7;
  }
  if (d1 == 8 && CharAt(s, 8, '_')) {
    const size_t kind = DigitsAt(s, 9);
    if (kind > 0 && CharAt(s, 9 + kind, '_')) return 10 + kind;
  }
  // The six characters are not checked to be digits. "202401_0_lbi_2018_06" gives 9 and
  // "202401_lbi_2018_06" gives 7, but obx_cr_006 would also give 7, hence the registry check in
  // NormalizeTableKey.
  if (CharAt(s, 6, '_')) {
    const size_t kind = DigitsAt(s, 7);
    if (kind > 0 && CharAt(s, 7 + kind, '_')) return 8 + kind;
    return 7;
  }
  return 0;
}

struct FormCode {
  std::string_view code;   // matches any form code that begins with it
  std::string_view exact;  // short form, matches only as the whole code; empty when none
  std::string_view table;
};

// First match wins. The master-data tables (lbi_2018_00*) have no form code.
constexpr FormCode kFormCodes[] = {
    {"0600", "06", "lbi_2018_06"},   {"0601", "", "lbi_2018_06_1"},  {"0602", "", "lbi_2018_06_2"},
    {"1100", "11", "lbi_2018_11"},   {"1200", "12", "lbi_2018_12"},  {"1300", "13", "lbi_2018_13"},
    {"1400", "14", "lbi_2018_14"},   {"1401", "", "lbi_2018_14_1"},  {"1500", "15", "lbi_2018_15"},
    {"1600", "16", "lbi_2018_16"},   {"1700", "17", "lbi_2018_17"},  {"1800", "18", "lbi_2018_18"},
    {"1900", "19", "lbi_2018_19"},   {"0100", "", "lbi_2018_01"},    {"0101", "", "lbi_2018_01_1"},
    {"0200", "", "lbi_2018_02"},     {"0300", "", "lbi_2018_03"},    {"0400", "", "lbi_2018_04"},
    {"0500", "", "lbi_2018_05"},     {"0700", "", "lbi_2018_07"},    {"0800", "", "lbi_2018_08"},
    {"0900", "", "lbi_2018_09"},     {"0901", "", "lbi_2018_09_1"},  {"1000", "", "lbi_2018_10"},
};

// The LAPBUL table a form code names; a key that is no form code comes back as it is.
std::string_view FormTable(std::string_view key) {
  // The result views either a literal in kFormCodes or the caller's `key`, so `key` must outlive
  // it. A key starting with "form" that matches no row comes back without those four letters.
  std::string_view code = key;
  if (code.starts_with("form")) code.remove_prefix(4);
  for (const FormCode& form : kFormCodes) {
    // "0600xyz" matches by its beginning and "06" as a whole code, while "060" matches neither.
    if (code.starts_with(form.code) || (!form.exact.empty() && code == form.exact)) {
      return form.table;
    }
  }
  return code;
}

}  // namespace

const Registry& LapbulTableRegistry() {
  static const Registry registry = Build(detail::LapbulSource());
  return registry;
}

const Registry& SlikTableRegistry() {
  static const Registry registry = Build(detail::SlikSource());
  return registry;
}

const Registry& ScvTableRegistry() {
  static const Registry registry = Build(detail::ScvSource());
  return registry;
}

const Registry& OboxTableRegistry() {
  static const Registry registry = Build(detail::OboxSource());
  return registry;
}

const Registry& LtbprTableRegistry() {
  static const Registry registry = Build(detail::LtbprSource());
  return registry;
}

std::string NormalizeTableKey(std::string_view name) {
  std::string_view s = utils::TrimSpace(name);
  if (const size_t dot = s.rfind('.'); dot != std::string_view::npos) s.remove_prefix(dot + 1);
  constexpr std::string_view kQuotes = "`'\"";
  const size_t begin = s.find_first_not_of(kQuotes);
  s = begin == std::string_view::npos ? std::string_view() : s.substr(begin);
  // For an empty view find_last_not_of gives npos, and npos + 1 wraps to 0, so the result stays
  // empty.
  s = s.substr(0, s.find_last_not_of(kQuotes) + 1);

  std::string key = utils::Lower(s);
  // A template name such as obx_cr_006 looks like a period prefix and must stay whole.
  if (IsRegistryTableName(key)) return key;
  const size_t prefix = PrefixLength(key);
  if (prefix > 0 && prefix < key.size()) key.erase(0, prefix);
  return key;
}

const TableDef* ResolveTableDef(std::string_view name) {
  const std::string key = NormalizeTableKey(name);
  // The key is lower-case by now, so registries whose keys hold capitals need the case-blind
  // search, while LAPBUL's lower-case table names can use the direct map lookup.
  if (const TableDef* def = FindFold(SlikTableRegistry(), key)) return def;
  if (const TableDef* def = FindKey(LapbulTableRegistry(), key)) return def;
  if (const TableDef* def = FindKey(LapbulTableRegistry(), FormTable(key))) return def;
  if (const TableDef* def = FindFold(ScvTableRegistry(), key)) return def;
  if (const TableDef* def = FindFold(OboxTableRegistry(), key)) return def;
  return FindFold(LtbprTableRegistry(), key);
}

}  // namespace rovalt::tablemap
