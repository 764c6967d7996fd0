#pragma once
// The core-banking user table sys_daftar_user of the system database `sys` (a configured name,
// checked and back-quoted here): the list with role and office, and the role assignment. Both
// run on the main pool, whose own database holds the office table. Both throw rovalt::Error with
// the database's message (also when role_kuvo_id does not exist yet), or "database Main tidak
// tersedia". Thread-safe (no state).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::repository {

struct UserListItem {
  std::string user_id;                     // decimal text for a numeric id
  std::string user_name;
  std::string nama_lengkap;                // "" for NULL
  std::string unit_kerja;                  // "" for NULL
  std::optional<int64_t> role_id;          // the stored role_kuvo_id, also when it names no role
  std::optional<std::string> role_name;    // none without a matching sys_role row
  std::optional<std::string> nama_kantor;  // none without an office row or for NULL
};

// The path's user id: its text, and its reading as a decimal integer (optional sign, in the
// 64-bit range) when it has one.
struct UserKey {
  std::string text;
  std::optional<int64_t> integer;
};

class UserRepository {
 public:
  explicit UserRepository(db::DBPool& pool) : pool_(pool) {}

  // Every user, ordered by user_name.
  std::vector<UserListItem> GetUsers(const std::string& sys);
  // role_kuvo_id of the user `user` = role_id (NULL for none); false when no such user. The
  // core-banking system decides the type of user_id: a numeric column is matched with the
  // integer reading, and a key without one names no user, so no statement is sent (the server
  // would refuse to convert such a text in strict mode); a text column is matched with the text.
  // Both travel as bound values. One extra read of the column's type per call, and one of the
  // row when the update changed nothing (the role it had already, or no such user).
  bool UpdateUserRole(const std::string& sys, const UserKey& user, std::optional<int64_t> role_id);

 private:
  db::DBPool& pool_;
};

}  // namespace rovalt::repository
