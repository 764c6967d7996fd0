#pragma once
// Creating and filling the demo bank's databases: the core (<main>), the system database and,
// for the first generation, the dated snapshots (<main>_re).

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "options.h"
#include "reports.h"

namespace rovalt::demobank {

// Where the demo passwords are kept, relative to the working directory (the checkout).
inline constexpr const char* kPasswordsFile = ".data/demo-bank-passwords.txt";

struct BuildResult {
  bool skipped = false;                                   // the bank was there already
  std::vector<std::pair<std::string, uint64_t>> counts;   // "db.table" -> rows, by name
  ReportsSetup reports;                                   // with opts.patch
};

// Builds the bank the options describe on the target server, printing progress to `out`.
// Without opts.rebuild an existing bank (the core database holds `kredit`) is left alone;
// with it the three databases are dropped first. The users' passwords come from
// kPasswordsFile when it lists them, else they are made at random, written there (owner-only)
// and printed once. With opts.patch the bank, new or left alone, is then made ready for every
// report (PrepareReports). Throws rovalt::Error "Gagal membuat bank demo: <cause>".
BuildResult BuildDemoBank(const Options& opts, const Target& target, std::ostream& out);

}  // namespace rovalt::demobank
