/*
 * Turns line-based schema text into a Schema, cuts that down to one concrete bank layout, and
 * writes the SQL that creates its tables. Parsing appends to the Schema it is given, so several
 * sources can build up one result. MakeShape settles on one token per variant group, and TablesFor
 * uses that Shape to filter tables, then columns, then keys. CreateTableSql does no filtering of
 * its own: it emits every column and key of the TableDef it receives, so give it tables that came
 * through TablesFor.
 */
#include "schema.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::demobank {

// Filled by the file the build generates from schema/*.txt.
extern const char* const kSchemaFiles[][2];
extern const int kSchemaFileCount;

namespace {

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// Keeps empty pieces: "a,,b" gives "a", "", "b", and an empty string gives one empty piece. The
// result therefore has at least one element.
std::vector<std::string> SplitList(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

bool StartsWith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Lines without comments and surrounding blanks; calls fn(line, number) for each non-empty one.
template <typename Fn>
void ForEachLine(std::string_view text, std::string_view source, Fn fn) {
  size_t start = 0;
  int number = 0;
  // Text that ends in a newline gets one extra pass with an empty line, which is skipped below.
  // After the last line, start is size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    ++number;
    start = end + 1;
    // The cut happens at the first '#' wherever it stands, so neither a schema entry nor a code
    // value can contain that character.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // Parsers throw only the bare problem text; the source and line number are put in front here.
    // Blank and comment lines count too, so the number matches the source text.
    try {
      fn(line.substr(first), number);
    } catch (const Error& e) {
      throw Error(std::string(source) + ":" + std::to_string(number) + ": " + e.what());
    }
  }
}

void ApplyOption(const std::string& word, int& generation, std::string& when) {
  if (word == "gen=1" || word == "gen=2") {
    generation = word.back() - '0';
  } else if (StartsWith(word, "if=")) {
    when = word.substr(3);
  } else {
    throw Error("pilihan tidak dikenal: " + word);
  }
}

bool Chosen(const Shape& shape, int generation, const std::string& when) {
  // Generation 0 and an empty token mean no restriction. Both conditions must hold: an entry with
  // gen=1 and if=x is left out of a generation 2 shape even when x is chosen.
  return (generation == 0 || generation == shape.generation) &&
         (when.empty() || shape.tokens.count(when) > 0);
}

bool IsText(const std::string& type) {
  return StartsWith(type, "varchar") || StartsWith(type, "char") || type == "text";
}

// Matches by lower-case prefix, so "decimal(20,2)" and "int(11)" both count. A type that neither
// this nor IsText accepts, such as "date", gets no DEFAULT in a blank table.
bool IsNumber(const std::string& type) {
  return StartsWith(type, "decimal") || StartsWith(type, "int") || StartsWith(type, "tinyint") ||
         StartsWith(type, "bigint") || type == "double";
}

std::string ColumnList(const std::vector<std::string>& cols) {
  std::string out;
  for (const auto& c : cols) {
    if (!out.empty()) out += ",";
    out += db::QuoteIdent(c);
  }
  return out;
}

}  // namespace

std::string TableDef::NameFor(const std::string& yymmdd) const {
  std::string out = name;
  // 8 is the length of "{yymmdd}". With "250131", "saldo_{yymmdd}" becomes "saldo_250131"; only
  // the first placeholder is replaced.
  if (auto p = out.find("{yymmdd}"); p != std::string::npos) out.replace(p, 8, yymmdd);
  return out;
}

int TableDef::ColumnIndex(std::string_view column) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == column) return static_cast<int>(i);
  }
  return -1;
}

void ParseSchemaText(std::string_view text, std::string_view source, Schema& into) {
  // Starts null on each call, so a source cannot go on adding columns to a table opened by an
  // earlier one.
  TableDef* current = nullptr;
  ForEachLine(text, source, [&](const std::string& line, int) {
    auto w = Words(line);
    // Safe to index: ForEachLine passes on only lines that hold at least one non-blank character.
    const std::string& head = w[0];
    if (head == "variant") {
      if (w.size() < 4) throw Error("variant perlu nama dan dua pilihan");
      into.groups.push_back({w[1], {w.begin() + 2, w.end()}});
    } else if (head == "table") {
      if (w.size() < 2) throw Error("table tanpa nama");
      TableDef t;
      t.name = w[1];
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "blank") {
          t.blank = true;
        } else if (w[i] == "db=sys") {
          t.place = Place::kSys;
        } else if (w[i] == "db=re") {
          t.place = Place::kSnapshot;
        } else {
          ApplyOption(w[i], t.generation, t.when);
        }
      }
      into.tables.push_back(std::move(t));
      // Points into the vector, and a later push_back may move the elements. Each branch that adds
      // a table must therefore set current again or clear it.
      current = &into.tables.back();
    } else if (head == "list") {
      if (w.size() < 2 || w.size() > 3) throw Error("list perlu nama tabel");
      TableDef t;
      t.name = w[1];
      // A list line is a complete two-column table: the key column "sandi" and a text column named
      // by the optional third word. Clearing current below makes a column or key line that follows
      // it an error.
      t.columns.push_back({"sandi", "varchar(20)", true, false, true, 0, ""});
      t.columns.push_back({w.size() == 3 ? w[2] : "deskripsi", "varchar(255)", false, false,
                           false, 0, ""});
      into.tables.push_back(std::move(t));
      current = nullptr;
    } else if (current == nullptr) {
      throw Error("baris di luar tabel: " + line);
    } else if (head == "primary" || head == "unique" || head == "index") {
      KeyDef k;
      k.kind = head;
      if (head == "primary") {
        if (w.size() != 2) throw Error("primary perlu daftar kolom");
        k.columns = SplitList(w[1], ',');
      } else {
        if (w.size() != 3) throw Error(head + " perlu nama dan daftar kolom");
        k.name = w[1];
        k.columns = SplitList(w[2], ',');
      }
      for (const auto& c : k.columns) {
        // Keys can name only columns already listed, so key lines come after their columns. The
        // check ignores generation and variant; TablesFor deals with those later.
        if (current->ColumnIndex(c) < 0) throw Error("kolom kunci tidak ada: " + c);
      }
      current->keys.push_back(std::move(k));
    } else {
      // Any other first word is a column name, which means a column cannot be called "table",
      // "list", "variant", "primary", "unique" or "index".
      if (w.size() < 2) throw Error("kolom tanpa tipe: " + line);
      ColumnDef c;
      c.name = w[0];
      c.type = w[1];
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "pk") {
          c.primary = true;
        } else if (w[i] == "ai") {
          c.auto_increment = true;
        } else if (w[i] == "notnull") {
          c.not_null = true;
        } else {
          ApplyOption(w[i], c.generation, c.when);
        }
      }
      // Names must be unique across generations and variants as well, so one column cannot be
      // listed twice with a different type for each.
      if (current->ColumnIndex(c.name) >= 0) throw Error("kolom ganda: " + c.name);
      current->columns.push_back(std::move(c));
    }
  });
}

void ParseCodeText(std::string_view text, std::string_view source, Schema& into) {
  ForEachLine(text, source, [&](const std::string& line, int) {
    auto parts = SplitList(line, '|');
    if (parts.size() < 2) throw Error("baris kode perlu tabel dan nilai");
    CodeRow row;
    row.table = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) {
      // "t|01|\N|" yields table t with the values "01", NULL and an empty string. Empty text and
      // NULL stay distinct.
      if (parts[i] == "\\N") {
        row.values.emplace_back(std::nullopt);
      } else {
        row.values.emplace_back(parts[i]);
      }
    }
    into.codes.push_back(std::move(row));
  });
}

const Schema& BuiltinSchema() {
  // If parsing throws, the static stays uninitialised and the next call parses again from an empty
  // Schema.
  static const Schema schema = [] {
    Schema s;
    // Files named codes*.txt hold rows; they are read after every table is known.
    auto is_codes = [](const std::string& name) { return name.rfind("codes", 0) == 0; };
    for (int i = 0; i < kSchemaFileCount; ++i) {
      std::string name = kSchemaFiles[i][0];
      if (!is_codes(name)) ParseSchemaText(kSchemaFiles[i][1], name, s);
    }
    for (int i = 0; i < kSchemaFileCount; ++i) {
      std::string name = kSchemaFiles[i][0];
      if (is_codes(name)) ParseCodeText(kSchemaFiles[i][1], name, s);
    }
    return s;
  }();
  return schema;
}

Shape MakeShape(const Schema& schema, int generation, const std::vector<std::string>& tokens) {
  Shape shape;
  shape.generation = generation;
  std::map<std::string, std::string> chosen;  // group -> token
  for (const auto& t : tokens) {
    const VariantGroup* group = nullptr;
    for (const auto& g : schema.groups) {
      if (std::find(g.tokens.begin(), g.tokens.end(), t) != g.tokens.end()) group = &g;
    }
    if (group == nullptr) throw Error("variant tidak dikenal: " + t);
    // emplace keeps the token already stored for the group, so repeating the same token is
    // harmless while a different one from that group is an error.
    auto [it, fresh] = chosen.emplace(group->name, t);
    if (!fresh && it->second != t) throw Error("variant bertentangan: " + it->second + " dan " + t);
  }
  for (const auto& g : schema.groups) {
    auto it = chosen.find(g.name);
    // front() needs a non-empty group; the parser guarantees this by demanding at least two
    // tokens.
    shape.tokens.insert(it == chosen.end() ? g.tokens.front() : it->second);
  }
  return shape;
}

std::vector<TableDef> TablesFor(const Schema& schema, const Shape& shape) {
  std::vector<TableDef> out;
  for (const auto& t : schema.tables) {
    if (!Chosen(shape, t.generation, t.when)) continue;
    // The ledger method decides where the dated snapshots live: in their own database
    // ("RE Folder"), beside the core tables ("RE Gabung"), or nowhere (the journal is summed).
    if (t.place == Place::kSnapshot && shape.tokens.count("jurnal") > 0) continue;
    TableDef copy = t;
    if (t.place == Place::kSnapshot && shape.tokens.count("re_gabung") > 0) copy.place = Place::kCore;
    copy.columns.clear();
    for (const auto& c : t.columns) {
      if (Chosen(shape, c.generation, c.when)) copy.columns.push_back(c);
    }
    copy.keys.clear();
    for (const auto& k : t.keys) {
      // Must run after the columns are filtered. A key that lost even one column is dropped whole,
      // not shortened, since a unique key over fewer columns would enforce a stricter rule.
      bool all = std::all_of(k.columns.begin(), k.columns.end(),
                             [&](const std::string& c) { return copy.ColumnIndex(c) >= 0; });
      if (all) copy.keys.push_back(k);
    }
    out.push_back(std::move(copy));
  }
  return out;
}

std::string CreateTableSql(const TableDef& table, const std::string& db, const std::string& name) {
  std::string sql = "CREATE TABLE " + db::QuoteIdent(db, name) + " (";
  std::vector<std::string> primary;
  bool first = true;
  for (const auto& c : table.columns) {
    if (!first) sql += ", ";
    first = false;
    // The type goes into the statement exactly as the schema has it, unquoted, so it must already
    // be valid SQL.
    sql += db::QuoteIdent(c.name) + " " + c.type;
    if (c.primary || c.not_null || c.auto_increment) sql += " NOT NULL";
    // Tested first because MySQL does not accept a DEFAULT on an AUTO_INCREMENT column.
    if (c.auto_increment) {
      sql += " AUTO_INCREMENT";
    } else if (table.blank && !c.primary && IsText(c.type)) {
      sql += " DEFAULT ''";
    } else if (table.blank && !c.primary && IsNumber(c.type)) {
      sql += " DEFAULT 0";
    }
    if (c.primary) primary.push_back(c.name);
  }
  for (const auto& k : table.keys) {
    // A primary key line replaces the list gathered from pk columns instead of adding to it. Those
    // columns still keep their NOT NULL.
    if (k.kind == "primary") primary = k.columns;
  }
  if (!primary.empty()) sql += ", PRIMARY KEY (" + ColumnList(primary) + ")";
  for (const auto& k : table.keys) {
    if (k.kind == "unique") sql += ", UNIQUE KEY " + db::QuoteIdent(k.name) + " (" + ColumnList(k.columns) + ")";
    if (k.kind == "index") sql += ", KEY " + db::QuoteIdent(k.name) + " (" + ColumnList(k.columns) + ")";
  }
  sql += ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
  return sql;
}

}  // namespace rovalt::demobank
