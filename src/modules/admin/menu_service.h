#pragma once
// The menu register. The system database's name is read from the configuration on every call.
// Refusals throw InvalidInput with the reply's message; database failures rovalt::Error.
// Thread-safe (no state of its own).

#include <string>
#include <vector>

#include "config/config.h"
#include "modules/admin/menu_repository.h"

namespace rovalt::service {

class MenuService {
 public:
  MenuService(Manager& cfg, repository::MenuRepository& repo) : cfg_(cfg), repo_(repo) {}

  std::vector<repository::Menu> GetMenus();
  // Id and name stored trimmed ("Menu ID dan Nama Menu wajib diisi" when either is empty); the
  // rest as given. Throws rovalt::Error "Menu ID '<id>' sudah ada" for a taken id.
  void CreateMenu(repository::Menu menu);
  // REQUIRES: menu.menu_id not empty (the handler refuses an empty one before reading the body).
  // The row menu.menu_id (as given, untrimmed) gets the trimmed name and the rest as given;
  // "Nama Menu wajib diisi" for an empty name.
  void UpdateMenu(repository::Menu menu);
  // "Menu ID wajib diisi" for an empty id.
  void DeleteMenu(const std::string& menu_id);

 private:
  std::string Sys() const { return cfg_.GetConfig()->database_sys.name; }

  Manager& cfg_;
  repository::MenuRepository& repo_;
};

}  // namespace rovalt::service
