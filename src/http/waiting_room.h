#pragma once
// Where connections wait for their next request head. A connection that has sent nothing yet, or
// only part of its request line and headers, holds no worker thread: one thread watches all of
// them (epoll) and hands a connection on only once its head is complete, so a few hundred silent
// or slow clients cannot starve the workers. Each wait is bounded: a new connection's first head
// must be complete within `head_timeout`, a kept-alive connection's next one within
// `idle_timeout`. What the room learns is only peeked; the bytes stay on the socket.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace rovalt::http {

struct WaitingRoomOptions {
  std::chrono::milliseconds head_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  // A head that grows past this without its blank line is refused (431).
  size_t max_head = 64 * 1024;
};

class WaitingRoom {
 public:
  // `ready` gets a connection whose head is complete (in `pending` plus what the socket still
  // holds) and owns the descriptor from then on. It runs on the room's thread or on the thread
  // that called Admit, so it must not block.
  using Ready = std::function<void(int fd, std::string pending)>;

  WaitingRoom(WaitingRoomOptions opts, Ready ready);
  // Stops first (see Stop).
  ~WaitingRoom();
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  // Takes ownership of `fd` (made non-blocking). `pending` holds bytes already read from it that
  // belong to its next request (a pipelining client). `first`: a new connection (head time-out)
  // or one between two requests (idle time-out). After Stop the descriptor is closed at once.
  // Thread-safe.
  void Admit(int fd, std::string pending, bool first);

  // Closes every waiting connection and refuses later ones. Idempotent; thread-safe.
  void Stop();

  // Connections waiting right now (for tests and the log).
  size_t Waiting() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The offset just past the blank line ending an HTTP head in `data`, npos without one.
size_t HeadEnd(std::string_view data);

}  // namespace rovalt::http
