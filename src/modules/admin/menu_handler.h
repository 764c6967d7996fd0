#pragma once
// /api/menus: list, add, change and delete entries of the menu register.

#include "http/http_types.h"
#include "modules/admin/menu_service.h"

namespace rovalt::http {

class MenuHandler {
 public:
  explicit MenuHandler(service::MenuService& menus) : menus_(menus) {}

  void GetMenus(Request& req, Response& res);
  // Absent or null path, icon and parent_id store NULL, "" stays ""; order_num 0 and aktif 1
  // when absent.
  void CreateMenu(Request& req, Response& res);
  // `{menuId}` as it stands (untrimmed); a `menu_id` of the body is ignored; absent fields as on
  // creation.
  void UpdateMenu(Request& req, Response& res);
  void DeleteMenu(Request& req, Response& res);

 private:
  service::MenuService& menus_;
};

}  // namespace rovalt::http
