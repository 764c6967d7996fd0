#pragma once
// Sessions and rights as the HTTP side sees them. The chain's session slot asks RequireSession
// whether a request carries a live session; RequireRights, in front of the router, lets the
// routes of each report module and of the administration and maintenance screens through only
// for roles that may open one of their screens (the drawer alone would leave them reachable to
// anybody signed in).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "http/middleware/chain.h"
#include "http/response_helper.h"
#include "modules/admin/auth_service.h"
#include "modules/admin/session_registry.h"

namespace rovalt::http {

// The validator of the chain's session slot: the user name of the session that the request's
// "Authorization: Bearer <token>" names, nullopt without one. `sessions` outlives it.
middleware::SessionValidator RequireSession(const service::SessionRegistry& sessions);

// The live session of the request's bearer token.
std::optional<service::Session> CurrentSession(const Request& req,
                                               const service::SessionRegistry& sessions);

// The creator or editor name a write stores (see service::WriterName). Throws rovalt::Error
// "sesi tidak ditemukan" when the request's session is gone (logged out meanwhile).
std::string WriterName(const Request& req, const service::SessionRegistry& sessions);

// The menus of which the session's role must be able to view one for this request (`path` after
// the path repair); empty when a live session is enough. Read from one table of route prefixes.
std::vector<std::string> RequiredMenus(std::string_view method, std::string_view path);

// Whether the request's session may make it: RequiredMenus empty, or the session's role may open
// one of them (AuthService::CanViewAny). Needs only the head (method, path, Authorization), so
// the server can ask it before a body is read. Throws rovalt::Error when the grants cannot be read.
bool MayRequest(const Request& req, const service::SessionRegistry& sessions,
                service::AuthService& auth);

// Wraps the router: a request passes only when MayRequest, else RefuseAccess and the route never
// runs. A failed rights query answers 500 "99" "Gagal memeriksa hak akses: <cause>". Runs after
// the session slot; thread-safe.
Handler RequireRights(const service::SessionRegistry& sessions, service::AuthService& auth,
                      Handler next);

}  // namespace rovalt::http
