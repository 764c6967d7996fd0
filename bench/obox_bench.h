#pragma once
// What the OBOX benchmark drivers share: the templates laid into a bank before its server
// starts, and the server's routes as the page calls them (signed in as the administrator, the
// report 20251231_0 created, a form started and followed through its progress route).

#include <string>

#include "pkg/database/database.h"
#include "report_server.h"

namespace rovalt::bench {

inline constexpr const char* kObxPrefix = "20251231_0";

// The patcher's statements of the OBOX templates and the tables they share, each once.
inline void PatchObxTemplates(const std::string& main) { PatchTemplates(main, "OBX_"); }

// The rows of form table `table` (e.g. "obx_cr_006") of the report in `main`'s reporting
// database.
inline std::string Count(db::Pool& pool, const std::string& main, const std::string& table) {
  return pool
      .Query("SELECT COUNT(*) FROM " +
             db::QuoteIdent(main + "_pelaporan", std::string(kObxPrefix) + "_" + table))
      .rows[0][0]
      .value_or("0");
}

// Signed in, with the report 20251231_0.
class ObxServer : public ReportServer {
 public:
  ObxServer(int port, const std::string& digest)
      : ReportServer("obox", port, digest, R"({"tahun":"2025","bulan":"12","tanggal":"31"})",
                     "20251231", kObxPrefix) {}
};

// `bench_x --patch <main_db>` lays the templates in and returns true; the drivers call it first.
inline bool PatchMode(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "--patch") return false;
  PatchObxTemplates(argv[2]);
  return true;
}

}  // namespace rovalt::bench
