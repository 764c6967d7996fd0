/*
 * Checks role requests before they reach the repository: names are trimmed and must not be empty,
 * an empty description becomes none, and role 1 is kept from deletion and grant changes. A failed
 * check throws before a write is sent. What passes goes on with the system database's name.
 */
#include "modules/admin/role_service.h"

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

// UserService holds its own constant with the same value; the two must change together.
constexpr int64_t kAdministrator = 1;

std::string RequiredName(const std::string& name) {
  // Trimming comes before the empty test, so "  " is refused and " Kasir " becomes "Kasir".
  std::string trimmed(utils::TrimSpace(name));
  if (trimmed.empty()) throw InvalidInput("Nama Role wajib diisi");
  return trimmed;
}

std::optional<std::string> Description(const std::optional<std::string>& keterangan) {
  if (keterangan && keterangan->empty()) return std::nullopt;
  return keterangan;
}

}  // namespace

std::vector<repository::Role> RoleService::GetRoles() { return repo_.GetRoles(Sys()); }

void RoleService::CreateRole(const std::string& name, const std::optional<std::string>& keterangan) {
  const std::string trimmed = RequiredName(name);
  const std::string sys = Sys();
  // This lookup serves the readable message; two simultaneous calls can both pass it, and then the
  // table's unique key decides.
  if (repo_.RoleNameExists(sys, trimmed)) {
    throw InvalidInput("Nama Role '" + trimmed + "' sudah digunakan");
  }
  repo_.CreateRole(sys, trimmed, Description(keterangan));
}

void RoleService::UpdateRole(int64_t role_id, const std::string& name,
                             const std::optional<std::string>& keterangan) {
  repo_.UpdateRole(Sys(), role_id, RequiredName(name), Description(keterangan));
}

void RoleService::DeleteRole(int64_t role_id) {
  if (role_id == kAdministrator) throw InvalidInput("Role Administrator bawaan tidak boleh dihapus");
  repo_.DeleteRole(Sys(), role_id);
}

std::vector<std::string> RoleService::GetRolePermissions(int64_t role_id) {
  return repo_.GetRolePermissions(Sys(), role_id);
}

void RoleService::SaveRolePermissions(int64_t role_id, const std::vector<std::string>& menu_ids) {
  if (role_id == kAdministrator) {
    throw InvalidInput(
        "Matriks izin Administrator bawaan bersifat absolut dan tidak boleh diubah");
  }
  repo_.SaveRolePermissions(Sys(), role_id, menu_ids);
}

}  // namespace rovalt::service
