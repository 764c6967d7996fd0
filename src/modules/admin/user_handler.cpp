/*
 * Answers the user list and the role assignment in JSON. The list turns service rows into ordered
 * objects. The assignment checks the path id and the body first and answers 400 itself, then runs
 * the service call inside Answer, with the caller's role taken from the session.
 */
#include "modules/admin/user_handler.h"

#include "http/handler_util.h"
#include "modules/admin/access_rights.h"

namespace rovalt::http {

void UserHandler::GetUsers(Request&, Response& res) {
  Answer(res, "Gagal mengambil daftar user", [&] {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& u : users_.GetUsers()) {
      json::OrderedJson o = json::OrderedJson::object();
      o["user_id"] = u.user_id;
      o["user_name"] = u.user_name;
      o["nama_lengkap"] = u.nama_lengkap;
      o["unit_kerja"] = u.unit_kerja;
      // A missing optional becomes JSON null instead of being left out, so a user's object keeps
      // the same seven keys.
      o["role_id"] = u.role_id ? json::OrderedJson(*u.role_id) : json::OrderedJson();
      o["role_name"] = u.role_name ? json::OrderedJson(*u.role_name) : json::OrderedJson();
      o["nama_kantor"] = u.nama_kantor ? json::OrderedJson(*u.nama_kantor) : json::OrderedJson();
      list.push_back(std::move(o));
    }
    JSON(res, 200, "00", "Daftar user berhasil diambil", std::move(list));
  });
}

void UserHandler::UpdateUserRole(Request& req, Response& res) {
  const std::string user_id = req.Param("userId");
  if (user_id.empty()) {
    JSON(res, 400, "02", "User ID wajib diisi");
    return;
  }
  // Stays empty when the body names no role, which the service takes as removing the role.
  std::optional<int64_t> role;
  auto body = ParseObject(req.body);
  if (!body || !ReadInt(*body, "role_id", role)) {
    JSON(res, 400, "02", "Format request body tidak valid");
    return;
  }
  auto session = CurrentSession(req, sessions_);
  const repository::UserKey key{user_id, ParseInteger(user_id)};
  Answer(res, "Gagal memperbarui role user", [&] {
    // Without a session the actor counts as role 0, so handing out role 1 is refused.
    users_.UpdateUserRole(session ? session->role_id : 0, key, role);
    JSON(res, 200, "00", "Role user berhasil diperbarui");
  });
}

}  // namespace rovalt::http
