#pragma once
// The one error type of the server side. Each layer adds its Indonesian context in front of the
// cause ("Gagal menghapus role: " + cause) and throws again; handlers turn the chain into a reply.

#include <stdexcept>
#include <string>
#include <string_view>

namespace rovalt {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Context and cause joined the way every message of the system reads: "<context>: <cause>".
inline Error Wrap(std::string_view context, const std::exception& cause) {
  std::string msg(context);
  msg += ": ";
  msg += cause.what();
  return Error(msg);
}

inline Error Wrap(std::string_view context, std::string_view cause) {
  std::string msg(context);
  msg += ": ";
  msg += cause;
  return Error(msg);
}

// Refusals besides plain failures, so that handlers can tell the caller's fault (400 "02") and a
// missing right (403) from a server fault (500 "99").

// Refused input; what() is the reply's message as it stands.
struct InvalidInput : Error {
  using Error::Error;
};

// What the request names does not exist (HTTP 404); what() is the reply's message as it stands.
struct NotFound : Error {
  using Error::Error;
};

// The session's role may not do this.
struct Forbidden : Error {
  using Error::Error;
};

}  // namespace rovalt
