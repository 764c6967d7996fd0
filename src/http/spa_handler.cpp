/*
 * Wraps the API router in a handler that also serves the single-page frontend. The page comes from
 * a folder on disk, looked for once at registration, or else from the embedded file tree; the two
 * are never mixed. Each request goes to the router first if its path is the API's, then is tried
 * as a file, and otherwise gets index.html, so that the page can resolve its own routes.
 */
#include "http/spa_handler.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "http/file_server.h"
#include "http/router.h"

namespace rovalt::http {
namespace fs = std::filesystem;
namespace {

std::optional<fs::path> FindPageFolder(const std::vector<std::string>& extra_folders) {
  std::vector<std::string> candidates = extra_folders;
  for (const char* c : {"dist", "../frontend-kuvo/dist", "web/dist", "public"}) {
    candidates.emplace_back(c);
  }
  // The first folder holding an index.html wins, so extra folders take precedence over the
  // built-in ones. Relative names resolve against the process's working directory; a candidate
  // that raises a filesystem error is skipped.
  for (const auto& c : candidates) {
    std::error_code ec;
    fs::path dir = fs::absolute(c, ec);
    if (!ec && fs::is_directory(dir, ec) && fs::is_regular_file(dir / "index.html", ec))
      return CanonicalFolder(dir);
  }
  return std::nullopt;
}

// Paths whose absence is a missing file, not a page route.
bool IsAsset(std::string_view rel) {
  static constexpr std::array<std::string_view, 11> kExtensions = {
      ".js", ".css", ".png", ".ico", ".jpg", ".jpeg", ".svg", ".woff", ".woff2", ".ttf", ".map"};
  return rel.starts_with("assets/") ||
         std::any_of(kExtensions.begin(), kExtensions.end(),
                     [rel](std::string_view ext) { return rel.ends_with(ext); });
}

// "/" becomes "", which the handler answers with index.html when serving from the tree.
std::string Relative(std::string_view path) { return CleanUrlPath(path).substr(1); }

// Scripts and style sheets must carry their type whatever else is configured on the machine,
// or the browser refuses to run them.
void SetScriptType(Response& res, std::string_view rel) {
  if (rel.ends_with(".js")) res.SetHeader("Content-Type", "application/javascript; charset=utf-8");
  if (rel.ends_with(".css")) res.SetHeader("Content-Type", "text/css; charset=utf-8");
}

}  // namespace

Handler RegisterSpaRoutes(Handler router, const std::vector<std::string>& extra_folders) {
  return RegisterSpaRoutes(std::move(router), extra_folders, embedded::Files());
}

Handler RegisterSpaRoutes(Handler router, const std::vector<std::string>& extra_folders,
                          std::span<const embedded::File> tree) {
  std::optional<fs::path> folder = FindPageFolder(extra_folders);
  if (!folder && tree.empty()) return router;

  // `tree` is captured as a view, so the files behind it must outlive the handler.
  return [router = std::move(router), folder, tree](Request& req, Response& res) {
    if (req.path.compare(0, 4, "/api") == 0 || req.path == "/config") return router(req, res);

    std::string rel = Relative(req.path);
    // Pages under nested routes load their scripts relative to the route
    // (/app/lapbul-bpr/assets/index-x.js); all of them are the one assets folder.
    if (size_t at = req.path.find("/assets/"); at != std::string::npos) {
      // /app/lapbul-bpr/assets/index-x.js gives rel "assets/index-x.js" and path
      // "/assets/index-x.js"; both must change, as the lookup uses rel and the serving call uses
      // the path.
      rel = Relative(std::string_view(req.path).substr(at));
      req.path = "/" + rel;
    }

    if (folder) {
      if (ResolveInside(*folder, rel)) {
        SetScriptType(res, rel);
        return ServeFromFolder(req, res, *folder, req.path);
      }
      // A missing script must get 404 here, or the browser would receive index.html in its place.
      if (IsAsset(rel)) return NotFound(res);
      return ServeFile(req, res, *folder / "index.html");
    }
    if (!rel.empty() && FindFile(tree, rel)) {
      SetScriptType(res, rel);
      return ServeFromTree(req, res, tree, req.path);
    }
    if (IsAsset(rel)) return NotFound(res);
    const embedded::File* index = FindFile(tree, "index.html");
    if (!index) return router(req, res);
    res.Send(200, "text/html; charset=utf-8", std::string(index->data));
  };
}

}  // namespace rovalt::http
