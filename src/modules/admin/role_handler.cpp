/*
 * Serves the role list, changes to roles and their menu grants by way of RoleService. RoleId and
 * ReadRoleBody write the 400 reply themselves and return nullopt, so a method that gets nullopt
 * must return without writing another reply. Once the input is read, the service call and the
 * success reply run together inside Answer.
 */
#include "modules/admin/role_handler.h"

#include "http/handler_util.h"
#include "modules/admin/access_rights.h"

namespace rovalt::http {
namespace {

// Only the form is checked here: "abc" is refused, while "0" and "-3" pass on to the service.
std::optional<int64_t> RoleId(const Request& req, Response& res) {
  auto id = ParseInteger(req.Param("roleId"));
  if (!id) JSON(res, 400, "02", "ID Role tidak valid");
  return id;
}

// The body fields that creating and updating a role share. keterangan is optional so that a
// missing text stays distinct from "".
struct RoleBody {
  std::string role_name;
  std::optional<std::string> keterangan;
};

std::optional<RoleBody> ReadRoleBody(const Request& req, Response& res) {
  RoleBody b;
  auto body = ParseObject(req.body);
  if (!body || !ReadText(*body, "role_name", b.role_name) ||
      !ReadText(*body, "keterangan", b.keterangan)) {
    JSON(res, 400, "02", "Format request body tidak valid");
    return std::nullopt;
  }
  return b;
}

// Takes the ids by value so their texts can be moved into the array. Starting from array() makes
// an empty list go out as [] and not as null.
json::OrderedJson TextList(std::vector<std::string> ids) {
  json::OrderedJson list = json::OrderedJson::array();
  for (auto& id : ids) list.push_back(std::move(id));
  return list;
}

}  // namespace

void RoleHandler::GetRoles(Request&, Response& res) {
  Answer(res, "Gagal mengambil daftar role", [&] {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& r : roles_.GetRoles()) {
      json::OrderedJson o = json::OrderedJson::object();
      o["role_id"] = r.role_id;
      o["role_name"] = r.role_name;
      o["keterangan"] = r.keterangan ? json::OrderedJson(*r.keterangan) : json::OrderedJson();
      list.push_back(std::move(o));
    }
    JSON(res, 200, "00", "Daftar role berhasil diambil", std::move(list));
  });
}

void RoleHandler::CreateRole(Request& req, Response& res) {
  auto b = ReadRoleBody(req, res);
  if (!b) return;
  Answer(res, "Gagal membuat role", [&] {
    roles_.CreateRole(b->role_name, b->keterangan);
    JSON(res, 200, "00", "Role berhasil dibuat");
  });
}

void RoleHandler::UpdateRole(Request& req, Response& res) {
  auto id = RoleId(req, res);
  if (!id) return;
  // Read after the id, so a request with both a bad id and a bad body is told about the id.
  auto b = ReadRoleBody(req, res);
  if (!b) return;
  Answer(res, "Gagal memperbarui role", [&] {
    roles_.UpdateRole(*id, b->role_name, b->keterangan);
    JSON(res, 200, "00", "Role berhasil diperbarui");
  });
}

void RoleHandler::DeleteRole(Request& req, Response& res) {
  auto id = RoleId(req, res);
  if (!id) return;
  Answer(res, "Gagal menghapus role", [&] {
    roles_.DeleteRole(*id);
    JSON(res, 200, "00", "Role berhasil dihapus");
  });
}

void RoleHandler::GetRolePermissions(Request& req, Response& res) {
  auto id = RoleId(req, res);
  if (!id) return;
  Answer(res, "Gagal mengambil izin menu", [&] {
    JSON(res, 200, "00", "Izin menu berhasil diambil", TextList(roles_.GetRolePermissions(*id)));
  });
}

void RoleHandler::SaveRolePermissions(Request& req, Response& res) {
  auto id = RoleId(req, res);
  if (!id) return;
  auto body = ParseObject(req.body);
  if (!body) {
    JSON(res, 400, "02", "Format request body tidak valid");
    return;
  }
  const json::Json* list = Member(*body, "menu_ids");
  // A missing key and a value of another type get the same reply. An empty array is accepted and
  // hands the service an empty list.
  if (!list || !list->is_array()) {
    JSON(res, 400, "02", "Request body 'menu_ids' harus berupa array string");
    return;
  }
  // Numbers, nulls, objects and empty texts carry no menu id; they are dropped, not refused.
  std::vector<std::string> ids;
  for (const auto& v : *list) {
    // ["a", 5, null, "", "a"] leaves "a", "a": duplicates are kept, and texts are passed on
    // untrimmed.
    if (v.is_string() && !v.get<std::string>().empty()) ids.push_back(v.get<std::string>());
  }
  Answer(res, "Gagal menyimpan izin menu", [&] {
    roles_.SaveRolePermissions(*id, ids);
    JSON(res, 200, "00", "Izin menu berhasil disimpan");
  });
}

}  // namespace rovalt::http
