#pragma once
// /api/roles: list, create, rename, delete, and the menu grants of a role. `{roleId}` must be a
// decimal integer (optional sign), checked before the body is read.

#include "http/http_types.h"
#include "modules/admin/role_service.h"

namespace rovalt::http {

class RoleHandler {
 public:
  explicit RoleHandler(service::RoleService& roles) : roles_(roles) {}

  void GetRoles(Request& req, Response& res);
  void CreateRole(Request& req, Response& res);
  void UpdateRole(Request& req, Response& res);
  void DeleteRole(Request& req, Response& res);
  void GetRolePermissions(Request& req, Response& res);
  void SaveRolePermissions(Request& req, Response& res);

 private:
  service::RoleService& roles_;
};

}  // namespace rovalt::http
