#pragma once
// Internal to the table registries: the compact rows each registry's source file holds, and the
// ASCII case helpers the lookups share. table_map.cpp turns the rows into the registries.

#include <span>
#include <string>
#include <string_view>

#include "pkg/tablemap/table_map.h"

namespace rovalt::tablemap::detail {

struct ColumnRow {
  std::string_view table;
  std::string_view name;
  std::string_view type;
};

struct TableKey {
  std::string_view key;
  std::string_view table;
};

struct RegistrySource {
  std::span<const TableKey> keys;   // empty: every table is keyed by its own name
  std::span<const ColumnRow> rows;  // each table's columns in file order, tables in listed order
};

RegistrySource LapbulSource();
RegistrySource SlikSource();
RegistrySource ScvSource();
RegistrySource OboxSource();
RegistrySource LtbprSource();

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline std::string ToLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

inline bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace rovalt::tablemap::detail
