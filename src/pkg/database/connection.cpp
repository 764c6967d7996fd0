#include "pkg/database/connection.h"

#include <errmsg.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "pkg/database/column_kind.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/cat.h"

namespace rovalt::db {

namespace {

// MySQL 8 tells a client that it dropped the connection for inactivity with this error instead
// of just closing it; like the client's own lost-connection errors it means "open a new one".
constexpr unsigned kClientInteractionTimeout = 4031;

bool IsIdentChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// Database names come from the configuration, where the server's own '-' is allowed; inside
// back-quotes it is an ordinary character. Table and column names keep the plain set.
void CheckIdent(std::string_view name, bool database = false) {
  bool ok = !name.empty() && name.size() <= 64;
  for (unsigned char c : name) ok = ok && (IsIdentChar(c) || (database && c == '-'));
  if (!ok) throw Error("nama objek database tidak valid: " + std::string(name));
}

unsigned ServerStatus(MYSQL* m) {
  unsigned status = 0;
  mariadb_get_infov(m, MARIADB_CONNECTION_SERVER_STATUS, &status);
  return status;
}


std::vector<Column> ColumnsOf(MYSQL_RES* res) {
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  std::vector<Column> cols(n);
  for (unsigned i = 0; i < n; ++i) {
    cols[i].name.assign(fields[i].name, fields[i].name_length);
    cols[i].kind = detail::KindOf(fields[i]);
  }
  return cols;
}

void FillRow(MYSQL_RES* res, MYSQL_ROW data, Row& row) {
  const unsigned long* lengths = mysql_fetch_lengths(res);
  row.resize(mysql_num_fields(res));
  for (size_t i = 0; i < row.size(); ++i) {
    if (data[i])
      row[i].emplace(data[i], lengths[i]);
    else
      row[i].reset();
  }
}

// Frees a result on every way out; for an unbuffered result this also reads away the rows the
// caller did not want, which keeps the connection usable.
struct ResultGuard {
  MYSQL_RES* res;
  ~ResultGuard() { mysql_free_result(res); }
};

void AppendValue(MYSQL* m, const Value& v, std::string& out) {
  if (std::holds_alternative<Null>(v)) {
    out += "NULL";
  } else if (const bool* b = std::get_if<bool>(&v)) {
    out += *b ? '1' : '0';
  } else if (const int64_t* i = std::get_if<int64_t>(&v)) {
    out += std::to_string(*i);
  } else if (const double* d = std::get_if<double>(&v)) {
    if (!std::isfinite(*d)) throw Error("nilai desimal tidak dapat dikirim ke database (NaN/Inf)");
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, *d, std::chars_format::general, 17);
    out.append(buf, res.ptr);
  } else {
    const std::string& s = std::get<std::string>(v);
    std::string escaped(s.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(m, escaped.data(), s.data(), s.size()));
    out += '\'';
    out += escaped;
    out += '\'';
  }
}

}  // namespace

std::string QuoteIdent(std::string_view name) {
  CheckIdent(name);
  return utils::Cat({"`", name, "`"});
}

std::string QuoteDatabase(std::string_view name) {
  CheckIdent(name, true);
  return utils::Cat({"`", name, "`"});
}

std::string QuoteIdent(std::string_view db, std::string_view table) {
  return QuoteDatabase(db) + "." + QuoteIdent(table);
}

std::string Placeholders(size_t n) {
  std::string out;
  out.reserve(n * 3);
  for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

int ResultSet::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// --- Slot ---

Conn::Slot::~Slot() {
  if (mysql) mysql_close(mysql);
}

std::unique_ptr<Conn::Slot> Conn::Slot::Open(const DatabaseConfig& cfg,
                                             std::chrono::seconds connect_timeout,
                                             std::chrono::seconds io_timeout) {
  // The library's global set-up is not thread-safe; mysql_init would do it lazily otherwise.
  static const int init = mysql_library_init(0, nullptr, nullptr);
  if (init != 0) throw Error("library MariaDB tidak dapat diinisialisasi");

  auto slot = std::make_unique<Slot>();
  slot->mysql = mysql_init(nullptr);
  if (!slot->mysql) throw Error("memori tidak cukup untuk koneksi database");
  MYSQL* m = slot->mysql;
  const unsigned timeout = static_cast<unsigned>(connect_timeout.count());
  const unsigned protocol = MYSQL_PROTOCOL_TCP;  // "localhost" would otherwise mean the socket
  mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  if (io_timeout.count() > 0) {
    const unsigned io = static_cast<unsigned>(io_timeout.count());
    mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &io);
    mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &io);
  }
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(m, cfg.host.c_str(), cfg.user.c_str(), cfg.password.c_str(),
                          cfg.name.empty() ? nullptr : cfg.name.c_str(),
                          static_cast<unsigned>(cfg.port), nullptr, 0)) {
    throw DbError(mysql_errno(m), mysql_error(m));
  }
  if (mysql_set_character_set(m, "utf8mb4") != 0) throw DbError(mysql_errno(m), mysql_error(m));
  return slot;
}

void Conn::Slot::Run(std::string_view stmt) {
  if (mysql_real_query(mysql, stmt.data(), stmt.size()) != 0) Fail();
}

void Conn::Slot::DiscardMoreResults() {
  while (mysql_more_results(mysql)) {
    if (mysql_next_result(mysql) > 0) Fail();
    if (MYSQL_RES* res = mysql_use_result(mysql)) mysql_free_result(res);
  }
}

void Conn::Slot::Fail() {
  const unsigned code = mysql_errno(mysql);
  if (code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == kClientInteractionTimeout) {
    broken = true;
  }
  throw DbError(code, mysql_error(mysql));
}

bool Conn::Slot::Expired(const PoolOptions& opts, std::chrono::steady_clock::time_point now) const {
  return now - created >= opts.max_lifetime || now - idle_since >= opts.max_idle_time;
}

bool Conn::Slot::InTransaction() const {
  return (ServerStatus(mysql) & SERVER_STATUS_IN_TRANS) != 0;
}

// --- Conn ---

Conn::Conn(std::shared_ptr<Pool> pool, std::unique_ptr<Slot> slot)
    : pool_(std::move(pool)), slot_(std::move(slot)) {}

Conn::Conn(Conn&&) noexcept = default;

Conn& Conn::operator=(Conn&& other) noexcept {
  if (this != &other) {
    if (slot_) pool_->Release(std::move(slot_));
    pool_ = std::move(other.pool_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

Conn::~Conn() {
  if (slot_) pool_->Release(std::move(slot_));
}

MYSQL* Conn::raw() { return slot_->mysql; }

std::string Conn::Bind(std::string_view sql, const std::vector<Value>& args) {
  const bool backslash_escapes =
      (ServerStatus(slot_->mysql) & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
  std::string out;
  out.reserve(sql.size() + args.size() * 8);
  size_t next_arg = 0;
  size_t placeholders = 0;
  const size_t n = sql.size();
  size_t i = 0;
  // Copies sql[i] up to and including position `end` (clamped) and moves past it.
  auto copy_to = [&](size_t end) {
    end = std::min(end, n - 1);
    out.append(sql.substr(i, end - i + 1));
    i = end + 1;
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      // A doubled quote closes and reopens, which this scan handles without a special case.
      size_t j = i + 1;
      while (j < n && sql[j] != c) j += (backslash_escapes && c != '`' && sql[j] == '\\') ? 2 : 1;
      copy_to(j);
    } else if (c == '#' || (c == '-' && i + 1 < n && sql[i + 1] == '-' &&
                            (i + 2 >= n || static_cast<unsigned char>(sql[i + 2]) <= ' '))) {
      copy_to(std::min(sql.find('\n', i), n));
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      const size_t close = sql.find("*/", i + 2);
      copy_to(close == std::string_view::npos ? n : close + 1);
    } else if (c == '?') {
      ++placeholders;
      if (next_arg < args.size()) AppendValue(slot_->mysql, args[next_arg++], out);
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  if (placeholders != args.size()) {
    throw Error("jumlah parameter tidak sesuai: " + std::to_string(placeholders) +
                " placeholder, " + std::to_string(args.size()) + " nilai");
  }
  return out;
}

ExecResult Conn::Exec(std::string_view sql, const std::vector<Value>& args) {
  slot_->Run(Bind(sql, args));
  MYSQL* m = slot_->mysql;
  ExecResult r;
  if (mysql_field_count(m) == 0) {
    r.affected_rows = mysql_affected_rows(m);
    r.last_insert_id = mysql_insert_id(m);
  } else if (MYSQL_RES* res = mysql_use_result(m)) {
    mysql_free_result(res);  // a statement with rows run for its effect: read them away
  } else {
    slot_->Fail();
  }
  slot_->DiscardMoreResults();
  return r;
}

ResultSet Conn::Query(std::string_view sql, const std::vector<Value>& args) {
  slot_->Run(Bind(sql, args));
  MYSQL* m = slot_->mysql;
  ResultSet rs;
  MYSQL_RES* res = mysql_store_result(m);
  if (!res) {
    if (mysql_field_count(m) != 0) slot_->Fail();
  } else {
    ResultGuard guard{res};
    rs.columns = ColumnsOf(res);
    rs.rows.resize(mysql_num_rows(res));
    for (Row& row : rs.rows) FillRow(res, mysql_fetch_row(res), row);
  }
  slot_->DiscardMoreResults();
  return rs;
}

MYSQL_RES* Conn::Slot::RunUnbuffered(std::string_view stmt) {
  Run(stmt);
  MYSQL_RES* res = mysql_use_result(mysql);
  if (!res && mysql_field_count(mysql) != 0) Fail();
  return res;
}

void Conn::Stream(std::string_view sql, const std::vector<Value>& args,
                  const std::function<void(const std::vector<Column>&)>& on_columns,
                  const std::function<bool(const Row&)>& on_row) {
  MYSQL_RES* res = slot_->RunUnbuffered(Bind(sql, args));
  MYSQL* m = slot_->mysql;
  if (!res) {
    on_columns({});
  } else {
    ResultGuard guard{res};
    on_columns(ColumnsOf(res));
    Row row;
    bool more = true;
    MYSQL_ROW data = nullptr;
    while (more && (data = mysql_fetch_row(res))) {
      FillRow(res, data, row);
      more = on_row(row);
    }
    if (more && mysql_errno(m) != 0) slot_->Fail();
  }
  // Reading away the rest of a stopped result can itself lose the connection.
  if (mysql_errno(m) != 0) slot_->Fail();
  slot_->DiscardMoreResults();
}

// --- Cursor ---

Conn::Cursor::Cursor(Conn conn, std::string_view sql, const std::vector<Value>& args)
    : conn_(std::move(conn)) {
  res_ = conn_.slot_->RunUnbuffered(conn_.Bind(sql, args));
  if (res_) columns_ = ColumnsOf(res_);
  else done_ = true;
}

bool Conn::Cursor::Next(Row& row) {
  if (done_) return false;
  if (MYSQL_ROW data = mysql_fetch_row(res_)) {
    FillRow(res_, data, row);
    return true;
  }
  done_ = true;
  if (mysql_errno(conn_.slot_->mysql) != 0) {
    // The rest of the result cannot be read away: the connection is out of step for good.
    conn_.slot_->broken = true;
    conn_.slot_->Fail();
  }
  return false;
}

Conn::Cursor::~Cursor() {
  if (!conn_.slot_) return;
  Conn::Slot& slot = *conn_.slot_;
  if (res_) mysql_free_result(res_);
  try {
    if (mysql_errno(slot.mysql) != 0) slot.Fail();
    slot.DiscardMoreResults();
  } catch (const std::exception&) {
    // A destructor cannot report it; a connection left out of step is closed, never reused.
    slot.broken = true;
  }
}

void Conn::Begin() { slot_->Run("START TRANSACTION"); }
void Conn::Commit() { slot_->Run("COMMIT"); }
void Conn::Rollback() { slot_->Run("ROLLBACK"); }

// --- Tx ---

Tx::Tx(Conn& conn) : conn_(conn) { conn_.Begin(); }

Tx::~Tx() {
  if (done_) return;
  try {
    conn_.Rollback();
  } catch (const std::exception& e) {
    // A destructor cannot report it; the pool closes a connection that is still inside a
    // transaction, and closing makes the server roll it back.
    ROVALT_LOG("⚠️ Rollback transaksi gagal: {}", e.what());
  }
}

void Tx::Commit() {
  conn_.Commit();
  done_ = true;
}

}  // namespace rovalt::db
