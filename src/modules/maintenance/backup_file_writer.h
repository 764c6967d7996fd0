#pragma once
// Writes a ".zo4vezeve" file as it is produced: the same JSON the system's encoder writes with a
// two-space indent (keys in the order the caller gives them, which for a backup is byte order),
// without ever holding the document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/maintenance/backup_temp_files.h"
#include "pkg/database/database.h"

namespace rovalt::service {

// Not thread-safe. Every call appends to `out`; the caller keeps the nesting right (a Key
// inside objects only, before each member's value).
class BackupJsonWriter {
 public:
  explicit BackupJsonWriter(TempFile& out) : out_(out) {}

  void StartObject();
  void EndObject();
  void StartArray();
  void EndArray();
  void Key(std::string_view key);
  // A text value: NUL characters dropped, invalid UTF-8 as U+FFFD, the encoder's escapes.
  void String(std::string_view value);
  // A number exactly as given (the caller made sure it is a JSON number).
  void Number(std::string_view text);
  void Null();

 private:
  struct Level {
    bool empty = true;
  };
  void BeforeValue();
  void Newline(size_t depth);
  void Put(std::string_view s);

  TempFile& out_;
  std::vector<Level> stack_;
  bool after_key_ = false;
  std::string scratch_;
};

// True when `text` is a JSON number ("-12", "3.5e+20"; not "inf", ".5" or "0x1").
bool IsJsonNumber(std::string_view text);

// Writes one row as an object of its columns in byte order of their names (`order` holds the
// column indexes so sorted, see SortedColumnOrder). Values by the column's kind: NULL as null;
// integer, year and floating-point columns as numbers; a zero date or date-time as null; a
// date-time at midnight as its date; everything else, DECIMAL included, as text.
void WriteRow(BackupJsonWriter& w, const std::vector<db::Column>& columns,
              const std::vector<size_t>& order, const db::Row& row);

// The column indexes in byte order of the names.
std::vector<size_t> SortedColumnOrder(const std::vector<db::Column>& columns);

}  // namespace rovalt::service
