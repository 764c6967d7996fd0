#pragma once
// The tables of a report kept as one editing session (insidental, SAFT): a header row whose id
// names the session, lists of lines keyed by `laporan_id` that every save rewrites in the order
// they were sent (`order_num`), and a document table. The kinds differ in their columns; what
// they share is how a session is read, rewritten and removed.
//
// Table and column names come only from the callers' compile-time data; every value is bound.
// Stateless and thread-safe; each save and each delete is one transaction.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/events/event_common.h"
#include "pkg/database/database.h"

namespace rovalt::events {

struct SessionTables {
  std::string header;              // the header table
  std::vector<std::string> lists;  // every line table, each keyed by `laporan_id`
  std::string docs;                // the document table
  std::string report_word;         // the report's name in a failure ("laporan", "laporan saft")
};

// One column of a CREATE TABLE: its name and its type with any default.
struct ColumnDdl {
  std::string_view name, sql;
};

// The header table: `id`, the kind's own columns, then the sector, business code, the submission
// kind under `jenis`, the letter number, status and the two stamps both kinds keep.
std::string CreateSessionHeader(const SessionTables& t, const std::vector<ColumnDdl>& own, std::string_view jenis);
// The document table: `id`, `laporan_id`, the kind's own columns, then the file's name, stored
// path, size and upload stamp.
std::string CreateSessionDocs(const SessionTables& t, const std::vector<ColumnDdl>& own);
// Runs `creates` on the current main pool and makes the document folder; does nothing while no
// main pool is configured. Throws on the first failure.
void EnsureSessionTables(const EventEnv& env, const DocumentStore& docs, const std::vector<std::string>& creates);

// The header members both kinds carry and check alike, defaults applied.
struct SessionHeader {
  std::string periode, sektor, usaha, jenis, surat;
};

// Reads `periode_data`, `kode_sektor` (default 010201), `kode_jenis_usaha` (01), the submission
// kind under `jenis_member` (R) and `nomor_surat`. Throws InvalidInput for a bad period, kind,
// sector or business code, in that order.
SessionHeader ReadSessionHeader(const json::Json& req, std::string_view jenis_member);

// "SELECT `id`, <cols>, `status`, created_at, updated_at FROM <table> " with texts COALESCEd to ''
// and the stamps as "YYYY-MM-DD HH:MM:SS" (updated_at '' while never updated); the caller adds the
// WHERE or ORDER BY.
std::string SessionHeaderSelect(const SessionTables& t, const std::vector<std::string>& cols);

// The lines of one session in one list: `id` then every member as text ('' for NULL), by
// `order_num`, then `tie`, then `id`.
std::vector<std::vector<std::string>> ReadSessionLines(db::Pool& main, const std::string& table,
                                                       const std::vector<std::string>& members,
                                                       const std::string& laporan_id, std::string_view tie);

// One save: the header's columns after `id` with their values (status DRAFT and `created_at` are
// set only when the row is new), and the one list the save rewrites.
struct SessionSave {
  std::string id;       // empty: a new session
  std::string id_base;  // a new session's id, `_2`, `_3`… added while one is taken
  std::vector<std::string> header_cols;
  std::vector<db::Value> header_values;
  std::string list;                              // the line table rewritten
  std::vector<std::string> members;              // its columns after `id` and `laporan_id`
  std::vector<std::vector<db::Value>> lines;     // each: its id ('' for a new one), then the members
  std::string line_infix;                        // a new line's id: <session id><infix><position>
};

// Writes the header and replaces the list's lines in one transaction and returns the session id.
// A failed header or line statement is thrown as Error "gagal menyimpan header|item <report
// word>: <cause>", any other database failure as "gagal menyimpan <report word>: <cause>";
// nothing is kept of a failed save.
std::string SaveSession(db::Pool& main, const SessionTables& t, const SessionSave& s, const std::string& now);

// Removes the session's rows of every table in one transaction, then its files. Throws Error
// "gagal menghapus <report word>: <cause>" (nothing removed).
void DeleteSession(db::Pool& main, const SessionTables& t, const DocumentStore& docs, const std::string& id);

struct StoredPdf {
  std::string id, path, now;
  int64_t size = 0;
};

// Decodes and stores one PDF of session `laporan_id`, its id `<laporan>_<key>_<seconds>_<hex>`;
// `insert` writes its row on the current main pool, and a row that cannot be written takes the file with it. Throws what
// DecodePdfContent and StoreDocument throw.
StoredPdf StoreSessionPdf(const EventEnv& env, const DocumentStore& docs, const std::string& laporan_id,
                          const std::string& key, const std::string& content,
                          const std::function<void(db::Pool& main, const StoredPdf&)>& insert);

}  // namespace rovalt::events
