#pragma once
// MySQL/MariaDB access for every module: a small connection pool over MariaDB Connector/C,
// statements with bound values, buffered and streamed results, transactions, and the pool set
// DBPool (Main, Sys, CKPN) with its heartbeat and hot reconnect.
//
// Values are always bound: a statement's "?" placeholders (outside quotes, back-quotes and
// comments) are replaced by the connection's own utf8mb4 escaping of each value. Identifiers
// (table, database, column names) never travel as values: they go through QuoteIdent.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "config/config.h"
#include "pkg/utils/error.h"

struct st_mysql;  // MYSQL of Connector/C; its header stays inside pkg/database
typedef struct st_mysql MYSQL;
struct st_mysql_res;
typedef struct st_mysql_res MYSQL_RES;

namespace rovalt::db {

// A value bound to a "?" placeholder.
struct Null {};
using Value = std::variant<Null, bool, int64_t, double, std::string>;
inline Value V(const char* s) { return Value(std::string(s)); }

// A failure reported by the server or the client library, with its error number (mysql_errno),
// so that callers decide on the number, never on the text. what() is the server's message.
class DbError : public Error {
 public:
  DbError(unsigned code, const std::string& message) : Error(message), code_(code) {}
  unsigned code() const { return code_; }

 private:
  unsigned code_;
};

// Server error numbers that end a transaction through no fault of its own work: running it again
// may well succeed. InnoDB rolls the whole transaction back on a deadlock; on a lock-wait
// time-out only the statement (innodb_rollback_on_timeout is off by default).
inline constexpr unsigned kErrLockDeadlock = 1213;     // ER_LOCK_DEADLOCK
inline constexpr unsigned kErrLockWaitTimeout = 1205;  // ER_LOCK_WAIT_TIMEOUT
// A statement naming a table the server does not have.
inline constexpr unsigned kErrNoSuchTable = 1146;  // ER_NO_SUCH_TABLE

// Checks an identifier against ^[A-Za-z0-9_$]{1,64}$ and returns it back-quoted ("`name`").
// Throws rovalt::Error "nama objek database tidak valid: <name>" otherwise.
std::string QuoteIdent(std::string_view name);
// A database name checked against ^[A-Za-z0-9_$-]{1,64}$ (the configured names and the names
// derived from them), back-quoted; same error text as above.
std::string QuoteDatabase(std::string_view name);
// `db`.`table`: db checked as by QuoteDatabase, table as by QuoteIdent.
std::string QuoteIdent(std::string_view db, std::string_view table);
// "?, ?, ?": the markers of an IN list of `n` bound values ("" for none).
std::string Placeholders(size_t n);

// Kind of a result column, enough for JSON output (numbers stay numbers).
enum class ColumnKind { kText, kInteger, kDecimal, kFloat, kDate, kDateTime, kTime, kBinary, kNull };

struct Column {
  std::string name;
  ColumnKind kind = ColumnKind::kText;
};

// One row of text values as the server sent them; nullopt is SQL NULL.
using Row = std::vector<std::optional<std::string>>;

struct ResultSet {
  std::vector<Column> columns;
  std::vector<Row> rows;
  // Index of a column by name (exact), or -1.
  int ColumnIndex(std::string_view name) const;
};

struct ExecResult {
  uint64_t affected_rows = 0;
  uint64_t last_insert_id = 0;
};

class Pool;

// One connection taken from a pool; goes back to it (or is closed) when the handle is destroyed.
// A connection that lost its server, or is still inside a transaction, is closed rather than
// kept (closing makes the server roll the transaction back).
// Not thread-safe: one handle belongs to one task at a time.
class Conn {
 public:
  Conn(Conn&&) noexcept;
  Conn& operator=(Conn&&) noexcept;
  ~Conn();

  // Runs a statement that returns no rows. Throws DbError with the server's message and number
  // (rovalt::Error for a refusal of this layer's own, such as a placeholder count mismatch).
  ExecResult Exec(std::string_view sql, const std::vector<Value>& args = {});
  // Runs a query and keeps every row in memory (small results).
  ResultSet Query(std::string_view sql, const std::vector<Value>& args = {});
  // Runs a query and hands each row to on_row while it arrives from the server, without keeping
  // the result (unbuffered). on_row returning false stops the reading (the rest is discarded).
  // on_columns is called once before the first row (with no columns for a statement that
  // returns no rows).
  void Stream(std::string_view sql, const std::vector<Value>& args,
              const std::function<void(const std::vector<Column>&)>& on_columns,
              const std::function<bool(const Row&)>& on_row);
  // A query's rows to be read later, one at a time (an unbuffered result, as Stream reads it).
  class Cursor;

  // The statement text with the values bound, as it would be sent (used by Exec/Query).
  std::string Bind(std::string_view sql, const std::vector<Value>& args);

  void Begin();
  void Commit();
  void Rollback();

  MYSQL* raw();

 private:
  friend class Pool;
  struct Slot;
  Conn(std::shared_ptr<Pool> pool, std::unique_ptr<Slot> slot);
  std::shared_ptr<Pool> pool_;
  std::unique_ptr<Slot> slot_;
};

// Runs its query at once and holds the connection with the unbuffered result, so a caller learns
// that the query ran (and can still answer its failure) before it commits to reading the rows,
// perhaps elsewhere. Nothing else runs on the connection while the cursor lives; dropping it
// early reads away the rest of the rows. Not thread-safe: one reader at a time.
class Conn::Cursor {
 public:
  // Throws as Stream does when the statement fails.
  Cursor(Conn conn, std::string_view sql, const std::vector<Value>& args);
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  ~Cursor();

  const std::vector<Column>& columns() const { return columns_; }
  // The next row into `row`; false after the last one. Throws DbError when the reading breaks
  // off (the connection is then closed rather than reused).
  bool Next(Row& row);

 private:
  Conn conn_;
  MYSQL_RES* res_ = nullptr;
  std::vector<Column> columns_;
  bool done_ = false;
};

// Rolls back at scope end unless Commit() was called. Prefer Pool::WithTx, which also runs the
// work again when the server ends the transaction with a deadlock or lock-wait time-out.
class Tx {
 public:
  explicit Tx(Conn& conn);
  ~Tx();
  void Commit();

 private:
  Conn& conn_;
  bool done_ = false;
};

struct PoolOptions {
  int max_open = 50;
  int max_idle = 10;
  std::chrono::seconds max_lifetime{300};
  std::chrono::seconds max_idle_time{120};
  std::chrono::seconds connect_timeout{3};
};

// A pool of connections to one database. Shared by reference (shared_ptr); a connection handle
// keeps its pool alive, so a pool that a reconnect retired is closed only when its last
// statement has let go of it. Thread-safe.
class Pool : public std::enable_shared_from_this<Pool> {
 public:
  // Opens nothing yet; the first Acquire (or Ping) opens the first connection. Throws
  // rovalt::Error "port tidak valid: <port>" when the port is outside 1..65535.
  static std::shared_ptr<Pool> Create(const DatabaseConfig& cfg, PoolOptions opts = {});
  ~Pool();

  // Takes an idle connection or opens one (waiting while max_open are busy, at most until the
  // deadline). Throws rovalt::Error when no connection can be had.
  Conn Acquire(std::chrono::steady_clock::time_point deadline =
                   std::chrono::steady_clock::now() + std::chrono::minutes(30));

  // Shorthands: take a connection, run one statement, give it back. A connection that the server
  // dropped while idle is replaced once before the error is reported.
  ExecResult Exec(std::string_view sql, const std::vector<Value>& args = {});
  ResultSet Query(std::string_view sql, const std::vector<Value>& args = {});

  // Runs `work` inside one transaction on one connection of this pool, then commits.
  //
  // When a statement of `work`, or the commit, fails with kErrLockDeadlock or
  // kErrLockWaitTimeout (a DbError, matched by number), the transaction is rolled back and,
  // after a short random pause that grows with each attempt, `work` runs again from the start:
  // at most kTxRetries retries, so kTxRetries + 1 attempts in all. Any other failure, or the
  // last attempt's, rolls the transaction back and is thrown to the caller as it came.
  //
  // REQUIRES: `work` is re-runnable. It may run several times, so it acts only through `conn`
  // and has no effect outside the transaction (no reply written, no file, no log of success, no
  // message sent); whatever it gathers into the caller's variables it resets at its start. It
  // lets the DbError of a failed statement through: one that it catches and wraps
  // (rovalt::Wrap) or replaces is no longer recognised and is not retried.
  // Like the shorthands, waits for a free connection as long as Acquire does by default, and
  // replaces once an idle connection that the server had dropped.
  static constexpr int kTxRetries = 3;
  void WithTx(const std::function<void(Conn&)>& work);

  // Round trip to the server on an idle (or new) connection, replaced once like the shorthands.
  // `limit` bounds the wait for a free connection; opening one is bounded by the connect
  // time-out. Connections carry no read time-out (report queries may run for many minutes), so
  // a round trip on an idle connection to a server that went silent waits for the network.
  void Ping(std::chrono::milliseconds limit);

  // Runs one statement that returns no rows on a connection of its own, opened outside the
  // pool's count within the connect time-out and answered within `io_timeout`, then closed: for
  // what must not wait for the pool's connections (a KILL aimed at one of them). Throws DbError.
  void ExecOutside(std::string_view sql, std::chrono::seconds io_timeout);

  // No new idle connections are kept; idle ones are closed now, busy ones when they come back.
  // Acquire still works (a running job may need one more statement).
  void Retire();

  const DatabaseConfig& config() const { return cfg_; }
  // Open connections (busy + idle), for tests and diagnostics.
  int OpenCount() const;
  int IdleCount() const;

 private:
  friend class Conn;
  Pool(const DatabaseConfig& cfg, PoolOptions opts);
  // Called by a Conn handle as it lets go: keeps the connection idle or closes it.
  void Release(std::unique_ptr<Conn::Slot> slot);
  // Runs `use` on one connection; when a reused idle connection turns out to have been dropped
  // by the server, the idle ones are discarded and `use` runs once more on a new connection.
  void WithConn(std::chrono::steady_clock::time_point deadline,
                const std::function<void(Conn&)>& use);
  // Empties the idle list under mu_; the caller closes what it returns outside the lock.
  std::deque<std::unique_ptr<Conn::Slot>> TakeIdle();

  DatabaseConfig cfg_;
  PoolOptions opts_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<Conn::Slot>> idle_;
  int open_ = 0;
  bool retired_ = false;
};

using PoolPtr = std::shared_ptr<Pool>;

// Opens a pool and pings it within the connect time-out. Labels: "MAIN (Core Banking)",
// "SYS (Sistem Pelaporan)", "CKPN". Throws rovalt::Error:
//   "konfigurasi database <label> belum lengkap"             (empty host or name)
//   "nama database <label> tidak valid: <name>"              (name fails IsValidDatabaseName)
//   "gagal inisialisasi koneksi <label>: <cause>"
//   "gagal terhubung ke database <label> (<host>:<port>/<name>): <cause>"
// Logs "✅ Terhubung ke database <label>: <host>:<port>/<name>" on success.
PoolPtr ConnectMySQL(const DatabaseConfig& cfg, const std::string& label);

struct TestConnectionResult {
  bool success = false;
  std::string message;
};

// The pool set. Getters copy one reference under the read lock; Reconnect swaps under the write
// lock and calls the listeners after releasing it, then retires the replaced pools.
class DBPool {
 public:
  using Listener = std::function<void(PoolPtr main, PoolPtr sys, PoolPtr ckpn)>;

  DBPool() = default;
  ~DBPool();

  PoolPtr GetMain() const;
  PoolPtr GetSys() const;
  PoolPtr GetCKPN() const;

  void OnReconnect(Listener l);

  // Throws rovalt::Error "database utama gagal terhubung: <cause>" when Main cannot connect
  // (nothing is swapped then). Sys and CKPN are swapped only when they connect; an empty CKPN
  // name is not attempted.
  void Reconnect(const Config& cfg);

  // One-off test with a 4-second connect time-out; the set is not touched.
  static TestConnectionResult TestConnection(const DatabaseConfig& cfg);

  // Pings Main and Sys every interval until Close() or destruction, on a thread of its own.
  // Called at most once.
  void StartHeartbeat(std::chrono::milliseconds interval);

  // Stops the heartbeat and retires every present pool.
  void Close();

  // For InitDatabases and tests.
  void SetPools(PoolPtr main, PoolPtr sys, PoolPtr ckpn);

 private:
  mutable std::shared_mutex mu_;
  std::mutex reconnect_mu_;
  PoolPtr main_, sys_, ckpn_;
  std::vector<Listener> listeners_;
  std::mutex hb_mu_;
  std::condition_variable hb_cv_;
  bool hb_stop_ = false;
  std::thread heartbeat_;

  void StopHeartbeat();
};

// Connects the three pools in parallel (a failed one is logged with its "⚠️ Catatan Startup: …"
// line and left empty; an empty CKPN name is not attempted) and starts the 45-second heartbeat.
std::unique_ptr<DBPool> InitDatabases(const Config& cfg);

}  // namespace rovalt::db
