#pragma once
// What every benchmark driver needs: the test server account from ROVALT_TEST_DB_*, the
// process's memory figures, a stopwatch, a setup-then-run command line, the report register's
// table, a sink that only counts, and the alternated rounds with their verdict (rounds.h).
// Header only: every .cpp here is a benchmark.

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/config.h"
#include "http/http_types.h"
#include "rounds.h"

namespace rovalt::bench {

using Clock = std::chrono::steady_clock;

inline std::string Env(const char* k, const char* fallback = "") {
  const char* v = std::getenv(k);
  return v && *v ? v : fallback;
}

// The server account the tests use, on database `name`.
inline DatabaseConfig Account(const std::string& name) {
  DatabaseConfig c;
  c.host = Env("ROVALT_TEST_DB_HOST");
  c.port = std::atoi(Env("ROVALT_TEST_DB_PORT").c_str());
  c.user = Env("ROVALT_TEST_DB_USER");
  c.password = Env("ROVALT_TEST_DB_PASSWORD");
  c.name = name;
  return c;
}

// A KiB figure of /proc/self/status ("VmHWM:" peak, "VmRSS:" now); -1 when absent.
inline long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

inline long PeakRssKiB() { return StatusKiB("VmHWM:"); }
inline long RssKiB() { return StatusKiB("VmRSS:"); }

// A PDF-headed attachment of `bytes` that compresses poorly, as scanned letters do: runs of 512
// random bytes from `rng` between runs of 512 `fill` characters.
template <class Rng>
inline std::string ScanLikePdf(size_t bytes, Rng& rng, char fill) {
  std::string pdf = "%PDF-1.4\n";
  while (pdf.size() < bytes) {
    for (int k = 0; k < 512; ++k) pdf += static_cast<char>(rng());
    pdf += std::string(512, fill);
  }
  pdf.resize(bytes);
  return pdf;
}

// The command line of the drivers that write their files first, `<mode> <dir>`: "setup" hands
// <dir> to `setup`, any other mode (`modes` the usage's words for them) goes to `run(mode, dir)`,
// whose answer is the exit status.
template <class Setup, class Run>
int SetupOrRun(int argc, char** argv, const char* modes, Setup setup, Run run) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s setup|%s <dir>\n", argv[0], modes);
    return 2;
  }
  const std::string mode = argv[1];
  const std::filesystem::path dir = argv[2];
  if (mode == "setup") {
    setup(dir);
    return 0;
  }
  return run(mode, dir);
}

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The columns and keys of the report register `status_pelaporan`, to follow "CREATE TABLE ...".
inline constexpr const char* kRegisterTable =
    "(id int(11) NOT NULL AUTO_INCREMENT, kode_laporan varchar(20) NOT NULL, nama_laporan "
    "varchar(100) NOT NULL, periode varchar(20) NOT NULL, tahun char(4), bulan char(2), tanggal "
    "char(2), status_lapor varchar(50) DEFAULT 'Draft', tanggal_dibuat datetime, tanggal_update "
    "datetime, dibuat_oleh varchar(50), keterangan text, jenis_pelaporan varchar(50), "
    "periode_pengiriman varchar(50), no_surat text, prefix_table varchar(100), tgl_lunas_mulai "
    "date, tgl_lunas_selesai date, duplikasi_data varchar(10) DEFAULT 'tidak', PRIMARY KEY (id), "
    "UNIQUE KEY uk_laporan_prefix (kode_laporan, prefix_table))";

// Counts a streamed reply's bytes, keeping none of them.
struct CountingSink : http::StreamSink {
  size_t bytes = 0;
  bool Write(std::string_view d) override {
    bytes += d.size();
    return true;
  }
};

}  // namespace rovalt::bench
