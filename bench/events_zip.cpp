// Event-report archive benchmark, the attachments: `bench_events_zip setup <dir>` writes ten of
// 2 MiB that compress as scanned letters do into <dir>; bench/events_zip.sh uploads them and
// times the server's archive of them beside an outside zipper packing the same files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_env.h"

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
  if (argc != 3 || std::string(argv[1]) != "setup") {
    std::fprintf(stderr, "usage: %s setup <dir>\n", argv[0]);
    return 2;
  }
  Setup(argv[2]);
  return 0;
}
