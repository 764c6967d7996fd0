#pragma once
// The request router: a tree of path segments built once at start-up and then read by every
// request thread at the same time, without locks.
//
// Patterns are matched segment by segment. A segment is static text, or text with parameters:
// "{id}" takes the segment up to its end, "{type}-backup-file" takes it up to the first "-"; a
// parameter takes at least one character and never a "/". At every level static segments are
// tried first, then parameter segments, then a mount; a path that matched a pattern without a
// route for the method goes on searching the alternatives before it answers 405. Trailing
// slashes count ("/resume" does not answer "/resume/"), except at the root of a mount.
//
// Body bounds: a route may name the body it takes (a BodyBound) when it is registered. The server
// asks BodyBoundOf from the request head, before a byte of the body is read (NewRouter hands it
// the lookup), so an upload route refuses a body beyond its bound without holding it: by
// Content-Length nothing is read; a body sent without a length is read only up to the bound.
// Such a request reaches its route flagged (Request::BodyOverBound), and the route's refusal
// answers instead of its handler. Routes without a bound of their own get the server's default
// (16 MiB of JSON unless config.json says otherwise), which is why every upload route names one:
//
//   r.Post("/lampiran", UploadBound(kMaxAttachment, [](Request&, Response& s) {
//            JSON(s, 413, "99", "berkas lampiran melebihi batas 32 MiB");
//          }), handler);
//
// (UploadBound, in upload_reader.h, sizes the body from the file bound in each upload shape.)
// Mounted handlers are opaque: a path that reaches one gets the default bound.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/http_types.h"

namespace rovalt::http {

// The plain 404 reply: text/plain, nosniff, "404 page not found\n".
void NotFound(Response& res);

// The refusal of a body beyond its bound when its route names none: 413 with the envelope "01"
// "Ukuran permintaan melebihi batas <req.body_bound> MiB".
void RefuseBody(Request& req, Response& res);

class Router {
 public:
  Router();
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Registration: only before serving starts, from one thread. A later route with the same
  // method and pattern replaces the earlier one. Throws rovalt::Error for a pattern that does
  // not start with "/", a malformed parameter, or a method outside CONNECT, DELETE, GET, HEAD,
  // OPTIONS, PATCH, POST, PUT, TRACE.
  void Handle(std::string_view method, std::string_view pattern, Handler h, BodyBound bound = {});
  void Get(std::string_view pattern, Handler h) { Handle("GET", pattern, std::move(h)); }
  void Post(std::string_view pattern, Handler h) { Handle("POST", pattern, std::move(h)); }
  void Put(std::string_view pattern, Handler h) { Handle("PUT", pattern, std::move(h)); }
  // A route with a body bound of its own.
  void Post(std::string_view pattern, BodyBound bound, Handler h) {
    Handle("POST", pattern, std::move(h), std::move(bound));
  }
  void Put(std::string_view pattern, BodyBound bound, Handler h) {
    Handle("PUT", pattern, std::move(h), std::move(bound));
  }
  void Patch(std::string_view pattern, Handler h) { Handle("PATCH", pattern, std::move(h)); }
  void Delete(std::string_view pattern, Handler h) { Handle("DELETE", pattern, std::move(h)); }

  // A mount at P receives P, P/ and every path below P/, for every method, and its answer is
  // final. The sub-router matches the rest of the path ("/" for P and P/); a mounted handler
  // sees the request unchanged (req.path is the full path). A trailing "/" of P is ignored.
  // Throws rovalt::Error when something is already mounted at P.
  void Mount(std::string_view prefix, std::shared_ptr<Router> sub);
  void Mount(std::string_view prefix, Handler h);
  // Creates a sub-router, lets `fill` register its routes and mounts it at `prefix`.
  void Group(std::string_view prefix, const std::function<void(Router&)>& fill);

  // Matches req.path, fills req.params and calls the handler; otherwise answers 404 or 405.
  // Thread-safe once registration is over.
  void Serve(Request& req, Response& res) const;

  // The body bound of the route that `method` and `path` (decoded, as Serve matches it) reach,
  // for a body of `content_type`; nullopt when that route names none, no route matches, or a
  // mounted handler takes the path. Runs nothing. Thread-safe once registration is over.
  std::optional<uint64_t> BodyBoundOf(std::string_view method, std::string_view path,
                                      std::string_view content_type) const;

  // Every registered route as {method, full pattern}, groups' routes under their prefix
  // ("/api/crs/laporan/{id}"; a group's root route as the prefix and "/"), mounted handlers as
  // {"*", prefix}; sorted by pattern, then method. Runs nothing. Thread-safe once registration
  // is over.
  std::vector<std::pair<std::string, std::string>> Routes() const;

 private:
  struct Node;
  struct Route;
  struct Search;
  Node& Insert(std::string_view path);
  void Dispatch(std::string_view path, Request& req, Response& res) const;
  // The methods of the pattern that `rest` matches below `node`, looking into groups but running
  // nothing; empty when none matches.
  static std::vector<std::string> Methods(const Node& node, std::string_view rest);
  static void List(const Node& node, const std::string& path,
                   std::vector<std::pair<std::string, std::string>>& out);
  bool Walk(const Node& node, std::string_view rest, Request& req, Response& res,
            Search& search) const;
  // The route `rest` reaches below `node` for `method`: false when nothing matched (the search
  // goes on); true when it ended, at `*route`, or at a mounted handler (`*route` null).
  static bool Find(const Node& node, std::string_view method, std::string_view rest,
                   const Route*& route);

  std::unique_ptr<Node> root_;
};

}  // namespace rovalt::http
