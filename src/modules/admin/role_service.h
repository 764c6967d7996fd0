#pragma once
// Roles and their menu grants. Role 1, the built-in administrator, cannot be deleted and its
// grants cannot be changed. The system database's name is read from the configuration on every
// call. Refusals throw InvalidInput with the reply's message; database failures rovalt::Error.
// Thread-safe (no state of its own).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "modules/admin/role_repository.h"

namespace rovalt::service {

class RoleService {
 public:
  RoleService(Manager& cfg, repository::RoleRepository& repo) : cfg_(cfg), repo_(repo) {}

  std::vector<repository::Role> GetRoles();
  // The name is stored trimmed ("Nama Role wajib diisi" when empty, "Nama Role '<name>' sudah
  // digunakan" when taken); the description as sent, "" as none.
  void CreateRole(const std::string& name, const std::optional<std::string>& keterangan);
  // Like CreateRole without the name check: the table's unique key refuses a taken name.
  void UpdateRole(int64_t role_id, const std::string& name,
                  const std::optional<std::string>& keterangan);
  // "Role Administrator bawaan tidak boleh dihapus" for role 1.
  void DeleteRole(int64_t role_id);
  std::vector<std::string> GetRolePermissions(int64_t role_id);
  // Replaces the grants by view-only grants of `menu_ids`; "Matriks izin Administrator bawaan
  // bersifat absolut dan tidak boleh diubah" for role 1.
  void SaveRolePermissions(int64_t role_id, const std::vector<std::string>& menu_ids);

 private:
  std::string Sys() const { return cfg_.GetConfig()->database_sys.name; }

  Manager& cfg_;
  repository::RoleRepository& repo_;
};

}  // namespace rovalt::service
