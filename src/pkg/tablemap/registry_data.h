#pragma once
// Internal to the table registries: the compact rows each registry's source file holds, and the
// ASCII case helpers the lookups share. table_map.cpp turns the rows into the registries.

#include <span>
#include <string>
#include <string_view>

#include "pkg/tablemap/table_map.h"
#include "pkg/utils/strings.h"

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

using utils::EqualFold;

}  // namespace rovalt::tablemap::detail
