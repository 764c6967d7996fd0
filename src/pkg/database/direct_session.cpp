/*
 * Keeps one MariaDB client handle and sends SQL over it as plain text, pulling rows off the wire
 * one at a time. Open returns a session only once it is connected, so Exec and Run use the handle
 * without checking it. The protocol carries one exchange at a time: an answer must be read or
 * freed before the next statement is sent. A failed statement leaves as DbError through Fail.
 */
#include "pkg/database/direct_session.h"

#include <mysql.h>

#include "pkg/database/column_kind.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

[[noreturn]] void Fail(MYSQL* m) { throw DbError(mysql_errno(m), mysql_error(m)); }

// mysql_next_result gives 0 for another result, -1 for none and more than 0 for an error. Results
// left unread would make the next statement fail as out of sync.
void ReadAwayMoreResults(MYSQL* m) {
  while (mysql_more_results(m)) {
    if (mysql_next_result(m) > 0) Fail(m);
    if (MYSQL_RES* res = mysql_use_result(m)) mysql_free_result(res);
  }
}

}  // namespace

std::unique_ptr<DirectSession> DirectSession::Open(const DatabaseConfig& cfg,
                                                   std::chrono::seconds connect_timeout) {
  static const int init = mysql_library_init(0, nullptr, nullptr);
  if (init != 0) throw Error("library MariaDB tidak dapat diinisialisasi");
  // Owned before mysql_init, so a throw further down closes the handle through the destructor.
  std::unique_ptr<DirectSession> s(new DirectSession());
  s->mysql_ = mysql_init(nullptr);
  if (!s->mysql_) throw Error("memori tidak cukup untuk koneksi database");
  MYSQL* m = s->mysql_;
  const unsigned timeout = static_cast<unsigned>(connect_timeout.count());
  const unsigned protocol = MYSQL_PROTOCOL_TCP;
  mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(m, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // No CLIENT_MULTI_STATEMENTS: "a; b" is the server's syntax error, never two statements.
  if (!mysql_real_connect(m, cfg.host.c_str(), cfg.user.c_str(), cfg.password.c_str(),
                          cfg.name.empty() ? nullptr : cfg.name.c_str(),
                          static_cast<unsigned>(cfg.port), nullptr, 0)) {
    Fail(m);
  }
  return s;
}

DirectSession::~DirectSession() {
  if (mysql_) mysql_close(mysql_);
}

void DirectSession::Exec(std::string_view sql) {
  if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0) Fail(mysql_);
  if (MYSQL_RES* res = mysql_use_result(mysql_)) mysql_free_result(res);
  ReadAwayMoreResults(mysql_);
}

bool DirectSession::NoBackslashEscapes() const {
  unsigned status = 0;
  // Reads the status the client kept from the last reply, without a round trip.
  mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status);
  return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) != 0;
}

RawOutcome DirectSession::Run(std::string_view sql,
                              const std::function<void(const std::vector<RawColumn>&)>& on_columns,
                              const std::function<bool(const RawCell* cells)>& on_row) {
  MYSQL* m = mysql_;
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) Fail(m);
  RawOutcome out;
  MYSQL_RES* res = mysql_use_result(m);
  if (!res) {
    // No result but a column count means the result could not be fetched; no columns means a
    // statement such as an UPDATE.
    if (mysql_field_count(m) != 0) Fail(m);
    out.affected_rows = mysql_affected_rows(m);
    if (out.affected_rows == static_cast<uint64_t>(-1)) out.affected_rows = 0;
    ReadAwayMoreResults(m);
    return out;
  }
  out.had_result = true;
  // Also runs when a callback throws; freeing an unbuffered result reads off the rows not yet
  // fetched.
  struct Guard {
    MYSQL_RES* r;
    ~Guard() { mysql_free_result(r); }
  } guard{res};
  const unsigned n = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  std::vector<RawColumn> cols(n);
  for (unsigned i = 0; i < n; ++i) {
    cols[i].name.assign(fields[i].name, fields[i].name_length);
    if (fields[i].org_name) cols[i].org_name.assign(fields[i].org_name, fields[i].org_name_length);
    cols[i].kind = detail::KindOf(fields[i]);
  }
  on_columns(cols);
  std::vector<RawCell> cells(n);
  bool more = true;
  while (more) {
    MYSQL_ROW data = mysql_fetch_row(res);
    if (!data) break;
    const unsigned long* lengths = mysql_fetch_lengths(res);
    // An empty string keeps a non-null pointer with size 0, which tells it from NULL.
    for (unsigned i = 0; i < n; ++i) cells[i] = RawCell{data[i], data[i] ? lengths[i] : 0};
    more = on_row(cells.data());
  }
  // mysql_fetch_row gives null both at the end and on an error, so the error number decides. It is
  // not looked at when on_row stopped the reading.
  if (more && mysql_errno(m) != 0) Fail(m);
  return out;
}

}  // namespace rovalt::db
