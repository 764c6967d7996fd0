// ROVALT's entry: brings the process up in a fixed order (log, page files, configuration, pools,
// composition root, scheduler tick, REST server, window) and takes it down again in a fixed
// order once the window (or, headless, a SIGINT/SIGTERM) ends the run.

#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

#include "config/config.h"
#include "internal/delivery/http/new_router.h"
#include "internal/delivery/http/server.h"
#include "pkg/database/database.h"
#include "pkg/embedded/embedded_fs.h"
#include "pkg/logger/logger.h"

namespace {

// Blocks until SIGINT or SIGTERM arrives. The signals are blocked in every thread (the mask is
// set before any thread starts), so only this wait receives them.
void WaitForStopSignal(const sigset_t& set) {
  int sig = 0;
  sigwait(&set, &sig);
}

}  // namespace

int main() {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // 1. The rotating log; without it lines go to standard error only.
  std::shared_ptr<rovalt::logger::RotatingLogWriter> log_writer;
  try {
    log_writer = rovalt::logger::InitRotatingLogger(5, 5);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Inisialisasi rotating logger gagal: {}", e.what());
  }

  // This build has no window yet: the process always runs headless and waits for a signal.
  const bool headless = true;
  // 2-3.
  ROVALT_LOG("🚀 Memulai ROVALT Standalone Desktop ({}) ...", headless ? "Headless" : "WebKitGTK");
  ROVALT_LOG("📝 File Log tersimpan di: {} (Rotasi aktif: maks 5MB, 5 backup)",
             rovalt::logger::CurrentLogDir());

  // 4. The page's files carried inside the executable.
  if (rovalt::embedded::Find("index.html") == nullptr) {
    ROVALT_LOG("❌ Gagal me-mount frontend assets: {}", "index.html tidak ada di dalam executable");
    return 1;
  }

  // 5-6. Configuration.
  std::string cfg_path = rovalt::ResolveConfigPath();
  std::unique_ptr<rovalt::Manager> cfg;
  try {
    cfg = rovalt::NewManager(cfg_path);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ Gagal memuat konfigurasi dari {}: {}", cfg_path, e.what());
    return 1;
  }
  auto config = cfg->GetConfig();
  ROVALT_LOG("📋 Konfigurasi BPR: {} (Port API: {})", config->server.bpr_name, config->server.port);

  // 7. The three pools, in parallel; a failed one stays empty.
  auto pools = rovalt::db::InitDatabases(*config);

  // 8. Composition root.
  const int port = static_cast<int>(config->server.port);
  rovalt::http::RouterOptions ropts;
  ropts.listen_port = port;
  rovalt::http::Handler root = rovalt::http::NewRouter(*cfg, *pools, ropts);

  // 9. The scheduler's one-minute tick starts here once the scheduler module exists; it gets a
  //    scheduler service of its own and a stop signal raised at step 14.

  // 10. The REST server, in a background task.
  rovalt::http::HttpServer server(root);
  const std::string addr = "127.0.0.1:" + std::to_string(port);
  std::promise<void> served;
  std::future<void> server_done = served.get_future();
  std::thread server_thread([&server, &served, addr, port] {
    ROVALT_LOG("🌟 REST API Engine aktif di http://{}", addr);
    std::string err;
    if (!server.Bind("127.0.0.1", port, err)) {
      ROVALT_LOG("⚠️ Internal HTTP Server notice: {}", err);
    } else {
      server.Listen();
    }
    served.set_value();
  });

  // 11. The window's event loop; headless, the wait for a stop signal.
  WaitForStopSignal(stop_signals);

  // 12. Graceful stop, 5 seconds at most for requests still being answered.
  bool server_stopped = server.Shutdown(std::chrono::seconds(5));
  if (server_stopped) {
    server_stopped = server_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // 13.
  ROVALT_LOG("✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!");
  // 14. Scheduler tick (once it exists), pools, log.
  pools->Close();
  if (log_writer) rovalt::logger::CloseRotatingLogger();
  std::cout.flush();
  if (!server_stopped) {
    // Requests outlasted the grace period: they end with the process.
    server_thread.detach();
    std::_Exit(0);
  }
  server_thread.join();
  return 0;
}
