#pragma once
// The command line of demo-bank.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"

namespace rovalt::demobank {

enum class Scale { kSmall, kMedium, kLarge };

struct Options {
  Scale scale = Scale::kSmall;
  int generation = 2;
  uint64_t seed = 1;
  int months = 0;  // 0: the scale's own
  std::vector<std::string> variants;
  std::optional<std::string> host, user, password;
  std::optional<int64_t> port;
  std::optional<std::string> main_db, sys_db;
  bool rebuild = false;
  // The schema patch and the demo's own report set-up after the load (reports.h); the loaders
  // of the test suites leave it out unless they need it, for it costs seconds per bank.
  bool patch = false;
  std::optional<std::string> fill_slik;  // a report prefix: fill its SLIK tables, build nothing
  std::optional<std::string> fill_lapbul;  // a report prefix: fill its LAPBUL tables, build nothing
  bool help = false;
};

// Usage text printed by --help and after a wrong option.
std::string Usage();

// Parses argv[1..]. Throws rovalt::Error "opsi tidak dikenal: <arg>",
// "opsi <name> perlu nilai", "nilai tidak valid untuk <name>: <value>".
Options ParseOptions(int argc, const char* const* argv);

// The server account and the names of the three databases: options first, then the sections
// database_main (host, port, user, password, name) and database_sys (name) of config_path when
// anything is left to fill (the file must then exist). The snapshot database is <main>_re.
struct Target {
  DatabaseConfig server;  // name empty: statements name their database
  std::string main_db, sys_db, snapshot_db;
};
Target ResolveTarget(const Options& opts, const std::string& config_path);

}  // namespace rovalt::demobank
