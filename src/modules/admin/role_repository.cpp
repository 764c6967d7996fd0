/*
 * Builds the SQL for roles and their menu grants and turns result rows into Role values or menu
 * ids. Table names are joined in as quoted identifiers, while ids, names and descriptions travel
 * as bound values. Reads and one-statement writes go straight to the main pool. Deleting a role
 * and replacing its grants run as transactions that lock the role's row before they touch the
 * grants, so that two rewrites of one role queue up.
 */
#include "modules/admin/role_repository.h"

#include "modules/admin/main_pool.h"

namespace rovalt::repository {
namespace {

// An empty optional becomes SQL NULL, whereas a present "" is stored as an empty string.
db::Value OrNull(const std::optional<std::string>& v) {
  return v ? db::Value(*v) : db::Value(db::Null{});
}

// Taken first by every transaction that rewrites a role's grants. Concurrent delete-and-insert
// rewrites of one role otherwise meet on the gap locks of the grant table and the server ends
// most of them with a deadlock; the role's row lock makes them wait their turn instead. A role
// without a row locks only a gap, which does not keep other rewriters out: WithTx runs those
// again when they collide.
std::string LockRole(const std::string& sys) {
  return "SELECT role_id FROM " + db::QuoteIdent(sys, "sys_role") + " WHERE role_id = ? FOR UPDATE";
}

}  // namespace

std::vector<Role> RoleRepository::GetRoles(const std::string& sys) {
  db::ResultSet rs = MainPool(pool_)->Query("SELECT role_id, role_name, keterangan FROM " +
                                            db::QuoteIdent(sys, "sys_role") + " ORDER BY role_id");
  std::vector<Role> roles;
  for (const db::Row& row : rs.rows) {
    // role_id must be non-NULL and numeric, as value() and stoll throw otherwise; a NULL name
    // becomes "", while a NULL keterangan stays an empty optional.
    roles.push_back({std::stoll(row[0].value()), row[1].value_or(""), row[2]});
  }
  return roles;
}

bool RoleRepository::RoleNameExists(const std::string& sys, const std::string& name) {
  db::ResultSet rs = MainPool(pool_)->Query(
      "SELECT COUNT(*) FROM " + db::QuoteIdent(sys, "sys_role") + " WHERE role_name = ?", {name});
  // COUNT(*) yields one row even when nothing matches, so at(0) finds "0" for a free name.
  return rs.rows.at(0).at(0).value_or("0") != "0";
}

void RoleRepository::CreateRole(const std::string& sys, const std::string& name,
                                const std::optional<std::string>& keterangan) {
  MainPool(pool_)->Exec(
      "INSERT INTO " + db::QuoteIdent(sys, "sys_role") + " (role_name, keterangan) VALUES (?, ?)",
      {name, OrNull(keterangan)});
}

void RoleRepository::UpdateRole(const std::string& sys, int64_t role_id, const std::string& name,
                                const std::optional<std::string>& keterangan) {
  MainPool(pool_)->Exec("UPDATE " + db::QuoteIdent(sys, "sys_role") +
                            " SET role_name = ?, keterangan = ? WHERE role_id = ?",
                        {name, OrNull(keterangan), role_id});
}

void RoleRepository::DeleteRole(const std::string& sys, int64_t role_id) {
  const std::string users = db::QuoteIdent(sys, "sys_daftar_user");
  const std::string grants = db::QuoteIdent(sys, "sys_kuvo_role_menu");
  const std::string roles = db::QuoteIdent(sys, "sys_role");
  // Built outside the lambda, which WithTx may run more than once; a rerun uses the same texts.
  const std::string lock = LockRole(sys);
  MainPool(pool_)->WithTx([&](db::Conn& conn) {
    conn.Query(lock, {role_id});
    // Users and grants that point at the role go first; deleting the role's row before them would
    // leave them dangling between statements, or be refused if a foreign key guards them.
    conn.Exec("UPDATE " + users + " SET role_kuvo_id = NULL WHERE role_kuvo_id = ?", {role_id});
    conn.Exec("DELETE FROM " + grants + " WHERE role_id = ?", {role_id});
    conn.Exec("DELETE FROM " + roles + " WHERE role_id = ?", {role_id});
  });
}

std::vector<std::string> RoleRepository::GetRolePermissions(const std::string& sys,
                                                            int64_t role_id) {
  db::ResultSet rs = MainPool(pool_)->Query(
      "SELECT menu_id FROM " + db::QuoteIdent(sys, "sys_kuvo_role_menu") +
          " WHERE role_id = ? AND can_view = 1",
      {role_id});
  std::vector<std::string> ids;
  for (const db::Row& row : rs.rows) ids.push_back(row[0].value());
  return ids;
}

void RoleRepository::SaveRolePermissions(const std::string& sys, int64_t role_id,
                                         const std::vector<std::string>& menu_ids) {
  const std::string table = db::QuoteIdent(sys, "sys_kuvo_role_menu");
  const std::string lock = LockRole(sys);
  MainPool(pool_)->WithTx([&](db::Conn& conn) {
    conn.Query(lock, {role_id});
    // Deleting first lets a menu that was granted before be inserted again without meeting its
    // former row; with an empty menu_ids the role ends up with no grants.
    conn.Exec("DELETE FROM " + table + " WHERE role_id = ?", {role_id});
    for (const std::string& id : menu_ids) {
      // can_view = 1 is the flag GetRolePermissions filters on, so a saved list reads back.
      conn.Exec("INSERT INTO " + table +
                    " (role_id, menu_id, can_view, can_add, can_edit, can_delete) "
                    "VALUES (?, ?, 1, 0, 0, 0)",
                {role_id, id});
    }
  });
}

}  // namespace rovalt::repository
