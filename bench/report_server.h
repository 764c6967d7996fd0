#pragma once
// What the report-module benchmark drivers share: the patcher's templates of one module laid
// into a bank before its server starts, and the server's routes as the page calls them (signed
// in as the administrator, the report created unless an earlier run left it, a step started and
// followed through its progress route).

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_env.h"
#include "modules/maintenance/patch_master_queries.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::bench {

// The patcher's statements that name `marker` ("OBX_", "SCV_"): a module's templates and the
// tables they share, each once.
inline void PatchTemplates(const std::string& main, const std::string& marker) {
  db::PoolPtr pool = db::Pool::Create(Account(main));
  std::set<std::string> done;
  for (const std::string& listed : service::patch::BuildMasterQueries(main, false, false)) {
    if (service::patch::NormalizeQuery(listed).find(marker) == std::string::npos) continue;
    auto sql = service::patch::PrepareMasterQuery(listed);
    if (sql && done.insert(*sql).second) pool->Exec(*sql);
  }
}

// The server's routes on the administrator's session, signed in as the page does (`digest`: the
// SHA-1 the page sends); a reply may take `read_timeout_s`.
class Session {
 public:
  Session(int port, const std::string& digest, int read_timeout_s = 600)
      : port_(port), read_timeout_s_(read_timeout_s) {
    auto r = Client().Post("/api/auth/login",
                           json::Json{{"username", "ADMIN"}, {"password", digest}}.dump(),
                           "application/json");
    if (!r || r->status != 200) throw std::runtime_error("sign-in failed: " + (r ? r->body : ""));
    token_ = json::Json::parse(r->body)["responseData"].at(0)["token"].get<std::string>();
  }

  // The reply of a POST on the session.
  httplib::Result Send(const std::string& path, const std::string& body) {
    return Client().Post(path, Headers(), body, "application/json");
  }
  // The JSON reply of a POST (null when there is none).
  json::Json Post(const std::string& path, const std::string& body) {
    auto r = Send(path, body);
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }

 protected:
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(read_timeout_s_, 0);
    return c;
  }
  httplib::Headers Headers() const { return {{"Authorization", "Bearer " + token_}}; }

 private:
  int port_, read_timeout_s_;
  std::string token_;
};

class ReportServer : public Session {
 public:
  // Signed in, creates the report of `module` ("obox", "scv") from `create_body` unless an
  // earlier run left it; its steps run on `periode` and `prefix`.
  ReportServer(std::string module, int port, const std::string& digest,
               const std::string& create_body, std::string periode, std::string prefix)
      : Session(port, digest), module_(std::move(module)), periode_(std::move(periode)),
        prefix_(std::move(prefix)) {
    const json::Json made = Post("/api/" + module_ + "/create-laporan", create_body);
    if (made.value("responseCode", "") != "00" &&
        made.value("responseMessage", "").find("sudah ada") == std::string::npos)
      throw std::runtime_error("create-laporan: " + made.dump());
  }

  // Seconds from the start request of step `code` to the progress route's "done"; throws on any
  // other end.
  double Run(const std::string& code) {
    const auto start = Clock::now();
    const std::string step = "/api/" + module_ + "/hitung/" + code;
    const json::Json started =
        Post(step + "/hitung?periode=" + periode_ + "&prefixTable=" + prefix_, "");
    if (!started.value("success", false)) throw std::runtime_error(code + ": " + started.dump());
    const auto until = Clock::now() + std::chrono::hours(2);
    for (;;) {
      auto r = Client().Get(step + "/progress", Headers());
      const json::Json p = r ? json::Json::parse(r->body, nullptr, false) : json::Json();
      const std::string status = p.is_object() ? p.value("status", "") : "";
      if (status == "done") return Seconds(start);
      if (status != "processing" || Clock::now() > until)
        throw std::runtime_error(code + " ended: " + (r ? r->body : "no reply"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  std::string module_, periode_, prefix_;
};

}  // namespace rovalt::bench
