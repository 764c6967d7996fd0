#pragma once
// Refusals the administration services raise besides plain failures, so that handlers can tell
// the caller's fault (400 "02") and a missing right (403) from a server fault (500 "99").

#include "pkg/utils/error.h"

namespace rovalt::service {

// Refused input; what() is the reply's message as it stands.
struct InvalidInput : Error {
  using Error::Error;
};

// The session's role may not do this.
struct Forbidden : Error {
  using Error::Error;
};

}  // namespace rovalt::service

namespace rovalt::service {

// A wrong user name or password; what() is the reply's message.
struct Unauthorized : Error {
  using Error::Error;
};

// The login throttle refuses the name for now; what() is the reply's message.
struct TooManyAttempts : Error {
  using Error::Error;
};

}  // namespace rovalt::service
