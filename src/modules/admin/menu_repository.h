#pragma once
// The menu register sys_kuvo_menu of the system database `sys` (a configured name, checked and
// back-quoted here). Every statement runs on the main pool. Every operation throws rovalt::Error
// with the database's message, or "database Main tidak tersedia". Thread-safe (no state).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::repository {

struct Menu {
  std::string menu_id;
  std::string menu_name;
  std::optional<std::string> path;
  std::optional<std::string> icon;
  std::optional<std::string> parent_id;
  int64_t order_num = 0;
  int64_t aktif = 1;
};

class MenuRepository {
 public:
  explicit MenuRepository(db::DBPool& pool) : pool_(pool) {}

  // Ordered by order_num, then menu_id as text.
  std::vector<Menu> GetMenus(const std::string& sys);
  bool MenuIDExists(const std::string& sys, const std::string& menu_id);
  void CreateMenu(const std::string& sys, const Menu& menu);
  // Sets every column but menu_id of the row `menu.menu_id`; no row, no change.
  void UpdateMenu(const std::string& sys, const Menu& menu);
  // Deletes the menu's grants of every role, then the menu, in one transaction. Submenus keep
  // their parent id.
  void DeleteMenu(const std::string& sys, const std::string& menu_id);

 private:
  db::DBPool& pool_;
};

}  // namespace rovalt::repository
