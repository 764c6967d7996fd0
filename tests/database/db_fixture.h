#pragma once
// Fixtures of the database suite: a scratch database of the test's own, a capture of log lines,
// and a TCP port that accepts connections but never answers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "test_support.h"

namespace rovalt::testing {

// CREATE DATABASE rovalt_t_<pid>_<random> now, DROP DATABASE at scope end.
class ScratchDb {
 public:
  ScratchDb()
      : name_("rovalt_t_" + std::to_string(getpid()) + "_" +
              std::to_string(std::random_device()())) {
    AdminExec("CREATE DATABASE " + name_);
  }
  ~ScratchDb() { AdminExec("DROP DATABASE IF EXISTS " + name_); }
  ScratchDb(const ScratchDb&) = delete;
  ScratchDb& operator=(const ScratchDb&) = delete;

  const std::string& name() const { return name_; }
  DatabaseConfig config() const { return TestDatabase(name_); }

 private:
  std::string name_;
};

// Collects the messages of every log line written while it exists. Create it before any thread
// that logs and let it go after they have ended.
class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<Sink>()), logger_(logger::Get()) {
    logger_->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const { return sink_->Lines(); }
  // Lines that begin with prefix.
  std::vector<std::string> Starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : Lines()) {
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    }
    return out;
  }

 private:
  class Sink : public spdlog::sinks::base_sink<std::mutex> {
   public:
    std::vector<std::string> Lines() {
      std::lock_guard lock(mutex_);
      return lines_;
    }

   protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
      lines_.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}

   private:
    std::vector<std::string> lines_;
  };

  std::shared_ptr<Sink> sink_;
  std::shared_ptr<spdlog::logger> logger_;
};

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
