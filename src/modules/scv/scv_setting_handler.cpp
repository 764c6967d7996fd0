#include "modules/scv/scv_setting_handler.h"

#include <optional>
#include <string>

#include "http/handler_util.h"
#include "modules/common/parameter_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_reply.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

constexpr const char* kNotFound = "Data tidak ditemukan";
const std::vector<std::string> kScvPrefix = {"SCV"};

bool IsScvKey(std::string_view key) {
  const std::string_view k = utils::TrimSpace(key);
  return k.size() >= 3 && utils::EqualFold(k.substr(0, 3), "SCV");
}

Context ContextOf(const http::Request& req) { return Context(req.deadline); }

void Reply(http::Response& res, const std::string& code, const std::string& message,
           std::optional<json::OrderedJson> data = std::nullopt) {
  json::OrderedJson o;
  o["responseCode"] = code;
  o["responseMessage"] = message;
  if (data) o["responseData"] = std::move(*data);
  writeJSON(res, 200, o);
}

json::OrderedJson ItemJson(const repository::SettingParameterItem& item, bool null_as_empty) {
  auto text = [&](const std::optional<std::string>& v) {
    return v ? json::OrderedJson(*v) : null_as_empty ? json::OrderedJson("") : json::OrderedJson();
  };
  json::OrderedJson o = json::OrderedJson::object();
  o["KEYNAME"] = item.keyname;
  o["KEYVALUE"] = text(item.keyvalue);
  o["KETERANGAN"] = text(item.keterangan);
  return o;
}

struct Body {
  std::string keyname, keyvalue, keterangan;
};

// nullopt when the refusal is written.
std::optional<Body> ReadBody(const http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) {
    Reply(res, "99", "Invalid payload: body harus berupa objek JSON");
    return std::nullopt;
  }
  Body b{FieldText(*body, "keyname"), FieldText(*body, "keyvalue"), FieldText(*body, "keterangan")};
  if (b.keyname.empty()) {
    Reply(res, "99", "keyname wajib diisi");
    return std::nullopt;
  }
  if (!IsScvKey(b.keyname)) {
    Reply(res, "99", "keyname harus diawali dengan 'SCV'");
    return std::nullopt;
  }
  return b;
}

}  // namespace

void ScvSettingHandler::List(http::Request& req, http::Response& res) {
  try {
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& item : params_.ListPrefixed(ContextOf(req), kScvPrefix))
      if (IsScvKey(item.keyname)) list.push_back(ItemJson(item, false));
    Reply(res, "00", "Daftar setting parameter", std::move(list));
  } catch (const std::exception& e) {
    Reply(res, "99", std::string("Gagal ambil daftar: ") + e.what());
  }
}

void ScvSettingHandler::GetOne(http::Request& req, http::Response& res) {
  const std::string key = req.Param("id");
  if (!IsScvKey(key)) return Reply(res, "99", kNotFound);
  try {
    auto item = params_.GetOne(ContextOf(req), key);
    if (!item) return Reply(res, "99", kNotFound);
    Reply(res, "00", "Data ditemukan", ItemJson(*item, true));
  } catch (const std::exception& e) {
    Reply(res, "99", std::string("Gagal ambil data: ") + e.what());
  }
}

void ScvSettingHandler::Create(http::Request& req, http::Response& res) {
  auto b = ReadBody(req, res);
  if (!b) return;
  try {
    const Context ctx = ContextOf(req);
    if (params_.GetOne(ctx, b->keyname))
      return Reply(res, "99", "Gagal simpan: keyname " + b->keyname + " sudah ada");
    params_.Upsert(ctx, b->keyname, b->keyname, b->keyvalue, b->keterangan);
    sysparam_.Refresh(b->keyname);
    Reply(res, "00", "Berhasil simpan setting parameter",
          json::OrderedJson{{"param_key", b->keyname}});
  } catch (const std::exception& e) {
    Reply(res, "99", std::string("Gagal simpan: ") + e.what());
  }
}

void ScvSettingHandler::Update(http::Request& req, http::Response& res) {
  const std::string id = req.Param("id");
  if (!IsScvKey(id)) return Reply(res, "99", kNotFound);
  auto b = ReadBody(req, res);
  if (!b) return;
  try {
    const Context ctx = ContextOf(req);
    // Upsert would insert a key that is not there; an update changes an existing row only.
    if (!params_.GetOne(ctx, id)) return Reply(res, "99", kNotFound);
    // A change of letter case alone names the same row where the table ignores case.
    if (!utils::EqualFold(b->keyname, id) && params_.GetOne(ctx, b->keyname))
      return Reply(res, "99", "Gagal update: keyname " + b->keyname + " sudah ada");
    params_.Upsert(ctx, id, b->keyname, b->keyvalue, b->keterangan);
    sysparam_.Refresh(id);
    sysparam_.Refresh(b->keyname);
    json::OrderedJson data;
    data["id"] = id;
    data["param_key"] = b->keyname;
    Reply(res, "00", "Berhasil update setting parameter", std::move(data));
  } catch (const std::exception& e) {
    Reply(res, "99", std::string("Gagal update: ") + e.what());
  }
}

void ScvSettingHandler::Delete(http::Request& req, http::Response& res) {
  const std::string id = req.Param("id");
  if (!IsScvKey(id)) return Reply(res, "99", kNotFound);
  try {
    const uint64_t gone = params_.Delete(ContextOf(req), id);
    sysparam_.Refresh(id);
    if (gone == 0) return Reply(res, "99", kNotFound);
    Reply(res, "00", "Berhasil hapus", json::OrderedJson{{"deleted", {{"id", id}}}});
  } catch (const std::exception& e) {
    Reply(res, "99", std::string("Gagal hapus: ") + e.what());
  }
}

}  // namespace rovalt::scv
