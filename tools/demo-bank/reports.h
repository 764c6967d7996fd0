#pragma once
// The demo bank made ready for every module's first report: the schema patch run once (it makes
// and seeds the report tables the core does not have), then what the bank's staff would set on
// their own screens: the account mapping of the cash forms and a fortnight of book entries.

#include <cstdint>
#include <ostream>
#include <string>

#include "options.h"
#include "pkg/database/database.h"

namespace rovalt::demobank {

// The accounts that hold the demo bank's cash (its two vaults), which the seed mapping's header
// account "101" does not: the mapping's cash rows of the daily cash form and the cash ratio.
inline constexpr const char* kCashAccounts = "10101;10102";

struct ReportsSetup {
  bool patched = false;   // the schema patch ran (the mapping table was missing)
  int failed = 0;         // statements of that run that failed
  bool mapping = false;   // the cash rows were set on the freshly seeded mapping
  int book_entries = 0;   // book entries added to the freshly made table
};

// Runs the schema patch (without its pauses) on the bank `target` names when its mapping table
// `obx_mapping` is missing, then sets the demo's mapping rows and book entries on what that run
// made; an existing mapping or book-entry table is the user's and is left alone. Throws
// rovalt::Error "Gagal menyiapkan laporan bank demo: <cause>".
ReportsSetup PrepareReports(const Target& target, uint64_t seed, std::ostream& out);

// The demo's cash rows (ids 1 and 2, the cash of the daily cash form and of the cash ratio) on
// the seeded mapping of `main_db`.
void SetDemoMapping(db::Pool& pool, const std::string& main_db);

// A fortnight of passbook and deposit-certificate stock per office of `app_kode_kantor`, up to
// the demo's last day, in `main_db`.obx_entry_buku. Returns the number of entries.
int LoadBookEntries(db::Pool& pool, const std::string& main_db, uint64_t seed);

}  // namespace rovalt::demobank
