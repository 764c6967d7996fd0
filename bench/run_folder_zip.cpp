// Package archive benchmark: four 20 MiB attachments and seventeen small text files packed into
// one archive, by the run-folder writer (entries streamed from disk, dates cleared) and by
// libzip used directly on the same files (the library's own ceiling).
//
//   bench_run_folder_zip setup <dir>    writes the files into <dir>
//   bench_run_folder_zip ours <dir>     ZipEntries over them, once
//   bench_run_folder_zip libzip <dir>   zip_source_file of each, deflate, zip_close, once
//
// A run prints its seconds and how far the process's peak memory grew over it, in a process of
// its own so the peak is the run's; bench/run_folder_zip.sh alternates the two.

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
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

constexpr size_t kPdfBytes = 20 * 1024 * 1024;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() != ".zip") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void Setup(const fs::path& dir) {
  fs::create_directories(dir);
  std::mt19937 rng(7);
  for (int i = 0; i < 4; ++i) {
    const std::string pdf = ScanLikePdf(kPdfBytes, rng, static_cast<char>('a' + i));
    std::ofstream(dir / ("RBBPRK27-09" + std::to_string(i) + "0-R-A-20261231-600123-01.pdf"), std::ios::binary) << pdf;
  }
  for (int f = 0; f < 17; ++f) {
    std::string txt = "H01|010201|600123|2026-12-31|RBBPRK27|0310|0|0|\r\n";
    for (int r = 0; r < 100; ++r) txt += "D01|11040101" + std::to_string(r) + "|1500|1600|1700|1800||\r\n";
    std::ofstream(dir / ("RBBPRK27-" + std::to_string(1000 + f) + "-R-A-20261231-600123-01.txt"), std::ios::binary)
        << txt;
  }
  std::printf("setup: %s with 4 attachments of 20 MiB and 17 text files\n", dir.c_str());
}

void Ours(const fs::path& dir, const fs::path& zip) {
  std::vector<utils::ArchiveEntry> entries;
  for (const auto& n : Names(dir)) entries.push_back({n, {}, (dir / n).string()});
  utils::ZipEntries(zip.string(), entries, {false});
}

void Direct(const fs::path& dir, const fs::path& zip) {
  int err = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) throw std::runtime_error("zip_open");
  for (const auto& n : Names(dir)) {
    zip_source_t* src = zip_source_file(za, (dir / n).c_str(), 0, -1);
    const zip_int64_t i = zip_file_add(za, n.c_str(), src, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 0);
  }
  if (zip_close(za) != 0) throw std::runtime_error("zip_close");
}

}  // namespace

int main(int argc, char** argv) {
  auto run_mode = [](const std::string& mode, const fs::path& dir) {
    const fs::path out = fs::temp_directory_path() / ("bench_run_folder_" + mode + ".zip");
    fs::remove(out);
    const long before = PeakRssKiB();
    const auto start = Clock::now();
    if (mode == "ours")
      Ours(dir, out);
    else
      Direct(dir, out);
    std::printf("%-6s %.2f s, peak memory +%ld MiB, archive %.1f MiB\n", mode.c_str(),
                Seconds(start), (PeakRssKiB() - before) / 1024, fs::file_size(out) / 1048576.0);
    fs::remove(out);
    return 0;
  };
  return SetupOrRun(argc, argv, "ours|libzip", Setup, run_mode);
}
