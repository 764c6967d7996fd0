// SCV customer form benchmark driver: `bench_scv_calc <main_db> <port> <digest> <server_pid>`
// runs form DN of report 202512_0 three times through the server on `port` (signed in as the
// administrator with the page's `digest`), following its progress route, and reads the server's
// peak memory of each run from /proc/<server_pid>; then the reference three times on one
// connection: `INSERT INTO <scratch> SELECT` of the same customer query. Prints the medians, rows
// a second, both query plans and the targets (at most 2x the reference; memory below 64 MiB plus
// the key set). `bench_scv_calc --patch <main_db>` lays the SCV templates in before the server
// starts.

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scv_bench.h"
#include "modules/scv/scv_query_generator.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/db_column_helper.h"

using namespace rovalt;
using namespace rovalt::bench;

namespace {

void PrintPlan(db::Pool& pool, const std::string& title, const std::string& sql) {
  std::printf("-- plan: %s\n", title.c_str());
  const db::ResultSet rs = pool.Query("EXPLAIN " + sql);
  std::string head;
  for (const auto& c : rs.columns) head += c.name + "\t";
  std::printf("%s\n", head.c_str());
  for (const db::Row& r : rs.rows) {
    std::string line;
    for (const auto& v : r) line += v.value_or("NULL") + "\t";
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--patch") {
    PatchScvTemplates(argv[2]);
    return 0;
  }
  if (argc < 5) {
    std::fprintf(stderr, "pemakaian: bench_scv_calc <main_db> <port> <digest> <server_pid>\n");
    return 2;
  }
  const std::string main = argv[1], pid = argv[4];
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  Server server(std::atoi(argv[2]), argv[3]);
  const std::string table = db::QuoteIdent(main + "_pelaporan", std::string(kPrefix) + "_scv_nasabah");

  const long idle = ProcKiB(pid, "VmRSS:");
  std::vector<double> dn;
  long peak = 0;
  for (int i = 0; i < 3; ++i) {
    ResetPeak(pid);
    dn.push_back(server.Run("DN"));
    peak = std::max(peak, ProcKiB(pid, "VmHWM:"));
  }
  const db::ResultSet counted =
      pool->Query("SELECT COUNT(*), IFNULL(AVG(LENGTH(cif)), 0) FROM " + table);
  const double rows = std::stod(counted.rows[0][0].value_or("0"));
  const double key_len = std::stod(counted.rows[0][1].value_or("0"));

  utils::DbColumnHelper columns(pool);
  scv::QueryGenerator queries(columns, nullptr);
  const bool gen2 = queries.isQXBGen2(pool, main);
  const std::string select =
      gen2 ? queries.BuildGen2QueryNasabah(main, "2025-12-31")
           : queries.BuildGen1QueryNasabah(main, scv::QueryGenerator::resolveDbRE(pool, main, "251231"),
                                           "251231");
  const std::string scratch = db::QuoteIdent(main + "_pelaporan", "bench_scv_dn_scratch");
  pool->Exec("DROP TABLE IF EXISTS " + scratch);
  pool->Exec("CREATE TABLE " + scratch + " AS SELECT * FROM (" + select + ") x LIMIT 0");
  std::vector<double> ref;
  for (int i = 0; i < 3; ++i) {
    pool->Exec("TRUNCATE TABLE " + scratch);
    const auto start = bench::Clock::now();
    pool->Exec("INSERT INTO " + scratch + " " + select);
    ref.push_back(bench::Seconds(start));
  }
  const std::string ref_rows = pool->Query("SELECT COUNT(*) FROM " + scratch).rows[0][0].value_or("0");
  PrintPlan(*pool, "DN's customer query", select);
  PrintPlan(*pool, "reference INSERT ... SELECT", "INSERT INTO " + scratch + " " + select);
  pool->Exec("DROP TABLE " + scratch);

  // The key set: each cleaned key once, with the hash set's node and bucket.
  const double keys_mib = rows * (key_len + 64) / (1024.0 * 1024.0);
  const double d = Median(dn), r = Median(ref);
  std::printf("generation %d, %.0f customers (reference %s rows)\n", gen2 ? 2 : 1, rows,
              ref_rows.c_str());
  std::printf("DN through the server: median %.3f s of %.3f/%.3f/%.3f, %.0f rows/s\n", d, dn[0],
              dn[1], dn[2], d > 0 ? rows / d : 0.0);
  std::printf("reference INSERT SELECT: median %.3f s of %.3f/%.3f/%.3f, %.0f rows/s\n", r, ref[0],
              ref[1], ref[2], r > 0 ? rows / r : 0.0);
  std::printf("ratio %.2fx (target at most 2x)\n", r > 0 ? d / r : 0.0);
  std::printf("server memory: %.1f MiB idle, peak %.1f MiB during a run, growth %.1f MiB "
              "(target below 64 MiB plus the key set, about %.1f MiB)\n",
              idle / 1024.0, peak / 1024.0, (peak - idle) / 1024.0, keys_mib);
  return 0;
}
