// One route of the running program beside the database sending the rows it answers with, both
// from this one process: the route on one kept-alive connection, its reply read and dropped;
// the SELECT on one connection of the driver's, its rows read one by one and dropped, as a
// client that writes them to /dev/null would. Neither side starts a client in a round, so the
// ratio is the route's against the database's, never a process start's.
//
//   bench_route_vs_select PORT TOKEN GET|POST PATH BODY DATABASE SELECT ROUNDS TARGET LABEL
//
// BODY is sent as JSON with a POST (ignored with a GET); the requests carry "X-Silent: true" and
// the session's bearer TOKEN. The account is ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD. Prints
// the reply's bytes and the rows once, then the verdict of the alternated rounds (bench/rounds.h).

#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench_env.h"
#include "pkg/database/database.h"

using namespace rovalt;

int main(int argc, char** argv) {
  if (argc != 11) {
    std::fprintf(stderr,
                 "usage: %s PORT TOKEN GET|POST PATH BODY DATABASE SELECT ROUNDS TARGET LABEL\n",
                 argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string token = argv[2], method = argv[3], path = argv[4], body = argv[5];
  const std::string database = argv[6], select = argv[7], label = argv[10];
  const int rounds = std::atoi(argv[8]);
  const double target = std::atof(argv[9]);
  try {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);  // a POST's body must not wait for the head's acknowledgement
    client.set_read_timeout(1800, 0);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}, {"X-Silent", "true"}};
    size_t reply_bytes = 0;
    auto route = [&] {
      reply_bytes = 0;
      auto take = [&](const char*, size_t n) { return reply_bytes += n, true; };
      httplib::Result r =
          method == "POST"
              ? client.Post(path, headers, body, "application/json")
              : client.Get(path, headers, take);
      if (!r || r->status != 200)
        throw std::runtime_error(method + " " + path + " failed: " +
                                 (r ? std::to_string(r->status) : httplib::to_string(r.error())));
      if (method == "POST") reply_bytes = r->body.size();
    };
    db::PoolPtr pool = db::Pool::Create(bench::Account(database));
    db::Conn conn = pool->Acquire();
    size_t rows = 0;
    auto rows_of_select = [&] {
      rows = 0;
      conn.Stream(select, {}, [](auto&) {}, [&](const db::Row&) { return ++rows, true; });
    };
    // Both warm once, outside the rounds.
    route();
    rows_of_select();
    std::printf("%s: reply %zu bytes; the SELECT %zu rows\n", label.c_str(), reply_bytes, rows);
    bench::PrintVerdict(label, bench::Alternate(rounds, route, rows_of_select), target);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", label.c_str(), e.what());
    return 1;
  }
  return 0;
}
