#pragma once
// What the SCV benchmark drivers share: the patcher's SCV templates laid into a bank, the
// server's memory figures read from /proc, and a signed-in client of the server that makes report
// 202512_0 and runs its steps through the progress routes.

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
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

inline constexpr const char* kPrefix = "202512_0";

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline void PatchScvTemplates(const std::string& main) {
  db::PoolPtr pool = db::Pool::Create(Account(main));
  std::set<std::string> done;
  for (const std::string& listed : service::patch::BuildMasterQueries(main, false, false)) {
    if (service::patch::NormalizeQuery(listed).find("SCV_") == std::string::npos) continue;
    auto sql = service::patch::PrepareMasterQuery(listed);
    if (sql && done.insert(*sql).second) pool->Exec(*sql);
  }
}

// A KiB figure ("VmHWM:", "VmRSS:") of process `pid`; -1 when absent.
inline long ProcKiB(const std::string& pid, const char* key) {
  std::ifstream in("/proc/" + pid + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// Sets the peak of `pid` back to its present size, so the next peak is one run's.
inline void ResetPeak(const std::string& pid) {
  std::ofstream("/proc/" + pid + "/clear_refs") << "5";
}

class Server {
 public:
  Server(int port, const std::string& digest) : port_(port) {
    auto r = Client().Post("/api/auth/login",
                           json::Json{{"username", "ADMIN"}, {"password", digest}}.dump(),
                           "application/json");
    if (!r || r->status != 200) throw std::runtime_error("sign-in failed: " + (r ? r->body : ""));
    token_ = json::Json::parse(r->body)["responseData"].at(0)["token"].get<std::string>();
    const json::Json made = Post("/api/scv/create-laporan", R"({"tahun":"2025","bulan":"12"})");
    if (made.value("responseCode", "") != "00" &&
        made.value("responseMessage", "").find("sudah ada") == std::string::npos)
      throw std::runtime_error("create-laporan: " + made.dump());
  }

  // Seconds from the start request of step `code` (DN, DK, DS, updateData) to the progress
  // route's "done"; throws on any other end.
  double Run(const std::string& code) {
    const auto start = Clock::now();
    const json::Json started =
        Post("/api/scv/hitung/" + code + "/hitung?periode=202512&prefixTable=" + kPrefix, "");
    if (!started.value("success", false)) throw std::runtime_error(code + ": " + started.dump());
    const auto until = Clock::now() + std::chrono::hours(2);
    for (;;) {
      auto r = Client().Get("/api/scv/hitung/" + code + "/progress",
                            httplib::Headers{{"Authorization", "Bearer " + token_}});
      const json::Json p = r ? json::Json::parse(r->body, nullptr, false) : json::Json();
      const std::string status = p.is_object() ? p.value("status", "") : "";
      if (status == "done") return Seconds(start);
      if (status != "processing" || Clock::now() > until)
        throw std::runtime_error(code + " ended: " + (r ? r->body : "no reply"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The reply of a POST with the session: status and body.
  httplib::Result Send(const std::string& path, const std::string& body) {
    return Client().Post(path, {{"Authorization", "Bearer " + token_}}, body, "application/json");
  }

 private:
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(600, 0);
    return c;
  }
  json::Json Post(const std::string& path, const std::string& body) {
    auto r = Client().Post(path, {{"Authorization", "Bearer " + token_}}, body, "application/json");
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }

  int port_;
  std::string token_;
};

}  // namespace rovalt::bench
