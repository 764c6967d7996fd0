// SCV upload-file export benchmark driver (run by scv_text_export.sh):
// `bench_scv_text_export <main_db> <port> <digest> <server_pid>` computes report 202512_0 through
// the server on `port` (DN, DK, DS and the data update, through their progress routes), then
// POSTs /api/scv/generate-txt-folder once to warm and three times, each run's server peak memory
// read from /proc/<server_pid>. Prints lines a second per run, the memory growth beside the
// archive, and "txt median: <s> s <lines> baris" for the script's ratio.
// `bench_scv_text_export --patch <main_db>` lays the SCV templates in before the server starts.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scv_bench.h"

using namespace rovalt;
using namespace rovalt::bench;

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--patch") {
    PatchScvTemplates(argv[2]);
    return 0;
  }
  if (argc < 5) {
    std::fprintf(stderr, "pemakaian: bench_scv_text_export <main_db> <port> <digest> <server_pid>\n");
    return 2;
  }
  const std::string main = argv[1], pid = argv[4];
  db::PoolPtr pool = db::Pool::Create(Account(main));
  Server server(std::atoi(argv[2]), argv[3]);
  for (const char* code : {"DN", "DK", "DS", "updateData"})
    std::printf("%s: %.3f s\n", code, server.Run(code));

  int64_t lines = 0;
  for (const char* t : {"scv_nasabah", "scv_kewajiban", "scv_simpanan", "scv_simpanan_joint"}) {
    const std::string table = db::QuoteIdent(main + "_pelaporan", std::string(kPrefix) + "_" + t);
    const int64_t n = std::stoll(pool->Query("SELECT COUNT(*) FROM " + table).rows[0][0].value_or("0"));
    std::printf("%s: %lld baris\n", t, static_cast<long long>(n));
    lines += n;
  }

  if (lines == 0) {
    std::fprintf(stderr, "laporan 202512_0 kosong: bank tidak lengkap? (ROVALT_BENCH_FRESH=1 membuatnya lagi)\n");
    return 1;
  }
  const std::string body = std::string(R"({"periode":"202512","prefixTable":")") + kPrefix + "\"}";
  const long idle = ProcKiB(pid, "VmRSS:");
  std::vector<double> times;
  long peak = 0;
  size_t archive = 0;
  // Run 0 warms the server's caches and is not counted.
  for (int run = 0; run <= 3; ++run) {
    ResetPeak(pid);
    const auto start = Clock::now();
    auto r = server.Send("/api/scv/generate-txt-folder", body);
    const double s = Seconds(start);
    if (!r || r->status != 200) {
      std::fprintf(stderr, "generate-txt-folder: %s\n", r ? r->body.c_str() : "no reply");
      return 1;
    }
    if (run == 0) continue;
    peak = std::max(peak, ProcKiB(pid, "VmHWM:"));
    archive = r->body.size();
    times.push_back(s);
    std::printf("txt run %d: %lld baris dalam %.3f s = %.0f baris/s, arsip %zu KiB\n", run,
                static_cast<long long>(lines), s, lines / std::max(s, 1e-9), archive / 1024);
  }
  std::printf("txt: memori server %.1f MiB diam, puncak %.1f MiB, pertumbuhan %.1f MiB (target < 64 "
              "MiB + arsip %.1f MiB)\n",
              idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0, archive / (1024.0 * 1024.0));
  std::printf("txt median: %.6f s %lld baris\n", Median(times), static_cast<long long>(lines));
  return 0;
}
