// SCV calculation benchmark driver: `bench_scv_calc <main_db> <port> <digest> <server_pid>`
// runs forms DN, DK and DS of report 202512_0 through the server on `port` (signed in as the
// administrator with the page's `digest`), following their progress routes, and reads the
// server's peak memory of each run from /proc/<server_pid>; each in turn for three rounds with
// its reference on one connection: `INSERT INTO <scratch> SELECT` of the same query.
// Then the deposit helper's Preload alone, in this process (time and memory of its caches), and
// the update step once through the server beside its five clean-ups as bare DELETEs (in a
// transaction rolled back, on the same tables). Prints rows a second, the query plans and the
// verdicts (at most 2x the reference; DN memory below 64 MiB plus the key set, DS below 64 MiB
// plus the caches). `bench_scv_calc --patch <main_db>` lays the SCV templates in
// before the server starts.

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scv_bench.h"
#include "modules/scv/scv_deposito_helper.h"
#include "modules/scv/scv_dn_rules.h"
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

// A form's rounds through the server in turn with its reference, `INSERT INTO <scratch> SELECT`
// of `select` on one connection, the plans printed; beside the times, the server's highest peak
// and the most a run grew it over its size at that run's start (what earlier runs left
// allocated aside).
struct FormRuns {
  Rounds rounds;
  long peak_kib = 0, growth_kib = 0;
};
FormRuns Compare(Server& server, db::Pool& pool, const std::string& main, const std::string& code,
                 const std::string& select, const std::string& pid) {
  std::string form = code;
  for (char& c : form) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string scratch = db::QuoteIdent(main + "_pelaporan", "bench_scv_" + form + "_scratch");
  pool.Exec("DROP TABLE IF EXISTS " + scratch);
  pool.Exec("CREATE TABLE " + scratch + " AS SELECT * FROM (" + select + ") x LIMIT 0");
  db::Conn conn = pool.Acquire();
  FormRuns out;
  out.rounds = Alternate(
      3,
      [&] {
        ResetPeak(pid);
        const long start = ProcKiB(pid, "VmRSS:");
        const double t = server.Run(code);
        const long peak = ProcKiB(pid, "VmHWM:");
        out.peak_kib = std::max(out.peak_kib, peak);
        out.growth_kib = std::max(out.growth_kib, peak - start);
        return t;
      },
      [&] {
        conn.Exec("TRUNCATE TABLE " + scratch);
        const auto start = bench::Clock::now();
        conn.Exec("INSERT INTO " + scratch + " " + select);
        return bench::Seconds(start);
      });
  PrintPlan(pool, code + "'s query", select);
  PrintPlan(pool, "reference INSERT ... SELECT (" + code + ")", "INSERT INTO " + scratch + " " + select);
  pool.Exec("DROP TABLE " + scratch);
  return out;
}

void PrintComparison(const std::string& form, double rows, const FormRuns& runs) {
  const double d = Median(runs.rounds.program), r = Median(runs.rounds.reference);
  std::printf("%s: %.0f rows, %.0f rows/s through the server, %.0f rows/s by INSERT SELECT; "
              "server peak %.1f MiB, a run's growth at most %.1f MiB\n",
              form.c_str(), rows, d > 0 ? rows / d : 0.0, r > 0 ? rows / r : 0.0,
              runs.peak_kib / 1024.0, runs.growth_kib / 1024.0);
  PrintVerdict(form + " through the server / INSERT SELECT of its query", runs.rounds, 2.0);
}

double Rows(db::Pool& pool, const std::string& table) {
  return std::stod(pool.Query("SELECT COUNT(*) FROM " + table).rows[0][0].value_or("0"));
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
  const std::string rep = main + "_pelaporan";
  db::PoolPtr pool = db::Pool::Create(bench::Account(main));
  Server server(std::atoi(argv[2]), argv[3]);
  auto form_table = [&](const char* tmpl) {
    return db::QuoteIdent(rep, std::string(kPrefix) + "_" + tmpl);
  };
  const std::string customers = form_table("scv_nasabah"), loans = form_table("scv_kewajiban");
  const std::string accounts = form_table("scv_simpanan"), shares = form_table("scv_simpanan_joint");

  utils::DbColumnHelper columns(pool);
  scv::QueryGenerator queries(columns, nullptr);
  const bool gen2 = queries.isQXBGen2(pool, main);
  const std::string re = gen2 ? "" : scv::QueryGenerator::resolveDbRE(pool, main, "251231");

  const long idle = ProcKiB(pid, "VmRSS:");
  const FormRuns dn = Compare(server, *pool, main, "DN",
                              gen2 ? queries.BuildGen2QueryNasabah(main, "2025-12-31")
                                   : queries.BuildGen1QueryNasabah(main, re, "251231"),
                              pid);
  const db::ResultSet counted =
      pool->Query("SELECT COUNT(*), IFNULL(AVG(LENGTH(cif)), 0) FROM " + customers);
  const double dn_rows = std::stod(counted.rows[0][0].value_or("0"));
  const double key_len = std::stod(counted.rows[0][1].value_or("0"));
  // The rows DN left, in their order, without the id the table counts on from run to run: the
  // same figure from two servers says they wrote the same table.
  std::string dn_sum;
  {
    std::string cols;
    for (const char* c : scv::kDnColumns)
      cols += std::string(cols.empty() ? "" : ", ") + "COALESCE(" + c + ", '\\N')";
    dn_sum = pool->Query("SELECT CONCAT(COUNT(*), ' rows, sum ', IFNULL(SUM(CRC32(CONCAT_WS('|', "
                         "rn, " + cols + "))), 0)) FROM (SELECT ROW_NUMBER() OVER (ORDER BY id) "
                         "rn, t.* FROM " + customers + " t) x")
                 .rows[0][0]
                 .value_or("");
  }
  const FormRuns dk =
      Compare(server, *pool, main, "DK",
              gen2 ? queries.BuildGen2QueryKewajiban(main, "kredit_history", "2025-12-31")
                   : queries.BuildGen1QueryKewajiban(main, re, "kredit_251231", "251231"),
              pid);
  const FormRuns ds = Compare(server, *pool, main, "DS",
                              gen2 ? queries.BuildGen2QuerySimpanan(main, "2025-12-31")
                                   : queries.BuildGen1QuerySimpanan(main, re, "251231"),
                              pid);

  // Preload alone, in this process: its time and what its four caches hold.
  std::vector<double> preload;
  long caches_kib = 0;
  {
    scv::DepositoHelper helper(pool, nullptr, main);
    for (int i = 0; i < 3; ++i) {
      const long before = bench::RssKiB();
      const auto start = bench::Clock::now();
      helper.Preload(Context(), "2025-12-31");
      preload.push_back(bench::Seconds(start));
      caches_kib = std::max(caches_kib, bench::RssKiB() - before);
    }
  }

  // The update step's five clean-ups as bare DELETEs on the state DS left, rolled back; then
  // the step itself once (a second run would find nothing to remove).
  auto absent = [](const std::string& table, const std::string& q) {
    return "NOT EXISTS (SELECT 1 FROM " + table + " x WHERE x.cif = " + q + ".cif)";
  };
  const std::vector<std::string> deletes = {
      "DELETE FROM " + shares + " WHERE " + absent(customers, shares),
      "DELETE FROM " + loans + " WHERE " + absent(customers, loans),
      "DELETE FROM " + accounts + " WHERE " + absent(customers, accounts),
      "DELETE FROM " + customers + " WHERE " + absent(accounts, customers) + " AND " +
          absent(shares, customers),
      "DELETE FROM " + loans + " WHERE " + absent(accounts, loans) + " AND " + absent(shares, loans),
  };
  double bare = 0;
  uint64_t bare_rows = 0;
  {
    db::Conn conn = pool->Acquire();
    conn.Exec("START TRANSACTION");
    const auto start = bench::Clock::now();
    for (const std::string& sql : deletes) bare_rows += conn.Exec(sql).affected_rows;
    bare = bench::Seconds(start);
    conn.Exec("ROLLBACK");
  }
  ResetPeak(pid);
  const double update = server.Run("updateData");
  const long update_peak = ProcKiB(pid, "VmHWM:");

  const double dk_rows = Rows(*pool, loans), ds_rows = Rows(*pool, accounts);
  const double keys_mib = dn_rows * (key_len + 64) / (1024.0 * 1024.0);
  std::printf("generation %d: %.0f customers, %.0f liabilities, %.0f deposit accounts (%.0f shares)\n",
              gen2 ? 2 : 1, dn_rows, dk_rows, ds_rows, Rows(*pool, shares));
  std::printf("server memory idle %.1f MiB\n", idle / 1024.0);
  PrintComparison("DN", dn_rows, dn);
  // Per customer, so that two bank sizes show whether DN stays linear.
  std::printf("  DN per 1,000 customers: %.1f ms (reference %.1f ms); the table DN left: %s\n",
              dn_rows > 0 ? Median(dn.rounds.program) * 1e6 / dn_rows : 0.0,
              dn_rows > 0 ? Median(dn.rounds.reference) * 1e6 / dn_rows : 0.0, dn_sum.c_str());
  PrintBound("  DN server growth beyond the key set", dn.growth_kib / 1024.0 - keys_mib, "MiB",
             true, 64);
  PrintComparison("DK", dk_rows, dk);
  PrintComparison("DS", ds_rows, ds);
  PrintBound("  DS server growth beyond the caches", (ds.growth_kib - caches_kib) / 1024.0,
             "MiB", true, 64);
  std::printf("Preload alone: median %.3f s of %.3f/%.3f/%.3f, caches %.1f MiB\n", Median(preload),
              preload[0], preload[1], preload[2], caches_kib / 1024.0);
  // One round only: the step removes what it finds, so a second would time an empty run.
  const double ratio = bare > 0 ? update / bare : 0.0;
  std::printf("updateData through the server: %.3f s (server peak %.1f MiB); five bare DELETEs: "
              "%.3f s removing %llu rows; ratio %.2fx (target <= 2.00x, one round): %s\n",
              update, update_peak / 1024.0, bare, static_cast<unsigned long long>(bare_rows), ratio,
              Verdict(ratio <= 2.0));
  return 0;
}
