// ROVALT's entry: brings the process up in a fixed order (log, page files, configuration, pools,
// composition root, scheduler tick, REST server, window) and takes it down again in a fixed
// order once the window (or, headless, a SIGINT/SIGTERM) ends the run.

#include <fcntl.h>
#include <malloc.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "app/asset_server.h"
#include "config/config.h"
#include "http/new_router.h"
#include "http/server.h"
#include "modules/maintenance/scheduler.h"
#include "pkg/database/database.h"
#include "pkg/embedded/embedded_fs.h"
#include "pkg/logger/logger.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/self_update.h"

namespace {

// Every stop signal arrives here, whichever thread the kernel hands it to. A blocked-signal wait
// alone is not enough: threads started by the libraries' own initialisers before `main` (the
// script engine's helpers among them) and the threads GTK and WebKit run keep the signals
// unblocked, and a signal given to one of them would end the process without its shutdown. The
// handler only writes one byte (async-signal-safe); a byte 0 from the window's end wakes the
// reader too.
int g_stop_pipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = write(g_stop_pipe[1], &c, 1);
}

// The pipe and the handler, before any thread of ours starts. False when the pipe cannot be made.
bool InstallStopHandler() {
  if (pipe2(g_stop_pipe, O_CLOEXEC) != 0) return false;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  return true;
}

// Reads the stop pipe until a byte comes: 1 from a stop signal, 0 from the window's end.
char WaitForStopByte() {
  char c = 0;
  while (read(g_stop_pipe[0], &c, 1) < 0 && errno == EINTR) {
  }
  return c;
}

// Headless: this thread takes the stop signals (the others keep them blocked, so their calls are
// not interrupted) and waits for the handler's byte.
void WaitForStopSignal(const sigset_t& set) {
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  WaitForStopByte();
}

// The updater's restart: the program named here runs again once the normal shutdown is done.
std::atomic<bool> g_restart{false};
std::mutex g_restart_mu;
std::string g_restart_exe;  // guarded by g_restart_mu

// The reply to the restart request goes out first; half a second later the process stops the
// way a stop signal stops it, so the port, the pools and the log are released before the new
// program starts in this process.
void ScheduleRestart(const std::string& exe) {
  if (g_restart.exchange(true)) return;
  {
    std::lock_guard lock(g_restart_mu);
    g_restart_exe = exe;
  }
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(getpid(), SIGTERM);
  }).detach();
}

// HEADLESS=true runs the server alone; anything else opens the window.
bool HeadlessRequested() {
  const char* v = std::getenv("HEADLESS");
  return v != nullptr && strcasecmp(v, "true") == 0;
}

// The window's title, fixed at start-up: a bank name saved later does not change it.
std::string WindowTitle(const std::string& bank) {
  return bank.empty() ? "ROVALT - Sistem Pelaporan Bank & BPR" : "ROVALT - " + bank;
}

// Runs the window until it is closed; SIGINT and SIGTERM close it so the shutdown steps run.
// Ends the process with status 1 when the window cannot be shown.
void RunDesktop(const sigset_t& stop_signals, const rovalt::Config& config,
                const rovalt::http::Handler& root, int port, bool api_bound) {
  std::unique_ptr<rovalt::platform::Desktop> desktop;
  try {
    desktop = rovalt::platform::NewGtkDesktop();
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ Error menjalankan WebKitGTK Desktop: {}", e.what());
    std::_Exit(1);
  }
  rovalt::app::App app(*desktop);
  rovalt::platform::WindowOptions win;
  win.title = WindowTitle(config.server.bpr_name);
  // The page addresses the port the server really listens on; when the port was taken, the
  // window's own scheme carries the API instead.
  win.api_base = api_bound ? "http://localhost:" + std::to_string(port) + "/api"
                           : "rovalt://app/api";
  win.scheme = rovalt::app::MakeAssetServer(root, rovalt::embedded::Files());
  app.SetApi(win.api_base, root);
  win.methods = rovalt::app::App::MethodNames();
  win.call = [&app](const std::string& method, const std::string& args) {
    return app.Call(method, args);
  };
  win.on_started = [&app] { app.Startup(); };

  rovalt::platform::Desktop* d = desktop.get();
  std::thread signal_thread([&stop_signals, d] {
    // This thread takes the signals whatever the other threads' masks are.
    pthread_sigmask(SIG_UNBLOCK, &stop_signals, nullptr);
    if (WaitForStopByte() == 1) d->CloseWindow();
  });
  try {
    desktop->RunWindow(win);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ Error menjalankan WebKitGTK Desktop: {}", e.what());
    std::_Exit(1);
  }
  const char done = 0;
  [[maybe_unused]] ssize_t n = write(g_stop_pipe[1], &done, 1);
  signal_thread.join();
}

}  // namespace

// The allocator would give each of the server's hundreds of threads an arena of its own (up to
// eight per core), and what a request or a job frees stays in its thread's arena: the process
// grew by about 150 MiB a reporting month and after every burst of requests. A few arenas
// shared by all threads keep freed memory where later work reuses it, and the server gives it
// back once idle (malloc_trim). MALLOC_ARENA_MAX in the environment still decides when set.
constexpr int kAllocatorArenas = 4;

int main() {
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kAllocatorArenas);
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  const bool stop_handler = InstallStopHandler();

  // 1. The rotating log; without it lines go to standard error only.
  std::shared_ptr<rovalt::logger::RotatingLogWriter> log_writer;
  try {
    log_writer = rovalt::logger::InitRotatingLogger(5, 5);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Inisialisasi rotating logger gagal: {}", e.what());
  }

  const bool headless = HeadlessRequested();
  if (!stop_handler) {
    if (headless)
      ROVALT_LOG("❌ Gagal menyiapkan penanganan sinyal: {}", "pipe sinyal tidak dapat dibuat");
    else
      ROVALT_LOG("❌ Error menjalankan WebKitGTK Desktop: {}", "pipe sinyal tidak dapat dibuat");
    return 1;
  }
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
  ropts.restart = ScheduleRestart;
  rovalt::http::BodyBoundFn body_bound;
  rovalt::http::ShareKeyFn share_key;
  rovalt::http::Handler root =
      rovalt::http::NewRouter(*cfg, *pools, ropts, body_bound, share_key);

  // 9. The scheduler's one-minute tick, with a scheduler service of its own; stopped at step 14.
  rovalt::scheduler::SchedulerTick tick(*cfg, *pools);
  tick.Start();

  // 10. The REST server, in a background task.
  rovalt::http::ServerOptions server_opts;
  server_opts.body_bound = body_bound;
  server_opts.share_key = share_key;
  if (config->http.body_timeout_seconds > 0)
    server_opts.body_timeout = std::chrono::seconds(config->http.body_timeout_seconds);
  rovalt::http::HttpServer server(root, server_opts);
  const std::string addr = "127.0.0.1:" + std::to_string(port);
  std::promise<void> served;
  std::future<void> server_done = served.get_future();
  // Bound here, before the window is built, so the page can be told whether the port is ours.
  ROVALT_LOG("🌟 REST API Engine aktif di http://{}", addr);
  std::string bind_err;
  const bool bound = server.Bind("127.0.0.1", port, bind_err);
  if (!bound) ROVALT_LOG("⚠️ Internal HTTP Server notice: {}", bind_err);
  std::thread server_thread([&server, &served, bound] {
    if (bound) server.Listen();
    served.set_value();
  });

  // 11. The window's event loop; headless, the wait for a stop signal.
  if (headless) {
    WaitForStopSignal(stop_signals);
  } else {
    RunDesktop(stop_signals, *config, root, port, bound);
  }

  // 12. Graceful stop, 5 seconds at most for requests still being answered.
  bool server_stopped = server.Shutdown(std::chrono::seconds(5));
  if (server_stopped) {
    server_stopped = server_done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // 13.
  ROVALT_LOG("✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!");
  // 14. Scheduler tick, pools, log.
  tick.Stop();
  pools->Close();
  if (log_writer) rovalt::logger::CloseRotatingLogger();
  std::cout.flush();
  if (g_restart) {
    std::string exe;
    {
      std::lock_guard lock(g_restart_mu);
      exe = g_restart_exe;
    }
    const std::string cause = rovalt::platform::ReExec(exe);
    ROVALT_LOG("❌ Gagal restart aplikasi: gagal menjalankan proses baru: {}", cause);
    std::cout.flush();
    std::_Exit(1);
  }
  if (!server_stopped || rovalt::scheduler::AnyTaskRunning()) {
    // Requests that outlasted the grace period and task runs end with the process.
    server_thread.detach();
    std::_Exit(0);
  }
  server_thread.join();
  // The window's worker threads may still be finishing a call; GTK and WebKit are not torn
  // down under them.
  if (!headless) std::_Exit(0);
  return 0;
}
