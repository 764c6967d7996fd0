#pragma once
// The layers every request to /api… and /config passes before it is routed, and the host check
// that guards the whole server. Each layer is a Middleware (Handler → Handler); the chain holds
// no lock of its own and every built handler may be called from many threads at once.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http_types.h"
#include "pkg/response/json.h"

namespace rovalt::http::middleware {

// The signed-in user's name for a request carrying a live session, nullopt otherwise. May throw
// (the recovery layer turns that into 500). Called concurrently.
using SessionValidator = std::function<std::optional<std::string>(const Request&)>;

struct ChainOptions {
  // Exact origins (scheme://host[:port]) whose pages may call the API from a browser.
  std::vector<std::string> allowed_origins;
  // Deadline of a request's work, counted from when it enters the time-out layer.
  std::chrono::milliseconds timeout = std::chrono::minutes(30);
  // Empty: no session system, so every guarded route answers 401.
  SessionValidator session_validator;
};

// http://localhost:<port> and http://127.0.0.1:<port> for `port` and for 44593, the window's own
// origin "rovalt://app", and $ROVALT_DEV_ORIGIN when set and not empty. No duplicates.
std::vector<std::string> DefaultAllowedOrigins(int port);

// Request id → real client address → RequestResponseLogger → recovery → time-out →
// cross-origin → NoCacheMiddleware → path repair → session guard → `router`.
Handler BuildChain(Handler router, const ChainOptions& opts);

// --- The layers, outermost first --------------------------------------------------------------

// req.request_id = X-Request-Id when present, else an id unique within the process
// ("<host>/<random>-<counter>"). Nothing is added to the reply.
Handler RequestId(Handler next);

// req.remote_addr = the first non-empty of True-Client-IP, X-Real-IP and X-Forwarded-For (text
// before its first comma) when that parses as an IPv4 or IPv6 address. Used for logging only.
Handler RealIp(Handler next);

// Logs every reply with status >= 400 as one line, and prints a console block to standard output
// unless X-Silent is exactly "true" or the path contains "/api/presence" or "/api/progress".
// JSON members named like "password" are masked; streams, files and binary bodies are shown as
// a short note, never as text, and so are the request bodies and replies of the customer-data
// mounts (CRS, SIPESAT, the event reports, the narrative drafts) and the queries of CRS and
// SIPESAT. An exception that reaches it (AbortHandler, or anything when used
// without the recovery layer) is logged and answered 500 with a "99" text. Multipart requests
// pass untouched.
Handler RequestResponseLogger(Handler next);

// Catches every exception of the later layers except AbortHandler (rethrown to the logger),
// prints "panic: <what>" to standard error and, unless Connection is exactly "Upgrade", turns
// the reply into 500 without content, keeping the headers already set.
Handler Recovery(Handler next);

// Sets req.deadline = now + timeout. When the handler returns after the deadline without having
// written anything, the reply becomes 504 with an empty body.
Middleware Timeout(std::chrono::milliseconds timeout);

// Answers preflights from allowed origins itself (200, empty body, never routed) and adds the
// cross-origin headers (echoing the origin) to their other requests. A request from any other
// Origin gets no cross-origin headers and, unless it is a GET, is refused with 403.
Middleware Cors(std::vector<std::string> allowed_origins);

// Cache-Control, Pragma and Expires forbidding any caching, set before the handler runs.
Handler NoCacheMiddleware(Handler next);

// "/api/api/…" → "/api/…" (req.path, and req.raw_path when it begins with "/api"); one "/api"
// removed at most.
Handler PathRepair(Handler next);

// Every path "/api" or below "/api/" except the open routes needs a live session: without one the
// reply is 401 with the "01" envelope; with one req.session_user is set. A validator answering
// an empty name counts as no session.
Middleware SessionGuard(SessionValidator validator);

// --- Outermost guard --------------------------------------------------------------------------

// localhost, 127.0.0.1, [::1] and the window's asset host "app".
std::vector<std::string> DefaultAllowedHosts();

// Refuses with 403 ("01" envelope) and one log line a request whose Host, without its port, is
// not one of `allowed_hosts` (compared without regard to case; IPv6 in brackets). Keeps pages of
// other sites that resolve their name to this machine (DNS rebinding) away from the API.
Middleware HostCheck(std::vector<std::string> allowed_hosts = DefaultAllowedHosts());

// --- Pieces of the logger layer, open to tests ------------------------------------------------

// `body` with the value of every object member whose name contains "password" (any case, any
// depth) replaced by "********", written back as compact JSON; unchanged when it is not JSON or
// holds no such member.
std::string MaskPasswords(const std::string& body);

// The text trimmed; longer than 10,000 bytes → the note "(Body truncated – total <n> chars)";
// else the parsed JSON value when it parses; else the text as a JSON string.
json::Json ParseBodySafely(std::string_view text);

}  // namespace rovalt::http::middleware
