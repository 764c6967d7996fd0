/*
 * Builds the column list and one row's placeholder tuple once and reuses both for each batch, so
 * the INSERTs differ only in how many tuples and values they carry. The transaction opens before
 * the DELETE, and with no rows that DELETE still commits, leaving the form empty.
 */
#include "modules/obox/obox_publish.h"

#include <algorithm>

namespace rovalt::obox {

namespace {
constexpr size_t kInsertBatch = 2000;
}

void Publish(db::Conn& conn, const ObxJob& job, const PublishRows& p) {
  std::string cols, tuple = "(";
  for (size_t i = 0; i < p.columns.size(); ++i) {
    cols += (i ? ", " : "") + db::QuoteIdent(p.columns[i]);
    tuple += i ? ", ?" : "?";
  }
  tuple += ")";
  const size_t n = p.rows.size();
  db::Tx tx(conn);
  conn.Exec("DELETE FROM " + p.work);
  // With 4,500 rows the batches are 0-1999, 2000-3999 and 4000-4499; the last is cut by the min.
  for (size_t start = 0; start < n; start += kInsertBatch) {
    job.CheckStop();
    const size_t end = std::min(n, start + kInsertBatch);
    std::string sql = "INSERT INTO " + p.work + " (" + cols + ") VALUES ";
    std::vector<db::Value> args;
    args.reserve((end - start) * p.columns.size());
    for (size_t j = start; j < end; ++j) {
      if (p.rows[j].size() != p.columns.size()) throw Error("baris tidak sesuai kolom form");
      sql += j == start ? tuple : ", " + tuple;
      args.insert(args.end(), p.rows[j].begin(), p.rows[j].end());
    }
    conn.Exec(sql, args);
    if (p.progress)
      for (size_t j = start; j < end; ++j) p.progress(j + 1, n);
  }
  for (const auto& stmt : p.closing) {
    job.CheckStop();
    conn.Exec(stmt);
  }
  job.CheckStop();
  tx.Commit();
}

}  // namespace rovalt::obox
