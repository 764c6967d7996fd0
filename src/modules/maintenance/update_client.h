#pragma once
// The updater's HTTPS client on libcurl: peer and host name verified against the system CAs (or
// the one CA bundle given), https only, proxy from the environment, connect 8 s with the TLS
// handshake, keep-alive probes every 30 s, HTTP/2 over TLS, the updater's User-Agent.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rovalt::service {

struct FetchRequest {
  std::string url;
  std::chrono::milliseconds timeout{15000};
  // An announced length above this fails at once; a body growing past it stops the transfer.
  std::int64_t max_bytes = 0;
  // Redirects are followed (to https only) when true.
  bool follow_redirects = false;
  // Called once before the first body byte of a 200 answer with the announced length (-1 when
  // none was announced).
  std::function<void(std::int64_t total)> on_start;
  // Called with the body of a 200 answer in order; false stops the transfer (the callee keeps
  // its own reason).
  std::function<bool(const char* data, size_t n)> on_data;
  // Polled during the transfer; true stops it.
  std::function<bool()> cancelled;
};

struct FetchResult {
  enum Kind { kOk, kTransport, kStatus, kStopped, kTooLarge } kind = kOk;
  long status = 0;      // HTTP status when one was read
  std::string error;    // transport failure text
};

class UpdateClient {
 public:
  // `ca_file` replaces the system CAs when not empty.
  explicit UpdateClient(std::string ca_file) : ca_file_(std::move(ca_file)) {}
  // Thread-safe (each call uses a handle of its own).
  FetchResult Get(const FetchRequest& req) const;

 private:
  std::string ca_file_;
};

// "ROVALT-Desktop/1.3.0 (linux-amd64)".
std::string UpdaterUserAgent();

}  // namespace rovalt::service
