/*
 * Trims and checks menu input, then passes it to the repository along with the configured name of
 * the system database.
 */
#include "modules/admin/menu_service.h"

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {

std::vector<repository::Menu> MenuService::GetMenus() { return repo_.GetMenus(Sys()); }

void MenuService::CreateMenu(repository::Menu menu) {
  // Trimmed before the lookup, so " m1 " is refused when "m1" exists.
  menu.menu_id = std::string(utils::TrimSpace(menu.menu_id));
  menu.menu_name = std::string(utils::TrimSpace(menu.menu_name));
  if (menu.menu_id.empty() || menu.menu_name.empty()) {
    throw InvalidInput("Menu ID dan Nama Menu wajib diisi");
  }
  // Read once, so the lookup and the insert address the same database even if the configuration
  // changes in between.
  const std::string sys = Sys();
  if (repo_.MenuIDExists(sys, menu.menu_id)) {
    throw Error("Menu ID '" + menu.menu_id + "' sudah ada");
  }
  repo_.CreateMenu(sys, menu);
}

void MenuService::UpdateMenu(repository::Menu menu) {
  menu.menu_name = std::string(utils::TrimSpace(menu.menu_name));
  if (menu.menu_name.empty()) throw InvalidInput("Nama Menu wajib diisi");
  repo_.UpdateMenu(Sys(), menu);
}

void MenuService::DeleteMenu(const std::string& menu_id) {
  if (menu_id.empty()) throw InvalidInput("Menu ID wajib diisi");
  repo_.DeleteMenu(Sys(), menu_id);
}

}  // namespace rovalt::service
