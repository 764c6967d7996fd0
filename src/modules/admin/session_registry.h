#pragma once
// The live sign-ins of this process: a table from token to Session, kept in memory only, from
// login to logout or the end of the process (no expiry, no limit; two logins are two sessions).

#include <chrono>
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rovalt::service {

struct Session {
  std::string token;
  std::string user_id;  // as text
  std::string user_name;
  std::string nama_lengkap;
  int64_t role_id = 0;
  std::string unit_kerja;
  std::chrono::system_clock::time_point issued_at;
};

// The token of an Authorization value "Bearer <token>" (the word in any letter case, one space),
// "" for anything else.
std::string BearerToken(std::string_view authorization);

// Thread-safe: Add and Remove take the write lock, Lookup the read lock; nothing else is held
// meanwhile.
class SessionRegistry {
 public:
  void Add(Session s);
  // Removes only this token; an unknown token is no error.
  void Remove(const std::string& token);
  // A copy of the live session of `token` ("" is never live).
  std::optional<Session> Lookup(const std::string& token) const;
  // The session named by an Authorization header value.
  std::optional<Session> FromAuthorization(std::string_view authorization) const {
    return Lookup(BearerToken(authorization));
  }

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, Session> sessions_;
};

// The name every write stores as its creator or editor (`dibuat_oleh` and the like): the signed-in
// user's full name, or the user name when the core-banking system keeps no full name. Never taken
// from a request body.
inline std::string WriterName(const Session& s) {
  return s.nama_lengkap.empty() ? s.user_name : s.nama_lengkap;
}

}  // namespace rovalt::service
