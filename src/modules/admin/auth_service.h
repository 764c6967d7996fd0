#pragma once
// Sign-in, sign-out and the menus of the signed-in user's role.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modules/admin/auth_repository.h"
#include "modules/admin/login_throttle.h"
#include "modules/admin/session_registry.h"
#include "pkg/response/json.h"
#include "pkg/utils/readiness_gate.h"

namespace rovalt::service {

struct LoginRequest {
  std::string username;
  std::string password;  // the page's SHA-1 hex digest of the upper-cased password
};

// The message of a sign-in refused because the databases are still being prepared.
inline constexpr const char* kNotReadyMessage =
    "Sistem sedang menyiapkan database. Silakan coba lagi sebentar.";

class AuthService {
 public:
  // `ready` opens once the databases are prepared for signing in (the start-up schema patch has
  // ended); a sign-in waits for it at most `ready_wait`. Both outlive the service.
  AuthService(repository::AuthRepository& repo, SessionRegistry& sessions, LoginThrottle& throttle,
              const utils::ReadinessGate& ready,
              std::chrono::milliseconds ready_wait = std::chrono::seconds(30))
      : repo_(repo), sessions_(sessions), throttle_(throttle), ready_(ready),
        ready_wait_(ready_wait) {}

  // Checks the trimmed name and digest, issues a 64-hex token and records the session. Returns
  // the UserResponse record (keys user_id, username, user_name, nama_lengkap, unit_kerja,
  // nama_kantor, alamat_kantor, role_id, token). Throws InvalidInput "Username dan password wajib
  // diisi"; TooManyAttempts while the throttle refuses the name (the database is not asked);
  // NotReady kNotReadyMessage when `ready` stays closed for the whole wait (not counted by the
  // throttle); Unauthorized "Username atau password salah" (counted by the throttle);
  // rovalt::Error "database error: <cause>" or the random source's error otherwise (no session
  // recorded). Blocks the calling thread while it waits for `ready`.
  json::OrderedJson Login(const LoginRequest& req);

  // Removes only this token.
  void Logout(const std::string& token) { sessions_.Remove(token); }

  // Menu ids of `role_id`; none, 0 or below give [] without a query. Throws rovalt::Error.
  std::vector<std::string> GetMyMenus(std::optional<int64_t> role_id);

  // Whether `role_id` may open one of `menu_ids`: role 1 always, 0 and below never, any other
  // role when GetMyMenus lists one of them. Reads the grants on every call (a grant saved on the
  // role screen counts from the next call), through the very query of GetMyMenus, so what the
  // drawer offers and what the routes serve cannot disagree. Throws rovalt::Error.
  bool CanViewAny(int64_t role_id, const std::vector<std::string>& menu_ids);

 private:
  repository::AuthRepository& repo_;
  SessionRegistry& sessions_;
  LoginThrottle& throttle_;
  const utils::ReadinessGate& ready_;
  const std::chrono::milliseconds ready_wait_;
};

}  // namespace rovalt::service
