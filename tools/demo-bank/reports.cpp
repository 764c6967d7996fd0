/*
 * Readies a loaded demo bank for its reports by running the schema patch once and then adding the
 * cash mapping and book entries. PrepareReports drives it all and takes the presence of the
 * mapping table as the sign that the work was done before. The patch service gets its own
 * connections and a temporary configuration file, while the checks and later statements use a
 * separate pool with no default database, so they name the database themselves. The book entries
 * depend only on the seed, the office codes and the fixed last day.
 */
#include "reports.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/config.h"
#include "dates.h"
#include "model.h"
#include "modules/maintenance/patch_service.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "prng.h"

namespace rovalt::demobank {
namespace {

// The count comes back as text in a cell that may be NULL, hence the test of the cell before the
// comparison with "0".
bool TableExists(db::Pool& pool, const std::string& db, const char* table) {
  const auto rs = pool.Query(
      "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
      {db::Value(db), db::Value(std::string(table))});
  return !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
}

// The patch service reads the database names from a configuration file: one of its own, in an
// owner-only folder (it holds the server password), gone when the run ends.
class PatchConfig {
 public:
  explicit PatchConfig(const Target& target) {
    // mkdtemp overwrites the X's in place with the name it chose, so the template has to be a
    // writable string and is read only afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "demo-bank-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw Error("folder sementara tidak dapat dibuat");
    dir_ = tmpl;
    const auto section = [&](const std::string& name) {
      return json::Json{{"host", target.server.host}, {"port", static_cast<int64_t>(target.server.port)},
                        {"name", name}, {"user", target.server.user},
                        {"password", target.server.password}};
    };
    const json::Json cfg = {{"server", {{"port", 44593}}},
                            {"database_main", section(target.main_db)},
                            {"database_sys", section(target.sys_db)}};
    path_ = (dir_ / "config.json").string();
    std::ofstream(path_) << cfg.dump();
  }
  ~PatchConfig() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would delete the folder while the other object still names a file in it.
  PatchConfig(const PatchConfig&) = delete;
  PatchConfig& operator=(const PatchConfig&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

// Runs the whole patch as the "Patch Master" screen runs it, without the pauses that keep a
// working bank usable during the run (nobody works on a bank being loaded).
ReportsSetup RunPatch(const Target& target, std::ostream& out) {
  // Declared first and so destroyed last: the file stays in place for as long as cfg and svc
  // exist.
  const PatchConfig file(target);
  Manager cfg(file.path());
  DatabaseConfig main = target.server, sys = target.server;
  main.name = target.main_db;
  sys.name = target.sys_db;
  db::DBPool pools;
  pools.SetPools(db::Pool::Create(main), db::Pool::Create(sys), nullptr);
  service::PatchService svc(pools, cfg, service::PatchOptions{false});
  out << "🔧 Menjalankan patch skema (Patch Master) sekali untuk bank demo" << std::endl;
  // The run's hundred progress lines are for the screen's log viewer; the load prints its own
  // summary below.
  const auto log = logger::Get();
  const auto level = log->level();
  log->set_level(spdlog::level::warn);
  const auto results = svc.RunPatch();
  log->set_level(level);
  pools.Close();
  // An empty result means that the service did not start a run, which is different from a run with
  // failed statements.
  if (!results) throw Error("patch skema sedang berjalan");
  ReportsSetup setup;
  setup.patched = true;
  for (const service::PatchResult& r : *results) {
    if (r.success) continue;
    // Every failure is counted but only the first three are printed. None of them stops the
    // set-up; PrepareReports checks for the mapping table instead.
    if (setup.failed++ < 3) out << "   ⚠️ " << r.query.substr(0, 120) << ": " << r.error << std::endl;
  }
  out << "   ✔ " << results->size() << " query diproses, " << setup.failed << " gagal" << std::endl;
  return setup;
}

}  // namespace

void SetDemoMapping(db::Pool& pool, const std::string& main_db) {
  // The test on kode_sandi leaves a row alone when its id matches but it carries another code.
  pool.Exec("UPDATE " + db::QuoteIdent(main_db, "obx_mapping") +
                " SET kode_perk = ? WHERE id IN (1, 2) AND kode_sandi = '001'",
            {db::Value(std::string(kCashAccounts))});
}

// Collects all rows into one INSERT. Each office gives two kinds of stock over 14 days, so three
// offices make 84 rows with 756 bound values.
int LoadBookEntries(db::Pool& pool, const std::string& main_db, uint64_t seed) {
  std::vector<std::string> offices;
  for (const db::Row& r :
       pool.Query("SELECT kode_kantor FROM " + db::QuoteIdent(main_db, "app_kode_kantor") +
                  " ORDER BY kode_kantor")
           .rows)
    if (r[0]) offices.push_back(*r[0]);
  const Rng root = Rng(seed).Fork("entri-buku");
  const int last = EndDay();
  std::string sql = "INSERT INTO " + db::QuoteIdent(main_db, "obx_entry_buku") +
                    " (jenis, sandi_kantor, tanggal, jml_stok_awal, tambahan_stok, jml_digunakan, "
                    "jml_rusak, jml_hilang, jml_stok_akhir) VALUES ";
  std::vector<db::Value> args;
  int rows = 0;
  for (size_t o = 0; o < offices.size(); ++o) {
    for (int jenis = 1; jenis <= 2; ++jenis) {
      // Each office and kind has its own stream, so adding an office does not change the numbers
      // of the others.
      Rng r = root.Fork(offices[o] + "/" + std::to_string(jenis));
      // Passbooks go out by the dozen, certificates a few a day; a delivery now and then, a
      // spoilt piece rarely and a lost one very rarely.
      int64_t stock = jenis == 1 ? r.Range(300, 600) : r.Range(80, 200);
      for (int day = last - 13; day <= last; ++day) {
        const int64_t added = r.Chance(150) ? (jenis == 1 ? 200 : 50) : 0;
        // Each outflow is capped by what the ones before it left, so the closing stock cannot go
        // below zero. With 3 certificates, no delivery and a draw of 6, used becomes 3, and
        // damaged, lost and end are 0.
        const int64_t used = std::min<int64_t>(stock + added, jenis == 1 ? r.Range(4, 25) : r.Range(0, 6));
        const int64_t damaged = std::min<int64_t>(stock + added - used, r.Chance(200) ? 1 : 0);
        const int64_t lost = std::min<int64_t>(stock + added - used - damaged, r.Chance(40) ? 1 : 0);
        const int64_t end = stock + added - used - damaged - lost;
        sql += rows++ == 0 ? "(?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?)";
        for (db::Value v : {db::Value(std::to_string(jenis)), db::Value(offices[o]), db::Value(FormatDate(day)),
                            db::Value(stock), db::Value(added), db::Value(used), db::Value(damaged),
                            db::Value(lost), db::Value(end)})
          args.push_back(std::move(v));
        // The closing stock of one day is the opening stock of the next.
        stock = end;
      }
    }
  }
  // Without offices the statement would end after VALUES, which is not valid SQL.
  if (rows > 0) pool.Exec(sql, args);
  return rows;
}

ReportsSetup PrepareReports(const Target& target, uint64_t seed, std::ostream& out) {
  try {
    DatabaseConfig server = target.server;
    server.name.clear();
    auto pool = db::Pool::Create(server);
    if (TableExists(*pool, target.main_db, "obx_mapping")) {
      out << "ℹ️ Patch skema bank demo sudah dijalankan: dilewati" << std::endl;
      return {};
    }
    // Has to be asked before the patch, which may create the table; afterwards a user's own table
    // could not be told from a new one.
    const bool had_entries = TableExists(*pool, target.main_db, "obx_entry_buku");
    ReportsSetup setup = RunPatch(target, out);
    // Failed patch statements are only counted, so this stops the set-up before it updates a table
    // that is not there.
    if (!TableExists(*pool, target.main_db, "obx_mapping"))
      throw Error("tabel obx_mapping tidak terbentuk oleh patch");
    SetDemoMapping(*pool, target.main_db);
    setup.mapping = true;
    if (!had_entries) setup.book_entries = LoadBookEntries(*pool, target.main_db, seed);
    out << "   ✔ pemetaan kas (" << kCashAccounts << ") dan " << setup.book_entries
        << " entri buku tabungan & bilyet deposito" << std::endl;
    return setup;
  } catch (const std::exception& e) {
    throw Wrap("Gagal menyiapkan laporan bank demo", e);
  }
}

}  // namespace rovalt::demobank
