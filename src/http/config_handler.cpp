#include "http/config_handler.h"

#include <array>

#include "http/response_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::http {
namespace {

struct Section {
  const char* key;
  DatabaseConfig Config::*field;
};
constexpr std::array<Section, 3> kSections = {{{"database_main", &Config::database_main},
                                               {"database_sys", &Config::database_sys},
                                               {"database_ckpn", &Config::database_ckpn}}};

std::string TextMember(const json::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

json::Json SectionOut(const DatabaseConfig& d) {
  return {{"host", d.host}, {"port", d.port}, {"name", d.name}, {"user", d.user}, {"password", ""}};
}

bool EmptyPassword(const json::Json& section) {
  auto it = section.find("password");
  return it == section.end() || it->is_null() || (it->is_string() && it->get<std::string>().empty());
}

}  // namespace

void ConfigHandler::GetConfig(Request&, Response& res) {
  auto c = cfg_.GetConfig();
  json::Json body = {{"server", {{"port", c->server.port}, {"bpr_name", c->server.bpr_name}}}};
  for (const auto& s : kSections) body[s.key] = SectionOut((*c).*(s.field));
  res.Send(200, "application/json", json::EncodeDocument(body));
}

void ConfigHandler::UpdateConfig(Request& req, Response& res) {
  json::Json body;
  std::string parse_error;
  try {
    body = json::Json::parse(req.body);
    if (!body.is_object()) parse_error = "payload harus berupa objek JSON";
  } catch (const std::exception& e) {
    parse_error = e.what();
  }
  if (!parse_error.empty()) {
    WriteJSON(res, 400, json::Json{{"error", "Payload tidak valid"}, {"detail", parse_error}});
    return;
  }

  // An empty password means "keep the stored one" only for the same server and account;
  // otherwise a posted foreign host would receive the stored password.
  auto current = cfg_.GetConfig();
  for (const auto& s : kSections) {
    auto it = body.find(s.key);
    if (it == body.end() || !it->is_object() || !EmptyPassword(*it)) continue;
    const DatabaseConfig& stored = (*current).*(s.field);
    const json::Json& sent = *it;
    auto port_it = sent.find("port");
    FlexibleInt sent_port = port_it == sent.end() ? 0 : FlexibleIntFromJson(*port_it);
    using utils::TrimSpace;
    bool same = TrimSpace(TextMember(sent, "host")) == TrimSpace(stored.host) &&
                sent_port == stored.port &&
                TrimSpace(TextMember(sent, "user")) == TrimSpace(stored.user);
    (*it)["password"] = same ? stored.password : std::string();
  }

  std::shared_ptr<const Config> saved;
  try {
    saved = cfg_.UpdateAndSave(body);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ Gagal menyimpan config: {}", e.what());
    WriteJSON(res, 500, json::Json{{"error", "Gagal menyimpan konfigurasi"}, {"detail", e.what()}});
    return;
  }
  ROVALT_LOG("💾 Konfigurasi berhasil disimpan ke {} oleh user", cfg_.GetFilePath());

  try {
    pool_.Reconnect(*saved);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal hot-reconnect database: {}", e.what());
    std::string text = std::string("Konfigurasi tersimpan, tetapi koneksi database gagal: ") + e.what();
    WriteJSON(res, 400, json::Json{{"error", text},
                                   {"message", text},
                                   {"ok", false},
                                   {"path", cfg_.GetFilePath()},
                                   {"success", false},
                                   {"warning", true}});
    return;
  }
  WriteJSON(res, 200, json::Json{{"database", saved->database_main.name},
                                 {"message", "Konfigurasi berhasil disimpan dan koneksi database aktif."},
                                 {"ok", true},
                                 {"path", cfg_.GetFilePath()},
                                 {"success", true}});
}

void ConfigHandler::TestDBConnection(Request& req, Response& res) {
  DatabaseConfig posted;
  try {
    json::Json body = json::Json::parse(req.body);
    if (!body.is_object()) throw rovalt::Error("bukan objek");
    json::Json wrapped = json::Json::object();
    if (auto it = body.find("database"); it != body.end()) wrapped["database_main"] = *it;
    posted = ConfigFromJson(wrapped).database_main;
  } catch (const std::exception&) {
    WriteJSON(res, 400, json::Json{{"success", false}, {"message", "Format request tidak valid"}});
    return;
  }
  if (posted.password.empty()) {
    auto current = cfg_.GetConfig();
    for (const auto& s : kSections) {
      const DatabaseConfig& stored = (*current).*(s.field);
      if (stored.host == posted.host && stored.port == posted.port && stored.name == posted.name &&
          stored.user == posted.user) {
        posted.password = stored.password;
        break;
      }
    }
  }
  auto result = db::DBPool::TestConnection(posted);
  WriteJSON(res, 200, json::Json{{"success", result.success}, {"message", result.message}});
}

}  // namespace rovalt::http
