/*
 * Reads the user list with role and office names, and writes one user's role. The list uses left
 * joins, so a user whose role or office row is missing still appears. The update first asks
 * information_schema for the type of user_id, then binds the key as integer or text to suit, and
 * finally tells an unchanged row from a missing user.
 */
#include "modules/admin/user_repository.h"

#include "modules/admin/main_pool.h"

namespace rovalt::repository {
namespace {

// Whether `sys`.sys_daftar_user.user_id holds numbers. false when the column is not found: the
// update then reports the database's own refusal.
bool UserIdIsNumeric(db::Pool& main, const std::string& sys) {
  db::ResultSet rs = main.Query(
      "SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = 'sys_daftar_user' AND COLUMN_NAME = 'user_id'",
      {sys});
  if (rs.rows.empty() || !rs.rows[0][0]) return false;
  const std::string& type = *rs.rows[0][0];
  // DATA_TYPE is the bare type name without length or sign, so whole-word comparison is enough:
  // "bigint" matches, "varchar" falls through to false.
  for (const char* numeric :
       {"tinyint", "smallint", "mediumint", "int", "bigint", "decimal", "float", "double"}) {
    if (type == numeric) return true;
  }
  return false;
}

}  // namespace

std::vector<UserListItem> UserRepository::GetUsers(const std::string& sys) {
  db::ResultSet rs = MainPool(pool_)->Query(
      "SELECT u.user_id, u.user_name, u.nama_lengkap, u.unit_kerja, u.role_kuvo_id, r.role_name, "
      "k.nama_kantor FROM " +
      db::QuoteIdent(sys, "sys_daftar_user") + " u LEFT JOIN " + db::QuoteIdent(sys, "sys_role") +
      " r ON r.role_id = u.role_kuvo_id LEFT JOIN app_kode_kantor k ON k.kode_kantor = "
      "u.unit_kerja ORDER BY u.user_name");
  std::vector<UserListItem> users;
  for (const db::Row& row : rs.rows) {
    UserListItem u;
    u.user_id = row[0].value_or("");
    u.user_name = row[1].value_or("");
    u.nama_lengkap = row[2].value_or("");
    u.unit_kerja = row[3].value_or("");
    if (row[4]) u.role_id = std::stoll(*row[4]);
    u.role_name = row[5];
    u.nama_kantor = row[6];
    users.push_back(std::move(u));
  }
  return users;
}

bool UserRepository::UpdateUserRole(const std::string& sys, const UserKey& user,
                                    std::optional<int64_t> role_id) {
  const std::string table = db::QuoteIdent(sys, "sys_daftar_user");
  db::PoolPtr main = MainPool(pool_);
  // Text is the default; for a numeric column the integer replaces it, so "42" is then bound as
  // the number 42.
  db::Value id = user.text;
  if (UserIdIsNumeric(*main, sys)) {
    if (!user.integer) return false;
    id = *user.integer;
  }
  if (main->Exec("UPDATE " + table + " SET role_kuvo_id = ? WHERE user_id = ?",
                 {role_id ? db::Value(*role_id) : db::Value(db::Null{}), id})
          .affected_rows > 0)
    return true;
  // Zero affected rows can also mean that the user already had this role, since the server may
  // count changed rows only; whether the row exists decides.
  return !main->Query("SELECT 1 FROM " + table + " WHERE user_id = ? LIMIT 1", {id}).rows.empty();
}

}  // namespace rovalt::repository
