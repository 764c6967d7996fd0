// The server of the program with its whole middleware chain and one upload route, as the upload
// line of bench/run_http.sh measures it: the program's own upload routes want a signed-in session,
// which needs a database, and the backbone is measured without one. The route reads the file the
// way every upload route does (ReadUploadedFile) under a bound of 256 MiB, and answers its size.
//
//   bench_upload_http PORT
//
// GET /api/health answers at once (the script waits for it); POST /api/bench/upload takes the
// session "Bearer bench". Serves until it is killed.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "http/middleware/chain.h"
#include "http/response_helper.h"
#include "http/router.h"
#include "http/server.h"
#include "http/upload_reader.h"

using namespace rovalt::http;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  auto root = std::make_shared<Router>();
  root->Group("/api", [](Router& api) {
    api.Get("/health", [](Request&, Response& res) { JSON(res, 200, "00", "ok"); });
    api.Post("/bench/upload", UploadBound(uint64_t{256} << 20), [](Request& req, Response& res) {
      const auto file = ReadUploadedFile(req, {"file"});
      JSON(res, 200, "00", std::to_string(file.Bytes.size()));
    });
  });
  middleware::ChainOptions chain;
  chain.allowed_origins = middleware::DefaultAllowedOrigins(port);
  chain.session_validator = [](const Request& req) -> std::optional<std::string> {
    if (req.Header("Authorization") == "Bearer bench") return "BENCH";
    return std::nullopt;
  };
  ServerOptions opts;
  opts.body_bound = [root](const Request& head) {
    return root->BodyBoundOf(head.method, head.path, head.Header("Content-Type"))
        .value_or(uint64_t{16} << 20);
  };
  HttpServer server(middleware::BuildChain([root](Request& q, Response& s) { root->Serve(q, s); },
                                           chain),
                    opts);
  std::string error;
  if (!server.Bind("127.0.0.1", port, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return server.Listen() ? 0 : 1;
}
