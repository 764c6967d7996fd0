#include "http/waiting_room.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::http {

size_t HeadEnd(std::string_view data) {
  size_t at = data.find("\r\n\r\n");
  return at == std::string_view::npos ? std::string_view::npos : at + 4;
}

std::optional<std::string_view> HeadField(std::string_view head, std::string_view name) {
  size_t at = head.find("\r\n");  // past the request line
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const size_t begin = at + 2;
    const size_t eol = head.find("\r\n", begin);
    if (eol == std::string_view::npos || eol == begin) break;
    std::string_view line = head.substr(begin, eol - begin);
    const size_t colon = line.find(':');
    if (colon == name.size() && utils::EqualFold(line.substr(0, colon), name))
      return utils::TrimSpace(line.substr(colon + 1));
    at = eol;
  }
  return std::nullopt;
}

BodyFraming FramingOf(std::string_view head) {
  BodyFraming f;
  if (auto v = HeadField(head, "Content-Length")) {
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec == std::errc() && end == v->data() + v->size() && !v->empty())
      f.length = n;
    else
      f.bad_length = true;
  }
  f.chunked = HeadField(head, "Transfer-Encoding").has_value();
  f.expect = HeadField(head, "Expect").has_value();
  return f;
}

bool AwaitedBody(const BodyFraming& f, size_t max_body) {
  return !f.chunked && !f.expect && f.length && *f.length > 0 && *f.length <= max_body;
}

bool RequestReady(std::string_view pending, size_t max_body) {
  const size_t end = HeadEnd(pending);
  if (end == std::string_view::npos) return false;
  const BodyFraming f = FramingOf(pending.substr(0, end));
  return !AwaitedBody(f, max_body) || pending.size() - end >= *f.length;
}

namespace {

using Clock = std::chrono::steady_clock;

// How often the deadlines are looked at; a wait ends at most this much after its limit.
constexpr auto kTick = std::chrono::milliseconds(200);

void SendAndClose(int fd, std::string_view reply) {
  if (!reply.empty()) (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::close(fd);
}

constexpr std::string_view kTimeoutReply =
    "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kTooLargeReply =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

}  // namespace

struct WaitingRoom::Impl {
  enum class Phase { kHead, kBody, kLinger };
  struct Entry {
    std::string pending;
    Clock::time_point deadline;
    Clock::time_point body_end;  // kBody: by when the whole body must be here
    Phase phase = Phase::kHead;
    size_t need = 0;  // kBody: the bytes of head and body together
    size_t body = 0;  // kBody: the body's share of the room's budget
  };
  enum class Verdict { kWait, kReady, kTooLarge };

  WaitingRoomOptions opts;
  Ready ready;
  int ep = -1;
  int wake = -1;
  mutable std::mutex mu;
  bool stopped = false;
  std::unordered_map<int, Entry> entries;
  size_t awaited = 0;     // bytes of the bodies awaited; guarded by mu
  std::vector<char> buf;  // the room thread's only
  std::thread thread;

  // REQUIRES: mu held. Forgets `fd` and stops watching it; the caller closes or hands it on.
  Entry Take(int fd) {
    auto it = entries.find(fd);
    Entry e = std::move(it->second);
    entries.erase(it);
    awaited -= e.body;
    ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
    return e;
  }

  // REQUIRES: mu held. What `e.pending` allows now; a head that is there turns the entry to
  // waiting for its body when the body is short enough to be awaited here (and counts it against
  // the budget, given back by Take or Forget).
  Verdict Judge(Entry& e) {
    if (e.phase == Phase::kHead) {
      const size_t end = HeadEnd(e.pending);
      if (end == std::string_view::npos)
        return e.pending.size() >= opts.max_head ? Verdict::kTooLarge : Verdict::kWait;
      const BodyFraming f = FramingOf(std::string_view(e.pending).substr(0, end));
      // Chunked bodies, clients waiting for "100 Continue" and long bodies are the workers'.
      if (!AwaitedBody(f, opts.max_body) || awaited + *f.length > opts.body_budget)
        return Verdict::kReady;
      e.phase = Phase::kBody;
      e.need = end + static_cast<size_t>(*f.length);
      e.body = static_cast<size_t>(*f.length);
      awaited += e.body;
      e.deadline = Clock::now() + opts.body_timeout;
      e.body_end = Clock::time_point::max();
      if (opts.body_rate > 0)
        e.body_end = Clock::now() + opts.body_grace +
                     std::chrono::milliseconds(*f.length * 1000 / opts.body_rate);
    }
    return e.pending.size() >= e.need ? Verdict::kReady : Verdict::kWait;
  }
  // REQUIRES: mu held. Gives back the budget of an entry that leaves without Take.
  void Forget(const Entry& e) { awaited -= e.body; }

  // Reads what the socket holds (edge-triggered: until it would block) into the entry, or drops
  // it for a lingering one; then hands the connection on, refuses it or lets it wait.
  void Check(int fd) {
    std::unique_lock lock(mu);
    auto it = entries.find(fd);
    if (it == entries.end()) return;
    Entry& e = it->second;
    for (;;) {
      size_t want = buf.size();
      if (e.phase == Phase::kHead)
        want = std::min(want, opts.max_head - std::min(opts.max_head, e.pending.size()));
      else if (e.phase == Phase::kBody)
        want = std::min(want, e.need - std::min(e.need, e.pending.size()));
      ssize_t n = want == 0 ? 0 : ::recv(fd, buf.data(), want, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0 && want != 0) {  // closed by the client, or broken
        Take(fd);
        lock.unlock();
        ::close(fd);
        return;
      }
      if (e.phase == Phase::kLinger) continue;
      e.pending.append(buf.data(), static_cast<size_t>(n));
      if (e.phase == Phase::kBody)
        e.deadline = std::min(Clock::now() + opts.body_timeout, e.body_end);
      switch (Judge(e)) {
        case Verdict::kWait:
          continue;
        case Verdict::kReady: {
          Entry taken = Take(fd);
          lock.unlock();
          ready(fd, std::move(taken.pending));
          return;
        }
        case Verdict::kTooLarge:
          Take(fd);
          lock.unlock();
          SendAndClose(fd, kTooLargeReply);
          return;
      }
    }
  }

  void Expire() {
    std::vector<std::pair<int, std::string_view>> gone;  // descriptor, what it is told
    {
      std::lock_guard lock(mu);
      const auto now = Clock::now();
      std::vector<int> due;
      for (const auto& [fd, e] : entries)
        if (e.deadline <= now) due.push_back(fd);
      for (int fd : due) {
        Entry e = Take(fd);
        // A client that never started a request just had its keep-alive end, and a lingering
        // one has had its reply; one stuck half-way through its head or body is told why.
        const bool begun = e.phase != Phase::kLinger && !e.pending.empty();
        gone.emplace_back(fd, begun ? kTimeoutReply : std::string_view());
      }
    }
    for (auto [fd, reply] : gone) SendAndClose(fd, reply);
  }

  // REQUIRES: mu held; `fd` not yet watched. False (and nothing kept) when epoll refused it.
  bool Watch(int fd, Entry e) {
    entries[fd] = std::move(e);
    // Edge-triggered: each arrival is looked at once; a socket already holding bytes reports them
    // when it is added, so nothing that came before is missed.
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    ev.data.fd = fd;
    if (::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev) == 0) return true;
    Forget(entries[fd]);
    entries.erase(fd);
    return false;
  }

  void Run() {
    std::vector<epoll_event> events(256);
    auto next_expiry = Clock::now() + kTick;
    for (;;) {
      int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()),
                           static_cast<int>(kTick.count()));
      {
        std::lock_guard lock(mu);
        if (stopped) return;
      }
      for (int i = 0; i < n; ++i) {
        if (events[i].data.fd == wake) {
          uint64_t v;
          while (::read(wake, &v, sizeof v) > 0) {
          }
          continue;
        }
        Check(events[i].data.fd);
      }
      if (Clock::now() >= next_expiry) {
        Expire();
        next_expiry = Clock::now() + kTick;
      }
    }
  }
};

WaitingRoom::WaitingRoom(WaitingRoomOptions opts, Ready ready) : impl_(std::make_unique<Impl>()) {
  impl_->opts = opts;
  impl_->ready = std::move(ready);
  impl_->buf.resize(64 * 1024);
  impl_->ep = ::epoll_create1(EPOLL_CLOEXEC);
  impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->ep < 0 || impl_->wake < 0) {
    ROVALT_LOG("❌ Gagal menyiapkan antrean koneksi HTTP: {}", std::strerror(errno));
  } else {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = impl_->wake;
    ::epoll_ctl(impl_->ep, EPOLL_CTL_ADD, impl_->wake, &ev);
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->Run(); });
}

WaitingRoom::~WaitingRoom() {
  Stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  if (impl_->ep >= 0) ::close(impl_->ep);
  if (impl_->wake >= 0) ::close(impl_->wake);
}

void WaitingRoom::Admit(int fd, std::string pending, bool first) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::unique_lock lock(impl_->mu);
  if (impl_->stopped) {
    lock.unlock();
    ::close(fd);
    return;
  }
  Impl::Entry e;
  e.pending = std::move(pending);
  e.deadline = Clock::now() + (first ? impl_->opts.head_timeout : impl_->opts.idle_timeout);
  const Impl::Verdict verdict = impl_->Judge(e);
  if (verdict != Impl::Verdict::kWait) impl_->Forget(e);
  switch (verdict) {
    case Impl::Verdict::kReady:
      lock.unlock();
      impl_->ready(fd, std::move(e.pending));
      return;
    case Impl::Verdict::kTooLarge:
      lock.unlock();
      SendAndClose(fd, kTooLargeReply);
      return;
    case Impl::Verdict::kWait:
      break;
  }
  if (!impl_->Watch(fd, std::move(e))) {
    lock.unlock();
    ::close(fd);
  }
}

void WaitingRoom::Linger(int fd) {
  ::shutdown(fd, SHUT_WR);
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  std::unique_lock lock(impl_->mu);
  Impl::Entry e;
  e.phase = Impl::Phase::kLinger;
  e.deadline = Clock::now() + impl_->opts.linger_timeout;
  if (impl_->stopped || !impl_->Watch(fd, std::move(e))) {
    lock.unlock();
    ::close(fd);
  }
}

void WaitingRoom::Stop() {
  std::vector<int> fds;
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->stopped) return;
    impl_->stopped = true;
    for (auto& [fd, e] : impl_->entries) {
      ::epoll_ctl(impl_->ep, EPOLL_CTL_DEL, fd, nullptr);
      fds.push_back(fd);
    }
    impl_->entries.clear();
    impl_->awaited = 0;
  }
  for (int fd : fds) ::close(fd);
  uint64_t one = 1;
  if (impl_->wake >= 0) (void)::write(impl_->wake, &one, sizeof one);
  if (impl_->thread.joinable() && impl_->thread.get_id() != std::this_thread::get_id())
    impl_->thread.join();
}

size_t WaitingRoom::Waiting() const {
  std::lock_guard lock(impl_->mu);
  return impl_->entries.size();
}

}  // namespace rovalt::http
