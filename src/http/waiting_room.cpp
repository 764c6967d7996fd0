#include "http/waiting_room.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "pkg/logger/logger.h"

namespace rovalt::http {

size_t HeadEnd(std::string_view data) {
  size_t at = data.find("\r\n\r\n");
  return at == std::string_view::npos ? std::string_view::npos : at + 4;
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
  struct Entry {
    std::string pending;
    Clock::time_point deadline;
  };

  WaitingRoomOptions opts;
  Ready ready;
  int ep = -1;
  int wake = -1;
  mutable std::mutex mu;
  bool stopped = false;
  std::unordered_map<int, Entry> entries;
  std::vector<char> peek;  // the room thread's only
  std::thread thread;

  // REQUIRES: mu held. Forgets `fd` and stops watching it; the caller closes or hands it on.
  Entry Take(int fd) {
    auto it = entries.find(fd);
    Entry e = std::move(it->second);
    entries.erase(it);
    ::epoll_ctl(ep, EPOLL_CTL_DEL, fd, nullptr);
    return e;
  }

  // Bytes the socket holds beyond `pending`, peeked into `peek`; -1 on EOF or a broken socket,
  // -2 when nothing is there yet.
  ssize_t Peek(int fd, size_t room) {
    ssize_t n = ::recv(fd, peek.data(), std::max<size_t>(room, 1), MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return -2;
    return -1;
  }

  void Check(int fd) {
    std::unique_lock lock(mu);
    auto it = entries.find(fd);
    if (it == entries.end()) return;
    const std::string& pending = it->second.pending;
    const size_t room = opts.max_head > pending.size() ? opts.max_head - pending.size() : 0;
    ssize_t n = Peek(fd, room);
    if (n == -2) return;
    if (n == -1) {
      Take(fd);
      lock.unlock();
      ::close(fd);
      return;
    }
    std::string_view seen(peek.data(), static_cast<size_t>(n));
    bool complete;
    if (pending.empty()) {
      complete = HeadEnd(seen) != std::string_view::npos;
    } else {
      std::string joined = pending;
      joined.append(seen);
      complete = HeadEnd(joined) != std::string_view::npos;
    }
    if (complete) {
      Entry e = Take(fd);
      lock.unlock();
      ready(fd, std::move(e.pending));
      return;
    }
    if (pending.size() + static_cast<size_t>(n) >= opts.max_head) {
      Take(fd);
      lock.unlock();
      SendAndClose(fd, kTooLargeReply);
    }
  }

  void Expire() {
    std::vector<std::pair<int, bool>> gone;  // descriptor, whether it had begun a request
    {
      std::lock_guard lock(mu);
      const auto now = Clock::now();
      std::vector<int> due;
      for (const auto& [fd, e] : entries)
        if (e.deadline <= now) due.push_back(fd);
      for (int fd : due) {
        bool begun = !entries[fd].pending.empty() || Peek(fd, 1) > 0;
        Take(fd);
        gone.emplace_back(fd, begun);
      }
    }
    // A client that never started a request just had its keep-alive end; one stuck half-way
    // through its head is told why.
    for (auto [fd, begun] : gone) SendAndClose(fd, begun ? kTimeoutReply : std::string_view());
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
  impl_->peek.resize(opts.max_head);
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
  if (HeadEnd(pending) != std::string_view::npos) {
    lock.unlock();
    impl_->ready(fd, std::move(pending));
    return;
  }
  const auto limit = first ? impl_->opts.head_timeout : impl_->opts.idle_timeout;
  impl_->entries[fd] = Impl::Entry{std::move(pending), Clock::now() + limit};
  // Edge-triggered: each arrival is looked at once; a socket already holding bytes reports them
  // when it is added, so nothing that came before is missed.
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  ev.data.fd = fd;
  if (::epoll_ctl(impl_->ep, EPOLL_CTL_ADD, fd, &ev) != 0) {
    impl_->entries.erase(fd);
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
