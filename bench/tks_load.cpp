// Load benchmark of the soundness-rating report (bench/tks_load.sh makes the bank, stores the
// report and its work paper, starts the server and signs in): GET /api/tks/laporan/20251231
// from 8 concurrent clients, in turn for three rounds with the bare reads that the load stands on
// issued on one connection: the stored row, the first row of the profile's Form 00 and the
// bank-total rows of its Form 01, through bench/rounds.h. Prints the minimum and median of both
// sides' rounds and the ratios against their target (at most 3x), met or missed.
//
//   bench_tks_load <port>     session token in ROVALT_BENCH_TOKEN, bank in ROVALT_BENCH_DB,
//                             requests per client in ROVALT_BENCH_ROUNDS (default 100, spread
//                             over the three alternated rounds), clients
//                             in ROVALT_BENCH_CLIENTS (default 8; 1 shows one request's own time)

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_env.h"
#include "pkg/database/database.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

constexpr const char* kPrefix = "202512_0";

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

double Ms(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The reads of one load on `conn`, `rounds` times after one warm round, into `out`.
void BareReads(db::Conn& conn, const std::string& main, int rounds, std::vector<double>& out) {
  const std::string rep = main + "_pelaporan";
  const std::string row = "SELECT * FROM " + db::QuoteIdent(main, "tks_laporan") + " WHERE periode = ?";
  const std::string f00 = "SELECT sandi_bpr, nama_bpr, alamat_bpr, no_telepon FROM " +
                          db::QuoteIdent(rep, std::string(kPrefix) + "_lbi_2018_00") + " LIMIT 1";
  const std::string f01 = "SELECT sandi_pos, jumlah FROM " + db::QuoteIdent(rep, std::string(kPrefix) + "_lbi_2018_01") +
                          " WHERE sandi_kantor = '000' OR sandi_kantor IS NULL OR sandi_kantor = ''";
  for (int i = -1; i < rounds; ++i) {
    const auto t0 = Clock::now();
    const size_t n = conn.Query(row, {std::string("20251231")}).rows.size() + conn.Query(f00).rows.size() +
                     conn.Query(f01).rows.size();
    if (n < 3) {
      std::fprintf(stderr, "bare reads found %zu rows: the report or its forms are missing\n", n);
      std::exit(1);
    }
    if (i >= 0) out.push_back(Ms(t0));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_tks_load <port>\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string token = Env("ROVALT_BENCH_TOKEN");
  const std::string main = Env("ROVALT_BENCH_DB", "rovalt_bench_tks");
  const int rounds = std::max(1, std::atoi(Env("ROVALT_BENCH_ROUNDS", "100").c_str()));
  const int kClients = std::clamp(std::atoi(Env("ROVALT_BENCH_CLIENTS", "8").c_str()), 1, 64);

  auto pool = db::Pool::Create(Account(main));
  db::Conn conn = pool->Acquire();
  const int per_client = std::max(1, rounds / kMinRounds);
  std::vector<double> bare;
  std::vector<std::vector<double>> lat(kClients);
  std::atomic<int> failed{0};
  double wall = 0;
  // Each round's median latency and wall time per request (the program) beside the median of
  // that round's bare reads (the reference): both ratios are judged on the rounds' medians.
  Rounds latency, cost;
  auto load = [&] {
    std::vector<std::vector<double>> round_lat(kClients);
    std::vector<std::thread> clients;
    const auto start = Clock::now();
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, c] {
        httplib::Client cli("127.0.0.1", port);
        cli.set_read_timeout(120, 0);
        const httplib::Headers h = {{"Authorization", "Bearer " + token}, {"Host", "127.0.0.1:" + std::to_string(port)}};
        for (int i = -1; i < per_client; ++i) {
          const auto t0 = Clock::now();
          auto res = cli.Get("/api/tks/laporan/20251231", h);
          const double ms = Ms(t0);
          if (!res || res->status != 200 || res->body.find("\"success\":true") == std::string::npos) {
            if (failed++ == 0)
              std::fprintf(stderr, "request failed: %s\n", res ? (std::to_string(res->status) + " " + res->body.substr(0, 200)).c_str() : "no reply");
            continue;
          }
          if (i >= 0) round_lat[c].push_back(ms);
        }
      });
    }
    for (auto& t : clients) t.join();
    const double secs = std::chrono::duration<double>(Clock::now() - start).count();
    wall += secs;
    std::vector<double> all;
    for (int c = 0; c < kClients; ++c) {
      lat[c].insert(lat[c].end(), round_lat[c].begin(), round_lat[c].end());
      all.insert(all.end(), round_lat[c].begin(), round_lat[c].end());
    }
    latency.program.push_back(Quantile(all, 0.5) / 1000);
    cost.program.push_back(all.empty() ? 0 : secs / static_cast<double>(all.size()));
    return secs;
  };
  auto bare_reads = [&] {
    std::vector<double> round_bare;
    BareReads(conn, main, per_client * kClients, round_bare);
    bare.insert(bare.end(), round_bare.begin(), round_bare.end());
    latency.reference.push_back(Quantile(round_bare, 0.5) / 1000);
    cost.reference.push_back(latency.reference.back());
    return 0.0;
  };
  Alternate(kMinRounds, load, bare_reads);
  std::vector<double> all;
  for (const auto& l : lat) all.insert(all.end(), l.begin(), l.end());

  std::printf("bare reads, one connection: %zu reads, min %.2f ms, median %.2f ms, p90 %.2f ms\n",
              bare.size(), Quantile(bare, 0), Quantile(bare, 0.5), Quantile(bare, 0.9));
  std::printf("GET /api/tks/laporan/20251231, %d clients: %zu requests in %.2f s (%.0f/s), min %.2f ms, median %.2f ms, p90 %.2f ms\n",
              kClients, all.size(), wall, static_cast<double>(all.size()) / wall, Quantile(all, 0),
              Quantile(all, 0.5), Quantile(all, 0.9));
  // Two readings of "3x the bare reads": one request's latency among the clients at once, and
  // the server's cost per request (a round's wall time over its requests) that they keep it
  // busy with.
  PrintVerdict("latency: a request's median among " + std::to_string(kClients) + " clients beside the bare reads' median", latency, 3);
  PrintVerdict("cost: wall time a request at " + std::to_string(kClients) + " clients beside the bare reads' median", cost, 3);
  if (failed > 0) {
    std::fprintf(stderr, "%d requests failed\n", failed.load());
    return 1;
  }
  return 0;
}
