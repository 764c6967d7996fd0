#pragma once
// The HTTP server: accepts connections, turns each request into our Request, runs the root
// handler and writes its Response. The HTTP library stays inside server.cpp.
//
// Connections wait for their request head in one watching thread (see waiting_room.h); requests
// whose head has arrived run on a pool of 64 threads. A request without Content-Length or
// Transfer-Encoding has no body. Bodies that are not multipart are read whole before the
// handler runs; multipart bodies stay on the connection and are read by the handler through
// req.read_multipart / req.read_body (valid during the handler call only). Streams and files are
// written as they are produced, never gathered in memory.

#include <chrono>
#include <memory>
#include <string>

#include "http/http_types.h"

namespace rovalt::http {

struct ServerOptions {
  // A new connection's request head must be complete within this; a kept-alive connection's
  // next one within `idle_timeout`. Neither holds a worker meanwhile.
  std::chrono::milliseconds head_timeout = std::chrono::seconds(30);
  std::chrono::milliseconds idle_timeout = std::chrono::seconds(120);
  // Each wait for more of a body, or for the client to take more of a reply. Large uploads and
  // backups over slow disks need the long limit.
  std::chrono::milliseconds read_timeout = std::chrono::minutes(30);
  std::chrono::milliseconds write_timeout = std::chrono::minutes(30);
  size_t max_head = 64 * 1024;
  size_t workers = 64;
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
