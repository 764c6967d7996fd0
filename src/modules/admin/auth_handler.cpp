/*
 * Turns sign-in, sign-out and own-menu requests into calls on the auth service and wraps each
 * outcome in the JSON envelope. Login maps the service's refusals to statuses by exception type.
 * Logout and MyMenus work from the request's Authorization header instead of the body.
 */
#include "modules/admin/auth_handler.h"

#include "http/handler_util.h"
#include "modules/admin/access_rights.h"
#include "http/response_helper.h"
#include "modules/admin/auth_errors.h"

namespace rovalt::http {

void AuthHandler::Login(Request& req, Response& res) {
  service::LoginRequest login;
  auto body = ParseObject(req.body);
  // Short-circuit order matters: `body` is dereferenced only once parsing has succeeded.
  if (!body || !ReadText(*body, "username", login.username) ||
      !ReadText(*body, "password", login.password)) {
    JSON(res, 400, "02", "Format request tidak valid");
    return;
  }
  try {
    json::OrderedJson user = auth_.Login(login);
    // The single user object travels as a one-element array.
    JSON(res, 200, "00", "Login berhasil", json::OrderedJson::array({std::move(user)}));
  } catch (const InvalidInput& e) {
    JSON(res, 400, "02", e.what());
  } catch (const service::Unauthorized& e) {
    JSON(res, 401, "01", e.what());
  } catch (const service::TooManyAttempts& e) {
    JSON(res, 429, "01", e.what());
  } catch (const service::NotReady& e) {
    JSON(res, 503, "99", e.what());
  } catch (const std::exception& e) {
    // Must stay the last handler: catch clauses are tried in order, so this base type placed
    // earlier would turn a 401 or 429 into 500.
    JSON(res, 500, "99", Wrap("Gagal login", e).what());
  }
}

void AuthHandler::Logout(Request& req, Response& res) {
  auth_.Logout(service::BearerToken(req.Header("Authorization")));
  JSON(res, 200, "00", "Logout berhasil");
}

void AuthHandler::MyMenus(Request& req, Response& res) {
  auto session = CurrentSession(req, sessions_);
  // Stays empty without a live session; the service is still asked, and no 401 is sent from here.
  std::optional<int64_t> role;
  if (session) role = session->role_id;
  try {
    json::OrderedJson ids = json::OrderedJson::array();
    for (auto& id : auth_.GetMyMenus(role)) ids.push_back(std::move(id));
    JSON(res, 200, "00", "Daftar menu berhasil diambil", std::move(ids));
  } catch (const std::exception& e) {
    JSON(res, 500, "99", Wrap("Gagal mengambil daftar menu", e).what());
  }
}

}  // namespace rovalt::http
