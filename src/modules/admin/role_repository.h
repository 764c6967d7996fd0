#pragma once
// The role table and the menu grants of each role in the system database `sys` (a configured
// name, checked and back-quoted here). Every statement runs on the main pool. Every operation
// throws rovalt::Error with the database's message, or "database Main tidak tersedia".
// Thread-safe (no state of its own); deletes and grant saves are single transactions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::repository {

struct Role {
  int64_t role_id = 0;
  std::string role_name;
  std::optional<std::string> keterangan;
};

class RoleRepository {
 public:
  explicit RoleRepository(db::DBPool& pool) : pool_(pool) {}

  // Ascending by role_id.
  std::vector<Role> GetRoles(const std::string& sys);
  // Under the column's collation.
  bool RoleNameExists(const std::string& sys, const std::string& name);
  void CreateRole(const std::string& sys, const std::string& name,
                  const std::optional<std::string>& keterangan);
  void UpdateRole(const std::string& sys, int64_t role_id, const std::string& name,
                  const std::optional<std::string>& keterangan);
  // Clears role_kuvo_id of the role's users, deletes its grants, then the role, in one
  // transaction (run again on a deadlock, see db::Pool::WithTx).
  void DeleteRole(const std::string& sys, int64_t role_id);
  // menu_id of the role's can_view grants, in the database's order.
  std::vector<std::string> GetRolePermissions(const std::string& sys, int64_t role_id);
  // Replaces every grant of the role by view-only grants of `menu_ids` (in order) in one
  // transaction, run again when a concurrent save deadlocks it; on failure the former grants
  // stay.
  void SaveRolePermissions(const std::string& sys, int64_t role_id,
                           const std::vector<std::string>& menu_ids);

 private:
  db::DBPool& pool_;
};

}  // namespace rovalt::repository
