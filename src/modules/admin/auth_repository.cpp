/*
 * Looks up who is signing in and which menu ids a role may see. Authenticate first asks
 * information_schema whether the role column exists, builds the role expression from the answer,
 * then fetches the rows of the name and compares the digests here instead of in SQL. GetMyMenus
 * chooses between two queries by the role. Both read the configured database names afresh, quote
 * them as identifiers and bind values as parameters.
 */
#include "modules/admin/auth_repository.h"

#include <cctype>

#include "modules/admin/main_pool.h"

namespace rovalt::repository {
namespace {

// Equal ignoring ASCII letter case, in time that depends on the lengths only, so the reply time
// tells nothing about how much of a digest matched.
bool DigestsMatch(const std::string& stored, const std::string& sent) {
  if (stored.size() != sent.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    // XOR gives 0 for equal characters and OR keeps every difference, so one mismatch anywhere
    // leaves diff non-zero: 'a' against 'B' adds 0x61 ^ 0x62 = 0x03. The inner casts are needed
    // because tolower is undefined for negative char values.
    diff |= static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(stored[i])) ^
                                       std::tolower(static_cast<unsigned char>(sent[i])));
  }
  return diff == 0;
}

// A NULL digest becomes "" and would equal an empty `digest`; AuthService::Login refuses an empty
// one before it calls Authenticate, and another caller must do the same.
std::string Text(const std::optional<std::string>& v) { return v ? *v : std::string(); }

}  // namespace

std::optional<AuthUser> AuthRepository::Authenticate(const std::string& user_name,
                                                     const std::string& digest) {
  db::PoolPtr main = MainPool(pool_);
  auto cfg = cfg_.GetConfig();
  const std::string& sys = cfg->database_sys.name;
  const std::string users = db::QuoteIdent(sys, "sys_daftar_user");
  const std::string offices = db::QuoteIdent(cfg->database_main.name, "app_kode_kantor");

  db::Conn conn = main->Acquire();
  // Naming a missing column would make the whole user query fail, so the column is looked up
  // before that query's text is built.
  db::ResultSet has_role = conn.Query(
      "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = 'sys_daftar_user' AND COLUMN_NAME = 'role_kuvo_id'",
      {sys});
  // Before the role column exists nobody has been given a role: the empty one, never role 1.
  const bool role_column = !has_role.rows.empty() && has_role.rows[0][0] &&
                           *has_role.rows[0][0] != "0";
  // A stored 7 stays 7 while sys_role has a row 7 and becomes 0 once that row is gone. NULL > 0 is
  // not true in SQL, so a NULL role ends in ELSE 0 as well.
  const std::string role =
      role_column ? "CASE WHEN u.role_kuvo_id > 0 AND EXISTS (SELECT 1 FROM " +
                        db::QuoteIdent(sys, "sys_role") +
                        " r WHERE r.role_id = u.role_kuvo_id) THEN u.role_kuvo_id ELSE 0 END"
                  : "0";
  // The LEFT JOIN keeps a user whose unit_kerja matches no office. The loop below reads the
  // columns by position, 0 to 7, so the order of this list and the row indexes must change
  // together.
  db::ResultSet rs = conn.Query(
      "SELECT u.user_id, u.user_name, u.nama_lengkap, u.unit_kerja, " + role +
          ", k.nama_kantor, k.alamat_kantor, u.user_web_password FROM " + users +
          " u LEFT JOIN " + offices + " k ON k.kode_kantor = u.unit_kerja WHERE u.user_name = ?",
      {user_name});

  std::optional<AuthUser> found;
  for (const db::Row& row : rs.rows) {
    // Every row is compared, also after a match, so the time does not depend on which one matched.
    const bool match = DigestsMatch(Text(row[7]), digest);
    if (!match || found) continue;
    AuthUser u;
    if (!row[0]) {
      u.user_id = nullptr;
    } else if (rs.columns[0].kind == db::ColumnKind::kInteger) {
      u.user_id = std::stoll(*row[0]);
    } else {
      u.user_id = *row[0];
    }
    u.user_name = Text(row[1]);
    u.nama_lengkap = Text(row[2]);
    u.unit_kerja = Text(row[3]);
    u.role_id = row[4] ? std::stoll(*row[4]) : 0;
    u.nama_kantor = Text(row[5]);
    u.alamat_kantor = Text(row[6]);
    found = std::move(u);
  }
  return found;
}

std::vector<std::string> AuthRepository::GetMyMenus(int64_t role_id) {
  db::PoolPtr main = MainPool(pool_);
  const std::string sys = cfg_.GetConfig()->database_sys.name;
  const std::string menus = db::QuoteIdent(sys, "sys_kuvo_menu");
  // Role 1 does not consult the grant table, so a newly added active menu is listed for it without
  // a grant. For other roles the join drops grants whose menu row is missing or inactive.
  db::ResultSet rs =
      role_id == 1
          ? main->Query("SELECT menu_id FROM " + menus + " WHERE aktif = 1")
          : main->Query("SELECT rm.menu_id FROM " + db::QuoteIdent(sys, "sys_kuvo_role_menu") +
                            " rm JOIN " + menus +
                            " m ON m.menu_id = rm.menu_id WHERE rm.role_id = ? AND "
                            "rm.can_view = 1 AND m.aktif = 1",
                        {role_id});
  std::vector<std::string> ids;
  for (const db::Row& row : rs.rows) {
    if (row[0] && !row[0]->empty()) ids.push_back(*row[0]);
  }
  return ids;
}

}  // namespace rovalt::repository
