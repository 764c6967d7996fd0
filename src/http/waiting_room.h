#pragma once
// Where connections wait for their next request head, and for a small body. A connection that has
// sent nothing yet, only part of its request line and headers, or a head whose short body is still
// on its way, holds no worker thread: one thread watches all of them (epoll) and hands a connection
// on only once its head (and a body of at most `max_body` bytes by Content-Length) is there, so a
// few hundred silent or slow clients cannot starve the workers. Each wait is bounded: a new
// connection's first head must be complete within `head_timeout`, a kept-alive connection's next
// one within `idle_timeout`, and a body's next bytes within `body_timeout` (the whole body within
// a deadline sized from its length). The bytes the room read
// are handed on with the connection.
//
// The room also closes connections gently: a connection whose reply is out but whose client may
// still be sending (a refused upload) has its input read and dropped until the client closes, so
// the client reads the reply instead of a reset.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rovalt::http {

struct WaitingRoomOptions {
  std::chrono::milliseconds head_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  // A head that grows past this without its blank line is refused (431).
  size_t max_head = 64 * 1024;
  // Bodies up to this size (by Content-Length, not chunked, no Expect) are awaited here.
  size_t max_body = 256 * 1024;
  // What all awaited bodies may hold together; a body beyond it goes to a worker at once.
  size_t body_budget = 64 << 20;
  std::chrono::milliseconds body_timeout = std::chrono::seconds(10);
  // An awaited body must be whole within `body_grace` plus its length at `body_rate` bytes a
  // second, however steadily it drips; rate 0: no such bound.
  std::chrono::milliseconds body_grace = std::chrono::seconds(30);
  uint64_t body_rate = uint64_t{1} << 20;
  // How long a closing connection's input is still read and dropped.
  std::chrono::milliseconds linger_timeout = std::chrono::seconds(5);
};

class WaitingRoom {
 public:
  // `ready` gets a connection whose head is complete in `pending` (with the body when it was
  // awaited, and possibly more) and owns the descriptor from then on. It runs on the room's thread or on the thread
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

  // Takes ownership of `fd`, whose reply has been sent: ends the sending side, then reads and drops
  // what the client still sends until it closes or `linger_timeout` passes, and closes it.
  // Thread-safe.
  void Linger(int fd);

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

// What a complete head says about its body.
struct BodyFraming {
  std::optional<uint64_t> length;  // Content-Length, when sent and a number
  bool chunked = false;            // Transfer-Encoding sent (any coding)
  bool expect = false;             // Expect sent: the client waits before sending the body
  bool bad_length = false;         // Content-Length sent but not a number
};
// REQUIRES: `head` is a complete head (HeadEnd found its end).
BodyFraming FramingOf(std::string_view head);

// True when the body `f` announces is one the room waits for (a length of 1 to `max_body`
// bytes, not chunked, no Expect): a worker never waits for such a body's bytes.
bool AwaitedBody(const BodyFraming& f, size_t max_body);

// True when `pending` holds a whole head and, when its body is one the room would wait for
// (AwaitedBody), the whole body: what the room hands a worker.
bool RequestReady(std::string_view pending, size_t max_body);

// The value of the first field `name` (any letter case) of a complete head, trimmed; nullopt when
// the head has none.
std::optional<std::string_view> HeadField(std::string_view head, std::string_view name);

}  // namespace rovalt::http
