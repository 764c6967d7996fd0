/*
 * Turns a name and digest into a recorded session, and answers which menus a role may open. Login
 * runs its checks from cheap to costly: empty input, throttle, readiness gate, then the database.
 * The outcome goes back to the throttle, and a success is stored in the session registry under a
 * fresh token.
 */
#include "modules/admin/auth_service.h"

#include <algorithm>
#include <random>

#include "modules/admin/auth_errors.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

// 32 bytes of the kernel's secure random source as 64 lower-case hex digits, high half first.
std::string NewToken() {
  std::random_device rd("/dev/urandom");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 8; ++i) {
    uint32_t word = rd();
    for (int b = 0; b < 4; ++b) {
      // The lowest byte goes out first: the word 0x1234abcd adds "cdab3412". Eight words of four
      // bytes, two digits each, make the 64 digits.
      const unsigned byte = (word >> (8 * b)) & 0xFF;
      token += kHex[byte >> 4];
      token += kHex[byte & 0x0F];
    }
  }
  return token;
}

// dump() writes the number 42 as 42 but would put quotes around a string, so strings take their
// own branch.
std::string UserIdText(const json::OrderedJson& id) {
  if (id.is_null()) return "";
  return id.is_string() ? id.get<std::string>() : id.dump();
}

}  // namespace

json::OrderedJson AuthService::Login(const LoginRequest& req) {
  const std::string name(utils::TrimSpace(req.username));
  const std::string digest(utils::TrimSpace(req.password));
  if (name.empty() || digest.empty()) throw InvalidInput("Username dan password wajib diisi");
  // Asked before the gate and the query, so a refused name neither waits for start-up nor costs a
  // database call.
  if (throttle_.Blocked(name)) {
    ROVALT_LOG("⚠️ Login ditolak sementara untuk user {}: terlalu banyak percobaan", name);
    throw TooManyAttempts("Terlalu banyak percobaan login. Silakan coba lagi dalam 5 menit.");
  }

  // The roles are read from columns and rows that the start-up patch adds: a sign-in during the
  // patch would keep a half-patched role (the empty one) for its whole session.
  if (!ready_.IsOpen()) {
    ROVALT_LOG("⏳ Login user {} menunggu persiapan database saat startup...", name);
    if (!ready_.Wait(utils::ReadinessGate::Clock::now() + ready_wait_)) {
      throw NotReady(kNotReadyMessage);
    }
  }

  std::optional<repository::AuthUser> user;
  try {
    user = repo_.Authenticate(name, digest);
  } catch (const std::exception& e) {
    // A database failure leaves through this throw and reaches neither RecordFailure nor
    // RecordSuccess, so it does not cost the name an attempt.
    throw Wrap("database error", e);
  }
  if (!user) {
    // An unknown name and a wrong digest both arrive as nullopt, so they get the same count and
    // the same message.
    throttle_.RecordFailure(name);
    throw Unauthorized("Username atau password salah");
  }

  Session s;
  // Drawn before the throttle and the registry are touched: if the random source throws, the
  // name's failures stay counted.
  s.token = NewToken();
  s.user_id = UserIdText(user->user_id);
  s.user_name = user->user_name;
  s.nama_lengkap = user->nama_lengkap;
  s.role_id = user->role_id;
  s.unit_kerja = user->unit_kerja;
  s.issued_at = std::chrono::system_clock::now();
  throttle_.RecordSuccess(name);

  json::OrderedJson out = json::OrderedJson::object();
  out["user_id"] = user->user_id;
  out["username"] = user->user_name;
  out["user_name"] = user->user_name;
  out["nama_lengkap"] = user->nama_lengkap;
  out["unit_kerja"] = user->unit_kerja;
  out["nama_kantor"] = user->nama_kantor;
  out["alamat_kantor"] = user->alamat_kantor;
  out["role_id"] = user->role_id;
  out["token"] = s.token;
  // The reply already holds its own copy of the token; `s` is moved from here and must not be read
  // afterwards.
  sessions_.Add(std::move(s));
  return out;
}

std::vector<std::string> AuthService::GetMyMenus(std::optional<int64_t> role_id) {
  if (!role_id || *role_id <= 0) return {};
  return repo_.GetMyMenus(*role_id);
}

bool AuthService::CanViewAny(int64_t role_id, const std::vector<std::string>& menu_ids) {
  // Stands before the check for an empty list, so role 1 passes even with no menu ids, while any
  // other role is refused then.
  if (role_id == 1) return true;
  if (role_id <= 0 || menu_ids.empty()) return false;
  for (const std::string& granted : repo_.GetMyMenus(role_id)) {
    if (std::find(menu_ids.begin(), menu_ids.end(), granted) != menu_ids.end()) return true;
  }
  return false;
}

}  // namespace rovalt::service
