#pragma once
// Private to the database layer: one Connector/C connection as the pool and its handle share it.

#include <mysql.h>

#include <chrono>
#include <memory>
#include <string_view>

#include "pkg/database/database.h"

namespace rovalt::db {

// Owned by exactly one party at a time (a Conn handle or the pool's idle list), so it needs no
// lock of its own. Closing it (destruction) sends the server its goodbye.
struct Conn::Slot {
  MYSQL* mysql = nullptr;
  std::chrono::steady_clock::time_point created = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point idle_since = created;
  bool reused = false;  // handed out from the idle list rather than opened for this use
  bool broken = false;  // the server is gone: close it instead of keeping it idle

  Slot() = default;
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot();

  // TCP, utf8mb4, the given connect time-out, no database selected when cfg.name is empty.
  // `io_timeout` bounds each read and write on the wire (zero: none, as report queries need).
  // Throws rovalt::Error with the client's or server's message.
  static std::unique_ptr<Slot> Open(const DatabaseConfig& cfg,
                                    std::chrono::seconds connect_timeout,
                                    std::chrono::seconds io_timeout = std::chrono::seconds(0));

  // Sends one statement. Throws via Fail().
  void Run(std::string_view stmt);
  // Sends one statement and opens its rows unbuffered; null for a statement that returns none.
  // Throws via Fail().
  MYSQL_RES* RunUnbuffered(std::string_view stmt);
  // Reads away the trailing results a stored procedure call leaves, so the next statement is in
  // step with the server.
  void DiscardMoreResults();
  // Marks the connection broken when the error says the server is gone, then throws DbError
  // with the connection's error number and message.
  [[noreturn]] void Fail();
  // Past its lifetime, or idle for longer than allowed.
  bool Expired(const PoolOptions& opts, std::chrono::steady_clock::time_point now) const;
  // A transaction is open (explicitly started and neither committed nor rolled back).
  bool InTransaction() const;
};

}  // namespace rovalt::db
