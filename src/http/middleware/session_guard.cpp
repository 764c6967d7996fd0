/*
 * Lets a request under /api through only when its path is open or the validator names a user;
 * paths outside /api pass unchecked.
 */
#include "http/middleware/chain.h"
#include "http/middleware/layer_util.h"
#include "http/middleware/open_routes.h"

namespace rovalt::http::middleware {

Middleware SessionGuard(SessionValidator validator) {
  return [validator = std::move(validator)](Handler next) -> Handler {
    return [validator, next = std::move(next)](Request& req, Response& res) {
      // "/apix" and the like name no API route: the router answers them with its 404.
      bool api = req.path == "/api" || req.path.starts_with("/api/");
      if (api && !IsOpenPath(req.path)) {
        std::optional<std::string> user;
        // With no validator set, user stays empty and every /api path that is not open gets 401.
        if (validator) user = validator(req);
        if (!user || user->empty()) {
          Refuse(res, 401, "Sesi Anda telah berakhir. Silakan login kembali.");
          return;
        }
        // Open paths skip this, so their session_user stays as it came.
        req.session_user = std::move(*user);
      }
      next(req, res);
    };
  };
}

}  // namespace rovalt::http::middleware
