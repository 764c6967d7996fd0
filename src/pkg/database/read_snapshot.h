#pragma once
// A read-only consistent snapshot on one connection, so that an export's files all describe the
// same moment however long it takes. Rolled back at scope end unless End() was called, however
// the export leaves. Not thread-safe; it lives on the connection's thread.

#include <exception>

#include "pkg/database/database.h"

namespace rovalt::db {

class ReadSnapshot {
 public:
  // Throws the database's error when the snapshot cannot be started.
  explicit ReadSnapshot(Conn& conn) : conn_(conn) {
    conn_.Exec("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    conn_.Exec("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
  }
  ~ReadSnapshot() {
    if (done_) return;
    try {
      conn_.Rollback();
    } catch (const std::exception&) {
      // the pool closes a connection left inside a transaction
    }
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  // Commits the read transaction; a failure throws and the destructor leaves the connection.
  void End() {
    conn_.Commit();
    done_ = true;
  }

 private:
  Conn& conn_;
  bool done_ = false;
};

}  // namespace rovalt::db
