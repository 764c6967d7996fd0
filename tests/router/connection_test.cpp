// How the server treats connections as raw sockets see them: requests without a body, unknown
// methods, silent and slow clients, pipelining and the head and idle limits.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/router.h"
#include "http/server.h"
#include "raw_client.h"

namespace rovalt::http {
namespace {

using testing::RawClient;

using namespace std::chrono_literals;

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    router_.Post("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Put("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Patch("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Delete("/echo", [](Request& q, Response& r) {
      r.Send(200, "text/plain", q.method + ":" + std::to_string(q.body.size()));
    });
    router_.Get("/health", [](Request&, Response& r) { r.Send(200, "text/plain", "ok"); });
    router_.Get("/api/health", [](Request&, Response& r) { r.Send(200, "text/plain", "ok"); });
    // Holds its worker until the test opens the gate.
    router_.Get("/slow", [this](Request&, Response& r) {
      std::unique_lock lock(gate_mu_);
      ++waiting_;
      gate_cv_.notify_all();
      gate_cv_.wait(lock, [this] { return open_; });
      r.Send(200, "text/plain", "slow");
    });
  }
  // A stream that lasts until the gate opens (a job's progress events).
  void AddStream() {
    router_.Get("/stream", [this](Request&, Response& r) {
      r.Stream(200, "text/event-stream", [this](StreamSink& out) {
        out.Write("data: mulai\n\n");
        std::unique_lock lock(gate_mu_);
        ++waiting_;
        gate_cv_.notify_all();
        gate_cv_.wait(lock, [this] { return open_; });
      });
    });
  }
  // Sends GET /slow on a connection of its own; `auth` is its Authorization value.
  RawClient SendSlow(const std::string& auth = "") {
    RawClient c = Connect();
    c.Send("GET /slow HTTP/1.1\r\nHost: localhost\r\n" +
           (auth.empty() ? "" : "Authorization: " + auth + "\r\n") + "\r\n");
    return c;
  }
  // Until `n` slow requests are inside their handler.
  bool WaitSlow(int n) {
    std::unique_lock lock(gate_mu_);
    return gate_cv_.wait_for(lock, 20s, [&] { return waiting_ >= n; });
  }
  void OpenGate() {
    std::lock_guard lock(gate_mu_);
    open_ = true;
    gate_cv_.notify_all();
  }
  // Options with pools of these sizes.
  static ServerOptions Pools(size_t workers, size_t max_workers, size_t reserve,
                             size_t max_reserve) {
    ServerOptions opts;
    opts.workers = workers;
    opts.max_workers = max_workers;
    opts.reserve = reserve;
    opts.max_reserve = max_reserve;
    return opts;
  }
  void Start(ServerOptions opts = {}) {
    server_ = std::make_unique<HttpServer>(
        [this](Request& q, Response& r) { router_.Serve(q, r); }, opts);
    std::string error;
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0, error)) << error;
    listener_ = std::thread([this] { server_->Listen(); });
  }
  void TearDown() override {
    OpenGate();
    if (server_) server_->Shutdown(10s);
    if (listener_.joinable()) listener_.join();
  }
  RawClient Connect() {
    RawClient c(server_->Port());
    EXPECT_TRUE(c.connected());
    return c;
  }
  std::string Health() {
    RawClient c = Connect();
    c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
    return c.ReadReply();
  }

  Router router_;
  std::mutex gate_mu_;
  std::condition_variable gate_cv_;
  int waiting_ = 0;
  bool open_ = false;
  std::unique_ptr<HttpServer> server_;
  std::thread listener_;
};

TEST_F(ConnectionTest, ABodyMethodWithoutLengthOrChunkingHasAnEmptyBody) {
  Start();
  for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
    RawClient c = Connect();
    // The connection stays open: the answer must not wait for the client to close.
    c.Send(std::string(method) + " /echo HTTP/1.1\r\nHost: localhost\r\n\r\n");
    std::string reply = c.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << method << ": " << reply;
    EXPECT_NE(reply.find(std::string(method) + ":0"), std::string::npos) << method << ": " << reply;
  }
  // A path without that method: the router's 405, at once.
  RawClient c = Connect();
  c.Send("POST /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 405", 0), 0u) << reply;
}

TEST_F(ConnectionTest, AnUnknownMethodReachesTheRouter) {
  Start();
  RawClient c = Connect();
  c.Send("FOO /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 405", 0), 0u) << reply;
  EXPECT_NE(reply.find("Allow: GET"), std::string::npos) << reply;
  // Its body, if any, is not read: the connection ends after the reply.
  EXPECT_TRUE(c.Closed());
}

TEST_F(ConnectionTest, SilentAndHalfSentConnectionsHoldNoWorker) {
  ServerOptions opts;
  opts.workers = 4;  // far fewer than the clients that send nothing
  Start(opts);
  std::vector<RawClient> idle;
  for (int i = 0; i < 300; ++i) {
    idle.push_back(Connect());
    if (i % 3 == 0) idle.back().Send("GET /hea");  // a request line cut short
  }
  std::string reply = Health();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  EXPECT_NE(reply.find("ok"), std::string::npos);
}

TEST_F(ConnectionTest, AHeadMustArriveInTimeButABodyMayTakeLonger) {
  ServerOptions opts;
  opts.head_timeout = 300ms;
  Start(opts);
  RawClient silent = Connect();
  RawClient partial = Connect();
  partial.Send("GET /health HTTP/1.1\r\nHost: loc");
  EXPECT_TRUE(silent.Closed());
  std::string told = partial.ReadReply();
  EXPECT_EQ(told.rfind("HTTP/1.1 408", 0), 0u) << told;
  EXPECT_TRUE(partial.Closed());

  // The body comes in pieces over several head limits and still arrives whole.
  RawClient slow = Connect();
  const std::string piece(64 * 1024, 'b');
  const int pieces = 8;
  slow.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
            std::to_string(piece.size() * pieces) + "\r\n\r\n");
  for (int i = 0; i < pieces; ++i) {
    std::this_thread::sleep_for(150ms);  // the client's pace, not a wait for the server
    ASSERT_TRUE(slow.Send(piece));
  }
  std::string reply = slow.ReadReply();
  EXPECT_NE(reply.find("POST:" + std::to_string(piece.size() * pieces)), std::string::npos)
      << reply;
}

TEST_F(ConnectionTest, StalledBodiesHoldNoWorkerAndEndAfterTheBodyTimeout) {
  ServerOptions opts;
  opts.workers = 2;
  opts.max_workers = 2;
  opts.body_timeout = 500ms;
  Start(opts);
  std::vector<RawClient> stalled;
  for (int i = 0; i < 100; ++i) {
    stalled.push_back(Connect());
    stalled.back().Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1000\r\n\r\n");
  }
  // A long body that stops half-way holds a worker, but only for the body time-out.
  RawClient long_body = Connect();
  long_body.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 10485760\r\n\r\n" +
                 std::string(1000, 'x'));
  std::string reply = Health();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  for (RawClient& c : stalled) {
    std::string told = c.ReadReply();
    EXPECT_EQ(told.rfind("HTTP/1.1 408", 0), 0u) << told;
    EXPECT_TRUE(c.Closed());
  }
  std::string cut = long_body.ReadUntil([](const std::string&) { return false; }, 3s);
  EXPECT_TRUE(long_body.Closed()) << cut;
  // A short body that arrives in pieces, each within the time-out, is still served.
  RawClient paced = Connect();
  paced.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 6\r\n\r\nab");
  for (const char* piece : {"cd", "ef"}) {
    std::this_thread::sleep_for(300ms);  // the client's pace, not a wait for the server
    ASSERT_TRUE(paced.Send(piece));
  }
  EXPECT_NE(paced.ReadReply().find("POST:6"), std::string::npos);
  // So is a long body, read by a worker, that takes far longer than the time-out in all.
  RawClient upload = Connect();
  const std::string piece(128 * 1024, 'u');
  const int pieces = 6;
  upload.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
              std::to_string(piece.size() * pieces) + "\r\n\r\n");
  for (int i = 0; i < pieces; ++i) {
    std::this_thread::sleep_for(300ms);  // the client's pace
    ASSERT_TRUE(upload.Send(piece));
  }
  EXPECT_NE(upload.ReadReply().find("POST:" + std::to_string(piece.size() * pieces)),
            std::string::npos);
}

TEST_F(ConnectionTest, ABodyBeyondTheLimitIsRefusedFromItsHeadAndTheClientReadsTheReply) {
  ServerOptions opts;
  opts.max_body = 1 << 20;
  Start(opts);
  RawClient c = Connect();
  const size_t size = 8 << 20;
  ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                     std::to_string(size) + "\r\n\r\n"));
  // The client sends its whole body meanwhile; the server drops it instead of resetting.
  const std::string chunk(64 * 1024, 'z');
  for (size_t sent = 0; sent < size; sent += chunk.size()) ASSERT_TRUE(c.Send(chunk));
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
  EXPECT_NE(reply.find(R"("responseMessage":"Ukuran permintaan melebihi batas 1 MiB")"),
            std::string::npos)
      << reply;
  EXPECT_TRUE(c.Closed());
  // A body within the limit is taken.
  RawClient ok = Connect();
  ok.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_NE(ok.ReadReply().find("POST:3"), std::string::npos);
}

TEST_F(ConnectionTest, WorkersGrowWithinTheirBoundAndTheProbeHasAReserve) {
  Start(Pools(2, 6, 1, 1));
  std::vector<RawClient> slow;
  for (int i = 0; i < 5; ++i) slow.push_back(SendSlow());
  ASSERT_TRUE(WaitSlow(5));  // more than the workers kept: the pool grew
  // One more slow request fills the bound, then another waits for a free worker.
  slow.push_back(SendSlow());
  ASSERT_TRUE(WaitSlow(6));
  RawClient queued = Connect();
  queued.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  // The probe does not wait: it has threads of its own.
  RawClient probe = Connect();
  probe.Send("GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply = probe.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  OpenGate();
  EXPECT_NE(queued.ReadReply().find("ok"), std::string::npos);
  for (RawClient& c : slow) EXPECT_NE(c.ReadReply().find("slow"), std::string::npos);
}

TEST_F(ConnectionTest, ASessionBeyondItsShareIsAnswered429AtOnce) {
  ServerOptions opts;
  opts.session_requests = 3;
  Start(opts);
  std::vector<RawClient> slow;
  for (int i = 0; i < 3; ++i) slow.push_back(SendSlow("Bearer one"));
  ASSERT_TRUE(WaitSlow(3));
  // The same token in another spelling of the scheme is the same session.
  for (const char* auth : {"Bearer one", "bearer one"}) {
    RawClient extra = SendSlow(auth);
    std::string reply = extra.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 429", 0), 0u) << auth << ": " << reply;
    EXPECT_NE(reply.find(R"("responseMessage":"Terlalu banyak permintaan")"), std::string::npos)
        << reply;
  }
  // Other sessions and requests without one go on.
  RawClient other = Connect();
  other.Send("GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer two\r\n\r\n");
  EXPECT_NE(other.ReadReply().find("ok"), std::string::npos);
  EXPECT_NE(Health().find("ok"), std::string::npos);
  OpenGate();
  for (RawClient& c : slow) EXPECT_NE(c.ReadReply().find("slow"), std::string::npos);
  // Its requests are counted only while they run.
  RawClient again = Connect();
  again.Send("GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer one\r\n\r\n");
  EXPECT_NE(again.ReadReply().find("ok"), std::string::npos);
}

TEST_F(ConnectionTest, ASessionsOpenStreamsDoNotCountAgainstItsShare) {
  AddStream();
  ServerOptions opts;
  opts.session_requests = 2;
  Start(opts);
  std::vector<RawClient> streams;
  for (int i = 0; i < 3; ++i) {
    streams.push_back(Connect());
    streams.back().Send("GET /stream HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer one\r\n\r\n");
    // Each stream is running before the next asks: beyond the share only while it is routed.
    ASSERT_TRUE(WaitSlow(i + 1));
  }
  RawClient c = Connect();
  c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer one\r\n\r\n");
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
}

// One user's sessions share one part of the server: while its slow requests hold the user's
// share, its other sessions are refused at once and the workers left serve another user.
TEST_F(ConnectionTest, OneUsersSessionsShareItsPartAndAnotherUserIsStillServed) {
  ServerOptions opts;
  opts.workers = 4;
  opts.max_workers = 4;
  opts.user_requests = 3;
  opts.share_key = [](const std::string& token) -> std::string {
    if (token.starts_with("alice")) return "alice";
    return token == "bob" ? "bob" : "";
  };
  Start(opts);
  std::vector<RawClient> slow;
  for (const char* token : {"alice-1", "alice-2", "alice-3"})
    slow.push_back(SendSlow(std::string("Bearer ") + token));
  ASSERT_TRUE(WaitSlow(3));
  // Another sign-in of the same user, and the same token again: beyond the user's share.
  for (const char* token : {"alice-4", "alice-1"}) {
    RawClient extra = SendSlow(std::string("Bearer ") + token);
    std::string reply = extra.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 429", 0), 0u) << token << ": " << reply;
  }
  // Another user, a token of no live session and a request without one take the free workers.
  for (const char* auth : {"Bearer bob", "Bearer stale", ""}) {
    RawClient c = Connect();
    c.Send(std::string("GET /health HTTP/1.1\r\nHost: localhost\r\n") +
           (*auth ? std::string("Authorization: ") + auth + "\r\n" : "") + "\r\n");
    std::string reply = c.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << auth << ": " << reply;
  }
  OpenGate();
  for (RawClient& c : slow) EXPECT_NE(c.ReadReply().find("slow"), std::string::npos);
}

// Requests of no live session share one part: once it is taken, another one is refused at once,
// while the probe, a sign-in whose body is here and a signed-in user are still served.
TEST_F(ConnectionTest, RequestsOfNoLiveSessionShareOnePartButTheProbeAndTheSignIn) {
  router_.Post("/api/auth/login", [](Request& q, Response& r) {
    r.Send(200, "text/plain", "masuk:" + q.body);
  });
  ServerOptions opts;
  opts.anonymous_requests = 2;
  opts.share_key = [](const std::string& token) { return token == "bob" ? "bob" : ""; };
  Start(opts);
  std::vector<RawClient> slow;
  slow.push_back(SendSlow());
  slow.push_back(SendSlow("Bearer stale"));
  ASSERT_TRUE(WaitSlow(2));
  struct Case {
    std::string request;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n", "429"},
      {"GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer other\r\n\r\n", "429"},
      {"GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n", "200"},
      {"POST /api/auth/login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\n{}", "200"},
      {"GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer bob\r\n\r\n", "200"},
  };
  for (const Case& c : cases) {
    RawClient client = Connect();
    client.Send(c.request);
    std::string reply = client.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + c.status, 0), 0u) << c.request << reply;
  }
  OpenGate();
  for (RawClient& c : slow) EXPECT_NE(c.ReadReply().find("slow"), std::string::npos);
}

// A reply its reader does not take keeps counting against its share, so a stalled reader costs
// its own user the workers and the memory, and no one else.
TEST_F(ConnectionTest, AReplyWaitingForItsReaderCountsAgainstItsShare) {
  const size_t size = 32 << 20;  // far beyond what the sockets' buffers hold
  std::atomic<int> answered{0};
  router_.Get("/big", [&](Request&, Response& r) {
    r.Send(200, "application/octet-stream", std::string(size, 'b'));
    ++answered;
  });
  ServerOptions opts;
  opts.session_requests = 1;
  Start(opts);
  RawClient reader = Connect();
  reader.Send("GET /big HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer one\r\n\r\n");
  while (answered.load() == 0) std::this_thread::yield();
  RawClient extra = Connect();
  extra.Send("GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer one\r\n\r\n");
  std::string refused = extra.ReadReply();
  EXPECT_EQ(refused.rfind("HTTP/1.1 429", 0), 0u) << refused;
  RawClient other = Connect();
  other.Send("GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer two\r\n\r\n");
  EXPECT_NE(other.ReadReply().find("ok"), std::string::npos);
  // Once the reader took it all, the share is free again (as soon as the server has seen the
  // last byte go).
  std::string got = reader.ReadReply(60s);
  EXPECT_EQ(got.size() - got.find("\r\n\r\n") - 4, size);
  std::string reply;
  for (int i = 0; i < 1000 && reply.rfind("HTTP/1.1 200", 0) != 0; ++i) {
    RawClient again = Connect();
    again.Send("GET /health HTTP/1.1\r\nHost: localhost\r\nAuthorization: Bearer one\r\n\r\n");
    reply = again.ReadReply();
  }
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
}

// A body that drips, each byte well within the read time-out, is cut once the whole body is
// overdue by its length at the floor rate: in the waiting room (a short body) and on a worker.
TEST_F(ConnectionTest, ABodyThatDripsPastItsWholeDeadlineIsCut) {
  ServerOptions opts;
  opts.body_timeout = 10s;
  opts.body_grace = 300ms;
  opts.body_rate = 4 << 20;  // the 8 MiB body: 2 s more
  Start(opts);
  for (size_t length : {size_t{100}, size_t{8} << 20}) {
    RawClient c = Connect();
    ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
                       std::to_string(length) + "\r\n\r\n"));
    // At most 100 drops, 100 ms apart: 10 s in all, far past either deadline, never done.
    bool cut = false;
    for (int i = 0; i < 100 && !cut; ++i) {
      cut = !c.Send("x") || c.Closed(100ms);  // the client's pace, and the look for the cut
    }
    EXPECT_TRUE(cut) << length;
  }
  // One at a healthy pace still arrives.
  RawClient paced = Connect();
  paced.Send("POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 6\r\n\r\nab");
  for (const char* piece : {"cd", "ef"}) {
    std::this_thread::sleep_for(50ms);  // the client's pace
    ASSERT_TRUE(paced.Send(piece));
  }
  EXPECT_NE(paced.ReadReply().find("POST:6"), std::string::npos);
}

// Only a multipart body, which its handler reads as it arrives, may be larger than what is read
// whole into memory.
TEST_F(ConnectionTest, OnlyMultipartBodiesGoBeyondTheWholeBodyBound) {
  router_.Post("/raw", [](Request& q, Response& r) {
    uint64_t n = 0;
    const bool ok = q.read_body([&n](const char*, size_t size) { return n += size, true; });
    r.Send(200, "text/plain", (ok ? "read:" : "cut:") + std::to_string(n));
  });
  ServerOptions opts;
  opts.max_whole_body = 1 << 20;
  opts.max_body = 8 << 20;
  Start(opts);
  struct Case {
    std::string type;
    size_t length;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"application/json", 2 << 20, "Ukuran permintaan melebihi batas 1 MiB"},
      {"multipart/form-data; boundary=x", 2 << 20, "read:2097152"},
      {"multipart/form-data; boundary=x", 16 << 20, "Ukuran permintaan melebihi batas 8 MiB"},
  };
  for (const Case& k : cases) {
    RawClient c = Connect();
    ASSERT_TRUE(c.Send("POST /raw HTTP/1.1\r\nHost: localhost\r\nContent-Type: " + k.type +
                       "\r\nContent-Length: " + std::to_string(k.length) + "\r\n\r\n"));
    const std::string chunk(64 * 1024, 'm');
    for (size_t sent = 0; sent < k.length && c.Send(chunk); sent += chunk.size()) {
    }
    std::string reply = c.ReadReply();
    EXPECT_NE(reply.find(k.reply), std::string::npos) << k.type << " " << k.length << ": " << reply;
  }
}

TEST_F(ConnectionTest, KeptAliveConnectionsServePipelinedRequestsAndEndWhenIdle) {
  ServerOptions opts;
  opts.idle_timeout = 300ms;
  Start(opts);
  RawClient c = Connect();
  c.Send(
      "POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc"
      "GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n"
      "PUT /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\nxy");
  std::string replies =
      c.ReadUntil([](const std::string& s) { return RawClient::Complete(s, 3); });
  size_t a = replies.find("POST:3"), b = replies.find("\r\n\r\nok"), d = replies.find("PUT:2");
  ASSERT_NE(a, std::string::npos) << replies;
  ASSERT_NE(b, std::string::npos) << replies;
  ASSERT_NE(d, std::string::npos) << replies;
  EXPECT_LT(a, b);
  EXPECT_LT(b, d);
  // Still open for a later request, then closed once idle past the limit.
  c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(c.ReadReply().find("ok"), std::string::npos);
  EXPECT_TRUE(c.Closed());
}

// A worker that answered a kept-alive connection serves its next request itself when it comes
// at once; a request that comes in pieces (its head, or its short body) still reaches the room
// whole with every byte the worker had read of it.
TEST_F(ConnectionTest, AKeptAliveConnectionsNextRequestIsServedWholeHoweverItArrives) {
  Start();
  RawClient c = Connect();
  struct Piece {
    std::string first, rest, reply;
  };
  const std::vector<Piece> cases = {
      {"POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 3\r\n\r\nabc", "", "POST:3"},
      {"PUT /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\n\r\nxy", "", "PUT:2"},
      {"GET /hea", "lth HTTP/1.1\r\nHost: localhost\r\n\r\n", "\r\n\r\nok"},
      {"POST /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 6\r\n\r\nab", "cdef",
       "POST:6"},
      {"PATCH /echo HTTP/1.1\r\nHost: localhost\r\nContent-Length: 1\r\n\r\nz", "", "PATCH:1"},
  };
  for (const Piece& k : cases) {
    ASSERT_TRUE(c.Send(k.first));
    if (!k.rest.empty()) {
      std::this_thread::sleep_for(50ms);  // the client's pace: far past a worker's wait
      ASSERT_TRUE(c.Send(k.rest));
    }
    std::string reply = c.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << k.first << ": " << reply;
    EXPECT_NE(reply.find(k.reply), std::string::npos) << k.first << ": " << reply;
  }
}

// A reserve thread serves the probe and the sign-in only: another request behind a probe on the
// same connection goes to the workers and waits there, and the reserve still answers probes.
TEST_F(ConnectionTest, TheReserveHandsAConnectionsOtherRequestsToTheWorkers) {
  Start(Pools(1, 1, 1, 1));
  RawClient busy = SendSlow();
  ASSERT_TRUE(WaitSlow(1));
  RawClient c = Connect();
  c.Send(
      "GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n"
      "GET /slow HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(c.ReadReply().find("ok"), std::string::npos);
  RawClient probe = Connect();
  probe.Send("GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  std::string reply = probe.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  OpenGate();
  EXPECT_NE(busy.ReadReply().find("slow"), std::string::npos);
  EXPECT_NE(c.ReadReply().find("slow"), std::string::npos);
}

// A kept-alive connection that sends nothing more gives its worker back: with two workers, one
// idle connection and one slow request leave a worker for a third client.
TEST_F(ConnectionTest, AnIdleKeptAliveConnectionGivesItsWorkerBack) {
  ServerOptions opts;
  opts.workers = 2;
  opts.max_workers = 2;
  Start(opts);
  RawClient idle = Connect();
  idle.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_NE(idle.ReadReply().find("ok"), std::string::npos);
  RawClient slow = SendSlow();
  ASSERT_TRUE(WaitSlow(1));
  std::string reply = Health();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  OpenGate();
  EXPECT_NE(slow.ReadReply().find("slow"), std::string::npos);
  // The idle connection is still open for its next request.
  idle.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_NE(idle.ReadReply().find("ok"), std::string::npos);
}

TEST_F(ConnectionTest, ShutdownClosesWaitingConnections) {
  Start();
  RawClient c = Connect();
  c.Send("GET /health HTTP/1.1\r\nHost: localhost\r\n\r\n");
  ASSERT_NE(c.ReadReply().find("ok"), std::string::npos);
  EXPECT_TRUE(server_->Shutdown(10s));
  EXPECT_TRUE(c.Closed());
  listener_.join();
}

}  // namespace
}  // namespace rovalt::http
