#pragma once
// The HTTP server: accepts connections, turns each request into our Request, runs the root
// handler and writes its Response. The HTTP library stays inside server.cpp.
//
// Connections wait for their request head, and for a short body, in one watching thread (see
// waiting_room.h); requests whose head has arrived run on a pool of workers that grows within a
// bound, and the health probe and the sign-in run on a small reserve of their own, so they answer
// while every worker is busy (while a worker is free they run there). A worker that has answered
// a kept-alive connection serves its next request too when it is whole within
// `next_request_wait`, so a busy client's requests do not each pass through the room. A request
// without Content-Length or Transfer-Encoding has no body.
// A body longer than the server takes (by Content-Length) is refused with 413 before it is read,
// and so is a body read whole (not multipart) beyond `max_whole_body`: only multipart bodies,
// which their handlers read as they arrive, may be larger (restores of whole databases).
// Below that, each request's bound is asked of `body_bound` from its head: a body beyond it by
// Content-Length is never read, and one sent without a length is read only up to it; either way
// the request runs flagged (Request::BodyOverBound) for its route to refuse, and the connection
// ends after the reply. Bodies that are not multipart are then read whole before the handler
// runs; multipart bodies stay on the connection and are read by the handler through
// req.read_multipart / req.read_body (valid during the handler call only), which stop at the
// bound. Every wait for a body's next bytes is bounded by `body_timeout`, and the whole body by
// a deadline sized from its length at `body_rate` (see there), so a client dripping its body a
// byte at a time holds its worker for a bounded time. Streams and files are written as they are
// produced, never gathered in memory.
// Requests are counted against two shares: a signed-in session's (by the token of its
// Authorization value) of `session_requests`, and its user's (every session of one account,
// told by `share_key`) of `user_requests`. A request counts from its head until its reply is
// written, including the time its body is read and the time a slow reader takes the reply; only
// an event stream (text/event-stream, a job's progress) stops counting once its handler
// returned. One request more than either share is answered 429 "Terlalu banyak permintaan" at
// once, so one user's stalled uploads or unread replies hold at most its share of the workers and
// of the memory of replies waiting to be taken. Requests of no live session share one such part
// (`anonymous_requests`), except the health probe and a sign-in whose body has arrived.
// Sessions are not told apart by client address: every request of the page comes from
// 127.0.0.1.
// Once no request has been in the server for `trim_after`, the allocator gives the memory freed
// by the requests' threads back to the system.
//
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "http/http_types.h"

namespace rovalt::http {

struct ServerOptions {
  // A new connection's request head must be complete within this; a kept-alive connection's
  // next one within `idle_timeout`. Neither holds a worker meanwhile.
  std::chrono::milliseconds head_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  // Each wait for more of a body: a client that stops sending for this long is given up (408 or
  // a closed connection).
  std::chrono::milliseconds body_timeout = std::chrono::seconds(10);
  // The slowest pace a body may keep on the whole: it must be complete within `body_grace`
  // plus its length at `body_rate` bytes a second (a body without a length: what has arrived at
  // that rate), from when its head came; 0: no such deadline. 1 MiB/s takes a 256 MiB workbook
  // over 127.0.0.1 with room to spare.
  std::chrono::milliseconds body_grace = std::chrono::seconds(30);
  uint64_t body_rate = uint64_t{1} << 20;
  // Each wait for the client to take more of a reply. Backups over slow disks need the long limit.
  std::chrono::milliseconds write_timeout = std::chrono::minutes(30);
  size_t max_head = 64 * 1024;
  // Bodies up to this size wait for their bytes in the waiting room, holding no worker.
  size_t room_body = 256 * 1024;
  // The largest body taken at all (by Content-Length; the full restore's 64 GiB and its form);
  // beyond it 413 before a byte is read.
  uint64_t max_body = uint64_t{65} << 30;
  // The largest body read whole into memory (every body but a multipart one); beyond it 413
  // before a byte is read.
  uint64_t max_whole_body = uint64_t{1} << 30;
  // The bound of each request's body below those, asked from its head (NewRouter gives the
  // route table's); empty: max_body for every request.
  BodyBoundFn body_bound;
  // Workers kept, and the bound they may grow to while every one is busy.
  size_t workers = 64;
  size_t max_workers = 256;
  // Threads only for GET /api/health and POST /api/auth/login, and the bound they may grow to.
  size_t reserve = 4;
  size_t max_reserve = 16;
  // Requests of one session (the same Authorization value) in the server at once.
  size_t session_requests = 10;
  // Requests of one user (every session of one account) in the server at once: two tabs of the
  // page at their session's share.
  size_t user_requests = 20;
  // The account behind a session's token ("" when the token names no live session: the token
  // alone is then counted); empty: every session is a user of its own. Called concurrently.
  ShareKeyFn share_key;
  // Requests of no live session (none named, or a token the sessions do not know) in the server
  // at once; the health probe and the sign-in are not counted. Page files need a handful.
  size_t anonymous_requests = 64;
  // How long a worker that has answered a kept-alive connection waits on it for the next
  // request (whole head, and a short body whole) before the connection goes back to the room;
  // only while another worker is free. 0: never.
  std::chrono::microseconds next_request_wait = std::chrono::milliseconds(2);
  // How long the server is without requests before freed memory is given back; 0: never.
  std::chrono::milliseconds trim_after = std::chrono::seconds(1);
};

class HttpServer {
 public:
  // `root` answers every request; it must be thread-safe. An exception escaping it is logged
  // and answered with 500; the server keeps running.
  explicit HttpServer(Handler root, ServerOptions opts = {});
  // REQUIRES: Listen is not running (it returned, or was never called).
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the listening socket; port 0 takes any free port (see Port). On failure returns false
  // and sets `error` ("listen tcp 127.0.0.1:44593: bind: address already in use").
  bool Bind(const std::string& host, int port, std::string& error);
  // The bound port (0 before a successful Bind).
  int Port() const;

  // REQUIRES: Bind succeeded. Serves until Shutdown; returns false when accepting failed.
  // Returns at once when Shutdown came first.
  bool Listen();

  // Stops accepting and waits at most `grace` for Listen to finish the running requests.
  // Returns whether it did; when not, requests are still running and the caller ends the
  // process. Callable from any thread, once.
  bool Shutdown(std::chrono::milliseconds grace);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rovalt::http
