#include "modules/scv/scv_batch.h"

#include <cstdio>

namespace rovalt::scv {

std::string MultiRowInsert(std::string_view table, std::span<const std::string_view> columns,
                           size_t rows) {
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
  if (job.Stopped()) throw Error("dibatalkan");
  job.Record("error", 100, std::string(what) + cause);
  throw Error(cause);
}

BatchWriter::BatchWriter(std::stop_token stop, size_t max_queued,
                         std::function<void(RowBatch&)> write)
    : stop_(std::move(stop)), max_queued_(max_queued), write_(std::move(write)) {
  thread_ = std::thread([this] { Loop(); });
}

BatchWriter::~BatchWriter() {
  {
    std::lock_guard lk(mu_);
    closed_ = true;
    items_.clear();
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool BatchWriter::Push(RowBatch batch) {
  std::unique_lock lk(mu_);
  if (!cv_.wait(lk, stop_, [&] { return failure_ || items_.size() < max_queued_; }) || failure_ ||
      stop_.stop_requested())
    return false;
  items_.push_back(std::move(batch));
  cv_.notify_all();
  return true;
}

std::optional<std::string> BatchWriter::Finish() {
  {
    std::lock_guard lk(mu_);
    closed_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lk(mu_);
  return failure_;
}

bool BatchWriter::Failed() const {
  std::lock_guard lk(mu_);
  return failure_.has_value();
}

void BatchWriter::Loop() {
  for (;;) {
    RowBatch batch;
    {
      std::unique_lock lk(mu_);
      if (!cv_.wait(lk, stop_, [&] { return closed_ || !items_.empty(); }) ||
          stop_.stop_requested()) {
        items_.clear();
        cv_.notify_all();
        return;
      }
      if (items_.empty()) return;  // closed and drained
      batch = std::move(items_.front());
      items_.pop_front();
    }
    cv_.notify_all();
    try {
      write_(batch);
    } catch (const std::exception& e) {
      std::lock_guard lk(mu_);
      failure_ = e.what();
      items_.clear();
      cv_.notify_all();
      return;
    }
  }
}

void BatchHook::Set(std::function<void(int)> hook) {
  std::lock_guard lk(mu_);
  hook_ = std::move(hook);
}

void BatchHook::Call(int batch) const {
  std::function<void(int)> hook;
  {
    std::lock_guard lk(mu_);
    hook = hook_;
  }
  if (hook) hook(batch);
}

}  // namespace rovalt::scv
