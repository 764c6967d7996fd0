/*
 * Guards the handing out of the administrator role and turns the repository's false for an unknown
 * user into InvalidInput.
 */
#include "modules/admin/user_service.h"

#include "pkg/utils/error.h"

namespace rovalt::service {

std::vector<repository::UserListItem> UserService::GetUsers() { return repo_.GetUsers(Sys()); }

void UserService::UpdateUserRole(int64_t actor_role, const repository::UserKey& user,
                                 std::optional<int64_t> role_id) {
  constexpr int64_t kAdministrator = 1;
  // An empty role_id compares unequal to 1, so taking a role away passes for whichever actor.
  if (role_id == kAdministrator && actor_role != kAdministrator) {
    throw Forbidden("Anda tidak memiliki hak akses untuk fitur ini.");
  }
  if (!repo_.UpdateUserRole(Sys(), user, role_id)) throw InvalidInput("Data tidak ditemukan");
}

}  // namespace rovalt::service
