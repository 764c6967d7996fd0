#pragma once
// What both restores do to one table: learn its columns and engine, turn a file's values into
// the column's form, write rows in multi-row INSERTs, and swap a filled scratch copy in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/maintenance/backup_file_reader.h"
#include "pkg/database/database.h"

namespace rovalt::service {

struct TargetColumn {
  // How a file's value is turned into this column's.
  enum class Kind {
    kText,      // CHAR, VARCHAR, TEXT, ENUM, SET and the binary strings: "" stays ""
    kDate,      // DATE
    kDateTime,  // DATETIME, TIMESTAMP: the time of day is kept
    kTime,      // TIME: as it is
    kOther,     // numbers and the rest: "" is NULL
  };
  std::string name;  // as the table spells it
  Kind kind = Kind::kOther;
  bool generated = false;  // computed by the server: never written
};

struct TargetTable {
  std::string db, table;
  bool exists = false;
  bool is_view = false;
  bool transactional = false;  // the engine can roll back (InnoDB)
  std::vector<TargetColumn> columns;

  // The column of that name, letter case ignored; nullptr when there is none.
  const TargetColumn* Find(std::string_view name) const;
};

// The kind of a column from its SHOW COLUMNS type ("varchar(20)", "datetime(6)", …).
TargetColumn::Kind ColumnKindOf(std::string_view type);

// Reads `db`.`table`'s columns (SHOW COLUMNS) and engine. A missing table (error 1146, by
// number) gives exists false; any other failure is thrown (DbError).
TargetTable DescribeTable(db::Conn& conn, const std::string& db, const std::string& table);

// A file's value as the text bound for `kind`, nullopt for NULL:
//  - null is NULL; "" is NULL except in text columns, where it stays "";
//  - in DATE, DATETIME and TIMESTAMP columns the trimmed text is read: 13 digits are Unix
//    milliseconds, written as the local date (DATE) or date and time; 8 digits YYYYMMDD become
//    YYYY-MM-DD when they are a real date; a text starting YYYY-MM-DD keeps only its date in a
//    DATE column and stays whole in the others; anything else is bound as it came;
//  - booleans are 1 and 0; numbers keep their text (BIGINT and DOUBLE values round-trip).
std::optional<std::string> RestoreValue(const BackupScalar& value, TargetColumn::Kind kind);

// Half of the server's max_allowed_packet: the most one INSERT statement may hold (a single row
// longer than that still goes alone).
size_t MaxStatementBytes(db::Conn& conn);

// Writes rows into one table in INSERTs of at most 500 rows and `max_statement` bytes. The first
// row fixes the column list (its keys, generated columns left out); a later row's missing key is
// NULL, its other keys are ignored. Not thread-safe; uses `conn` for every statement.
class RowInserter {
 public:
  RowInserter(db::Conn& conn, const TargetTable& target, size_t max_statement);
  // Throws rovalt::Error "kolom <key> tidak ada di tabel <table>" when the first row names a
  // key the table lacks, DbError when a statement fails.
  void Add(const BackupRow& row);
  void Flush();
  uint64_t rows() const { return rows_; }

  static constexpr size_t kBatchRows = 500;

 private:
  db::Conn& conn_;
  const TargetTable& target_;
  size_t max_statement_;
  bool started_ = false;
  // The first row's keys: the column of each, or nullptr for a generated one.
  std::vector<std::pair<std::string, const TargetColumn*>> list_;
  std::string head_;
  std::string stmt_;
  std::string row_text_;
  size_t batch_ = 0;
  uint64_t rows_ = 0;
};

// Two fresh names of the same length for a restore's scratch copy and for the table it replaces
// ("rvrs_<12 hex>_n", "…_o").
std::pair<std::string, std::string> ScratchNames();

// Whether `name` is a table the system makes for its own work and drops when done, never the
// bank's data: a restore's scratch copy (ScratchNames), a calculation's phase or work table, the
// run journal. A backup leaves these out; a start-up after a cut-off run drops the scratch ones.
bool IsScratchName(std::string_view name);
bool IsWorkTableName(std::string_view name);

// Swaps the filled scratch table (or view) in: one RENAME TABLE moves the old object aside and
// the scratch copy into its place, then the old one is dropped. `old_is_view` tells how; without
// an old object the scratch copy is only renamed.
void SwapIn(db::Conn& conn, const std::string& db, const std::string& scratch,
            const std::string& target, const std::string& old_name, bool old_exists,
            bool old_is_view);

// The table a restore is filling: its rows go in inside a transaction where the engine rolls
// back, else into a scratch copy that replaces the table only once it is complete.
struct TableRefill {
  bool in_tx = false;
  bool scratch_is_view = false;
  std::string scratch, old;

  // Empties `table` inside a transaction, or makes its scratch copy; answers the table the rows
  // go into.
  std::string Start(db::Conn& conn, const std::string& db, const std::string& table,
                    bool transactional);
  // Rolls the transaction back and drops the scratch copy; throws what the server answers.
  void Abandon(db::Conn& conn, const std::string& db);
};

}  // namespace rovalt::service
