/*
 * Maps Menu records to rows of the register and back. Each method gets the system database's name
 * from its caller, quotes it into the statement and binds the values as parameters. Single
 * statements go straight through the pool; DeleteMenu holds one connection for its transaction.
 */
#include "modules/admin/menu_repository.h"

#include "modules/admin/main_pool.h"

namespace rovalt::repository {
namespace {

// Keeps nullopt and "" apart: the first is bound as SQL NULL, the second as an empty text.
db::Value OrNull(const std::optional<std::string>& v) {
  return v ? db::Value(*v) : db::Value(db::Null{});
}

}  // namespace

std::vector<Menu> MenuRepository::GetMenus(const std::string& sys) {
  db::ResultSet rs = MainPool(pool_)->Query(
      "SELECT menu_id, menu_name, path, icon, parent_id, order_num, aktif FROM " +
      db::QuoteIdent(sys, "sys_kuvo_menu") + " ORDER BY order_num, menu_id");
  std::vector<Menu> menus;
  for (const db::Row& row : rs.rows) {
    // path, icon and parent_id keep NULL as nullopt, while a NULL name becomes "". A NULL aktif
    // reads as 0, not as the 1 that a new Menu starts with.
    menus.push_back({row[0].value(), row[1].value_or(""), row[2], row[3], row[4],
                     row[5] ? std::stoll(*row[5]) : 0, row[6] ? std::stoll(*row[6]) : 0});
  }
  return menus;
}

bool MenuRepository::MenuIDExists(const std::string& sys, const std::string& menu_id) {
  db::ResultSet rs = MainPool(pool_)->Query(
      "SELECT COUNT(*) FROM " + db::QuoteIdent(sys, "sys_kuvo_menu") + " WHERE menu_id = ?",
      {menu_id});
  // COUNT(*) without grouping yields one row with one column, and it arrives as text: "0" means
  // the id is free, "1" that it is taken.
  return rs.rows.at(0).at(0).value_or("0") != "0";
}

void MenuRepository::CreateMenu(const std::string& sys, const Menu& m) {
  MainPool(pool_)->Exec("INSERT INTO " + db::QuoteIdent(sys, "sys_kuvo_menu") +
                            " (menu_id, menu_name, path, icon, parent_id, order_num, aktif) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {m.menu_id, m.menu_name, OrNull(m.path), OrNull(m.icon),
                         OrNull(m.parent_id), m.order_num, m.aktif});
}

void MenuRepository::UpdateMenu(const std::string& sys, const Menu& m) {
  // Values are bound by position; menu_id comes last because its placeholder stands in the WHERE
  // clause.
  MainPool(pool_)->Exec("UPDATE " + db::QuoteIdent(sys, "sys_kuvo_menu") +
                            " SET menu_name = ?, path = ?, icon = ?, parent_id = ?, "
                            "order_num = ?, aktif = ? WHERE menu_id = ?",
                        {m.menu_name, OrNull(m.path), OrNull(m.icon), OrNull(m.parent_id),
                         m.order_num, m.aktif, m.menu_id});
}

void MenuRepository::DeleteMenu(const std::string& sys, const std::string& menu_id) {
  // Both deletes must run on the connection that carries the transaction, so one is acquired
  // instead of calling the pool's Exec twice.
  db::Conn conn = MainPool(pool_)->Acquire();
  db::Tx tx(conn);
  conn.Exec("DELETE FROM " + db::QuoteIdent(sys, "sys_kuvo_role_menu") + " WHERE menu_id = ?",
            {menu_id});
  conn.Exec("DELETE FROM " + db::QuoteIdent(sys, "sys_kuvo_menu") + " WHERE menu_id = ?",
            {menu_id});
  // An exception from either delete skips this commit, so the grants are not removed for good
  // while the menu stays.
  tx.Commit();
}

}  // namespace rovalt::repository
