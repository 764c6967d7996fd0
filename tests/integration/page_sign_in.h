#pragma once
// What a test of the real rovalt process on a generated bank needs to configure it and sign in
// as the page does. Needs the demo-bank tool's sha1.h on the include path.

#include <algorithm>
#include <cctype>
#include <string>

#include "config/config.h"
#include "pkg/response/json.h"
#include "sha1.h"

namespace rovalt::testing {

// One database section of config.json for `name` on `server`.
inline std::string DbJson(const DatabaseConfig& server, const std::string& name) {
  return json::Json{{"host", server.host}, {"port", server.port}, {"name", name},
                    {"user", server.user}, {"password", server.password}}
      .dump();
}

// What the page sends: the SHA-1 of the upper-cased password as lower-case hex.
inline std::string PageDigest(std::string password) {
  std::transform(password.begin(), password.end(), password.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return demobank::Sha1Hex(password);
}

}  // namespace rovalt::testing
