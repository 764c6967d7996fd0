#include "http/server.h"

#include <httplib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::http {
namespace {

constexpr size_t kPayloadLimit = size_t{1} << 30;
constexpr size_t kFileChunk = 64 * 1024;

bool IEquals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Fields the library adds to the request for its own handlers; the client did not send them.
bool LibraryField(std::string_view name) {
  return IEquals(name, "REMOTE_ADDR") || IEquals(name, "REMOTE_PORT") ||
         IEquals(name, "LOCAL_ADDR") || IEquals(name, "LOCAL_PORT");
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

// Reads the body straight into `body`, sized once from Content-Length, so a large upload costs
// one copy of itself.
bool ReadWhole(const httplib::Request& raw, const httplib::ContentReader& reader,
               std::string& body) {
  const std::string length = raw.get_header_value("Content-Length");
  size_t n = 0;
  std::from_chars(length.data(), length.data() + length.size(), n);
  body.reserve(std::min(n, kPayloadLimit));
  return reader([&body](const char* data, size_t size) {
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
  MultipartBody(httplib::Request& raw, const httplib::ContentReader& reader)
      : raw_(raw), reader_(reader), type_(raw.get_header_value("Content-Type")) {}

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
        [&](const char* data, size_t size) { return on_data(data, size); });
    return Finish(ok);
  }

  bool ReadRaw(const std::function<bool(const char*, size_t)>& on_data) {
    if (state_ != State::kUnread) return false;
    SetField(raw_, "Content-Type", "application/octet-stream");
    return Finish(reader_([&](const char* data, size_t size) { return on_data(data, size); }));
  }

  // After the handler returned (or threw).
  void Settle() {
    if (state_ == State::kUnread) ReadRaw([](const char*, size_t) { return true; });
    if (state_ == State::kBroken) SetField(raw_, "Connection", "close");
  }

 private:
  enum class State { kUnread, kRead, kBroken };

  bool Finish(bool ok) {
    SetField(raw_, "Content-Type", type_);
    state_ = ok ? State::kRead : State::kBroken;
    return ok;
  }

  httplib::Request& raw_;
  const httplib::ContentReader& reader_;
  const std::string type_;
  State state_ = State::kUnread;
};

class ChunkSink : public StreamSink {
 public:
  explicit ChunkSink(httplib::DataSink& sink) : sink_(sink) {}
  bool Write(std::string_view data) override {
    // An empty write would tell the library that the stream has ended.
    if (ok_ && !data.empty()) ok_ = sink_.write(data.data(), data.size());
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  httplib::DataSink& sink_;
  bool ok_ = true;
};

httplib::ContentProviderWithoutLength StreamProvider(std::shared_ptr<StreamFn> fn) {
  return [fn = std::move(fn)](size_t, httplib::DataSink& sink) {
    ChunkSink out(sink);
    try {
      (*fn)(out);
    } catch (const std::exception& e) {
      ROVALT_LOG("❌ Gagal mengalirkan balasan: {}", e.what());
      return false;
    } catch (...) {
      ROVALT_LOG("❌ Gagal mengalirkan balasan: pengecualian tak dikenal");
      return false;
    }
    if (!out.ok()) return false;
    sink.done();
    return true;
  };
}

// The library serves the ranges as they were asked; ranges past the end are dropped and open
// ones clamped to the file. False when none is left.
bool FitRanges(httplib::Ranges& ranges, uint64_t size) {
  const auto n = static_cast<ssize_t>(size);
  httplib::Ranges fit;
  for (auto [first, last] : ranges) {
    if (first == -1) {
      if (last > 0 && n > 0) fit.emplace_back(first, last);  // the last `last` bytes
      continue;
    }
    if (first >= n) continue;
    if (last == -1 || last >= n) last = n - 1;
    if (last >= first) fit.emplace_back(first, last);
  }
  ranges = std::move(fit);
  return !ranges.empty();
}

void WriteFile(httplib::Request& raw, const Response::FileBody& file, const std::string& type,
               httplib::Response& hres) {
  if (hres.status != 200) raw.ranges.clear();
  if (!raw.ranges.empty()) {
    if (!FitRanges(raw.ranges, file.size)) {
      hres.status = 416;
      hres.set_header("Content-Range", "bytes */" + std::to_string(file.size));
      return;
    }
    hres.status = 206;
  }
  if (file.size == 0) return;  // the library takes no provider for nothing; empty says the same
  auto in = std::make_shared<std::ifstream>(file.path, std::ios::binary);
  if (!*in) throw Error("Gagal membuka berkas balasan " + file.path);
  hres.set_content_provider(
      file.size, type, [in](size_t offset, size_t length, httplib::DataSink& sink) {
        std::array<char, kFileChunk> buf;
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buf.data(), static_cast<std::streamsize>(std::min(length, buf.size())));
        auto got = in->gcount();
        return got > 0 && sink.write(buf.data(), static_cast<size_t>(got));
      });
}

void WriteReply(httplib::Request& raw, Response& res, httplib::Response& hres) {
  hres.status = res.status();
  const bool provided = res.stream() || res.file();
  for (const auto& [name, value] : res.headers().All()) {
    // The library writes the framing fields itself, and for streams and files the content type.
    if (IEquals(name, "Content-Length") || IEquals(name, "Transfer-Encoding") ||
        (provided && IEquals(name, "Content-Type")))
      continue;
    hres.set_header(name, value);
  }
  std::string type = res.headers().Get("Content-Type");
  if (type.empty()) type = "application/octet-stream";
  if (res.file()) return WriteFile(raw, *res.file(), type, hres);
  // Only file replies answer ranges; the library would cut any body otherwise.
  raw.ranges.clear();
  if (res.stream()) return hres.set_chunked_content_provider(type, StreamProvider(res.stream()));
  // The reply is dropped right after this; its body moves instead of being copied.
  hres.body = res.TakeBody();
}

}  // namespace

struct HttpServer::Impl {
  Handler root;
  httplib::Server svr;
  int port = 0;
  std::mutex mu;
  std::condition_variable cv;
  bool stop_requested = false;
  bool listening = false;
  bool done = false;

  // `reader` is null for the methods whose body the library does not read (GET, HEAD, ...).
  void Serve(const httplib::Request& hreq, httplib::Response& hres,
             const httplib::ContentReader* reader) const {
    // The library's request is const to handlers but is the connection's own object; its
    // fields steer how the library reads the body and writes our reply.
    auto& raw = const_cast<httplib::Request&>(hreq);
    Request req = Convert(raw);
    std::optional<MultipartBody> multipart;
    if (reader && Lower(raw.get_header_value("Content-Type")).find("multipart") !=
                      std::string::npos) {
      MultipartBody& body = multipart.emplace(raw, *reader);
      req.multipart = true;
      req.read_multipart = [&body](auto on_part, auto on_data) {
        return body.ReadParts(on_part, on_data);
      };
      req.read_body = [&body](auto on_data) { return body.ReadRaw(on_data); };
    } else if (reader && !ReadWhole(raw, *reader, req.body)) {
      if (hres.status == -1) hres.status = 400;  // else the library's 413 or 400 stands
      return;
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
    if (multipart) multipart->Settle();
    WriteReply(raw, res, hres);
  }
};

HttpServer::HttpServer(Handler root) : impl_(std::make_unique<Impl>()) {
  impl_->root = std::move(root);
  auto& svr = impl_->svr;
  svr.set_read_timeout(std::chrono::minutes(30));
  svr.set_write_timeout(std::chrono::minutes(30));
  svr.set_keep_alive_timeout(120);
  svr.set_keep_alive_max_count(100000);
  svr.set_payload_max_length(kPayloadLimit);
  svr.set_tcp_nodelay(true);  // stream chunks leave at once
  svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // The library's default shares the port between processes (SO_REUSEPORT), so a second
  // instance would bind without error; only the quick rebind after a restart is wanted.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });

  Impl* impl = impl_.get();
  // The library has no routes for CONNECT and TRACE, so every method whose body it does not
  // read is taken before its routing; the body methods use the reader form of its routes.
  svr.set_pre_routing_handler([impl](const httplib::Request& req, httplib::Response& res) {
    if (req.method == "POST" || req.method == "PUT" || req.method == "PATCH" ||
        req.method == "DELETE")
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
  bool ok = impl_->svr.listen_after_bind();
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
