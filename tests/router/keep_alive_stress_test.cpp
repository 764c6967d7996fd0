// Many kept-alive connections, driven from several threads at once, each sending its requests
// the ways clients do: whole, in pieces, pipelined, right as the previous reply ends, or after
// an idle pause around the worker's wait for the next request and the waiting room's tick. Every
// request must be answered, with its own reply, within a bound no loaded machine reaches: a
// request the server never picks up again (the connection parked while its next request is
// already there) shows as a missing reply.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "http/router.h"
#include "http/server.h"
#include "loopback_server.h"
#include "raw_client.h"

namespace rovalt::http {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far beyond any reply on a loaded machine; only a request left unanswered reaches it.
constexpr auto kReplyBound = 10s;

// A kept-alive client connection that keeps the bytes it read beyond one reply.
class Connection {
 public:
  explicit Connection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // pieces leave as sent
    connected_ = testing::ConnectLoopback(fd_, port);
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(Connection&& o) noexcept
      : fd_(o.fd_), connected_(o.connected_), buf_(std::move(o.buf_)) {
    o.fd_ = -1;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  bool Send(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Until the first bytes of the next reply are here (false: none by `deadline`).
  bool Begun(Clock::time_point deadline) {
    while (buf_.empty()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0ms || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[65536];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }
  // The next reply's status line and body, waiting until `deadline`; nullopt when it did not
  // come whole by then or the server closed first (`why` says which).
  std::optional<std::pair<std::string, std::string>> Reply(Clock::time_point deadline,
                                                           std::string& why) {
    for (;;) {
      const size_t head = buf_.find("\r\n\r\n");
      if (head != std::string::npos) {
        const std::string fields = Lower(buf_.substr(0, head));
        const size_t cl = fields.find("\r\ncontent-length:");
        const size_t length = cl == std::string::npos ? 0 : std::stoul(buf_.substr(cl + 17));
        if (buf_.size() >= head + 4 + length) {
          std::pair<std::string, std::string> out{buf_.substr(0, buf_.find("\r\n")),
                                                  buf_.substr(head + 4, length)};
          buf_.erase(0, head + 4 + length);
          return out;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              Clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left <= 0ms || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        why = "no reply within the bound; read so far: " + buf_;
        return std::nullopt;
      }
      char chunk[65536];
      ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) {
        why = "the server closed the connection; read so far: " + buf_;
        return std::nullopt;
      }
      buf_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  int fd_ = -1;
  bool connected_ = false;
  std::string buf_;
};

// How a request goes out.
enum class Shape {
  kGet,            // a small GET, whole
  kPost,           // a POST with its body, whole
  kHeadThenBody,   // the head, a pause, the body
  kSplitHead,      // half the head, a pause, the rest with the body
  kSplitBody,      // the head with part of the body, a pause, the rest
  kPipelined,      // a POST and a GET in one send
  kChunked,        // a chunked POST
  kAtReplyEnd,     // a POST, and a GET sent as soon as the POST's reply begins
  kLargeBody,      // a body beyond what the room awaits
};
constexpr int kShapes = 9;

const char* ShapeName(Shape s) {
  switch (s) {
    case Shape::kGet: return "get";
    case Shape::kPost: return "post";
    case Shape::kHeadThenBody: return "head-then-body";
    case Shape::kSplitHead: return "split-head";
    case Shape::kSplitBody: return "split-body";
    case Shape::kPipelined: return "pipelined";
    case Shape::kChunked: return "chunked";
    case Shape::kAtReplyEnd: return "at-reply-end";
    case Shape::kLargeBody: return "large-body";
  }
  return "?";
}

struct Case {
  const char* name;
  size_t workers, max_workers;
  std::chrono::microseconds next_request_wait;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeepAliveStressTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    router_.Post("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + q.body);
    });
    router_.Get("/health", [](Request& q, Response& r) {
      r.Send(200, "text/plain", "ok:" + q.Query("n"));
    });
    ServerOptions opts;
    opts.workers = GetParam().workers;
    opts.max_workers = GetParam().max_workers;
    opts.next_request_wait = GetParam().next_request_wait;
    server_ = std::make_unique<testing::LoopbackServer>(
        [this](Request& q, Response& r) { router_.Serve(q, r); }, opts);
  }

  Router router_;
  std::unique_ptr<testing::LoopbackServer> server_;
};

// A pause of the client's own: none mostly, else around the worker's 2 ms wait, and now and
// then past the waiting room's 200 ms tick.
std::chrono::microseconds Pause(std::mt19937& rng) {
  static constexpr int64_t kPauses[] = {0, 0, 0, 0, 50, 500, 1500, 1900, 2000, 2100, 2500, 4000};
  if (rng() % 400 == 0) return std::chrono::microseconds(190000 + rng() % 30000);
  return std::chrono::microseconds(kPauses[rng() % std::size(kPauses)]);
}

std::string PostHead(size_t length) {
  return "POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/plain\r\n"
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Drives `conns` connections round-robin with `requests` requests; the first fault found, or "".
std::string Drive(int port, unsigned seed, int conns, int requests, std::atomic<int64_t>& served) {
  std::mt19937 rng(seed);
  std::vector<Connection> c;
  for (int i = 0; i < conns; ++i) {
    c.emplace_back(port);
    if (!c.back().connected()) return "connect failed";
  }
  for (int i = 0; i < requests; ++i) {
    Connection& k = c[static_cast<size_t>(i % conns)];
    const Shape shape = (rng() % 50 == 0) ? Shape::kLargeBody : Shape(rng() % (kShapes - 1));
    const auto idle = Pause(rng), between = Pause(rng);
    const std::string tag = std::to_string(seed) + "-" + std::to_string(i);
    std::string body = tag + ":" + std::string(rng() % 2000, static_cast<char>('a' + rng() % 26));
    if (shape == Shape::kLargeBody) body += std::string(300 * 1024, 'L');
    std::vector<std::string> want;  // the replies' bodies, in order
    std::vector<std::string> pieces;
    switch (shape) {
      case Shape::kGet:
        pieces = {"GET /health?n=" + tag + " HTTP/1.1\r\nHost: localhost\r\n\r\n"};
        want = {"ok:" + tag};
        break;
      case Shape::kPost:
      case Shape::kLargeBody:
        pieces = {PostHead(body.size()) + body};
        want = {"POST:" + body};
        break;
      case Shape::kHeadThenBody:
        pieces = {PostHead(body.size()), body};
        want = {"POST:" + body};
        break;
      case Shape::kSplitHead: {
        const std::string head = PostHead(body.size());
        const size_t cut = 1 + rng() % (head.size() - 2);
        pieces = {head.substr(0, cut), head.substr(cut) + body};
        want = {"POST:" + body};
        break;
      }
      case Shape::kSplitBody: {
        const size_t cut = rng() % body.size();
        pieces = {PostHead(body.size()) + body.substr(0, cut), body.substr(cut)};
        want = {"POST:" + body};
        break;
      }
      case Shape::kPipelined:
        pieces = {PostHead(body.size()) + body + "GET /health?n=" + tag +
                  " HTTP/1.1\r\nHost: localhost\r\n\r\n"};
        want = {"POST:" + body, "ok:" + tag};
        break;
      case Shape::kAtReplyEnd:
        pieces = {PostHead(body.size()) + body};
        want = {"POST:" + body, "ok:" + tag};
        break;
      case Shape::kChunked: {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", body.size());
        pieces = {"POST /echo HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n",
                  std::string(size) + body + "\r\n0\r\n\r\n"};
        want = {"POST:" + body};
        break;
      }
    }
    if (idle.count() > 0) std::this_thread::sleep_for(idle);  // the client's own pace
    for (size_t p = 0; p < pieces.size(); ++p) {
      if (p > 0 && between.count() > 0) std::this_thread::sleep_for(between);
      if (!k.Send(pieces[p])) return "send failed at request " + tag;
    }
    const auto deadline = Clock::now() + kReplyBound;
    if (shape == Shape::kAtReplyEnd &&
        (!k.Begun(deadline) ||
         !k.Send("GET /health?n=" + tag + " HTTP/1.1\r\nHost: localhost\r\n\r\n")))
      return "request " + tag + " (at-reply-end): no reply begun, or the send failed";
    for (const std::string& w : want) {
      std::string why;
      auto reply = k.Reply(deadline, why);
      const std::string what = "request " + tag + " (" + ShapeName(shape) + ", idle " +
                               std::to_string(idle.count()) + " us, between pieces " +
                               std::to_string(between.count()) + " us): ";
      if (!reply) return what + why.substr(0, 300);
      if (reply->first != "HTTP/1.1 200 OK" || reply->second != w)
        return what + reply->first + " " + reply->second.substr(0, 100);
      ++served;
    }
  }
  return "";
}

TEST_P(KeepAliveStressTest, EveryRequestOnAKeptAliveConnectionIsAnswered) {
  constexpr int kThreads = 8, kConns = 4, kRequests = 2500;
  std::atomic<int64_t> served = 0;
  std::mutex mu;
  std::vector<std::string> faults;
  std::vector<std::thread> threads;
  const unsigned base = std::random_device{}();
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::string fault = Drive(server_->Port(), base + static_cast<unsigned>(t), kConns,
                                kRequests, served);
      if (fault.empty()) return;
      std::lock_guard lock(mu);
      faults.push_back(fault);
    });
  for (auto& t : threads) t.join();
  for (const std::string& f : faults) ADD_FAILURE() << f;
  EXPECT_TRUE(faults.empty()) << served << " replies before the faults";
  std::printf("%lld requests answered\n", static_cast<long long>(served.load()));
}

INSTANTIATE_TEST_SUITE_P(
    Pools, KeepAliveStressTest,
    ::testing::Values(Case{"SpareWorkers", 64, 256, std::chrono::milliseconds(2)},
                      Case{"BusyWorkers", 2, 3, std::chrono::milliseconds(2)},
                      Case{"NoHandover", 4, 8, std::chrono::microseconds(0)}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovalt::http
