#pragma once
// POST /api/auth/login, POST /api/auth/logout, GET /api/auth/my-menus. The logout and the menu
// list run behind the chain's session slot, so a request reaching them carries a live session.

#include "http/http_types.h"
#include "modules/admin/auth_service.h"
#include "modules/admin/session_registry.h"

namespace rovalt::http {

class AuthHandler {
 public:
  AuthHandler(service::AuthService& auth, const service::SessionRegistry& sessions)
      : auth_(auth), sessions_(sessions) {}

  void Login(Request& req, Response& res);
  // Removes the request's own token; query parameters are ignored.
  void Logout(Request& req, Response& res);
  // The menus of the session's own role; a `roleId` parameter is not trusted and ignored.
  void MyMenus(Request& req, Response& res);

 private:
  service::AuthService& auth_;
  const service::SessionRegistry& sessions_;
};

}  // namespace rovalt::http
