#pragma once
// The demo bank's tables as data. The files under schema/ (compiled into the program) list every
// table, column, key and variant one entry a line; this reads them and chooses, for one
// generation and one set of variants, the tables and columns the bank gets.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::demobank {

struct ColumnDef {
  std::string name;
  std::string type;  // SQL type as written, e.g. "varchar(25)", "decimal(20,2)"
  bool primary = false;
  bool auto_increment = false;
  bool not_null = false;
  int generation = 0;    // 0: both
  std::string when;      // variant token that must be chosen, or empty
};

struct KeyDef {
  std::string kind;  // "primary", "unique" or "index"
  std::string name;  // empty for the primary key
  std::vector<std::string> columns;
};

// Where a table lives: the core database, the system database or the dated-snapshot database.
enum class Place { kCore, kSys, kSnapshot };

struct TableDef {
  std::string name;  // may hold "{yymmdd}": one table per month end
  Place place = Place::kCore;
  int generation = 0;
  std::string when;
  bool blank = false;  // text columns default to '', numbers to 0
  std::vector<ColumnDef> columns;
  std::vector<KeyDef> keys;

  bool PerMonthEnd() const { return name.find("{yymmdd}") != std::string::npos; }
  // The name for one month end (yymmdd = "250131"); the name itself when not dated.
  std::string NameFor(const std::string& yymmdd) const;
  // Index of a column by name, or -1.
  int ColumnIndex(std::string_view column) const;
};

struct VariantGroup {
  std::string name;
  std::vector<std::string> tokens;  // the first is the default
};

// One fixed row of a reference table; nullopt is SQL NULL.
struct CodeRow {
  std::string table;
  std::vector<std::optional<std::string>> values;
};

struct Schema {
  std::vector<VariantGroup> groups;
  std::vector<TableDef> tables;
  std::vector<CodeRow> codes;
};

// Parses schema text (the format is described at the top of schema/core.txt) and code rows
// (schema/codes*.txt). Throws rovalt::Error "<source>:<line>: <problem>" on a malformed line.
void ParseSchemaText(std::string_view text, std::string_view source, Schema& into);
void ParseCodeText(std::string_view text, std::string_view source, Schema& into);

// The schema compiled into the program, parsed once (thread-safe).
const Schema& BuiltinSchema();

// A generation and one token of every variant group.
struct Shape {
  int generation = 2;
  std::set<std::string> tokens;
};

// Defaults for every group, overridden by the requested tokens (each must be a known token, at
// most one per group). Throws rovalt::Error "variant tidak dikenal: <token>" or
// "variant bertentangan: <a> dan <b>".
Shape MakeShape(const Schema& schema, int generation, const std::vector<std::string>& tokens);

// The tables of that shape with only the columns and keys of that shape.
std::vector<TableDef> TablesFor(const Schema& schema, const Shape& shape);

// CREATE TABLE for one table (all names checked and back-quoted), InnoDB utf8mb4.
std::string CreateTableSql(const TableDef& table, const std::string& db, const std::string& name);

}  // namespace rovalt::demobank
