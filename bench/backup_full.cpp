// Full backup and restore benchmark: BackupFullPelaporan and RestoreFullPelaporan of a reporting
// database holding copies of the largest core-banking tables.
//
//   bench_backup_full setup <main> [rows]   copies the largest tables of <main> into
//                                           <main>_pelaporan until about [rows] rows (10,000,000)
//   bench_backup_full backup <main> <file>  full backup of <main>_pelaporan into <file>
//   bench_backup_full restore <main> <file> full restore of <file> into <main>_pelaporan
//
// The server account comes from ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD. Each run prints its
// rows per second and the process's peak memory. bench/backup_full.sh runs them beside
// mariadb-dump and a mariadb load of that dump.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_env.h"
#include "modules/maintenance/backup_service.h"
#include "pkg/database/database.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

long long Rows(const db::PoolPtr& pool, const std::string& db) {
  long long total = 0;
  const auto tables = pool->Query(
      "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_TYPE = "
      "'BASE TABLE'",
      {db});
  for (const auto& t : tables.rows) {
    const auto n = pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(db, *t[0]));
    total += std::stoll(*n.rows[0][0]);
  }
  return total;
}

void Report(const char* what, long long rows, std::chrono::steady_clock::duration d) {
  const double secs = std::chrono::duration<double>(d).count();
  std::printf("%-8s %lld rows in %.3f s = %.0f rows/s, peak RSS %ld MiB\n", what, rows, secs,
              rows / secs, PeakRssKiB() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "pemakaian: bench_backup_full setup|backup|restore <main> [file|rows]\n");
    return 2;
  }
  const std::string cmd = argv[1], main_db = argv[2], rep = main_db + "_pelaporan";
  try {
    auto pool = db::Pool::Create(Account(main_db));
    if (cmd == "setup") {
      const long long want = argc > 3 ? std::atoll(argv[3]) : 10'000'000;
      pool->Exec("DROP DATABASE IF EXISTS " + db::QuoteDatabase(rep));
      pool->Exec("CREATE DATABASE " + db::QuoteDatabase(rep));
      const auto big = pool->Query(
          "SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
          "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_ROWS DESC",
          {main_db});
      long long copied = 0;
      for (const auto& t : big.rows) {
        if (copied >= want) break;
        const std::string name = *t[0];
        pool->Exec("CREATE TABLE " + db::QuoteIdent(rep, name) + " LIKE " + db::QuoteIdent(main_db, name));
        copied += static_cast<long long>(
            pool->Exec("INSERT INTO " + db::QuoteIdent(rep, name) + " SELECT * FROM " +
                       db::QuoteIdent(main_db, name))
                .affected_rows);
        std::printf("copied %s (%lld rows so far)\n", name.c_str(), copied);
      }
      return 0;
    }
    if (argc < 4) return 2;
    const std::string file = argv[3];
    service::BackupService svc(pool, main_db);
    auto lease = svc.Begin();
    const long long rows = Rows(pool, rep);
    const auto start = std::chrono::steady_clock::now();
    if (cmd == "backup") {
      service::TempFile f = svc.BackupFullPelaporan(lease);
      Report("backup", rows, std::chrono::steady_clock::now() - start);
      std::filesystem::copy_file(f.path(), file, std::filesystem::copy_options::overwrite_existing);
    } else if (cmd == "restore") {
      svc.RestoreFullPelaporan(lease, file);
      Report("restore", rows, std::chrono::steady_clock::now() - start);
    } else {
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gagal: %s\n", e.what());
    return 1;
  }
  return 0;
}
