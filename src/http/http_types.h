#pragma once
// Request and reply as every handler and middleware layer of ROVALT sees them. The HTTP server
// library stays behind server.cpp; nothing else includes it.
//
// A handler fills a Response; nothing goes to the client until the whole chain has returned, so
// layers may still change the status and headers on the way out. Long replies are not built in
// memory: a handler hands over a stream (server-sent events) or a file instead of a body.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rovalt::http {

struct CaseInsensitiveLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Header fields; names compare without regard to letter case, several values per name allowed.
class Headers {
 public:
  // First value of the field, or "" when it is absent.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  std::vector<std::string> GetAll(std::string_view name) const;
  // Replaces every value of the field by this one.
  void Set(std::string_view name, std::string_view value);
  // Adds one more value (for example one Allow header per method).
  void Add(std::string_view name, std::string_view value);
  void Remove(std::string_view name);
  const std::multimap<std::string, std::string, CaseInsensitiveLess>& All() const { return map_; }

 private:
  std::multimap<std::string, std::string, CaseInsensitiveLess> map_;
};

// One part of a multipart body, as the parser meets it.
struct MultipartPart {
  std::string name;          // form field name
  std::string filename;      // empty for a value field
  std::string content_type;
};

// Streaming access to a multipart body: on_part is called at each part's start, on_data with
// its bytes in order. Either returning false stops the reading. Returns false when the body
// could not be read or parsed completely.
using MultipartReader =
    std::function<bool(std::function<bool(const MultipartPart&)> on_part,
                       std::function<bool(const char*, size_t)> on_data)>;

// Raw access to a body that was not buffered (multipart): calls on_data with the bytes in order.
using BodyReader = std::function<bool(std::function<bool(const char*, size_t)> on_data)>;

struct Request {
  std::string method;        // upper case as sent: "GET", "POST", ...
  std::string path;          // percent-decoded path, without the query
  std::string raw_path;      // the path as it came on the wire (escaped form), without the query
  std::string query;         // raw query text after "?", "" when there is none
  std::multimap<std::string, std::string> query_params;  // decoded
  Headers headers;
  std::string remote_addr;   // client address, without port
  std::string request_id;

  // The whole body for every request that is not multipart (the logger layer buffers it before
  // the handler runs). Empty for multipart requests, which are read through the readers below.
  std::string body;
  bool multipart = false;
  MultipartReader read_multipart;  // set only for multipart requests
  BodyReader read_body;            // set only for multipart requests

  // Deadline of the request's work (the time-out layer sets it); long operations check it.
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

  // URL parameters filled by the router ({userId} → "5").
  std::map<std::string, std::string> params;

  // The signed-in user's name once the session layer accepted the request; empty otherwise.
  std::string session_user;

  // The bound the server put on the body, asked of the route table from the head (0: none was
  // asked), and whether the body is beyond it: refused by its Content-Length (not a byte read),
  // or sent without a length and its reading stopped at the bound. Such a request still runs
  // through the chain, so its refusal carries the usual headers; the router answers it with the
  // route's refusal instead of running the handler, and the connection ends after the reply.
  uint64_t body_bound = 0;
  std::function<bool()> body_over_bound;
  bool BodyOverBound() const { return body_over_bound && body_over_bound(); }

  // "" when absent.
  std::string Header(std::string_view name) const { return headers.Get(name); }
  std::string Param(const std::string& name) const;
  // First value of a query parameter, "" when absent.
  std::string Query(const std::string& name) const;
  bool HasQuery(const std::string& name) const;
  bool DeadlinePassed() const { return std::chrono::steady_clock::now() > deadline; }
};

// Writes one chunk of a stream to the client at once. Returns false when the client is gone.
class StreamSink {
 public:
  virtual ~StreamSink() = default;
  virtual bool Write(std::string_view data) = 0;
};

// Produces a stream until it returns; runs after the middleware chain has finished, on the
// request's own thread. Must return when Write fails.
using StreamFn = std::function<void(StreamSink&)>;

class Response {
 public:
  int status() const { return status_; }
  // True once a status was set or a body byte, stream or file was given.
  bool written() const { return wrote_header_ || !body_.empty() || stream_ || file_; }
  bool wrote_header() const { return wrote_header_; }

  Headers& headers() { return headers_; }
  const Headers& headers() const { return headers_; }
  void SetHeader(std::string_view name, std::string_view value) { headers_.Set(name, value); }

  // Sets the status (a later call overrides an earlier one).
  void WriteHeader(int status) {
    status_ = status;
    wrote_header_ = true;
  }
  // Appends to the body.
  void Write(std::string_view data) {
    body_.append(data);
    file_bytes_ = false;
  }
  const std::string& body() const { return body_; }
  // Hands the body over without a copy (the server does, once the chain is done).
  std::string TakeBody() { return std::move(body_); }
  // Drops whatever reply content was given: body, stream and file.
  void ClearBody() {
    body_.clear();
    stream_.reset();
    stream_length_.reset();
    file_.reset();
    file_bytes_ = false;
  }

  // Convenience: status, Content-Type and the whole body.
  void Send(int status, std::string_view content_type, std::string body) {
    WriteHeader(status);
    SetHeader("Content-Type", content_type);
    body_ = std::move(body);
    file_bytes_ = false;
  }

  // Replies with a whole file's bytes held in memory (the page's copy inside the executable);
  // range requests are answered as for SendFile, so the copy answers like the file on disk.
  void SendFileBytes(int status, std::string_view content_type, std::string bytes) {
    Send(status, content_type, std::move(bytes));
    file_bytes_ = true;
  }
  // True while the body is what SendFileBytes gave.
  bool file_bytes() const { return file_bytes_; }

  // Replies with a stream instead of a body (chunked, written as it is produced). The reply is
  // never copied by any layer.
  void Stream(int status, std::string_view content_type, StreamFn fn) {
    WriteHeader(status);
    SetHeader("Content-Type", content_type);
    stream_ = std::make_shared<StreamFn>(std::move(fn));
    stream_length_.reset();
  }
  // As Stream, for a body whose length is known before its first byte: the reply says it
  // (Content-Length) instead of coming in chunks, so a client can show its progress. `fn` must
  // write exactly `length` bytes; a stream that ends short is cut off.
  void Stream(int status, std::string_view content_type, uint64_t length, StreamFn fn) {
    Stream(status, content_type, std::move(fn));
    stream_length_ = length;
  }
  const std::shared_ptr<StreamFn>& stream() const { return stream_; }
  const std::optional<uint64_t>& stream_length() const { return stream_length_; }

  // Replies with a file from disk, read as it is sent (range requests are answered by the
  // server layer). The file must exist when this is called.
  struct FileBody {
    std::string path;
    uint64_t size = 0;
  };
  void SendFile(int status, std::string_view content_type, std::string path, uint64_t size) {
    WriteHeader(status);
    SetHeader("Content-Type", content_type);
    file_ = FileBody{std::move(path), size};
  }
  const std::optional<FileBody>& file() const { return file_; }

 private:
  int status_ = 200;
  bool wrote_header_ = false;
  Headers headers_;
  std::string body_;
  std::shared_ptr<StreamFn> stream_;
  std::optional<uint64_t> stream_length_;
  std::optional<FileBody> file_;
  bool file_bytes_ = false;
};

using Handler = std::function<void(Request&, Response&)>;
using Middleware = std::function<Handler(Handler)>;

// What a route takes as its body, known from the request head alone (Router::Handle).
struct BodyBound {
  // The largest body of a request with this Content-Type (an upload's shape changes its size);
  // empty: the server's default bound.
  std::function<uint64_t(std::string_view content_type)> max_bytes;
  // Answers a body beyond it: 413 and the route's own message; empty: the default refusal
  // (RefuseBody).
  Handler refuse;
};

// The largest body a request takes, asked by the server from its head (method, decoded path,
// headers; no body yet) before a byte of the body is read.
using BodyBoundFn = std::function<uint64_t(const Request& head)>;

// The user whose share of the server a session's requests count against, asked by the server
// with the token of a request's Authorization value before its body is read; "" for a token of
// no live session.
using ShareKeyFn = std::function<std::string(const std::string& token)>;

// Thrown by a handler to abort its reply without an answer; the recovery layer passes it on to
// the logger layer, which logs it and answers 500.
struct AbortHandler {};

}  // namespace rovalt::http
