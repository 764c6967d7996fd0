#pragma once
// Sign-in, sign-out and the menus of the signed-in user's role.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modules/admin/auth_repository.h"
#include "modules/admin/login_throttle.h"
#include "modules/admin/session_registry.h"
#include "pkg/response/json.h"

namespace rovalt::service {

struct LoginRequest {
  std::string username;
  std::string password;  // the page's SHA-1 hex digest of the upper-cased password
};

class AuthService {
 public:
  AuthService(repository::AuthRepository& repo, SessionRegistry& sessions, LoginThrottle& throttle)
      : repo_(repo), sessions_(sessions), throttle_(throttle) {}

  // Checks the trimmed name and digest, issues a 64-hex token and records the session. Returns
  // the UserResponse record (keys user_id, username, user_name, nama_lengkap, unit_kerja,
  // nama_kantor, alamat_kantor, role_id, token). Throws InvalidInput "Username dan password wajib
  // diisi"; TooManyAttempts while the throttle refuses the name (the database is not asked);
  // Unauthorized "Username atau password salah" (counted by the throttle); rovalt::Error
  // "database error: <cause>" or the random source's error otherwise (no session recorded).
  json::OrderedJson Login(const LoginRequest& req);

  // Removes only this token.
  void Logout(const std::string& token) { sessions_.Remove(token); }

  // Menu ids of `role_id`; none, 0 or below give [] without a query. Throws rovalt::Error.
  std::vector<std::string> GetMyMenus(std::optional<int64_t> role_id);

 private:
  repository::AuthRepository& repo_;
  SessionRegistry& sessions_;
  LoginThrottle& throttle_;
};

}  // namespace rovalt::service
