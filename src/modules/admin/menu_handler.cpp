/*
 * Turns requests on the menu register into MenuService calls and the results into JSON replies.
 * CreateMenu and UpdateMenu check the form of their input first and reply 400 without calling the
 * service. Each service call runs inside Answer together with its success reply, so an exception
 * from the service skips that reply.
 */
#include "modules/admin/menu_handler.h"

#include "http/handler_util.h"
#include "modules/admin/access_rights.h"

namespace rovalt::http {
namespace {

// A default-built JSON value is null, so a missing text goes out as null while "" stays "".
json::OrderedJson OrNull(const std::optional<std::string>& v) {
  return v ? json::OrderedJson(*v) : json::OrderedJson();
}

// The fields both bodies share; false when one has the wrong type.
bool ReadMenuFields(const json::Json& body, repository::Menu& m) {
  // The chain stops at the first field that fails, so `m` may be partly filled when the result is
  // false; both callers then drop it.
  return ReadText(body, "menu_name", m.menu_name) && ReadText(body, "path", m.path) &&
         ReadText(body, "icon", m.icon) && ReadText(body, "parent_id", m.parent_id) &&
         ReadInt(body, "order_num", m.order_num) && ReadInt(body, "aktif", m.aktif);
}

}  // namespace

void MenuHandler::GetMenus(Request&, Response& res) {
  Answer(res, "Gagal mengambil daftar menu", [&] {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& m : menus_.GetMenus()) {
      json::OrderedJson o = json::OrderedJson::object();
      o["menu_id"] = m.menu_id;
      o["menu_name"] = m.menu_name;
      o["path"] = OrNull(m.path);
      o["icon"] = OrNull(m.icon);
      o["parent_id"] = OrNull(m.parent_id);
      o["order_num"] = m.order_num;
      o["aktif"] = m.aktif;
      list.push_back(std::move(o));
    }
    JSON(res, 200, "00", "Daftar menu berhasil diambil", std::move(list));
  });
}

void MenuHandler::CreateMenu(Request& req, Response& res) {
  repository::Menu m;
  auto body = ParseObject(req.body);
  // The order matters: `!body` must come first, since the later reads dereference it. menu_id is
  // read here and not in ReadMenuFields because an update takes it from the path.
  if (!body || !ReadText(*body, "menu_id", m.menu_id) || !ReadMenuFields(*body, m)) {
    JSON(res, 400, "02", "Format request body tidak valid");
    return;
  }
  Answer(res, "Gagal menambahkan menu", [&] {
    menus_.CreateMenu(std::move(m));
    JSON(res, 200, "00", "Menu berhasil ditambahkan");
  });
}

void MenuHandler::UpdateMenu(Request& req, Response& res) {
  repository::Menu m;
  // ReadMenuFields leaves menu_id alone, so the body cannot point the update at another row.
  m.menu_id = req.Param("menuId");
  if (m.menu_id.empty()) {
    JSON(res, 400, "02", "Menu ID wajib diisi");
    return;
  }
  auto body = ParseObject(req.body);
  if (!body || !ReadMenuFields(*body, m)) {
    JSON(res, 400, "02", "Format request body tidak valid");
    return;
  }
  Answer(res, "Gagal memperbarui menu", [&] {
    menus_.UpdateMenu(std::move(m));
    JSON(res, 200, "00", "Menu berhasil diperbarui");
  });
}

void MenuHandler::DeleteMenu(Request& req, Response& res) {
  Answer(res, "Gagal menghapus menu", [&] {
    // No check for an empty id here: the service refuses it with InvalidInput, inside Answer.
    menus_.DeleteMenu(req.Param("menuId"));
    JSON(res, 200, "00", "Menu berhasil dihapus");
  });
}

}  // namespace rovalt::http
