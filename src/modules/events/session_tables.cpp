/*
 * Builds the SQL for session tables and runs the reads, saves and deletes on them. The create
 * builders produce text that EnsureSessionTables executes, and ReadSessionHeader turns a request
 * into checked values a caller can pass on for saving. SaveSession and DeleteSession each work
 * inside one transaction and rethrow failures with the report's own word in the message. Files lie
 * outside those transactions, so the order of file and row work matters in StoreSessionPdf and
 * DeleteSession.
 */
#include "modules/events/session_tables.h"

#include <ctime>

namespace rovalt::events {

namespace {

// Each column starts with its own comma, so the caller must already have written one column. An
// empty list adds nothing, which lets the builders below chain several calls.
std::string Columns(const std::vector<ColumnDdl>& cols) {
  std::string out;
  for (const auto& c : cols) out += ",\n  `" + std::string(c.name) + "` " + std::string(c.sql);
  return out;
}

}  // namespace

// IF NOT EXISTS leaves an existing table as it is, so a column later added to `own` does not reach
// a database that already has the table.
std::string CreateSessionHeader(const SessionTables& t, const std::vector<ColumnDdl>& own, std::string_view jenis) {
  return "CREATE TABLE IF NOT EXISTS `" + t.header + "` (\n  `id` VARCHAR(64) PRIMARY KEY" + Columns(own) +
         Columns({{"kode_sektor", "VARCHAR(16) DEFAULT '010201'"},
                  {"kode_jenis_usaha", "VARCHAR(8) DEFAULT '01'"},
                  {jenis, "VARCHAR(8) DEFAULT 'R'"},
                  {"nomor_surat", "VARCHAR(128) DEFAULT ''"},
                  {"status", "VARCHAR(32) DEFAULT 'DRAFT'"},
                  {"created_at", "TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"},
                  {"updated_at", "DATETIME NULL"}}) +
         ")";
}

// `laporan_id` carries no foreign key, so document rows go away only when code deletes them, as
// DeleteSession does.
std::string CreateSessionDocs(const SessionTables& t, const std::vector<ColumnDdl>& own) {
  return "CREATE TABLE IF NOT EXISTS `" + t.docs + "` (\n  `id` VARCHAR(64) PRIMARY KEY" +
         Columns({{"laporan_id", "VARCHAR(64) NOT NULL"}}) + Columns(own) +
         Columns({{"nama_file", "VARCHAR(255) NOT NULL"},
                  {"file_path", "TEXT NOT NULL"},
                  {"file_size", "BIGINT DEFAULT 0"},
                  {"upload_date", "TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"}}) +
         ")";
}

void EnsureSessionTables(const EventEnv& env, const DocumentStore& docs, const std::vector<std::string>& creates) {
  const db::PoolPtr main = env.pool ? env.pool->GetMain() : nullptr;
  if (!main) return;
  // The tables come before the folder, so a failing statement leaves the folder step unreached.
  for (const auto& sql : creates) main->Exec(sql);
  docs.Folder();
}

SessionHeader ReadSessionHeader(const json::Json& req, std::string_view jenis_member) {
  SessionHeader h{TextMember(req, "periode_data"), TextMember(req, "kode_sektor"), TextMember(req, "kode_jenis_usaha"),
                  TextMember(req, jenis_member), TextMember(req, "nomor_surat")};
  // Defaults go in before the checks, so an omitted member passes them: 010201 has the six digits
  // and 01 the two asked for below. The period has no default, and the letter number is taken
  // unchecked.
  if (h.sektor.empty()) h.sektor = "010201";
  if (h.usaha.empty()) h.usaha = "01";
  if (h.jenis.empty()) h.jenis = "R";
  CheckPeriod("periode_data", h.periode);
  CheckSubmissionKind(jenis_member, h.jenis);
  CheckDigits("kode_sektor", h.sektor, 6);
  CheckDigits("kode_jenis_usaha", h.usaha, 2);
  return h;
}

// Cells come back by position: `id` at 0, the columns from 1, then status and the two stamps. With
// five columns, status is cell 6 and `updated_at` cell 8.
std::string SessionHeaderSelect(const SessionTables& t, const std::vector<std::string>& cols) {
  std::string sql = "SELECT `id`";
  for (const auto& c : cols) sql += ", COALESCE(`" + c + "`, '')";
  return sql + ", COALESCE(`status`, ''), DATE_FORMAT(`created_at`, '%Y-%m-%d %H:%i:%s'), "
               "COALESCE(DATE_FORMAT(`updated_at`, '%Y-%m-%d %H:%i:%s'), '') FROM `" +
         t.header + "` ";
}

std::vector<std::vector<std::string>> ReadSessionLines(db::Pool& main, const std::string& table,
                                                       const std::vector<std::string>& members,
                                                       const std::string& laporan_id, std::string_view tie) {
  std::string cols = "`id`";
  for (const auto& m : members) cols += ", COALESCE(`" + m + "`, '')";
  const db::ResultSet rs = main.Query("SELECT " + cols + " FROM `" + table + "` WHERE `laporan_id` = ? ORDER BY `order_num`, `" +
                                          std::string(tie) + "`, `id`",
                                      {laporan_id});
  std::vector<std::vector<std::string>> out;
  out.reserve(rs.rows.size());
  for (const auto& r : rs.rows) {
    std::vector<std::string> line;
    // The bound is inclusive because cell 0 is `id`: three members give four cells.
    for (size_t i = 0; i <= members.size(); ++i) line.push_back(Cell(r, i));
    out.push_back(std::move(line));
  }
  return out;
}

namespace {

// The marks stand for `id`, the columns and the two stamps, in that order; two columns make five.
// Status and `created_at` are left out of the update part, so saving an existing session keeps
// both.
std::string UpsertHeaderSql(const SessionTables& t, const std::vector<std::string>& cols) {
  std::string names = "`id`", marks = "?", updates;
  for (const auto& c : cols) {
    names += ", `" + c + "`";
    marks += ", ?";
    updates += "`" + c + "` = VALUES(`" + c + "`), ";
  }
  return "INSERT INTO `" + t.header + "` (" + names + ", `status`, `created_at`, `updated_at`) VALUES (" + marks +
         ", 'DRAFT', ?, ?) ON DUPLICATE KEY UPDATE " + updates + "`updated_at` = VALUES(`updated_at`)";
}

}  // namespace

std::string SaveSession(db::Pool& main, const SessionTables& t, const SessionSave& s, const std::string& now) {
  const std::string header_sql = UpsertHeaderSql(t, s.header_cols);
  // This order must match the rows built below: id, session id, members, position.
  std::vector<std::string> line_cols = {"id", "laporan_id"};
  line_cols.insert(line_cols.end(), s.members.begin(), s.members.end());
  line_cols.push_back("order_num");
  std::string saved;
  try {
    main.WithTx([&](db::Conn& c) {
      std::string rid = s.id;
      if (rid.empty()) {
        // A new report never takes over one saved in the same second.
        rid = s.id_base;
        // Counting starts at 2, so a taken base X gives X_2, then X_3. A caller's own id skips
        // this search and may hit an existing row, which the upsert then updates.
        for (int n = 2; !c.Query("SELECT 1 FROM `" + t.header + "` WHERE `id` = ? FOR UPDATE", {rid}).rows.empty(); ++n)
          rid = s.id_base + "_" + std::to_string(n);
      }
      try {
        std::vector<db::Value> args{rid};
        args.insert(args.end(), s.header_values.begin(), s.header_values.end());
        // The stamp is bound twice, for `created_at` and `updated_at`; on an existing row only the
        // second takes effect.
        args.emplace_back(now);
        args.emplace_back(now);
        c.Exec(header_sql, args);
      } catch (const std::exception& e) {
        throw Error("gagal menyimpan header " + t.report_word + ": " + Cause(e));
      }
      try {
        // Clearing the list first drops lines the request no longer holds and lets the kept ones
        // return under their old ids. The session's other lists stay untouched.
        c.Exec("DELETE FROM `" + s.list + "` WHERE `laporan_id` = ?", {rid});
        std::vector<std::vector<db::Value>> rows;
        rows.reserve(s.lines.size());
        for (size_t n = 0; n < s.lines.size(); ++n) {
          const auto& line = s.lines[n];
          // Every line needs a first cell holding a string, even for a new line, where it is
          // empty.
          const std::string& given = std::get<std::string>(line[0]);
          // With session id X and infix _L, a second line without an id becomes X_L2.
          std::vector<db::Value> row{given.empty() ? rid + s.line_infix + std::to_string(n + 1) : given, rid};
          row.insert(row.end(), line.begin() + 1, line.end());
          row.emplace_back(static_cast<int64_t>(n + 1));
          rows.push_back(std::move(row));
        }
        BatchInsert(c, s.list, line_cols, rows);
      } catch (const std::exception& e) {
        throw Error("gagal menyimpan item " + t.report_word + ": " + Cause(e));
      }
      saved = rid;
    });
  } catch (const db::DbError& e) {
    // Takes database failures from outside the two inner blocks, such as the search for a free id.
    throw Error("gagal menyimpan " + t.report_word + ": " + Cause(e));
  }
  return saved;
}

void DeleteSession(db::Pool& main, const SessionTables& t, const DocumentStore& docs, const std::string& id) {
  std::vector<std::string> files;
  try {
    main.WithTx([&](db::Conn& c) {
      // Unlike a save, which rewrites one list, this clears every list of the report.
      for (const auto& list : t.lists) c.Exec("DELETE FROM `" + list + "` WHERE `laporan_id` = ?", {id});
      files = DeleteDocumentRows(c, t.docs, "`laporan_id`", id);
      c.Exec("DELETE FROM `" + t.header + "` WHERE `id` = ?", {id});
    });
  } catch (const std::exception& e) {
    throw Error("gagal menghapus " + t.report_word + ": " + Cause(e));
  }
  // Files go after the transaction has succeeded, because a rollback can bring back rows but not
  // files.
  docs.RemoveAll(files);
}

StoredPdf StoreSessionPdf(const EventEnv& env, const DocumentStore& docs, const std::string& laporan_id,
                          const std::string& key, const std::string& content,
                          const std::function<void(db::Pool& main, const StoredPdf&)>& insert) {
  // Decoding comes first, so bad content fails before a file or row is written.
  const std::string bytes = DecodePdfContent(content);
  StoredPdf pdf;
  // The random part keeps apart two uploads with the same key in the same second.
  pdf.id = laporan_id + "_" + key + "_" + std::to_string(std::time(nullptr)) + "_" + RandomHex(8);
  // Held in a local so the pool stays alive while `insert` uses it.
  const db::PoolPtr main = env.Main();
  pdf.now = JakartaStamp();
  pdf.size = static_cast<int64_t>(bytes.size());
  pdf.path = StoreDocument(docs, {}, StoredBaseName(pdf.id + ".pdf"), bytes, [&](const std::string& path) {
    // `pdf.path` is filled only when StoreDocument returns, so the row gets a copy carrying the
    // path handed to this callback.
    StoredPdf row = pdf;
    row.path = path;
    insert(*main, row);
  });
  return pdf;
}

}  // namespace rovalt::events
