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

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "http/http_types.h"

namespace rovalt::http {

// The plain 404 reply: text/plain, nosniff, "404 page not found\n".
void NotFound(Response& res);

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
  void Handle(std::string_view method, std::string_view pattern, Handler h);
  void Get(std::string_view pattern, Handler h) { Handle("GET", pattern, std::move(h)); }
  void Post(std::string_view pattern, Handler h) { Handle("POST", pattern, std::move(h)); }
  void Put(std::string_view pattern, Handler h) { Handle("PUT", pattern, std::move(h)); }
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

 private:
  struct Node;
  struct Search;
  Node& Insert(std::string_view path);
  void Dispatch(std::string_view path, Request& req, Response& res) const;
  // The methods of the pattern that `rest` matches below `node`, looking into groups but running
  // nothing; empty when none matches.
  static std::vector<std::string> Methods(const Node& node, std::string_view rest);
  bool Walk(const Node& node, std::string_view rest, Request& req, Response& res,
            Search& search) const;

  std::unique_ptr<Node> root_;
};

}  // namespace rovalt::http
