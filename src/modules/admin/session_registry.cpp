/*
 * Parses bearer tokens and keeps the token-to-session table, where writers exclude everyone and
 * lookups share the lock.
 */
#include "modules/admin/session_registry.h"

#include <mutex>

namespace rovalt::service {

std::string BearerToken(std::string_view authorization) {
  constexpr std::string_view kWord = "bearer ";
  // At least one character must follow the word: "Bearer " gives "", "Bearer x" gives "x".
  if (authorization.size() <= kWord.size()) return "";
  for (size_t i = 0; i < kWord.size(); ++i) {
    const char c = authorization[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != kWord[i]) return "";
  }
  return std::string(authorization.substr(kWord.size()));
}

void SessionRegistry::Add(Session s) {
  std::unique_lock lock(mu_);
  // The key needs its own copy, as s is moved into the table whole.
  std::string token = s.token;
  sessions_.insert_or_assign(std::move(token), std::move(s));
}

void SessionRegistry::Remove(const std::string& token) {
  std::unique_lock lock(mu_);
  sessions_.erase(token);
}

std::optional<Session> SessionRegistry::Lookup(const std::string& token) const {
  if (token.empty()) return std::nullopt;
  std::shared_lock lock(mu_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  // Copied while the read lock is held, so a concurrent Remove cannot invalidate it.
  return it->second;
}

}  // namespace rovalt::service
