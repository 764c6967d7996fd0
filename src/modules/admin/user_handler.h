#pragma once
// /api/users: the user list and the role assignment.

#include "http/http_types.h"
#include "modules/admin/session_registry.h"
#include "modules/admin/user_service.h"

namespace rovalt::http {

class UserHandler {
 public:
  UserHandler(service::UserService& users, const service::SessionRegistry& sessions)
      : users_(users), sessions_(sessions) {}

  void GetUsers(Request& req, Response& res);
  // Body `role_id`: an integer, or null/absent for no role. The session's role decides whether
  // role 1 may be handed out. `{userId}` goes down as its text and its integer reading; an id
  // that names no user (for a numeric column: one that is no integer) changes nothing.
  void UpdateUserRole(Request& req, Response& res);

 private:
  service::UserService& users_;
  const service::SessionRegistry& sessions_;
};

}  // namespace rovalt::http
