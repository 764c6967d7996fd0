/*
 * Answers a page request from the embedded files first and passes the rest to the root handler in
 * process. The handler that MakeAssetServer returns tries a GET or HEAD against the file list,
 * then builds a request with WindowRequest, runs root and copies status, headers and one form of
 * content into the reply. Both routes decode the path with PercentDecode.
 */
#include "app/asset_server.h"

#include <fmt/format.h>

#include "http/file_server.h"
#include "pkg/logger/logger.h"

namespace rovalt::app {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A % counts as an escape only with two hex digits after it: %2F gives 2 * 16 + 15 = 47, a
    // slash, while the % in 100% is kept. Decoded output is not scanned again, so %2525 becomes
    // %25.
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else if (plus_is_space && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

std::multimap<std::string, std::string> ParseQuery(std::string_view q) {
  std::multimap<std::string, std::string> out;
  while (!q.empty()) {
    // Splitting comes before decoding, so an escaped %26 stays inside its value. a=1&&b&a=x+y
    // gives a twice, with 1 and x y, and b with an empty value.
    const size_t amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    out.emplace(PercentDecode(pair.substr(0, eq), true),
                eq == std::string_view::npos ? "" : PercentDecode(pair.substr(eq + 1), true));
  }
  return out;
}

// What the stream of a reply writes through.
class CallbackSink : public http::StreamSink {
 public:
  explicit CallbackSink(const std::function<bool(std::string_view)>& write) : write_(write) {}
  bool Write(std::string_view data) override { return write_(data); }

 private:
  const std::function<bool(std::string_view)>& write_;
};

}  // namespace

http::Request WindowRequest(std::string method, std::string_view raw_path, std::string_view query) {
  http::Request req;
  req.method = std::move(method);
  req.raw_path = raw_path.empty() ? "/" : std::string(raw_path);
  req.path = PercentDecode(req.raw_path, false);
  req.query = std::string(query);
  req.query_params = ParseQuery(query);
  req.headers.Set("Host", "app");
  req.remote_addr = "127.0.0.1";
  return req;
}

SchemeHandler MakeAssetServer(http::Handler root, std::span<const embedded::File> files) {
  return [root = std::move(root), files](const platform::SchemeRequest& in,
                                         platform::SchemeReply& out) {
    if (in.method == "GET" || in.method == "HEAD") {
      std::string rel = PercentDecode(in.raw_path, false);
      // /js/app.js becomes js/app.js. The check for empty is needed because substr(1) on an empty
      // string throws, and this runs outside the try below.
      rel = rel == "/" ? "index.html" : rel.substr(rel.empty() ? 0 : 1);
      for (const auto& f : files) {
        if (f.path != rel) continue;
        std::string type = http::ContentTypeByExtension(rel);
        if (rel.ends_with(".html")) type = "text/html; charset=utf-8";
        out.status = 200;
        out.headers = {{"Content-Type", type.empty() ? "application/octet-stream" : type}};
        if (in.method == "GET") out.body.assign(f.data);
        return;
      }
    }

    http::Request req = WindowRequest(in.method, in.raw_path, in.query);
    for (const auto& [name, value] : in.headers) req.headers.Add(name, value);
    // Set again because the copied headers may carry their own Host.
    req.headers.Set("Host", "app");
    req.body = in.body;
    http::Response res;
    try {
      root(req, res);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ Asset server: {} {} gagal: {}", in.method, in.raw_path, e.what());
      // A fresh response drops whatever root had set before it threw.
      res = http::Response();
      res.WriteHeader(500);
    }
    out.status = res.status();
    for (const auto& [name, value] : res.headers().All()) out.headers.emplace_back(name, value);
    if (res.file()) {
      out.file_path = res.file()->path;
    } else if (auto stream = res.stream()) {
      // The lambda holds its own copy of stream, since res is local and the reply can outlive this
      // call.
      out.stream = [stream](const std::function<bool(std::string_view)>& write) {
        CallbackSink sink(write);
        (*stream)(sink);
      };
    } else {
      out.body = res.TakeBody();
    }
  };
}

}  // namespace rovalt::app
