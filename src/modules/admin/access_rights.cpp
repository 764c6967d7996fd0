#include "modules/admin/access_rights.h"

#include "http/response_helper.h"
#include "pkg/utils/error.h"

namespace rovalt::http {
namespace {

// `path` is `prefix` itself or lies below it.
bool Under(std::string_view path, std::string_view prefix) {
  return path == prefix || (path.starts_with(prefix) && path[prefix.size()] == '/');
}

// The list routes answer with and without the trailing slash (mount roots).
bool ListRoute(std::string_view method, std::string_view path, std::string_view prefix) {
  return method == "GET" && Under(path, prefix) && path.size() <= prefix.size() + 1;
}

}  // namespace

middleware::SessionValidator RequireSession(const service::SessionRegistry& sessions) {
  return [&sessions](const Request& req) -> std::optional<std::string> {
    auto s = sessions.FromAuthorization(req.Header("Authorization"));
    if (!s) return std::nullopt;
    return s->user_name;
  };
}

std::optional<service::Session> CurrentSession(const Request& req,
                                               const service::SessionRegistry& sessions) {
  return sessions.FromAuthorization(req.Header("Authorization"));
}

std::string WriterName(const Request& req, const service::SessionRegistry& sessions) {
  auto s = CurrentSession(req, sessions);
  if (!s) throw Error("sesi tidak ditemukan");
  return service::WriterName(*s);
}

std::vector<std::string> RequiredMenus(std::string_view method, std::string_view path) {
  // The user screen lists roles and the role screen lists menus, so those two lists are open to
  // the neighbouring screen's right as well.
  if (Under(path, "/api/users")) return {"99-4"};
  if (ListRoute(method, path, "/api/roles")) return {"99-4", "99-6"};
  if (Under(path, "/api/roles")) return {"99-6"};
  if (ListRoute(method, path, "/api/menus")) return {"99-5", "99-6"};
  if (Under(path, "/api/menus")) return {"99-5"};
  if (Under(path, "/api/patch-aplikasi")) return {"99-1"};
  if (path.starts_with("/api/backup/dbpelaporan-full-")) return {"99-3"};
  if (Under(path, "/api/scheduler/config") && method != "GET") return {"99-7"};
  return {};
}

Handler RequireRights(const service::SessionRegistry& sessions, service::RoleService& roles,
                      Handler next) {
  return [&sessions, &roles, next = std::move(next)](Request& req, Response& res) {
    const std::vector<std::string> menus = RequiredMenus(req.method, req.path);
    if (!menus.empty()) {
      auto s = CurrentSession(req, sessions);
      bool allowed = false;
      try {
        allowed = s && roles.CanViewAny(s->role_id, menus);
      } catch (const std::exception& e) {
        JSON(res, 500, response::kCodeServerError, Wrap("Gagal memeriksa hak akses", e).what());
        return;
      }
      if (!allowed) {
        RefuseAccess(res);
        return;
      }
    }
    next(req, res);
  };
}

}  // namespace rovalt::http
