// The HTTP library alone, as the floor under bench/run_http.sh: it answers GET /api/health and
// POST /api/config/test with a fixed body, with no middleware or routing of ours. The POST's body
// is read whole, as the library reads any body, and parsed with the same JSON library the
// program's connection-test handler parses it with, so the two sides do the same work on it and
// the ratio shows what the chain costs, not what parsing 1 MiB of JSON costs.
//
//   bench_bare_http PORT BODY
//
// 64 worker threads and TCP_NODELAY, as the server of the program has; connections stay open as
// long as the client keeps them. Serves until it is killed.

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PORT BODY\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string body = argv[2];

  httplib::Server svr;
  svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
  svr.set_keep_alive_max_count(1 << 30);
  svr.set_tcp_nodelay(true);  // as the program's server: no reply waits for a delayed ACK
  auto answer = [&body](const httplib::Request&, httplib::Response& res) {
    res.set_content(body, "application/json");
  };
  svr.Get("/api/health", answer);
  svr.Post("/api/config/test", [&body](const httplib::Request& req, httplib::Response& res) {
    const auto posted = nlohmann::json::parse(req.body, nullptr, false);
    if (!posted.is_object()) {
      res.status = 400;
      return;
    }
    res.set_content(body, "application/json");
  });
  if (!svr.listen("127.0.0.1", port)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
    return 1;
  }
  return 0;
}
