// SLIK upload-file and workbook export benchmark (driven by slik_text_export.sh), on report
// 202512_0 of the bench bank. Each mode runs in a process of its own so that its peak memory is
// its own.
//   setup   the register and report 202512_0 (recreated)
//   txt     POST /api/slik/generate-txt-folder once to warm, then three times: lines a second,
//           memory growth, the median ("txt median: <s> s <lines> baris")
//   xlsx    POST /api/slik/generate-excel-folder once: rows a second, memory growth
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "slik_bench.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  SlikBench b;
  auto& pool = b.pool;
  const std::string& rep = b.rep;
  auto post = [&](const std::string& path, const std::string& body) {
    return b.Serve("POST", path, {}, body);
  };

  if (mode == "setup") return b.CreateReport("202512_0", R"({"tahun":2025,"bulan":12})");
  const std::string body = R"({"periode":"202512","prefixTable":"202512_0"})";
  if (mode == "txt") {
    int64_t lines = 0;
    for (const char* seg : {"f01", "f02", "f06", "d01", "d02", "p01", "m01", "k01", "a01"})
      lines += std::stoll(*pool->Query("SELECT COUNT(*) FROM `" + rep + "`.`202512_0_slik_" +
                                       seg + "`").rows[0][0]);
    const long before = StatusKiB("VmRSS:");
    // Run 0 warms the server's caches and is not counted; the median of the three others stands.
    std::vector<double> times;
    for (int run = 0; run <= 3; ++run) {
      const auto start = Clock::now();
      auto r = post("/api/slik/generate-txt-folder", body);
      const double s = std::chrono::duration<double>(Clock::now() - start).count();
      if (r.status() != 200) {
        std::cerr << r.body();
        return 1;
      }
      if (run == 0) continue;
      times.push_back(s);
      std::cout << "txt run " << run << ": " << lines << " baris dalam " << s << " s = "
                << static_cast<long>(lines / s) << " baris/s, arsip " << r.body().size() / 1024
                << " KiB\n";
    }
    std::sort(times.begin(), times.end());
    std::cout << "txt: pertumbuhan memori puncak " << (StatusKiB("VmHWM:") - before) / 1024
              << " MiB (termasuk arsip)\n";
    std::cout << "txt median: " << times[1] << " s " << lines << " baris\n";
    return 0;
  }
  if (mode == "xlsx") {
    const long before = StatusKiB("VmRSS:");
    const auto start = Clock::now();
    auto r = post("/api/slik/generate-excel-folder", body);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << "xlsx: " << s << " s, " << r.body().size() / 1024 << " KiB, pertumbuhan memori "
              << "puncak " << (StatusKiB("VmHWM:") - before) / 1024 << " MiB (termasuk berkas)\n";
    return r.status() == 200 ? 0 : 1;
  }
  std::cerr << "mode: setup | txt | xlsx\n";
  return 2;
}
