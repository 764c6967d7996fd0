#include "http/router.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "http/response_helper.h"
#include "pkg/utils/error.h"

namespace rovalt::http {
namespace {

constexpr std::array<std::string_view, 9> kMethods = {
    "CONNECT", "DELETE", "GET", "HEAD", "OPTIONS", "PATCH", "POST", "PUT", "TRACE"};

bool KnownMethod(std::string_view m) {
  return std::find(kMethods.begin(), kMethods.end(), m) != kMethods.end();
}

// One piece of a segment pattern: static text or a parameter name.
struct Part {
  bool param = false;
  std::string text;
};

std::vector<Part> ParseSegment(std::string_view seg) {
  std::vector<Part> parts;
  size_t i = 0;
  while (i < seg.size()) {
    if (seg[i] == '{') {
      size_t close = seg.find('}', i);
      if (close == std::string_view::npos || close == i + 1 ||
          seg.substr(i + 1, close - i - 1).find('{') != std::string_view::npos)
        throw Error("parameter rusak pada segmen \"" + std::string(seg) + "\"");
      // Two parameters in a row would have no text to tell where the first one ends.
      if (!parts.empty() && parts.back().param)
        throw Error("dua parameter berurutan pada segmen \"" + std::string(seg) + "\"");
      parts.push_back({true, std::string(seg.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else {
      size_t next = std::min(seg.find('{', i), seg.size());
      parts.push_back({false, std::string(seg.substr(i, next - i))});
      i = next;
    }
  }
  return parts;
}

// The segment's parts in order; a parameter ends at the first occurrence of the character that
// follows it in the pattern, or at the end of the segment. Appends the values to `out`.
bool MatchSegment(const std::vector<Part>& parts, std::string_view seg,
                  std::vector<std::pair<std::string_view, std::string_view>>& out) {
  size_t pos = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& p = parts[i];
    if (!p.param) {
      if (seg.substr(pos, p.text.size()) != p.text) return false;
      pos += p.text.size();
      continue;
    }
    size_t end = i + 1 < parts.size() ? seg.find(parts[i + 1].text[0], pos) : seg.size();
    if (end == std::string_view::npos || end == pos) return false;
    out.emplace_back(p.text, seg.substr(pos, end - pos));
    pos = end;
  }
  return pos == seg.size();
}

}  // namespace

void RefuseBody(Request& req, Response& res) {
  const uint64_t mib = uint64_t{1} << 20;
  const std::string size = req.body_bound >= mib && req.body_bound % mib == 0
                               ? std::to_string(req.body_bound / mib) + " MiB"
                               : std::to_string(req.body_bound) + " byte";
  JSON(res, 413, "01", "Ukuran permintaan melebihi batas " + size);
}

void NotFound(Response& res) {
  res.Send(404, "text/plain; charset=utf-8", "404 page not found\n");
  res.SetHeader("X-Content-Type-Options", "nosniff");
}

struct Router::Route {
  Handler handler;
  BodyBound bound;
};

struct Router::Node {
  struct ParamEdge {
    std::string key;  // the segment as written, "{type}-backup-file"
    std::vector<Part> parts;
    std::unique_ptr<Node> node;
  };
  std::map<std::string, std::unique_ptr<Node>, std::less<>> statics;
  std::vector<ParamEdge> params;
  std::map<std::string, Route, std::less<>> handlers;  // by method; sorted for the Allow list
  std::shared_ptr<Router> sub;
  Handler mounted;
};

// State of one match: the parameters along the current branch and the first pattern that
// matched without the request's method.
struct Router::Search {
  std::vector<std::pair<std::string_view, std::string_view>> params;
  const Node* not_allowed = nullptr;

  void Fill(Request& req) const {
    for (const auto& [name, value] : params) req.params[std::string(name)] = std::string(value);
  }
};

Router::Router() : root_(std::make_unique<Node>()) {}
Router::~Router() = default;

Router::Node& Router::Insert(std::string_view path) {
  Node* node = root_.get();
  if (path.empty()) return *node;
  if (path.front() != '/') throw Error("pola rute harus diawali \"/\": " + std::string(path));
  size_t pos = 1;
  while (true) {
    size_t slash = std::min(path.find('/', pos), path.size());
    std::string_view seg = path.substr(pos, slash - pos);
    if (seg.find('{') == std::string_view::npos) {
      auto& child = node->statics[std::string(seg)];
      if (!child) child = std::make_unique<Node>();
      node = child.get();
    } else {
      auto& edges = node->params;
      auto it = std::find_if(edges.begin(), edges.end(), [&](auto& e) { return e.key == seg; });
      if (it == edges.end()) {
        edges.push_back({std::string(seg), ParseSegment(seg), std::make_unique<Node>()});
        // A parameter bounded by text inside its segment is more specific than one that takes
        // the whole segment, so it is tried first.
        std::stable_partition(edges.begin(), edges.end(), [](auto& e) { return e.parts.size() > 1; });
        it = std::find_if(edges.begin(), edges.end(), [&](auto& e) { return e.key == seg; });
      }
      node = it->node.get();
    }
    if (slash == path.size()) return *node;
    pos = slash + 1;
  }
}

void Router::Handle(std::string_view method, std::string_view pattern, Handler h,
                    BodyBound bound) {
  try {
    if (!KnownMethod(method)) throw Error("metode tidak dikenal: " + std::string(method));
    if (pattern.empty()) throw Error("pola rute kosong");
    Insert(pattern).handlers[std::string(method)] = Route{std::move(h), std::move(bound)};
  } catch (const Error& e) {
    throw Wrap("Gagal mendaftarkan rute " + std::string(method) + " " + std::string(pattern), e);
  }
}

void Router::Mount(std::string_view prefix, std::shared_ptr<Router> sub) {
  try {
    while (!prefix.empty() && prefix.back() == '/') prefix.remove_suffix(1);
    Node& node = Insert(prefix);
    if (node.sub || node.mounted) throw Error("jalur sudah terpasang");
    node.sub = std::move(sub);
  } catch (const Error& e) {
    throw Wrap("Gagal memasang router pada " + std::string(prefix), e);
  }
}

void Router::Mount(std::string_view prefix, Handler h) {
  auto holder = std::make_shared<Router>();
  holder->root_->mounted = std::move(h);
  Mount(prefix, std::move(holder));
}

void Router::Group(std::string_view prefix, const std::function<void(Router&)>& fill) {
  auto sub = std::make_shared<Router>();
  fill(*sub);
  Mount(prefix, std::move(sub));
}

void Router::Serve(Request& req, Response& res) const {
  if (!KnownMethod(req.method)) {
    // Never served, but the caller learns what the path takes.
    if (!req.path.empty() && req.path.front() == '/')
      for (const auto& m : Methods(*root_, req.path)) res.headers().Add("Allow", m);
    res.WriteHeader(405);
    return;
  }
  Dispatch(req.path, req, res);
}

std::vector<std::string> Router::Methods(const Node& node, std::string_view rest) {
  if (rest.empty()) {
    std::vector<std::string> out;
    for (const auto& entry : node.handlers) out.push_back(entry.first);
    if (!out.empty()) return out;
  } else {
    size_t slash = std::min(rest.find('/', 1), rest.size());
    std::string_view seg = rest.substr(1, slash - 1);
    std::string_view after = rest.substr(slash);
    if (auto it = node.statics.find(seg); it != node.statics.end()) {
      if (auto found = Methods(*it->second, after); !found.empty()) return found;
    }
    std::vector<std::pair<std::string_view, std::string_view>> scratch;
    for (const auto& edge : node.params) {
      scratch.clear();
      if (MatchSegment(edge.parts, seg, scratch)) {
        if (auto found = Methods(*edge.node, after); !found.empty()) return found;
      }
    }
  }
  if (node.sub) return Methods(*node.sub->root_, rest.empty() ? std::string_view("/") : rest);
  return {};
}

std::optional<uint64_t> Router::BodyBoundOf(std::string_view method, std::string_view path,
                                            std::string_view content_type) const {
  const Route* route = nullptr;
  if (path.empty() || path.front() != '/' || !Find(*root_, method, path, route) || !route ||
      !route->bound.max_bytes)
    return std::nullopt;
  return route->bound.max_bytes(content_type);
}

// The same order as Walk.
bool Router::Find(const Node& node, std::string_view method, std::string_view rest,
                  const Route*& route) {
  if (rest.empty()) {
    if (auto it = node.handlers.find(method); it != node.handlers.end()) {
      route = &it->second;
      return true;
    }
  } else {
    size_t slash = std::min(rest.find('/', 1), rest.size());
    std::string_view seg = rest.substr(1, slash - 1);
    std::string_view after = rest.substr(slash);
    if (auto it = node.statics.find(seg);
        it != node.statics.end() && Find(*it->second, method, after, route))
      return true;
    std::vector<std::pair<std::string_view, std::string_view>> scratch;
    for (const auto& edge : node.params) {
      scratch.clear();
      if (MatchSegment(edge.parts, seg, scratch) && Find(*edge.node, method, after, route))
        return true;
    }
  }
  if (node.mounted) {
    route = nullptr;
    return true;
  }
  if (node.sub) {
    // A sub-router answers whatever reaches it (404 or 405 included).
    route = nullptr;
    Find(*node.sub->root_, method, rest.empty() ? std::string_view("/") : rest, route);
    return true;
  }
  return false;
}

void Router::Dispatch(std::string_view path, Request& req, Response& res) const {
  Search search;
  if (!path.empty() && path.front() == '/' && Walk(*root_, path, req, res, search)) return;
  if (!search.not_allowed) return NotFound(res);
  for (const auto& entry : search.not_allowed->handlers) res.headers().Add("Allow", entry.first);
  res.WriteHeader(405);
}

// `rest` is the unmatched part of the path: empty, or starting with "/".
bool Router::Walk(const Node& node, std::string_view rest, Request& req, Response& res,
                  Search& search) const {
  if (rest.empty()) {
    if (auto it = node.handlers.find(req.method); it != node.handlers.end()) {
      search.Fill(req);
      const Route& route = it->second;
      if (!req.BodyOverBound()) route.handler(req, res);
      // A body sent without a length can pass its bound while the handler reads it; the
      // handler's failure to read it gives way to the refusal.
      if (req.BodyOverBound()) {
        res.ClearBody();
        (route.bound.refuse ? route.bound.refuse : Handler(RefuseBody))(req, res);
      }
      return true;
    }
    if (!node.handlers.empty() && !search.not_allowed) search.not_allowed = &node;
  } else {
    size_t slash = std::min(rest.find('/', 1), rest.size());
    std::string_view seg = rest.substr(1, slash - 1);
    std::string_view after = rest.substr(slash);
    if (auto it = node.statics.find(seg);
        it != node.statics.end() && Walk(*it->second, after, req, res, search))
      return true;
    for (const auto& edge : node.params) {
      size_t mark = search.params.size();
      if (MatchSegment(edge.parts, seg, search.params) &&
          Walk(*edge.node, after, req, res, search))
        return true;
      search.params.resize(mark);
    }
  }
  if (node.mounted) {
    search.Fill(req);
    if (req.BodyOverBound()) return RefuseBody(req, res), true;
    node.mounted(req, res);
    return true;
  }
  if (node.sub) {
    search.Fill(req);
    node.sub->Dispatch(rest.empty() ? std::string_view("/") : rest, req, res);
    return true;
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> Router::Routes() const {
  std::vector<std::pair<std::string, std::string>> out;
  List(*root_, "", out);
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
  return out;
}

void Router::List(const Node& node, const std::string& path,
                  std::vector<std::pair<std::string, std::string>>& out) {
  for (const auto& entry : node.handlers) out.emplace_back(entry.first, path);
  for (const auto& [seg, child] : node.statics) List(*child, path + "/" + seg, out);
  for (const auto& edge : node.params) List(*edge.node, path + "/" + edge.key, out);
  if (node.mounted) out.emplace_back("*", path);
  if (node.sub) {
    for (auto& [method, pattern] : node.sub->Routes()) out.emplace_back(method, path + pattern);
  }
}

}  // namespace rovalt::http
