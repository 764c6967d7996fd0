#pragma once
// Sign-in reads of the core-banking user table and the menu ids a role may open. Every query runs
// on the main pool; the system and core-banking names come from the configuration on every call.
// Thread-safe (no state of its own).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::repository {

// A signed-in user as the login reply shows it (no token).
struct AuthUser {
  json::OrderedJson user_id;  // a number for a numeric column, text otherwise, null for NULL
  std::string user_name;
  std::string nama_lengkap;   // "" for NULL
  std::string unit_kerja;     // "" for NULL
  std::string nama_kantor;    // "" for NULL or no office row
  std::string alamat_kantor;  // "" for NULL or no office row
  int64_t role_id = 0;        // a role of sys_role, else 0
};

class AuthRepository {
 public:
  AuthRepository(db::DBPool& pool, Manager& cfg) : pool_(pool), cfg_(cfg) {}

  // The first row (in the database's order) whose user_name equals `user_name` under the
  // column's collation and whose stored digest equals `digest` ignoring letter case; nullopt when
  // none does. Every row of the name is compared, each in constant time. The role is the stored
  // role_kuvo_id when it is above 0 and names a sys_role row, else 0 (also when the column does
  // not exist yet). The digest never leaves this function. Throws rovalt::Error on a database
  // failure or without a main pool.
  std::optional<AuthUser> Authenticate(const std::string& user_name, const std::string& digest);

  // Role 1: every active menu; a role above 1: its can_view grants of active menus; no order.
  // Empty ids are skipped. Throws rovalt::Error on a database failure or without a main pool.
  std::vector<std::string> GetMyMenus(int64_t role_id);

 private:
  db::DBPool& pool_;
  Manager& cfg_;
};

}  // namespace rovalt::repository
