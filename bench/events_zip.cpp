// Event-report archive benchmark, the in-process half: ten attachments of 2 MiB written once, and
// the run-folder writer packing exactly those bytes (entries streamed from disk, dates cleared),
// the reference the server's download-zip route is measured against.
//
//   bench_events_zip setup <dir>    writes the ten attachments into <dir>
//   bench_events_zip direct <dir>   ZipEntries over them, five runs
//
// `direct` prints one line per run and then "DIRECT_MS <median>" and "DIRECT_ZIP_BYTES <n>";
// bench/events_zip.sh runs both beside the route.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_env.h"
#include "pkg/utils/run_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace rovalt;
using namespace rovalt::bench;

constexpr size_t kPdfBytes = 2 * 1024 * 1024;
constexpr int kPdfs = 10;

void Setup(const fs::path& dir) {
  fs::create_directories(dir);
  std::mt19937 rng(11);
  for (int i = 0; i < kPdfs; ++i) {
    const std::string pdf = ScanLikePdf(kPdfBytes, rng, static_cast<char>('a' + i));
    std::ofstream(dir / ("lampiran" + std::to_string(i) + ".pdf"), std::ios::binary) << pdf;
  }
  std::printf("setup: %s with %d attachments of 2 MiB\n", dir.c_str(), kPdfs);
}

}  // namespace

int main(int argc, char** argv) {
  return SetupOrRun(argc, argv, "direct", Setup, [](const std::string&, const fs::path& dir) {
    std::vector<utils::ArchiveEntry> entries;
    for (int i = 0; i < kPdfs; ++i) {
      const std::string n = "lampiran" + std::to_string(i) + ".pdf";
      entries.push_back(
          {"RAKBA-R0" + std::to_string(i) + "-R-A-20251231-600123-01.pdf", {}, (dir / n).string()});
    }
    const fs::path out = fs::temp_directory_path() / "bench_events_zip_direct.zip";
    std::vector<double> ms;
    uintmax_t bytes = 0;
    for (int run = 1; run <= 5; ++run) {
      fs::remove(out);
      const long before = PeakRssKiB();
      const auto start = Clock::now();
      utils::ZipEntries(out.string(), entries, {false});
      ms.push_back(Seconds(start) * 1000);
      bytes = fs::file_size(out);
      std::printf("direct run %d: %.1f ms, peak memory +%ld KiB, archive %.1f MiB\n", run,
                  ms.back(), PeakRssKiB() - before, bytes / 1048576.0);
    }
    fs::remove(out);
    std::sort(ms.begin(), ms.end());
    std::printf("DIRECT_MS %.3f\nDIRECT_ZIP_BYTES %ju\n", ms[ms.size() / 2], bytes);
    return 0;
  });
}
