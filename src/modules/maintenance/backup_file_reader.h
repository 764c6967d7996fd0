#pragma once
// Reads a ".zo4vezeve" file as it streams off the disk (a SAX parser: no document tree), in one
// of its two layouts, and reports its parts in file order. The bounds are enforced while
// reading, so a crafted file never makes the process hold more than one row.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace rovalt::service {

// One value of a row as the file holds it.
struct BackupScalar {
  enum class Kind { kNull, kBool, kNumber, kString };
  Kind kind = Kind::kNull;
  std::string text;  // the number's text, the string, "1"/"0" for a boolean; "" for null
};

// A row's members in file order.
using BackupRow = std::vector<std::pair<std::string, BackupScalar>>;

struct BackupReadLimits {
  uint64_t value_bytes = uint64_t{64} << 20;  // one value (or key), and one row in all
  size_t row_keys = 4096;
  size_t entries = 100000;  // members of the root object
};

// What the reader reports. A visitor may throw to stop the reading; its exception comes out of
// ReadBackupFile as it was thrown.
class BackupVisitor {
 public:
  virtual ~BackupVisitor() = default;
  // A member of the root object: a table of a type backup, an entry of a full backup.
  virtual void Begin(const std::string& name) = 0;
  // A full backup entry's `ddl`.
  virtual void Ddl(std::string ddl) { (void)ddl; }
  // The start of the rows (a type table's array, an entry's `rows`).
  virtual void BeginRows() {}
  virtual void Row(BackupRow& row) = 0;
  virtual void EndRows() {}
  virtual void End() = 0;
};

enum class BackupLayout {
  kTables,   // {"<table>": [ {row}, … ], …}
  kEntries,  // {"<entry>": {"ddl": "…", "rows": [ {row}, … ]}, …}; `ddl` before `rows`
};

// Throws rovalt::Error:
//   "format backup tidak valid: <cause>"            (not JSON, or not of the layout)
//   "nilai di berkas backup melebihi batas 64 MiB", "baris di berkas backup melebihi batas
//   64 MiB", "baris di berkas backup melebihi batas 4096 kolom",
//   "berkas backup melebihi batas 100000 entri"
//   "gagal membaca berkas backup: <cause>"
// and whatever the visitor throws.
void ReadBackupFile(const std::string& path, BackupLayout layout, const BackupReadLimits& limits,
                    BackupVisitor& visitor);

}  // namespace rovalt::service
