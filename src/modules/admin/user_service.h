#pragma once
// The user list and role assignment. The system database's name is read from the configuration
// on every call. Thread-safe (no state of its own).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "modules/admin/user_repository.h"

namespace rovalt::service {

class UserService {
 public:
  UserService(Manager& cfg, repository::UserRepository& repo) : cfg_(cfg), repo_(repo) {}

  std::vector<repository::UserListItem> GetUsers();
  // Stores role_id (none: no role) on the user `user`; the role need not exist. Only the
  // administrator role may hand out the administrator role: Forbidden when role_id is 1 and
  // `actor_role` is not. InvalidInput "Data tidak ditemukan" when no user has that id;
  // rovalt::Error on a database failure.
  void UpdateUserRole(int64_t actor_role, const repository::UserKey& user,
                      std::optional<int64_t> role_id);

 private:
  std::string Sys() const { return cfg_.GetConfig()->database_sys.name; }

  Manager& cfg_;
  repository::UserRepository& repo_;
};

}  // namespace rovalt::service
