/*
 * Checks how the router picks a handler, what it answers when none fits, which registrations it
 * refuses and how it lists its routes. The matching table and the listing test both start from
 * BuildRouter, whose handlers reply with a tag, so a response body tells which route won. Requests
 * go straight into Serve with hand-filled Request and Response objects, without a socket. A route
 * added to or removed from BuildRouter therefore also changes the count expected by the listing
 * test at the end.
 */
#include "http/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "pkg/utils/error.h"

namespace rovalt::http {
namespace {

// The name is captured by value, because the handler stays in the router long after this call has
// returned.
Handler Tag(std::string name) {
  return [name](Request&, Response& res) { res.Send(200, "text/plain", name); };
}

// Root and /api group shaped like the real table: a group, module mounts under it, a nested
// mount, routes of the root below the group's prefix.
std::shared_ptr<Router> BuildRouter() {
  auto root = std::make_shared<Router>();
  root->Get("/config", Tag("config"));
  root->Get("/api/direct", Tag("direct"));
  root->Group("/api", [](Router& api) {
    api.Get("/health", Tag("health"));
    api.Get("/users", Tag("users"));
    api.Put("/users/{userId}", Tag("user-put"));
    api.Get("/roles", Tag("roles-get"));
    api.Post("/roles", Tag("roles-post"));
    api.Get("/roles/{roleId}/permissions", Tag("permissions"));
    // Clashes on purpose with the "/resume" of the module mounted at "/api/slik" below; a GET for
    // the full path must reach the module and give "slik-resume", never this tag.
    api.Get("/slik/resume", Tag("group-slik"));
    // Registered before the more specific "{type}-backup-file", yet "daily-backup-file" must still
    // reach the latter, so registration order must not decide between the two.
    api.Get("/files/{name}", Tag("file"));
    api.Get("/files/{type}-backup-file", Tag("backup"));
    api.Get("/items/new", Tag("item-new"));
    api.Put("/items/{id}", Tag("item-put"));
    api.Get("/audit", Tag("audit"));
    api.Get("/audit/", Tag("audit-slash"));
    // The parameter sits in the group's prefix and must still reach the handler: "/api/v/2/info"
    // yields ver = "2".
    api.Group("/v/{ver}", [](Router& v) { v.Get("/info", Tag("versioned")); });
  });
  auto slik = std::make_shared<Router>();
  slik->Get("/", Tag("slik-root"));
  slik->Get("/resume", Tag("slik-resume"));
  root->Mount("/api/slik", slik);
  // The prefix ends in a slash and the route starts with one, and they must join to
  // "/api/slik/hitung/step" with a single slash. The group also lies below the mount, whose own
  // router has no such route.
  root->Group("/api/slik/hitung/", [](Router& h) { h.Post("/step", Tag("hitung-step")); });
  return root;
}

// Expected outcome of one request; the defaults let a plain 404 row stop after its status and
// still demand that no Allow header is sent.
struct Case {
  std::string method;
  std::string path;
  int status;
  std::string body = "";  // for 200
  std::map<std::string, std::string> params = {};
  std::vector<std::string> allow = {};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.method << " " << c.path; }

class RouterMatching : public ::testing::TestWithParam<Case> {};

TEST_P(RouterMatching, Answers) {
  // Built at the first case and reused by later ones in the same process, so serving a request
  // must not change the routes.
  static const auto router = BuildRouter();
  const Case& c = GetParam();
  Request req;
  req.method = c.method;
  req.path = c.path;
  Response res;
  router->Serve(req, res);
  EXPECT_EQ(res.status(), c.status);
  // Compared for every status and in order: a 200 or 404 must carry no Allow, and DELETE on
  // "/api/roles" must list GET before POST.
  EXPECT_EQ(res.headers().GetAll("Allow"), c.allow);
  if (c.status == 200) {
    EXPECT_EQ(res.body(), c.body);
    // An exact match, so a parameter left over from a pattern that was tried and dropped would
    // fail here.
    EXPECT_EQ(req.params, c.params);
  } else if (c.status == 404) {
    EXPECT_EQ(res.body(), "404 page not found\n");
    EXPECT_EQ(res.headers().Get("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(res.headers().Get("X-Content-Type-Options"), "nosniff");
  } else {
    EXPECT_EQ(res.body(), "");
  }
}

// The rows come in contrasting pairs. "a-b-backup-file" goes to "file" with the whole segment as
// its name, since {type} may not stretch over the earlier dash to "a-b". PUT on "/api/items/new"
// falls through to the parameter route with id = "new", while DELETE there answers 405 and allows
// only GET.
INSTANTIATE_TEST_SUITE_P(
    Table, RouterMatching,
    ::testing::Values(
        Case{"GET", "/config", 200, "config"},
        Case{"GET", "/api/health", 200, "health"},
        Case{"PUT", "/api/users/7", 200, "user-put", {{"userId", "7"}}},
        Case{"GET", "/api/roles/5/permissions", 200, "permissions", {{"roleId", "5"}}},
        // trailing slashes count, parameters need a character
        Case{"GET", "/api/users/", 404},
        Case{"GET", "/api/audit", 200, "audit"},
        Case{"GET", "/api/audit/", 200, "audit-slash"},
        Case{"PUT", "/api/users/", 404},
        // a parameter ends at the first occurrence of the text that follows it
        Case{"GET", "/api/files/daily-backup-file", 200, "backup", {{"type", "daily"}}},
        Case{"GET", "/api/files/a-b-backup-file", 200, "file", {{"name", "a-b-backup-file"}}},
        Case{"GET", "/api/files/report", 200, "file", {{"name", "report"}}},
        Case{"GET", "/api/files/-backup-file", 200, "file", {{"name", "-backup-file"}}},
        // static before parameter; a static path without the method falls through
        Case{"GET", "/api/items/new", 200, "item-new"},
        Case{"PUT", "/api/items/new", 200, "item-put", {{"id", "new"}}},
        Case{"DELETE", "/api/items/new", 405, "", {}, {"GET"}},
        // static routes of the root beat the mount they lie under
        Case{"GET", "/api/direct", 200, "direct"},
        // a module mounted under /api shadows the group there, and its answer is final
        Case{"GET", "/api/slik/resume", 200, "slik-resume"},
        Case{"GET", "/api/slik", 200, "slik-root"},
        Case{"GET", "/api/slik/", 200, "slik-root"},
        Case{"GET", "/api/slik/nothing", 404},
        Case{"POST", "/api/slik/hitung/step", 200, "hitung-step"},
        Case{"GET", "/api/slik/hitung/step", 405, "", {}, {"POST"}},
        Case{"GET", "/api/v/2/info", 200, "versioned", {{"ver", "2"}}},
        // 404 and 405
        Case{"GET", "/apix", 404},
        Case{"GET", "/api/nothing", 404},
        Case{"GET", "/api", 404},
        Case{"DELETE", "/api/roles", 405, "", {}, {"GET", "POST"}},
        Case{"HEAD", "/api/health", 405, "", {}, {"GET"}},
        // a method the router does not know is never served; a known path still says its methods
        Case{"BREW", "/api/health", 405, "", {}, {"GET"}},
        Case{"BREW", "/api/roles/5/permissions", 405, "", {}, {"GET"}},
        Case{"BREW", "/api/nothing", 405},
        Case{"BREW", "/api/slik/resume", 405, "", {}, {"GET"}},
        Case{"GET", "*", 404}));

TEST(Router, MountedHandlerSeesFullPathForEveryMethod) {
  Router root;
  std::string seen;
  // A plain handler is mounted here instead of a Router, so it receives HEAD too, and the path
  // arrives with the mount prefix still on it.
  root.Mount("/api/uploads/pdf", [&seen](Request& req, Response& res) {
    seen = req.method + " " + req.path;
    res.WriteHeader(204);
  });
  for (const char* path : {"/api/uploads/pdf", "/api/uploads/pdf/", "/api/uploads/pdf/a/b.pdf"}) {
    Request req;
    req.method = "HEAD";
    req.path = path;
    Response res;
    root.Serve(req, res);
    EXPECT_EQ(res.status(), 204) << path;
    EXPECT_EQ(seen, std::string("HEAD ") + path);
  }
  Request req;
  req.method = "GET";
  // A mount matches whole segments only: "pdfx" merely shares the leading text and must not reach
  // the handler.
  req.path = "/api/uploads/pdfx";
  Response res;
  root.Serve(req, res);
  EXPECT_EQ(res.status(), 404);
}

TEST(Router, RejectsBadRegistrations) {
  Router r;
  EXPECT_THROW(r.Get("users", Tag("x")), Error);
  EXPECT_THROW(r.Get("/users/{id", Tag("x")), Error);
  // Two adjacent parameters have no text between them to mark where the first one ends.
  EXPECT_THROW(r.Get("/users/{a}{b}", Tag("x")), Error);
  // An unknown method is an error at registration, whereas a request using one is simply answered
  // with 405.
  EXPECT_THROW(r.Handle("BREW", "/pot", Tag("x")), Error);
  r.Mount("/api", std::make_shared<Router>());
  // With or without the trailing slash it is the same mount point, so the second mount counts as a
  // duplicate.
  EXPECT_THROW(r.Mount("/api/", std::make_shared<Router>()), Error);
  // EXPECT_THROW discards the exception, so the call is repeated here to compare the message,
  // which names both the method and the pattern.
  try {
    r.Get("nope", Tag("x"));
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Gagal mendaftarkan rute GET nope: pola rute harus diawali \"/\": nope");
  }
}

}  // namespace
}  // namespace rovalt::http

namespace rovalt::http {
namespace {

TEST(Router, ListsEveryRouteUnderItsFullPattern) {
  auto root = BuildRouter();
  // A mounted handler has no routes of its own to list, so it appears once, under the method "*".
  root->Mount("/api/uploads/pdf", Tag("pdf"));
  using R = std::pair<std::string, std::string>;
  const std::vector<R> routes = root->Routes();
  for (const R& want : std::vector<R>{
           {"GET", "/config"},
           {"GET", "/api/direct"},
           {"PUT", "/api/users/{userId}"},
           {"GET", "/api/roles/{roleId}/permissions"},
           {"GET", "/api/files/{type}-backup-file"},
           {"GET", "/api/audit/"},
           {"GET", "/api/v/{ver}/info"},
           {"GET", "/api/slik/"},  // the mount's root route
           {"GET", "/api/slik/resume"},
           {"POST", "/api/slik/hitung/step"},
           {"*", "/api/uploads/pdf"},
       }) {
    // This finds only missing entries; the size check below catches surplus ones.
    EXPECT_NE(std::find(routes.begin(), routes.end(), want), routes.end())
        << want.first << " " << want.second;
  }
  // Each registration once: 19 routes (the group's "/slik/resume" and the mount's "/resume" both
  // as "/api/slik/resume") and the mounted handler.
  EXPECT_EQ(routes.size(), 20u);
  // Sorted by pattern first and method second, so GET and POST of "/api/roles" stand together; the
  // pair's own order would group by method instead. The two equal "/api/slik/resume" entries pass,
  // because neither is less than the other.
  EXPECT_TRUE(std::is_sorted(routes.begin(), routes.end(), [](const R& a, const R& b) {
    return std::tie(a.second, a.first) < std::tie(b.second, b.first);
  }));
}

}  // namespace
}  // namespace rovalt::http
