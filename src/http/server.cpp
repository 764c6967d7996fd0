#include "http/server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/router.h"
#include "http/waiting_room.h"

#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::http {
namespace {

using utils::EqualFold;

constexpr size_t kFileChunk = 64 * 1024;
// What is drained of a multipart body that its handler left unread.
constexpr size_t kDrainLimit = size_t{1} << 20;

using utils::Lower;

// Fields the library adds to the request for its own handlers; the client did not send them.
bool LibraryField(std::string_view name) {
  return EqualFold(name, "REMOTE_ADDR") || EqualFold(name, "REMOTE_PORT") ||
         EqualFold(name, "LOCAL_ADDR") || EqualFold(name, "LOCAL_PORT");
}

Request Convert(const httplib::Request& raw) {
  Request req;
  req.method = raw.method;
  req.path = raw.path;
  size_t q = raw.target.find('?');
  req.raw_path = raw.target.substr(0, q);
  if (q != std::string::npos) req.query = raw.target.substr(q + 1);
  req.query_params.insert(raw.params.begin(), raw.params.end());
  for (const auto& [name, value] : raw.headers) {
    if (!LibraryField(name)) req.headers.Add(name, value);
  }
  req.remote_addr = raw.remote_addr;
  return req;
}

void SetField(httplib::Request& raw, const std::string& name, std::string value) {
  raw.headers.erase(name);
  raw.headers.emplace(name, std::move(value));
}

// Set while a request runs when its connection must end after the reply: the library decides
// keeping the connection alive from the request's Connection field as the head came, before any
// handler ran, so a handler's later word reaches the connection this way.
thread_local bool t_end_connection = false;

// The reply says so to the client, and the connection ends after it.
void EndConnection(httplib::Request& raw) {
  SetField(raw, "Connection", "close");
  t_end_connection = true;
}

// Reads the body straight into `body`, sized once from Content-Length, so a large upload costs
// one copy of itself. A body sent without a length stops at `bound` (`over` is then set).
bool ReadWhole(const httplib::Request& raw, const httplib::ContentReader& reader, uint64_t bound,
               std::string& body, bool& over) {
  const std::string length = raw.get_header_value("Content-Length");
  size_t n = 0;
  std::from_chars(length.data(), length.data() + length.size(), n);
  body.reserve(std::min<uint64_t>(n, bound));
  return reader([&](const char* data, size_t size) {
    if (body.size() + size > bound) return !(over = true);
    body.append(data, size);
    return true;
  });
}

// A multipart body left on the connection for the handler, which may read it once. The library
// picks part parsing or raw bytes from the request's Content-Type at the moment of reading, so
// each read shows it the type it needs. What the handler left unread is drained afterwards; a
// body read only in part leaves the connection unusable, so it is closed.
class MultipartBody {
 public:
  // A body sent without a length is read only up to `bound` (`over` is then set): the reader
  // that passes it fails.
  MultipartBody(httplib::Request& raw, const httplib::ContentReader& reader, uint64_t bound,
                bool& over)
      : raw_(raw), reader_(reader), type_(raw.get_header_value("Content-Type")), bound_(bound),
        over_(over) {}

  bool ReadParts(const std::function<bool(const MultipartPart&)>& on_part,
                 const std::function<bool(const char*, size_t)>& on_data) {
    if (state_ != State::kUnread) return false;
    // The library parses only "multipart/form-data" in lower case; the boundary is what counts.
    size_t semi = type_.find(';');
    SetField(raw_, "Content-Type",
             "multipart/form-data" + (semi == std::string::npos ? "" : type_.substr(semi)));
    bool ok = reader_(
        [&](const httplib::MultipartFormData& f) {
          return on_part(MultipartPart{f.name, f.filename, f.content_type});
        },
        [&](const char* data, size_t size) { return Count(size) && on_data(data, size); });
    return Finish(ok);
  }

  bool ReadRaw(const std::function<bool(const char*, size_t)>& on_data) {
    if (state_ != State::kUnread) return false;
    SetField(raw_, "Content-Type", "application/octet-stream");
    return Finish(reader_(
        [&](const char* data, size_t size) { return Count(size) && on_data(data, size); }));
  }

  // After the handler returned (or threw). A short body the handler left is drained so the
  // connection can serve the next request; a long one (a refused upload) is not read at all, and
  // the connection ends after the reply instead.
  void Settle() {
    if (state_ == State::kUnread) {
      size_t n = kDrainLimit + 1;
      const std::string length = raw_.get_header_value("Content-Length");
      if (!length.empty()) std::from_chars(length.data(), length.data() + length.size(), n);
      if (n <= kDrainLimit)
        ReadRaw([](const char*, size_t) { return true; });
      else
        state_ = State::kBroken;
    }
    if (state_ == State::kBroken) EndConnection(raw_);
  }

 private:
  enum class State { kUnread, kRead, kBroken };

  bool Count(size_t size) {
    read_ += size;
    if (read_ > bound_) over_ = true;
    return !over_;
  }

  bool Finish(bool ok) {
    SetField(raw_, "Content-Type", type_);
    state_ = ok ? State::kRead : State::kBroken;
    return ok;
  }

  httplib::Request& raw_;
  const httplib::ContentReader& reader_;
  const std::string type_;
  const uint64_t bound_;
  bool& over_;
  uint64_t read_ = 0;
  State state_ = State::kUnread;
};

// A stream's writes fail once the server is stopping, so that endless streams (progress events)
// end and let the shutdown finish instead of holding it until its grace period runs out.
class ChunkSink : public StreamSink {
 public:
  ChunkSink(httplib::DataSink& sink, const std::atomic<bool>& stopping)
      : sink_(sink), stopping_(stopping) {}
  bool Write(std::string_view data) override {
    if (stopping_) ok_ = false;
    // An empty write would tell the library that the stream has ended.
    if (ok_ && !data.empty()) ok_ = sink_.write(data.data(), data.size());
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  httplib::DataSink& sink_;
  const std::atomic<bool>& stopping_;
  bool ok_ = true;
};

// Runs a stream to its end; false when it failed or the client went away.
bool RunStream(const StreamFn& fn, httplib::DataSink& sink, const std::atomic<bool>& stopping) {
  ChunkSink out(sink, stopping);
  try {
    fn(out);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ Gagal mengalirkan balasan: {}", e.what());
    return false;
  } catch (...) {
    ROVALT_LOG("❌ Gagal mengalirkan balasan: pengecualian tak dikenal");
    return false;
  }
  return out.ok();
}

httplib::ContentProviderWithoutLength StreamProvider(std::shared_ptr<StreamFn> fn,
                                                     const std::atomic<bool>& stopping) {
  return [fn = std::move(fn), &stopping](size_t, httplib::DataSink& sink) {
    if (!RunStream(*fn, sink, stopping)) return false;
    sink.done();
    return true;
  };
}

// A stream of a known length is written whole on the library's first call; a second call means
// it ended short of its length, and the reply is cut off.
httplib::ContentProvider SizedStreamProvider(std::shared_ptr<StreamFn> fn,
                                             const std::atomic<bool>& stopping) {
  return [fn = std::move(fn), &stopping](size_t offset, size_t, httplib::DataSink& sink) {
    return offset == 0 && RunStream(*fn, sink, stopping);
  };
}

// The library serves the ranges as they were asked; ranges past the end are dropped, open ones
// clamped to the file and suffixes made absolute. False when none is left.
bool FitRanges(httplib::Ranges& ranges, uint64_t size) {
  const auto n = static_cast<ssize_t>(size);
  httplib::Ranges fit;
  for (auto [first, last] : ranges) {
    if (first == -1) {  // the last `last` bytes
      if (last <= 0 || n == 0) continue;
      first = std::max<ssize_t>(0, n - last);
      last = n - 1;
    }
    if (first >= n) continue;
    if (last == -1 || last >= n) last = n - 1;
    if (last >= first) fit.emplace_back(first, last);
  }
  ranges = std::move(fit);
  return !ranges.empty();
}

// A whole file of `size` bytes answers the asked ranges: 206, or 416 when none fits (false:
// nothing is to be sent). Replies other than 200 go out whole, and so does a file whose ranges
// add up to more than itself (overlapping ranges would multiply it).
bool ApplyRanges(httplib::Request& raw, uint64_t size, httplib::Response& hres) {
  if (hres.status != 200) raw.ranges.clear();
  if (raw.ranges.empty()) return true;
  if (!FitRanges(raw.ranges, size)) {
    hres.status = 416;
    hres.set_header("Content-Range", "bytes */" + std::to_string(size));
    return false;
  }
  uint64_t asked = 0;
  for (auto [first, last] : raw.ranges) asked += static_cast<uint64_t>(last - first + 1);
  if (asked > size) {
    raw.ranges.clear();
    return true;
  }
  hres.status = 206;
  return true;
}

std::string PartsBoundary() {
  static constexpr std::string_view kChars = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937 gen{std::random_device{}()};
  std::string b = "rovalt-parts-";
  for (int i = 0; i < 16; ++i) b += kChars[gen() % kChars.size()];
  return b;
}

// Several ranges of a file, in the layout the library gives an in-memory body; its own writer
// names a total of 0 in each part of a reply read from a file. Text and file pieces alternate.
void WriteFileParts(httplib::Request& raw, std::shared_ptr<std::ifstream> in,
                    const Response::FileBody& file, const std::string& type,
                    httplib::Response& hres) {
  struct Piece {
    std::string text;
    uint64_t first = 0, length = 0;  // of the file, when `text` is empty
  };
  const std::string boundary = PartsBoundary();
  auto pieces = std::make_shared<std::vector<Piece>>();
  size_t total = 0;
  std::string lead;
  for (auto [first, last] : raw.ranges) {
    Piece head{lead + "--" + boundary + "\r\nContent-Type: " + type + "\r\nContent-Range: bytes " +
               std::to_string(first) + "-" + std::to_string(last) + "/" +
               std::to_string(file.size) + "\r\n\r\n"};
    Piece body{"", static_cast<uint64_t>(first), static_cast<uint64_t>(last - first + 1)};
    total += head.text.size() + body.length;
    pieces->push_back(std::move(head));
    pieces->push_back(body);
    lead = "\r\n";
  }
  pieces->push_back(Piece{"\r\n--" + boundary + "--\r\n"});
  total += pieces->back().text.size();
  raw.ranges.clear();  // the pieces are the reply; the library must not cut them again
  hres.set_content_provider(
      total, "multipart/byteranges; boundary=" + boundary,
      [in, pieces](size_t offset, size_t length, httplib::DataSink& sink) {
        for (const Piece& p : *pieces) {
          const size_t size = p.text.empty() ? p.length : p.text.size();
          if (offset >= size) {
            offset -= size;
            continue;
          }
          const size_t n = std::min({size - offset, length, kFileChunk});
          if (!p.text.empty()) return sink.write(p.text.data() + offset, n);
          std::array<char, kFileChunk> buf;
          in->seekg(static_cast<std::streamoff>(p.first + offset));
          in->read(buf.data(), static_cast<std::streamsize>(n));
          auto got = in->gcount();
          return got > 0 && sink.write(buf.data(), static_cast<size_t>(got));
        }
        return false;
      });
}

void WriteFile(httplib::Request& raw, const Response::FileBody& file, const std::string& type,
               httplib::Response& hres) {
  if (!ApplyRanges(raw, file.size, hres)) return;
  if (file.size == 0) return;  // the library takes no provider for nothing; empty says the same
  auto in = std::make_shared<std::ifstream>(file.path, std::ios::binary);
  if (!*in) throw Error("Gagal membuka berkas balasan " + file.path);
  if (raw.ranges.size() > 1) return WriteFileParts(raw, std::move(in), file, type, hres);
  hres.set_content_provider(
      file.size, type, [in](size_t offset, size_t length, httplib::DataSink& sink) {
        std::array<char, kFileChunk> buf;
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buf.data(), static_cast<std::streamsize>(std::min(length, buf.size())));
        auto got = in->gcount();
        return got > 0 && sink.write(buf.data(), static_cast<size_t>(got));
      });
}

void WriteReply(httplib::Request& raw, Response& res, httplib::Response& hres,
                const std::atomic<bool>& stopping) {
  hres.status = res.status();
  const bool provided = res.stream() || res.file();
  for (const auto& [name, value] : res.headers().All()) {
    // The library writes the framing fields itself, and for streams and files the content type.
    if (EqualFold(name, "Content-Length") || EqualFold(name, "Transfer-Encoding") ||
        (provided && EqualFold(name, "Content-Type")))
      continue;
    hres.set_header(name, value);
  }
  std::string type = res.headers().Get("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  if (res.file()) return WriteFile(raw, *res.file(), type, hres);
  // Only files answer ranges, from disk or from memory; the library would cut any body by them.
  if (!res.file_bytes() || res.stream()) {
    raw.ranges.clear();
  } else if (!ApplyRanges(raw, res.body().size(), hres)) {
    hres.headers.erase("Content-Type");  // as for a file on disk: a 416 carries no type
    return;
  }
  if (res.stream() && res.stream_length())
    return hres.set_content_provider(*res.stream_length(), type,
                                     SizedStreamProvider(res.stream(), stopping));
  if (res.stream())
    return hres.set_chunked_content_provider(type, StreamProvider(res.stream(), stopping));
  // The reply is dropped right after this; its body moves instead of being copied.
  hres.body = res.TakeBody();
}

// The request methods the library parses; it would answer any other with 400 before our router
// could say which methods the path takes.
bool LibraryMethod(std::string_view m) {
  for (std::string_view k : {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE",
                             "PATCH", "PRI"})
    if (m == k) return true;
  return false;
}

bool WaitFor(int fd, short what, std::chrono::milliseconds limit) {
  pollfd p{fd, what, 0};
  for (;;) {
    int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(limit.count(), INT32_MAX)));
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & (what | POLLHUP | POLLERR));
  }
}

void AddressOf(const sockaddr_storage& a, std::string& ip, int& port) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, buf, sizeof buf);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, buf, sizeof buf);
    port = ntohs(v6.sin6_port);
  }
  ip = buf;
}

// One request's view of a connection for the library: reads come first from the bytes the
// connection already holds (what the waiting room left and what a pipelining client sent after
// the previous request), then from the socket, each wait bounded by the read time-out; what is
// left unread goes back to the room with the connection.
class SocketStream final : public httplib::Stream {
 public:
  SocketStream(int fd, std::string pending, std::chrono::milliseconds read_limit,
               std::chrono::milliseconds write_limit)
      : fd_(fd), buf_(std::move(pending)), read_limit_(read_limit), write_limit_(write_limit) {}

  bool is_readable() const override {
    return off_ < buf_.size() || WaitFor(fd_, POLLIN, ReadLimit());
  }
  bool is_writable() const override { return WaitFor(fd_, POLLOUT, write_limit_) && Alive(); }

  ssize_t read(char* ptr, size_t size) override {
    if (off_ < buf_.size()) {
      size_t n = std::min(size, buf_.size() - off_);
      std::memcpy(ptr, buf_.data() + off_, n);
      off_ += n;
      if (off_ == buf_.size()) Reset();
      return static_cast<ssize_t>(n);
    }
    // The library reads the head a byte at a time; large body reads skip the buffer.
    if (size >= kFileChunk) return Recv(ptr, size);
    buf_.resize(kFileChunk);
    ssize_t n = Recv(buf_.data(), buf_.size());
    if (n <= 0) {
      Reset();
      return n;
    }
    buf_.resize(static_cast<size_t>(n));
    return read(ptr, size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!Alive()) return -1;
    for (;;) {
      ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd_, POLLOUT, write_limit_))
        return -1;
    }
  }

  // The library asks both for every request; a connection's ends do not move, so they are asked
  // of the system once per stream.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    if (!remote_) remote_ = Address(::getpeername);
    ip = remote_->first;
    port = remote_->second;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    if (!local_) local_ = Address(::getsockname);
    ip = local_->first;
    port = local_->second;
  }
  socket_t socket() const override { return fd_; }

  // From now, the body must be complete within `grace` plus its length (`length`, or what has
  // arrived of a body without one) at `rate` bytes a second; rate 0: no such deadline.
  void LimitBody(std::optional<uint64_t> length, uint64_t rate, std::chrono::milliseconds grace) {
    if (rate == 0) return;
    body_start_ = std::chrono::steady_clock::now();
    body_length_ = length.value_or(0);
    body_rate_ = rate;
    body_grace_ = grace;
  }

  // Reads until the buffer holds the whole head (the room saw it complete, so the bytes are
  // there). False when the connection broke or the head is too long.
  bool ReadHead(size_t max_head) {
    while (HeadEnd(std::string_view(buf_).substr(off_)) == std::string_view::npos) {
      if (buf_.size() - off_ >= max_head) return false;
      char chunk[4096];
      ssize_t n = Recv(chunk, sizeof chunk);
      if (n <= 0) return false;
      buf_.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }

  // The head, through its blank line (ReadHead came first).
  std::string Head() const {
    std::string_view rest = std::string_view(buf_).substr(off_);
    return std::string(rest.substr(0, HeadEnd(rest)));
  }
  // The request line's method (ReadHead came first).
  std::string Method() const {
    std::string_view head = std::string_view(buf_).substr(off_);
    return std::string(head.substr(0, head.find(' ')));
  }
  void ReplaceMethod(std::string_view method) {
    buf_.replace(off_, Method().size(), method);
  }

  // What the connection holds of this request and beyond, from its head on.
  std::string_view Unread() const { return std::string_view(buf_).substr(off_); }

  // The stream goes on with the connection's next request: its body's deadline is that
  // request's own (LimitBody again).
  void NextRequest() {
    received_ = 0;
    body_rate_ = 0;
  }

  // Waits at most `limit` for bytes and appends what the socket holds to the unread ones: their
  // count, 0 when nothing came in time, -1 when the client closed or the connection broke.
  ssize_t Fill(std::chrono::microseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    const timespec ts{static_cast<time_t>(limit.count() / 1000000),
                      static_cast<long>(limit.count() % 1000000 * 1000)};
    int ready = ::ppoll(&p, 1, &ts, nullptr);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    if (ready == 0) return 0;
    char chunk[4096];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    if (n == 0) return -1;
    buf_.append(chunk, static_cast<size_t>(n));
    return n;
  }

  std::string TakeUnread() {
    std::string rest = buf_.substr(off_);
    Reset();
    return rest;
  }

 private:
  void Reset() {
    buf_.clear();
    off_ = 0;
  }

  ssize_t Recv(char* ptr, size_t size) {
    for (;;) {
      ssize_t n = ::recv(fd_, ptr, size, MSG_DONTWAIT);
      if (n >= 0) {
        received_ += static_cast<uint64_t>(n);
        return n;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
      const std::chrono::milliseconds limit = ReadLimit();
      if (limit <= std::chrono::milliseconds(0) || !WaitFor(fd_, POLLIN, limit)) return -1;
    }
  }

  // How long the next wait for bytes may last: the read time-out, cut at the body's deadline.
  std::chrono::milliseconds ReadLimit() const {
    if (body_rate_ == 0) return read_limit_;
    const uint64_t bytes = std::max(body_length_, received_);
    const auto allowed = body_grace_ + std::chrono::milliseconds(bytes / body_rate_ * 1000 +
                                                                 bytes % body_rate_ * 1000 / body_rate_);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        body_start_ + allowed - std::chrono::steady_clock::now());
    return std::min(read_limit_, left);
  }

  // The peer has not closed: nothing to read, or bytes of its next request.
  bool Alive() const {
    if (!WaitFor(fd_, POLLIN, std::chrono::milliseconds(0))) return true;
    char c;
    ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
  }

  using NameFn = int (*)(int, sockaddr*, socklen_t*);
  std::pair<std::string, int> Address(NameFn name) const {
    std::pair<std::string, int> out{"", 0};
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (name(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0) AddressOf(a, out.first, out.second);
    return out;
  }

  int fd_;
  mutable std::optional<std::pair<std::string, int>> remote_, local_;
  std::string buf_;
  size_t off_ = 0;
  std::chrono::milliseconds read_limit_;
  std::chrono::milliseconds write_limit_;
  uint64_t received_ = 0;  // bytes taken from the socket
  std::chrono::steady_clock::time_point body_start_;
  uint64_t body_length_ = 0;
  uint64_t body_rate_ = 0;
  std::chrono::milliseconds body_grace_{0};
};

// The library's server with its connection handling taken over: the accept loop hands each
// connection to the waiting room instead of giving it a worker for its whole life.
class ConnectionServer : public httplib::Server {
 public:
  std::function<void(int)> on_accept;

  // The library listens with a backlog of a handful; a burst of connections (a page opening
  // many requests at once) would have some refused and retried a second later.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

  bool ProcessOne(httplib::Stream& strm, bool close_connection, bool& connection_closed,
                  const std::function<void(httplib::Request&)>& setup) {
    return process_request(strm, close_connection, connection_closed, setup);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    on_accept(sock);
    return true;
  }
};

// Threads that serve connections whose request head has arrived: `core` from the start, more
// while every thread is busy, up to `max`; past the bound jobs wait for a free thread. Threads
// once started stay until Join.
class WorkerPool {
 public:
  void Start(size_t core, size_t max) {
    std::lock_guard lock(mu_);
    max_ = std::max(core, max);
    while (threads_.size() < core) Spawn();
  }
  void Enqueue(std::function<void()> job) {
    {
      std::lock_guard lock(mu_);
      jobs_.push_back(std::move(job));
      if (jobs_.size() > idle_ && threads_.size() < max_) Spawn();
    }
    cv_.notify_one();
  }
  // Another thread would take a job enqueued now (an idle one, or one the pool may still
  // start), so the caller may keep its own thread a moment longer.
  bool Spare() {
    std::lock_guard lock(mu_);
    return !stop_ && (jobs_.size() < idle_ || threads_.size() < max_);
  }
  // Runs what is queued, then ends the threads.
  void Join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    // Nothing spawns once stop_ is set and the queue has run dry; a job still running may
    // enqueue, so the list is taken again until it stays empty.
    for (;;) {
      {
        std::lock_guard lock(mu_);
        threads.swap(threads_);
      }
      if (threads.empty()) return;
      for (auto& t : threads) t.join();
      threads.clear();
    }
  }

 private:
  // REQUIRES: mu_ held.
  void Spawn() {
    threads_.emplace_back([this] { Work(); });
  }

  void Work() {
    std::unique_lock lock(mu_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  size_t max_ = 0;
  bool stop_ = false;
};

// The requests of no one (no live session) in the server at once, beside the probe and the sign-in.
constexpr std::string_view kAnonymous = "\x01anonymous";

// The probe and the sign-in, which must answer while the workers are taken by slow requests
// ("/api/api/…" is the same path to the router). Only when their whole body is already here: one
// whose body is still coming could hold a reserve thread for the body time-out.
bool ReserveRequest(std::string_view pending) {
  const size_t end = HeadEnd(pending);
  if (end == std::string_view::npos) return false;
  const std::string_view head = pending.substr(0, end);
  const BodyFraming framing = FramingOf(head);
  if (framing.chunked || framing.bad_length || pending.size() - end < framing.length.value_or(0))
    return false;
  const size_t sp = head.find(' ');
  if (sp == std::string_view::npos) return false;
  const std::string_view method = head.substr(0, sp);
  std::string_view target = head.substr(sp + 1);
  target = target.substr(0, std::min(target.find(' '), target.find('?')));
  if (target.starts_with("/api/api/")) target.remove_prefix(4);
  return (method == "GET" && target == "/api/health") ||
         (method == "POST" && target == "/api/auth/login");
}

// A whole reply written by the server itself (the chain never saw its request), with the
// system's envelope; the connection ends after it.
void SendRefusal(int fd, int status, std::string_view reason, const std::string& message) {
  const std::string body = json::EncodeDocument(json::OrderedJson{
      {"responseCode", "01"}, {"responseMessage", message}, {"responseData", nullptr}});
  const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
                            "\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

// What a session is counted by: the token of its Authorization value (the word before it in any
// spelling), "" for a request that names none.
std::string SessionKey(std::string_view head) {
  auto auth = HeadField(head, "Authorization");
  if (!auth) return "";
  const size_t sp = auth->find(' ');
  return std::string(utils::TrimSpace(sp == std::string_view::npos ? *auth : auth->substr(sp + 1)));
}

}  // namespace

struct HttpServer::Impl {
  Handler root;
  ServerOptions opts;
  ConnectionServer svr;
  std::unique_ptr<WaitingRoom> room;
  WorkerPool workers;
  WorkerPool reserve;
  // The shares: requests in the server by session and by user, and all of them; guarded by
  // shares_mu. The trimming thread waits on `quiet` for the count to reach zero.
  std::mutex shares_mu;
  std::unordered_map<std::string, size_t> session_requests;
  std::unordered_map<std::string, size_t> user_requests;
  size_t busy = 0;
  bool freed = false;  // a request ended since the last trim
  bool trim_stop = false;
  std::condition_variable quiet;
  std::thread trimmer;
  std::atomic<bool> stopping = false;
  int port = 0;
  std::mutex mu;
  std::condition_variable cv;
  bool stop_requested = false;
  bool listening = false;
  bool done = false;

  // `reader` is null for the methods whose body the library does not read (GET, HEAD, ...).
  void Serve(const httplib::Request& hreq, httplib::Response& hres,
             const httplib::ContentReader* reader) {
    // The library's request is const to handlers but is the connection's own object; its
    // fields steer how the library reads the body and writes our reply.
    auto& raw = const_cast<httplib::Request&>(hreq);
    Request req = Convert(raw);
    std::optional<MultipartBody> multipart;
    bool over = false;
    const bool is_multipart =
        reader && Lower(raw.get_header_value("Content-Type")).find("multipart") != std::string::npos;
    if (reader) {
      // The route's bound, from the head alone: nothing of the body has been read yet.
      req.body_bound = is_multipart ? opts.max_body : std::min(opts.max_body, opts.max_whole_body);
      if (opts.body_bound) req.body_bound = std::min(req.body_bound, opts.body_bound(req));
      req.body_over_bound = [&over] { return over; };
      const std::string length = raw.get_header_value("Content-Length");
      uint64_t n = 0;
      if (!length.empty() &&
          std::from_chars(length.data(), length.data() + length.size(), n).ec == std::errc() &&
          n > req.body_bound)
        over = true;
    }
    if (over) {
      // Refused by its length: the body stays unread, so the connection cannot serve another
      // request. The readers of a multipart request find nothing.
      EndConnection(raw);
      req.multipart = is_multipart;
      if (is_multipart) {
        req.read_multipart = [](auto, auto) { return false; };
        req.read_body = [](auto) { return false; };
      }
    } else if (is_multipart) {
      MultipartBody& body = multipart.emplace(raw, *reader, req.body_bound, over);
      req.multipart = true;
      req.read_multipart = [&body](auto on_part, auto on_data) {
        return body.ReadParts(on_part, on_data);
      };
      req.read_body = [&body](auto on_data) { return body.ReadRaw(on_data); };
    } else if (reader && !ReadWhole(raw, *reader, req.body_bound, req.body, over)) {
      // What is left of the body would be read as the next request.
      EndConnection(raw);
      if (!over) {
        if (hres.status == -1) hres.status = 400;  // else the library's 413 or 400 stands
        return;
      }
      std::string().swap(req.body);
    }
    // The library would compress replies by itself when the client accepts it and hold stream
    // chunks back in its compressor; replies go out exactly as the handlers made them.
    raw.headers.erase("Accept-Encoding");
    Response res;
    try {
      root(req, res);
    } catch (...) {
      if (multipart) multipart->Settle();
      throw;
    }
    // An event stream (a job's progress) goes on for as long as its job runs; the shares count
    // the requests their user waits on, not the streams it watches. Every other reply counts
    // until it is written: a reader that does not take it holds its own user's share.
    if (t_slot && res.stream() && !res.stream_length() &&
        Lower(res.headers().Get("Content-Type")).starts_with("text/event-stream"))
      t_slot->Leave();
    if (multipart) multipart->Settle();
    // A request past its bound that no route answered (a handler outside the router) is
    // refused all the same.
    if (over) {
      EndConnection(raw);
      if (res.status() < 400) {
        res.ClearBody();
        RefuseBody(req, res);
      }
    }
    WriteReply(raw, res, hres, stopping);
  }

  // Counts a request while it is in the server, against its session's and its user's shares
  // (an empty key: no such share); false (nothing counted) when either is taken.
  bool EnterShares(const std::string& session, const std::string& user) {
    std::lock_guard lock(shares_mu);
    if (!session.empty()) {
      auto it = session_requests.find(session);
      if (it != session_requests.end() && it->second >= opts.session_requests) return false;
    }
    if (!user.empty()) {
      auto it = user_requests.find(user);
      const size_t bound = user == kAnonymous ? opts.anonymous_requests : opts.user_requests;
      if (it != user_requests.end() && it->second >= bound) return false;
    }
    if (!session.empty()) ++session_requests[session];
    if (!user.empty()) ++user_requests[user];
    ++busy;
    return true;
  }
  void LeaveShares(const std::string& session, const std::string& user) {
    {
      std::lock_guard lock(shares_mu);
      for (auto [map, key] : {std::pair{&session_requests, &session}, {&user_requests, &user}}) {
        if (key->empty()) continue;
        auto it = map->find(*key);
        if (it != map->end() && --it->second == 0) map->erase(it);
      }
      --busy;
      freed = true;
      // Only the trimmer waits on it, and only for the server to fall quiet.
      if (busy != 0) return;
    }
    quiet.notify_all();
  }

  // One request's place in the shares, given back once (when its reply is written, when its
  // event stream begins, or when the request ended before either).
  struct RequestSlot {
    Impl& impl;
    const std::string session;
    const std::string user;
    bool held = false;
    bool Enter() { return held = impl.EnterShares(session, user); }
    void Leave() {
      if (held) impl.LeaveShares(session, user);
      held = false;
    }
    ~RequestSlot() { Leave(); }
  };
  // The slot of the request running on this thread, for Serve.
  static thread_local RequestSlot* t_slot;

  // The user a request counts against: the account behind its session (without share_key:
  // the session itself); a request of no live session counts against the requests of no one,
  // except the probe and the sign-in whose bodies are here (`pending`: the head and what
  // followed it).
  std::string UserKey(const std::string& session, std::string_view pending) const {
    if (!session.empty() && !opts.share_key) return session;
    if (!session.empty()) {
      std::string user = opts.share_key(session);
      if (!user.empty()) return "user:" + user;
    }
    return ReserveRequest(pending) ? "" : std::string(kAnonymous);
  }

  // Gives the allocator's free memory back to the system once the server has been without
  // requests for `trim_after`: freed reply buffers and rows of hundreds of worker threads stay
  // in their threads' arenas otherwise.
  void TrimWhenQuiet() {
    std::unique_lock lock(shares_mu);
    for (;;) {
      quiet.wait(lock, [this] { return trim_stop || (freed && busy == 0); });
      if (trim_stop) return;
      if (quiet.wait_for(lock, opts.trim_after, [this] { return trim_stop || busy > 0; })) continue;
      freed = false;
      lock.unlock();
      ::malloc_trim(0);
      lock.lock();
    }
  }

  // Ends a connection: its reply is out, and what the client may still send is read and dropped
  // until it closes, so the client reads the reply rather than a reset.
  void Close(int fd) { room->Linger(fd); }

  // Hands a connection whose next request has arrived to a pool: the probe and the sign-in to
  // the workers while one is free (they are as quick there), else to their reserve.
  void Dispatch(int fd, std::string pending) {
    const bool reserved = ReserveRequest(pending) && !workers.Spare();
    WorkerPool& pool = reserved ? reserve : workers;
    pool.Enqueue([this, fd, reserved, pending = std::move(pending)]() mutable {
      ServeConnection(fd, std::move(pending), reserved);
    });
  }

  // The requests of a connection whose head has arrived, on a thread of the reserve when
  // `reserved`, else of the workers. A kept-alive client mostly sends its next request at once:
  // when that one is whole within `next_request_wait` (and another thread of the pool is free for
  // anybody else), it is served on the same thread, without the trip through the room and the
  // queue that cost a request most of its time; otherwise the connection waits in the room. A
  // reserve thread serves only the probe and the sign-in, and hands any other request on.
  void ServeConnection(int fd, std::string pending, bool reserved) {
    SocketStream strm(fd, std::move(pending), opts.body_timeout, opts.write_timeout);
    WorkerPool& pool = reserved ? reserve : workers;
    for (;;) {
      if (!ServeRequest(fd, strm)) return;
      if (!AwaitNext(strm, pool)) return room->Admit(fd, strm.TakeUnread(), false);
      if (reserved && !ReserveRequest(strm.Unread())) return Dispatch(fd, strm.TakeUnread());
      strm.NextRequest();
    }
  }

  // True when the connection's next request is whole in `strm` within `next_request_wait`.
  // A client that closed meanwhile is left to the room, which closes its connection.
  bool AwaitNext(SocketStream& strm, WorkerPool& pool) {
    if (RequestReady(strm.Unread(), opts.room_body)) return true;
    if (opts.next_request_wait <= std::chrono::microseconds(0) || stopping || !pool.Spare())
      return false;
    const auto until = std::chrono::steady_clock::now() + opts.next_request_wait;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
          until - std::chrono::steady_clock::now());
      if (left <= std::chrono::microseconds(0) || strm.Unread().size() >= opts.max_head ||
          strm.Fill(left) <= 0)
        return false;
      if (RequestReady(strm.Unread(), opts.room_body)) return !stopping;
    }
  }

  // One request whose head is in `strm`: false when the connection was closed or handed on.
  bool ServeRequest(int fd, SocketStream& strm) {
    if (!strm.ReadHead(opts.max_head)) {
      ::close(fd);
      return false;
    }
    const std::string head = strm.Head();
    const BodyFraming framing = FramingOf(head);
    // Refused from the head alone: the body is never read. Only a multipart body is read as it
    // arrives; any other is read whole into memory.
    const bool multipart = utils::Lower(std::string(HeadField(head, "Content-Type").value_or("")))
                               .find("multipart") != std::string::npos;
    const uint64_t most = multipart ? opts.max_body : std::min(opts.max_body, opts.max_whole_body);
    if (framing.length && *framing.length > most) {
      SendRefusal(fd, 413, "Payload Too Large",
                  "Ukuran permintaan melebihi batas " + std::to_string(most >> 20) + " MiB");
      Close(fd);
      return false;
    }
    const std::string session_key = SessionKey(head);
    RequestSlot session{*this, session_key, UserKey(session_key, strm.Unread())};
    if (!session.Enter()) {
      SendRefusal(fd, 429, "Too Many Requests", "Terlalu banyak permintaan");
      Close(fd);  // its body, if any, is never read
      return false;
    }
    // The library refuses methods it does not know; it parses the request as a GET and the
    // router gets the real method back (405 with Allow on a known path). Such a request's body
    // is not read, so the connection ends after it.
    const std::string method = strm.Method();
    const bool foreign = !LibraryMethod(method);
    if (foreign) strm.ReplaceMethod("GET");
    bool closed = false;
    const bool close_after = foreign || stopping;
    strm.LimitBody(framing.length, opts.body_rate, opts.body_grace);
    t_end_connection = false;
    t_slot = &session;
    bool ok = svr.ProcessOne(strm, close_after, closed, [&](httplib::Request& req) {
      if (foreign) req.method = method;
    });
    t_slot = nullptr;
    session.Leave();
    if (!ok || closed || close_after || stopping || t_end_connection) {
      Close(fd);
      return false;
    }
    return true;
  }
};

thread_local HttpServer::Impl::RequestSlot* HttpServer::Impl::t_slot = nullptr;

HttpServer::HttpServer(Handler root, ServerOptions opts) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  impl_->opts = opts;
  auto& svr = impl_->svr;
  // Our own bounds apply (ServeConnection, Serve); the library's would refuse a restore.
  svr.set_payload_max_length(static_cast<size_t>(opts.max_body));
  // Accepting only hands the connection to the waiting room; two threads are plenty for that.
  svr.new_task_queue = [] { return new httplib::ThreadPool(2); };
  // The library's default shares the port between processes (SO_REUSEPORT), so a second
  // instance would bind without error; only the quick rebind after a restart is wanted.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  Impl* impl = impl_.get();
  svr.on_accept = [impl](int fd) {
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);  // stream chunks leave at once
    impl->room->Admit(fd, {}, true);
  };
  // The library has no routes for CONNECT and TRACE, so every method whose body it does not
  // read is taken before its routing; the body methods use the reader form of its routes. A
  // body method with neither Content-Length nor Transfer-Encoding has an empty body (the
  // library would read until the client closes).
  svr.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    if ((req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
         req.method == "DELETE") &&
        (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")))
      return httplib::Server::HandlerResponse::Unhandled;
    impl->Serve(req, res, nullptr);
    return httplib::Server::HandlerResponse::Handled;
  });
  auto with_reader = [impl](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
    impl->Serve(req, res, &reader);
  };
  const std::string any = "[\\s\\S]*";
  svr.Post(any, with_reader);
  svr.Put(any, with_reader);
  svr.Patch(any, with_reader);
  svr.Delete(any, with_reader);

  svr.set_exception_handler(
      [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "pengecualian tak dikenal";
        try {
          std::rethrow_exception(ep);
        } catch (const std::exception& e) {
          what = e.what();
        } catch (...) {
        }
        ROVALT_LOG("❌ Gagal menangani {} {}: {}", req.method, req.path, what);
        res.headers.clear();
        res.status = 500;
        res.set_content("500 Internal Server Error\n", "text/plain; charset=utf-8");
      });
}

HttpServer::~HttpServer() = default;

bool HttpServer::Bind(const std::string& host, int port, std::string& error) {
  errno = 0;
  int bound = port == 0 ? impl_->svr.bind_to_any_port(host)
                        : (impl_->svr.bind_to_port(host, port) ? port : -1);
  if (bound > 0) {
    impl_->svr.WidenBacklog();
    impl_->port = bound;
    return true;
  }
  std::string cause = errno != 0 ? std::generic_category().message(errno) : "cannot bind";
  cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
  error = "listen tcp " + host + ":" + std::to_string(port) + ": bind: " + cause;
  return false;
}

int HttpServer::Port() const { return impl_->port; }

bool HttpServer::Listen() {
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stop_requested) return true;
    impl_->listening = true;
  }
  WaitingRoomOptions room;
  room.head_timeout = impl_->opts.head_timeout;
  room.idle_timeout = impl_->opts.idle_timeout;
  room.max_head = impl_->opts.max_head;
  room.max_body = impl_->opts.room_body;
  room.body_timeout = impl_->opts.body_timeout;
  room.body_grace = impl_->opts.body_grace;
  room.body_rate = impl_->opts.body_rate;
  Impl* impl = impl_.get();
  impl_->room = std::make_unique<WaitingRoom>(
      room, [impl](int fd, std::string pending) { impl->Dispatch(fd, std::move(pending)); });
  impl_->workers.Start(impl_->opts.workers, impl_->opts.max_workers);
  impl_->reserve.Start(impl_->opts.reserve, impl_->opts.max_reserve);
  if (impl_->opts.trim_after > std::chrono::milliseconds(0))
    impl_->trimmer = std::thread([impl] { impl->TrimWhenQuiet(); });
  bool ok = impl_->svr.listen_after_bind();
  // Waiting connections go at once; running requests end and their connections close.
  impl_->stopping = true;
  impl_->room->Stop();
  impl_->workers.Join();
  impl_->reserve.Join();
  {
    std::lock_guard lock(impl_->shares_mu);
    impl_->trim_stop = true;
  }
  impl_->quiet.notify_all();
  if (impl_->trimmer.joinable()) impl_->trimmer.join();
  {
    std::lock_guard lock(impl_->mu);
    impl_->done = true;
  }
  impl_->cv.notify_all();
  return ok;
}

bool HttpServer::Shutdown(std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  std::unique_lock lock(impl_->mu);
  impl_->stop_requested = true;
  if (!impl_->listening) return true;
  // The library ignores a stop that comes before its accept loop runs.
  while (!impl_->svr.is_running() && !impl_->done) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    impl_->cv.wait_for(lock, std::chrono::milliseconds(1));
  }
  // It then waits for running requests and for idle keep-alive connections without a limit.
  if (!impl_->done) impl_->svr.stop();
  return impl_->cv.wait_until(lock, deadline, [this] { return impl_->done; });
}

}  // namespace rovalt::http
