#include "modules/scv/scv_batch.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace rovalt::scv {
namespace {

std::mutex g_hook_mu;
std::map<std::string, std::function<void(int)>, std::less<>> g_hooks;

}  // namespace

std::string MultiRowInsert(const std::string& table, const std::vector<std::string_view>& columns,
                           size_t rows) {
  std::string sql = "INSERT INTO " + table + " (";
  std::string one = "(";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) sql += ',';
    sql += columns[i];
    one += i ? ",?" : "?";
  }
  one += ")";
  sql += ") VALUES ";
  sql.reserve(sql.size() + rows * (one.size() + 1));
  for (size_t r = 0; r < rows; ++r) {
    if (r) sql += ',';
    sql += one;
  }
  return sql;
}

std::string FormatCount(const char* fmt, size_t n) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned long long>(n));
  return buf;
}

void FailStep(const ScvJob& job, std::string_view what, const std::string& cause) {
  if (job.Stopped()) throw Error("dibatalkan");
  job.Record("error", 100, std::string(what) + cause);
  throw Error(cause);
}

void SetBatchHookForTest(std::string_view code, std::function<void(int batch)> hook) {
  std::lock_guard lk(g_hook_mu);
  if (hook) g_hooks.insert_or_assign(std::string(code), std::move(hook));
  else g_hooks.erase(std::string(code));
}

void CallBatchHook(std::string_view code, int batch) {
  std::function<void(int)> hook;
  {
    std::lock_guard lk(g_hook_mu);
    const auto it = g_hooks.find(code);
    if (it == g_hooks.end()) return;
    hook = it->second;
  }
  hook(batch);
}

}  // namespace rovalt::scv
