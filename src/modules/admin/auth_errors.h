#pragma once
// Refusals of the sign-in besides plain failures, so that its handler can tell a wrong password
// (401), a throttled name (429) and a database still being prepared (503) from a server fault.

#include "pkg/utils/error.h"

namespace rovalt::service {

// A wrong user name or password; what() is the reply's message.
struct Unauthorized : Error {
  using Error::Error;
};

// The login throttle refuses the name for now; what() is the reply's message.
struct TooManyAttempts : Error {
  using Error::Error;
};

// The databases are still being prepared (the start-up patch has not ended within the wait);
// what() is the reply's message.
struct NotReady : Error {
  using Error::Error;
};

}  // namespace rovalt::service
