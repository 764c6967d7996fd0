#pragma once
// What the register endpoints of every report module read from a request the same way: who the
// creator is and which report an id names. Stateless and thread-safe.

#include <cstdint>
#include <functional>
#include <string>

#include "http/http_types.h"
#include "pkg/response/json.h"

namespace rovalt::service {

// The signed-in user's name: the creator of what a request writes.
using WriterNameFn = std::function<std::string(const http::Request&)>;

// The creator a request writes as, whatever its body says: the session's name trimmed; "" when
// there is no reader or it throws (the service then names its default).
std::string SessionWriter(const WriterNameFn& writer_name, const http::Request& req);

// A report id as a JSON value carries it: a number cut to its whole part (0 when it does not
// fit), a text read as a base-10 whole number once trimmed; 0 for anything else and for nullptr.
int64_t ReportIdOf(const json::Json* v);

}  // namespace rovalt::service
