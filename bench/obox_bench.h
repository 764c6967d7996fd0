#pragma once
// What the OBOX benchmark drivers share: the templates laid into a bank before its server
// starts, and the server's routes as the page calls them (signed in as the administrator, the
// report 20251231_0 created, a form started and followed through its progress route).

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

inline constexpr const char* kObxPrefix = "20251231_0";

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The patcher's statements of the OBOX templates and the tables they share, each once.
inline void PatchObxTemplates(const std::string& main) {
  db::PoolPtr pool = db::Pool::Create(Account(main));
  std::set<std::string> done;
  for (const std::string& listed : service::patch::BuildMasterQueries(main, false, false)) {
    if (service::patch::NormalizeQuery(listed).find("OBX_") == std::string::npos) continue;
    auto sql = service::patch::PrepareMasterQuery(listed);
    if (sql && done.insert(*sql).second) pool->Exec(*sql);
  }
}

// The rows of form table `table` (e.g. "obx_cr_006") of the report in `main`'s reporting
// database.
inline std::string Count(db::Pool& pool, const std::string& main, const std::string& table) {
  return pool
      .Query("SELECT COUNT(*) FROM " +
             db::QuoteIdent(main + "_pelaporan", std::string(kObxPrefix) + "_" + table))
      .rows[0][0]
      .value_or("0");
}

class ObxServer {
 public:
  // Signs in as the page does (`digest`: the SHA-1 the page sends) and creates the report
  // unless an earlier run left it.
  ObxServer(int port, const std::string& digest) : port_(port) {
    auto r = Client().Post("/api/auth/login",
                           json::Json{{"username", "ADMIN"}, {"password", digest}}.dump(),
                           "application/json");
    if (!r || r->status != 200) throw std::runtime_error("sign-in failed: " + (r ? r->body : ""));
    token_ = json::Json::parse(r->body)["responseData"].at(0)["token"].get<std::string>();
    const json::Json made =
        Post("/api/obox/create-laporan", R"({"tahun":"2025","bulan":"12","tanggal":"31"})");
    if (made.value("responseCode", "") != "00" &&
        made.value("responseMessage", "").find("sudah ada") == std::string::npos)
      throw std::runtime_error("create-laporan: " + made.dump());
  }

  // Seconds from the start request to the progress route's "done"; throws on any other end.
  double Run(const std::string& code) {
    const auto start = Clock::now();
    const json::Json started = Post("/api/obox/hitung/" + code + "/hitung?periode=20251231&prefixTable=" +
                                        kObxPrefix, "");
    if (!started.value("success", false)) throw std::runtime_error(code + ": " + started.dump());
    const auto until = Clock::now() + std::chrono::hours(2);
    for (;;) {
      auto r = Client().Get("/api/obox/hitung/" + code + "/progress", Headers());
      const json::Json p = r ? json::Json::parse(r->body, nullptr, false) : json::Json();
      const std::string status = p.is_object() ? p.value("status", "") : "";
      if (status == "done") return Seconds(start);
      if (status != "processing" || Clock::now() > until)
        throw std::runtime_error(code + " ended: " + (r ? r->body : "no reply"));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(600, 0);
    return c;
  }
  httplib::Headers Headers() const { return {{"Authorization", "Bearer " + token_}}; }
  json::Json Post(const std::string& path, const std::string& body) {
    auto r = Client().Post(path, Headers(), body, "application/json");
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }

  int port_;
  std::string token_;
};

// `bench_x --patch <main_db>` lays the templates in and returns true; the drivers call it first.
inline bool PatchMode(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "--patch") return false;
  PatchObxTemplates(argv[2]);
  return true;
}

}  // namespace rovalt::bench
