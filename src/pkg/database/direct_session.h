#pragma once
// One connection of its own, outside every pool, for text that is run exactly as it was written
// (the SQL console): no placeholders, no binding, the first answer streamed with the columns'
// full description. Whatever the text leaves behind on the session (variables, locks, a USE, an
// open transaction) goes with the connection, which is closed when the object goes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "pkg/database/database.h"

namespace rovalt::db {

struct RawColumn {
  std::string name;      // the name in the result (an alias when the text gave one)
  std::string org_name;  // the table column it came from, "" for an expression
  ColumnKind kind = ColumnKind::kText;
};

// One cell as the server sent it; data == nullptr is SQL NULL. Valid only during the callback.
struct RawCell {
  const char* data = nullptr;
  size_t size = 0;
};

struct RawOutcome {
  bool had_result = false;     // the server answered with a result set
  uint64_t affected_rows = 0;  // without a result set: the rows the server reports as changed
};

// Not thread-safe: one object belongs to one request.
class DirectSession {
 public:
  // Connects (TCP, utf8mb4, multi-statements off) within `connect_timeout`. Throws DbError.
  static std::unique_ptr<DirectSession> Open(const DatabaseConfig& cfg,
                                             std::chrono::seconds connect_timeout);
  ~DirectSession();
  DirectSession(const DirectSession&) = delete;
  DirectSession& operator=(const DirectSession&) = delete;

  // Runs a statement of the caller's own (session settings), reading away any rows.
  void Exec(std::string_view sql);

  // The session's sql_mode holds NO_BACKSLASH_ESCAPES (the server says so with every reply).
  bool NoBackslashEscapes() const;

  // Sends `sql` as it stands. When the server answers with a result set, on_columns gets its
  // columns and on_row each row while it arrives (unbuffered); on_row returning false stops the
  // reading. Only the first answer counts: the further results of a CALL are read away.
  // Throws DbError with the server's message and number.
  RawOutcome Run(std::string_view sql,
                 const std::function<void(const std::vector<RawColumn>&)>& on_columns,
                 const std::function<bool(const RawCell* cells)>& on_row);

 private:
  DirectSession() = default;
  MYSQL* mysql_ = nullptr;
};

}  // namespace rovalt::db
