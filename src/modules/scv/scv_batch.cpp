/*
 * Builds the text of many-row INSERTs, formats counted progress lines, turns a step's failure into
 * its log line and exception, and guards the batch hook.
 */
#include "modules/scv/scv_batch.h"

#include <cstdio>

namespace rovalt::scv {

std::string MultiRowInsert(std::string_view table, std::span<const std::string_view> columns,
                           size_t rows) {
  // With 20 columns, 3276 rows bind 65520 values and pass; 3277 would bind 65540 and throw.
  if (rows * columns.size() > kMaxBoundValues) throw Error("batch terlalu besar untuk satu INSERT");
  std::string sql = "INSERT INTO " + std::string(table) + " (";
  std::string one = "(";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ',';
    sql += columns[i];
    one += i ? ",?" : "?";
  }
  sql += ") VALUES ";
  one += ")";
  sql.reserve(sql.size() + rows * (one.size() + 1));
  for (size_t r = 0; r < rows; ++r) {
    if (r) sql += ',';
    sql += one;
  }
  return sql;
}

std::string CountLine(const char* fmt, size_t n) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long long>(n));
  return buf;
}

void FailStep(const ScvJob& job, std::string_view what, const std::string& cause) {
  // Checked before Record, so a stopped run leaves no error line.
  if (job.Stopped()) throw Error("dibatalkan");
  job.Record("error", 100, std::string(what) + cause);
  throw Error(cause);
}

void BatchHook::Set(std::function<void(int)> hook) {
  std::lock_guard lk(mu_);
  hook_ = std::move(hook);
}

void BatchHook::Call(int batch) const {
  std::function<void(int)> hook;
  {
    // Copied under the lock but called outside it, so a hook that blocks does not hold up Set.
    std::lock_guard lk(mu_);
    hook = hook_;
  }
  if (hook) hook(batch);
}

}  // namespace rovalt::scv
