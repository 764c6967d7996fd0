#include "modules/common/parameter_handler.h"

#include "http/handler_util.h"

namespace rovalt::http {
namespace {

constexpr const char* kBadBody = "Format request tidak valid";
constexpr const char* kNotFound = "Data tidak ditemukan";

Context ContextOf(const Request& req) { return Context(req.deadline); }

// A body value as the text that is stored: strings as they stand, true/false and numbers as
// their JSON text; null (or absent) is nullopt.
std::optional<std::string> TextOf(const json::Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

struct ParameterBody {
  std::string keyname;
  std::optional<std::string> keyvalue;
  std::string keterangan;
};

std::optional<ParameterBody> ReadBody(const Request& req, Response& res) {
  auto body = ParseObject(req.body);
  if (!body) {
    JSON(res, 500, "99", kBadBody);
    return std::nullopt;
  }
  return ParameterBody{TextOf(*body, "keyname").value_or(""), TextOf(*body, "keyvalue"),
                       TextOf(*body, "keterangan").value_or("")};
}

json::OrderedJson ItemJson(const repository::SettingParameterItem& item) {
  json::OrderedJson o = json::OrderedJson::object();
  o["KEYNAME"] = item.keyname;
  o["KEYVALUE"] = item.keyvalue ? json::OrderedJson(*item.keyvalue) : json::OrderedJson();
  o["KETERANGAN"] = item.keterangan ? json::OrderedJson(*item.keterangan) : json::OrderedJson();
  return o;
}

void AnswerList(Response& res, const std::vector<repository::SettingParameterItem>& items) {
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& item : items) list.push_back(ItemJson(item));
  JSON(res, 200, "00", "Daftar setting parameter", std::move(list));
}

}  // namespace

void ParameterHandler::ListAll(Request& req, Response& res) {
  Answer(res, "Gagal ambil daftar", [&] { AnswerList(res, svc_.ListAll(ContextOf(req))); });
}

void ParameterHandler::ListSlik(Request& req, Response& res) {
  Answer(res, "Gagal ambil daftar", [&] { AnswerList(res, svc_.ListSlik(ContextOf(req))); });
}

void ParameterHandler::Create(Request& req, Response& res) {
  auto b = ReadBody(req, res);
  if (!b) return;
  Answer(res, "Gagal simpan", [&] {
    svc_.Upsert(ContextOf(req), b->keyname, b->keyname, b->keyvalue, b->keterangan);
    JSON(res, 200, "00", "Berhasil simpan setting parameter",
         json::OrderedJson{{"param_key", b->keyname}});
  });
}

void ParameterHandler::GetOne(Request& req, Response& res) {
  Answer(res, "Gagal ambil data", [&] {
    auto item = svc_.GetOne(ContextOf(req), req.Param("id"));
    if (!item) {
      JSON(res, 400, "02", kNotFound);
      return;
    }
    JSON(res, 200, "00", "Data ditemukan", ItemJson(*item));
  });
}

void ParameterHandler::Upsert(Request& req, Response& res) {
  const std::string id = req.Param("id");
  auto b = ReadBody(req, res);
  if (!b) return;
  Answer(res, "Gagal update atau insert", [&] {
    const std::string mode =
        svc_.Upsert(ContextOf(req), id, b->keyname, b->keyvalue, b->keterangan);
    json::OrderedJson data = json::OrderedJson::object();
    data["mode"] = mode;
    if (mode == "update") {
      data["id"] = id;
      data["param_key"] = b->keyname;
      JSON(res, 200, "00", "✅ Berhasil update setting parameter", std::move(data));
    } else {
      data["param_key"] = b->keyname;
      JSON(res, 200, "00", "🆕 Parameter baru berhasil ditambahkan", std::move(data));
    }
  });
}

void ParameterHandler::Delete(Request& req, Response& res) {
  const std::string id = req.Param("id");
  Answer(res, "Gagal hapus", [&] {
    if (svc_.Delete(ContextOf(req), id) == 0) {
      JSON(res, 400, "02", kNotFound);
      return;
    }
    JSON(res, 200, "00", "Berhasil hapus", json::OrderedJson{{"deleted", {{"id", id}}}});
  });
}

void ParameterHandler::RefreshSysParam(Request& req, Response& res) {
  sysparam_.ClearCache(ContextOf(req));
  res.Send(200, "text/plain; charset=utf-8", "SysParam & CkpnParam cache cleared");
}

void RegisterSettingsRoutes(Router& api, ParameterHandler& h) {
  for (const bool slik : {false, true}) {
    api.Group(slik ? "/setting-parameter-slik" : "/setting-parameter", [&h, slik](Router& r) {
      if (slik) {
        r.Get("/", [&h](Request& q, Response& s) { h.ListSlik(q, s); });
      } else {
        r.Get("/", [&h](Request& q, Response& s) { h.ListAll(q, s); });
      }
      r.Post("/", [&h](Request& q, Response& s) { h.Create(q, s); });
      r.Get("/{id}", [&h](Request& q, Response& s) { h.GetOne(q, s); });
      r.Put("/{id}", [&h](Request& q, Response& s) { h.Upsert(q, s); });
      r.Delete("/{id}", [&h](Request& q, Response& s) { h.Delete(q, s); });
    });
  }
  api.Post("/admin/refresh-sysparam", [&h](Request& q, Response& s) { h.RefreshSysParam(q, s); });
}

}  // namespace rovalt::http
