#pragma once
// A raw client socket, for tests that must send exactly the bytes a client sends (no body,
// half a request line, pipelined requests) and watch when the server answers or closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace rovalt::testing {

using namespace std::chrono_literals;

// Connects the socket `fd` to `port` on 127.0.0.1; false when refused.
inline bool ConnectLoopback(int fd, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// A raw client socket on the loopback; every read waits at most `limit`.
class RawClient {
 public:
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    connected_ = ConnectLoopback(fd_, port);
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(RawClient&& o) noexcept : fd_(o.fd_), connected_(o.connected_) { o.fd_ = -1; }

  bool connected() const { return connected_; }
  bool Send(std::string_view data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }
  // Reads until `done` says the bytes so far are enough, the peer closes or `limit` passes.
  template <class Done>
  std::string ReadUntil(Done done, std::chrono::milliseconds limit = 20s) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done(got)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[65536];
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        closed_ = true;
        break;
      }
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // One whole reply with a Content-Length.
  std::string ReadReply(std::chrono::milliseconds limit = 20s) {
    return ReadUntil([](const std::string& s) { return Complete(s, 1); }, limit);
  }
  // Whether the peer closed (after a read that saw it, or now, waiting at most `limit`).
  bool Closed(std::chrono::milliseconds limit = 20s) {
    if (closed_) return true;
    ReadUntil([](const std::string&) { return false; }, limit);
    return closed_;
  }

  // `n` replies, each with its head and a Content-Length body, are all in `s`.
  static bool Complete(const std::string& s, int n) {
    size_t at = 0;
    for (int i = 0; i < n; ++i) {
      size_t head = s.find("\r\n\r\n", at);
      if (head == std::string::npos) return false;
      size_t cl = s.find("Content-Length: ", at);
      size_t len = cl != std::string::npos && cl < head ? std::stoul(s.substr(cl + 16)) : 0;
      if (s.size() < head + 4 + len) return false;
      at = head + 4 + len;
    }
    return true;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
};

}  // namespace rovalt::testing
