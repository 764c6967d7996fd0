#pragma once
// What every benchmark driver needs: the test server account from ROVALT_TEST_DB_*, the
// process's memory figures and a stopwatch. Header only: every .cpp here is a benchmark.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "config/config.h"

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

inline double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace rovalt::bench
