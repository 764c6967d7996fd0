// datakit_fixture_server: the rovalt composition run headless (configuration from config.json as
// rovalt finds it, the start-up patch, sign-in) with the data-kit fixture routes mounted behind
// the sign-in check, and a given folder (the built test page) served at "/". Tests only.
//
//   datakit_fixture_server --static <folder>
// Stops on SIGINT or SIGTERM.

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "config/config.h"
#include "http/file_server.h"
#include "http/new_router.h"
#include "http/server.h"
#include "kit_fixture.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace {

// The test page's files for every path outside /api and /config; the routed handler for those.
rovalt::http::Handler WithStaticFolder(rovalt::http::Handler routed, const std::string& folder) {
  const std::filesystem::path root = rovalt::http::CanonicalFolder(folder);
  return [routed = std::move(routed), root](rovalt::http::Request& q, rovalt::http::Response& r) {
    const bool api = q.path == "/api" || q.path.starts_with("/api/") || q.path == "/config";
    if (api) return routed(q, r);
    if (q.path == "/" || q.path.empty()) return rovalt::http::ServeFile(q, r, root / "index.html");
    rovalt::http::ServeFromFolder(q, r, root, q.path);
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--static") == 0) folder = argv[i + 1];
  if (folder.empty() || !std::filesystem::is_regular_file(std::filesystem::path(folder) / "index.html")) {
    std::cerr << "pemakaian: datakit_fixture_server --static <folder berisi index.html>\n";
    return 2;
  }

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const std::string cfg_path = rovalt::ResolveConfigPath();
  std::unique_ptr<rovalt::Manager> cfg;
  try {
    cfg = rovalt::NewManager(cfg_path);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ Gagal memuat konfigurasi dari {}: {}", cfg_path, e.what());
    return 1;
  }
  auto config = cfg->GetConfig();
  auto pools = rovalt::db::InitDatabases(*config);

  const int port = static_cast<int>(config->server.port);
  rovalt::http::RouterOptions ropts;
  ropts.listen_port = port;
  ropts.mounters.push_back([](rovalt::http::Router& api, rovalt::Manager& m,
                              rovalt::db::DBPool& p) {
    rovalt::kitfixture::MountKitFixture(
        api, {[&p] { return p.GetMain(); },
              [&m] {
                return std::string(rovalt::utils::TrimSpace(m.GetConfig()->database_main.name)) +
                       "_pelaporan";
              }});
  });
  rovalt::http::BodyBoundFn body_bound;
  rovalt::http::Handler root =
      WithStaticFolder(rovalt::http::NewRouter(*cfg, *pools, ropts, body_bound), folder);

  rovalt::http::ServerOptions server_opts;
  server_opts.body_bound = body_bound;  // the program's bounds, as the page meets them
  rovalt::http::HttpServer server(root, server_opts);
  std::string err;
  if (!server.Bind("127.0.0.1", port, err)) {
    ROVALT_LOG("❌ Port {} tidak dapat dipakai: {}", port, err);
    return 1;
  }
  ROVALT_LOG("🌟 Fixture data kit aktif di http://127.0.0.1:{}", port);
  std::thread serving([&server] { server.Listen(); });
  int sig = 0;
  sigwait(&stop, &sig);
  server.Shutdown(std::chrono::seconds(5));
  serving.join();
  pools->Close();
  return 0;
}
