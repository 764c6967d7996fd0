#pragma once
// The hand-over between a step that reads rows and the threads that insert them: a reader goes
// on reading while its batches are written, memory stays bounded by the queue, and the first
// failure or a stop ends the writing for every thread at once.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace rovalt::db {

// `writers` threads write; a batch's key picks its thread (key % writers), so the batches of
// one key are written one after another in the order handed. At most `max_queued` batches wait
// for one thread before Push waits: the bound on the step's memory. A stop of `stop` drops what
// is queued and refuses what comes; it is not a failure.
//
// `write` runs on the writer threads only (one batch at a time per thread, batches of different
// keys possibly at once); a batch it throws for is the first failure: what is queued on every
// thread and whatever comes later is dropped, and Finish names it. `merge`, when given, may take
// the batches queued behind the one a thread takes into it (true: `next` was taken and is
// dropped), so a thread that fell behind pays the server's cost per statement less often; it
// runs under the writer's lock and must be cheap. The threads are joined on every way out
// (Finish, Abandon, or the destructor, which drops what is still queued). Thread-safe.
template <class Batch>
class BatchWriter {
 public:
  using Write = std::function<void(Batch&)>;
  using Merge = std::function<bool(Batch& into, Batch& next)>;

  BatchWriter(std::size_t writers, std::size_t max_queued, std::stop_token stop, Write write,
              Merge merge = {})
      : stop_(std::move(stop)),
        max_queued_(max_queued ? max_queued : 1),
        write_(std::move(write)),
        merge_(std::move(merge)),
        lanes_(writers ? writers : 1),
        sizes_(lanes_.size()) {
    threads_.reserve(lanes_.size());
    for (std::size_t i = 0; i < lanes_.size(); ++i) threads_.emplace_back([this, i] { Loop(i); });
  }
  ~BatchWriter() { Abandon(); }
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Queues `batch` for the thread of `key`, waiting while that thread has max_queued waiting.
  // False when the batch will not be written: a write failed, the run was stopped, or the
  // writer was finished.
  bool Push(Batch batch, std::size_t key = 0) {
    const std::size_t lane = key % lanes_.size();
    std::unique_lock lk(mu_);
    if (!cv_.wait(lk, stop_, [&] { return Refusing() || lanes_[lane].size() < max_queued_; }) ||
        Refusing())
      return false;
    QueueLocked(lane, std::move(batch));
    return true;
  }
  // Queues `batch` without waiting for room, for a caller that holds a lock of its own and waits
  // with AwaitRoom once it let go of it. False as for Push.
  bool Hand(Batch batch, std::size_t key = 0) {
    std::lock_guard lk(mu_);
    if (Refusing()) return false;
    QueueLocked(key % lanes_.size(), std::move(batch));
    return true;
  }
  // Waits until the thread of `key` has fewer than max_queued waiting (or the writing ended);
  // takes no lock while there is room.
  void AwaitRoom(std::size_t key = 0) {
    const std::size_t lane = key % lanes_.size();
    if (sizes_[lane].load(std::memory_order_relaxed) < max_queued_) return;
    std::unique_lock lk(mu_);
    cv_.wait(lk, stop_, [&] { return Refusing() || lanes_[lane].size() < max_queued_; });
  }

  // Waits until nothing is queued and no batch is being written, leaving the writer open.
  void Drain() {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] {
      if (writing_) return false;
      for (const auto& q : lanes_)
        if (!q.empty()) return false;
      return true;
    });
  }

  // Waits until every handed batch is written (or dropped by a failure or a stop) and the
  // threads have ended; the first failure's message, if any. Safe to call more than once.
  std::optional<std::string> Finish() {
    Close(false);
    return Failure();
  }
  // As Finish, but the first failure is thrown again as it was thrown.
  void FinishOrThrow() {
    Close(false);
    ThrowIfFailed();
  }
  // Drops what is queued, waits for the batches being written and ends the threads.
  void Abandon() { Close(true); }

  bool Failed() const {
    std::lock_guard lk(mu_);
    return failure_ != nullptr;
  }
  // The first failure's message, if a write failed.
  std::optional<std::string> Failure() const {
    std::exception_ptr e;
    {
      std::lock_guard lk(mu_);
      e = failure_;
    }
    if (!e) return std::nullopt;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      return std::string(x.what());
    } catch (...) {
      return std::string("penulis batch gagal");
    }
  }
  // Throws the first failure as it was thrown, if a write failed already.
  void ThrowIfFailed() const {
    std::exception_ptr e;
    {
      std::lock_guard lk(mu_);
      e = failure_;
    }
    if (e) std::rethrow_exception(e);
  }

  std::size_t Writers() const { return lanes_.size(); }

 private:
  // REQUIRES: mu_ held.
  bool Refusing() const { return failure_ || closed_ || stop_.stop_requested(); }
  // REQUIRES: mu_ held.
  void QueueLocked(std::size_t lane, Batch batch) {
    lanes_[lane].push_back(std::move(batch));
    sizes_[lane].store(lanes_[lane].size(), std::memory_order_relaxed);
    cv_.notify_all();
  }
  // REQUIRES: mu_ held.
  void DropLocked() {
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
      lanes_[i].clear();
      sizes_[i].store(0, std::memory_order_relaxed);
    }
  }

  void Close(bool drop) {
    {
      std::lock_guard lk(mu_);
      closed_ = true;
      if (drop) DropLocked();
    }
    cv_.notify_all();
    std::lock_guard join(join_mu_);
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

  void Loop(std::size_t lane) {
    auto& q = lanes_[lane];
    for (;;) {
      Batch batch;
      {
        std::unique_lock lk(mu_);
        if (!cv_.wait(lk, stop_, [&] { return closed_ || !q.empty(); }) ||
            stop_.stop_requested()) {
          DropLocked();
          cv_.notify_all();
          return;
        }
        if (q.empty()) return;  // closed and drained
        batch = std::move(q.front());
        q.pop_front();
        while (merge_ && !q.empty() && merge_(batch, q.front())) q.pop_front();
        sizes_[lane].store(q.size(), std::memory_order_relaxed);
        ++writing_;
      }
      cv_.notify_all();  // a reader waiting for room
      std::exception_ptr failed;
      try {
        write_(batch);
      } catch (...) {
        failed = std::current_exception();
      }
      std::lock_guard lk(mu_);
      --writing_;
      if (failed) {
        if (!failure_) failure_ = failed;
        DropLocked();
      }
      cv_.notify_all();
      if (failed) return;
    }
  }

  std::stop_token stop_;
  std::size_t max_queued_;
  Write write_;
  Merge merge_;
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::vector<std::deque<Batch>> lanes_;           // guarded by mu_
  std::vector<std::atomic<std::size_t>> sizes_;   // lanes_[i].size(), for AwaitRoom without mu_
  std::size_t writing_ = 0;                        // batches being written; guarded by mu_
  bool closed_ = false;                            // guarded by mu_
  std::exception_ptr failure_;                     // guarded by mu_
  std::mutex join_mu_;                             // one Close joins at a time
  std::vector<std::thread> threads_;
};

}  // namespace rovalt::db
