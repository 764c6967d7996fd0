#include "modules/admin/access_rights.h"

#include "http/response_helper.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::http {
namespace {

// The menus of each screen family, as the drawer lists them: a family's parent and its children.
using Menus = std::vector<std::string_view>;
const Menus kLapbul = {"2", "2-2", "2-3", "2-4"};
const Menus kSlik = {"3", "3-1", "3-2", "3-3", "3-4", "3-5", "3-6", "3-7", "3-8", "3-9"};
const Menus kScv = {"4", "4-1", "4-2", "4-3"};
const Menus kLtbpr = {"5"};
const Menus kObox = {"6", "6-1", "6-2", "6-3"};
const Menus kTks = {"7", "7-1", "7-2", "7-3", "7-4", "7-5", "7-6"};
const Menus kRbb = {"8"};
const Menus kSipesat = {"13"};
const Menus kCrs = {"14"};
// The annual report reads the month's LAPBUL forms and files its organisation chart into one.
const Menus kLapbulForms = {"2", "2-2", "2-3", "2-4", "5"};
// The settings screens that write the shared settings list.
const Menus kSettings = {"2-4", "3-6", "4-3", "6-3"};

enum class Reach {
  kAll,     // `prefix` and every path below it, any method
  kList,    // GET of the mount root, with or without its trailing slash
  kWrite,   // `prefix` and below, any method but GET
  kStarts,  // every path that begins with `prefix`, any method
  kForm,    // one segment that begins with `prefix` (no "/" after it), GET and POST
  kKey,     // a method but GET on `prefix` + a key that begins with the rest (any letter case)
  kBackup,  // a type's backup and restore, `prefix` ending in the type (any letter case, as the
            // backup routes take it)
};

struct Rule {
  std::string_view prefix;
  Reach reach;
  Menus menus;
};

// The first rule that matches a request names its menus; a request no rule matches needs a
// live session only (sign-in, health, configuration, own menus, dashboard, console, reference
// lookups, PDF upload and printing, narratives, audit log, the event reports, LAPBUL's pull
// routes that the event and health-rating screens call).
//
// The user screen lists roles and the role screen lists menus, so those two lists are open to the
// neighbouring screen's right as well. A settings write needs the module's settings menu; the
// shared list's keys go by their module's prefix, and a key named only in the body by any
// settings menu.
const Rule kRules[] = {
    {"/api/users",                      Reach::kAll,    {"99-4"}},
    {"/api/roles",                      Reach::kList,   {"99-4", "99-6"}},
    {"/api/roles",                      Reach::kAll,    {"99-6"}},
    {"/api/menus",                      Reach::kList,   {"99-5", "99-6"}},
    {"/api/menus",                      Reach::kAll,    {"99-5"}},
    {"/api/patch-aplikasi",             Reach::kAll,    {"99-1"}},
    {"/api/backup/dbpelaporan-full-",   Reach::kStarts, {"99-3"}},
    {"/api/scheduler/config",           Reach::kWrite,  {"99-7"}},
    {"/api/backup/full",                Reach::kBackup, kLapbul},
    {"/api/backup/slik",                Reach::kBackup, kSlik},
    {"/api/backup/scv",                 Reach::kBackup, kScv},
    {"/api/backup/ltbpr",               Reach::kBackup, kLtbpr},
    {"/api/backup/obox",                Reach::kBackup, kObox},
    {"/api/lapbul/form",                Reach::kForm,   kLapbulForms},
    {"/api/lapbul",                     Reach::kAll,    kLapbul},
    {"/api/slik",                       Reach::kAll,    kSlik},
    {"/api/setting-parameter-slik",     Reach::kWrite,  {"3-6"}},
    {"/api/setting-parameter-slik",     Reach::kAll,    kSlik},
    {"/api/scv",                        Reach::kAll,    kScv},
    {"/api/setting-parameter-scv",      Reach::kWrite,  {"4-3"}},
    {"/api/setting-parameter-scv",      Reach::kAll,    kScv},
    {"/api/ltbpr",                      Reach::kAll,    kLtbpr},
    {"/api/obox/mapping",               Reach::kWrite,  {"6-3"}},
    {"/api/obox",                       Reach::kAll,    kObox},
    {"/api/uploads/unstructured",       Reach::kAll,    kObox},
    {"/api/tks",                        Reach::kAll,    kTks},
    {"/api/v1/tks",                     Reach::kAll,    kTks},
    {"/api/rbb",                        Reach::kAll,    kRbb},
    {"/api/sipesat",                    Reach::kAll,    kSipesat},
    {"/api/crs",                        Reach::kAll,    kCrs},
    {"/api/setting-parameter/LBI_",     Reach::kKey,    {"2-4"}},
    {"/api/setting-parameter/SLIK",     Reach::kKey,    {"3-6"}},
    {"/api/setting-parameter/SCV",      Reach::kKey,    {"4-3"}},
    {"/api/setting-parameter/OBX_",     Reach::kKey,    {"6-3"}},
    {"/api/setting-parameter",          Reach::kWrite,  kSettings},
};

// `path` is `prefix` itself or lies below it.
bool Under(std::string_view path, std::string_view prefix) {
  return path == prefix || (path.starts_with(prefix) && path[prefix.size()] == '/');
}

bool Matches(const Rule& rule, std::string_view method, std::string_view path) {
  const std::string_view p = rule.prefix;
  switch (rule.reach) {
    case Reach::kAll:
      return Under(path, p);
    case Reach::kList:
      return method == "GET" && Under(path, p) && path.size() <= p.size() + 1;
    case Reach::kWrite:
      return method != "GET" && Under(path, p);
    case Reach::kStarts:
      return path.starts_with(p);
    case Reach::kForm:
      return (method == "GET" || method == "POST") && path.starts_with(p) &&
             path.find('/', p.size()) == std::string_view::npos;
    case Reach::kBackup: {
      const size_t slash = p.rfind('/') + 1;
      if (!path.starts_with(p.substr(0, slash))) return false;
      const std::string_view segment = path.substr(slash);
      const size_t dash = segment.find('-');
      if (dash == std::string_view::npos || path.find('/', slash) != std::string_view::npos)
        return false;
      const std::string_view rest = segment.substr(dash);
      return utils::EqualFold(segment.substr(0, dash), p.substr(slash)) &&
             (rest == "-backup-file" || rest == "-restore-file");
    }
    case Reach::kKey: {
      const size_t slash = p.rfind('/') + 1;
      return method != "GET" && path.size() >= p.size() &&
             path.substr(0, slash) == p.substr(0, slash) &&
             utils::EqualFold(path.substr(slash, p.size() - slash), p.substr(slash));
    }
  }
  return false;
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
  for (const Rule& rule : kRules) {
    if (Matches(rule, method, path)) return {rule.menus.begin(), rule.menus.end()};
  }
  return {};
}

bool MayRequest(const Request& req, const service::SessionRegistry& sessions,
                service::AuthService& auth) {
  const std::vector<std::string> menus = RequiredMenus(req.method, req.path);
  if (menus.empty()) return true;
  auto s = CurrentSession(req, sessions);
  return s && auth.CanViewAny(s->role_id, menus);
}

Handler RequireRights(const service::SessionRegistry& sessions, service::AuthService& auth,
                      Handler next) {
  return [&sessions, &auth, next = std::move(next)](Request& req, Response& res) {
    bool allowed = false;
    try {
      allowed = MayRequest(req, sessions, auth);
    } catch (const std::exception& e) {
      JSON(res, 500, response::kCodeServerError, Wrap("Gagal memeriksa hak akses", e).what());
      return;
    }
    if (!allowed) {
      RefuseAccess(res);
      return;
    }
    next(req, res);
  };
}

}  // namespace rovalt::http
