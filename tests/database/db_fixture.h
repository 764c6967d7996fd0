#pragma once
// Fixtures of the database suite: a TCP port that accepts connections but never answers, and
// the shared scratch database and log capture.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "log_capture.h"
#include "pkg/database/database.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::testing {

// Listens on a free loopback port without ever accepting: the kernel completes the TCP
// handshake, and the client then waits in vain for the server's greeting.
class SilentServer {
 public:
  SilentServer() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        listen(fd_, 16) != 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "silent server could not listen";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentServer() { close(fd_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  DatabaseConfig config(const std::string& name = "rovalt_t_silent") const {
    DatabaseConfig c = TestDatabase(name);
    c.host = "127.0.0.1";
    c.port = port_;
    return c;
  }

 private:
  int fd_;
  int port_ = 0;
};

inline double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The single text value of a one-row, one-column result.
inline std::string Scalar(const db::ResultSet& rs) {
  if (rs.rows.size() != 1 || rs.rows[0].size() != 1 || !rs.rows[0][0]) {
    ADD_FAILURE() << "expected one non-NULL value";
    return {};
  }
  return *rs.rows[0][0];
}

}  // namespace rovalt::testing
