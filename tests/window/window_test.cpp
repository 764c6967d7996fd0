// The real window under a display: the page inside it reaches the bound object and the scheme,
// and the real page's own download path ends in the download folder and the file manager.
// One window per process: each case needs a process of its own (ctest and scripts/test-window.sh
// run them so); without a display they skip.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/asset_server.h"
#include "pkg/embedded/embedded_fs.h"
#include "pkg/response/json.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/headless.h"
#include "test_support.h"

namespace fs = std::filesystem;
using rovalt::platform::Desktop;
using rovalt::platform::HeadlessDesktop;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The GTK window, with the dialogs and launches of the headless desktop so the test answers
// them instead of a person.
class ScriptedWindow : public Desktop {
 public:
  ScriptedWindow(Desktop& window, HeadlessDesktop& fake) : window_(window), fake_(fake) {}
  void RunWindow(const rovalt::platform::WindowOptions& o) override { window_.RunWindow(o); }
  void CloseWindow() override { window_.CloseWindow(); }
  void CenterWindow() override { window_.CenterWindow(); }
  std::string SaveDialog(const rovalt::platform::SaveDialogRequest& r) override {
    return fake_.SaveDialog(r);
  }
  std::vector<std::string> OpenDialog(const rovalt::platform::OpenDialogRequest& r) override {
    return fake_.OpenDialog(r);
  }
  void ShowItem(const std::string& f) override { fake_.ShowItem(f); }
  void OpenWithDefaultApp(const std::string& f) override { fake_.OpenWithDefaultApp(f); }

 private:
  Desktop& window_;
  HeadlessDesktop& fake_;
};

// What the page reported; the first report closes the window.
class Outcome {
 public:
  explicit Outcome(Desktop& desktop) : desktop_(desktop) {}
  void Set(std::string value) {
    std::lock_guard lock(mu_);
    if (done_) return;
    value_ = std::move(value);
    done_ = true;
    cv_.notify_all();
    desktop_.CloseWindow();
  }
  // Runs the window until the report came, or 120 s passed: a page that never reports fails
  // the case instead of hanging it. Returns the report ("" when the window was closed
  // otherwise).
  std::string Run(const rovalt::platform::WindowOptions& opts) {
    std::thread watchdog([this] {
      std::unique_lock lock(mu_);
      if (!cv_.wait_for(lock, std::chrono::seconds(120), [this] { return done_; })) {
        value_ = "no report within 120 s";
        desktop_.CloseWindow();
      }
    });
    desktop_.RunWindow(opts);
    {
      std::lock_guard lock(mu_);
      done_ = true;  // wakes the watchdog when the window was closed otherwise
      cv_.notify_all();
    }
    watchdog.join();
    std::lock_guard lock(mu_);
    return value_;
  }

 private:
  Desktop& desktop_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::string value_;
};

// The test's own way into the page: the view is found among GTK's windows and `body` runs as an
// async function once the page has loaded; its result (or "error: …") goes to `done`. The
// product has no such door. REQUIRES: the window's thread, before the page finished loading.
struct PageScript {
  std::string body;
  std::function<void(std::string)> done;
  bool started = false;
};

void RunWhenLoaded(PageScript& script) {
  WebKitWebView* view = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWidget* child = GTK_IS_BIN(w->data) ? gtk_bin_get_child(GTK_BIN(w->data)) : nullptr;
    if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) view = WEBKIT_WEB_VIEW(child);
  }
  g_list_free(windows);
  if (view == nullptr) return script.done("error: no web view");
  g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer data) {
        auto* s = static_cast<PageScript*>(data);
        if (event != WEBKIT_LOAD_FINISHED || s->started) return;
        s->started = true;
        webkit_web_view_call_async_javascript_function(
            v, s->body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
              GError* err = nullptr;
              JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                  WEBKIT_WEB_VIEW(source), result, &err);
              std::string out;
              if (value != nullptr) {
                gchar* text = jsc_value_to_string(value);
                out = text;
                g_free(text);
                g_object_unref(value);
              } else {
                out = std::string("error: ") + err->message;
                g_error_free(err);
              }
              static_cast<PageScript*>(data)->done(std::move(out));
            },
            s);
      }),
      &script);
}

constexpr const char* kPage = R"(<!doctype html><html><body><script>
(async () => {
  const A = window.rovaltApp, out = {};
  out.apiBase = A.apiBase;
  out.frozen = Object.isFrozen(A);
  out.save1 = await A.SaveToDownloads('a/b:c.zip', btoa('isi'));
  out.save2 = await A.SaveToDownloads('a/b:c.zip', btoa('isi'));
  out.save3 = await A.SaveToDownloads('a/b:c.zip', btoa('isi'));
  try { await A.SaveToDownloads('x.zip', '!!!'); out.bad = 'resolved'; } catch (e) { out.bad = e.message; }
  try { await A.PickFile('t', 'n', '*.bin'); out.pick = 'resolved'; } catch (e) { out.pick = e.message; }
  const r = await fetch('/api/echo?x=1', { method: 'POST', body: 'halo' });
  out.echo = r.status + ' ' + (await r.text());
  await fetch('/report', { method: 'POST', body: JSON.stringify(out) });
})().catch((e) => fetch('/report', { method: 'POST', body: JSON.stringify({ fatal: String(e) }) }));
</script></body></html>)";

TEST(Window, PageCallsTheBoundObjectAndTheScheme) {
  if (!rovalt::platform::HasDesktopSession()) GTEST_SKIP() << "no display";
  rovalt::testing::TempDir home;
  rovalt::testing::EnvGuard h("HOME", home.str());
  rovalt::testing::EnvGuard x("XDG_CONFIG_HOME", std::nullopt);
  const fs::path big = home.path() / "big.bin";
  std::ofstream(big).close();
  fs::resize_file(big, rovalt::app::kMaxPickBytes + 1);

  auto gtk = rovalt::platform::NewGtkDesktop();
  HeadlessDesktop fake;
  fake.ScriptOpenDialog([&](const auto&) { return std::vector<std::string>{big.string()}; });
  ScriptedWindow desktop(*gtk, fake);
  // One fixed moment: every save falls in the same second, so the third one needs the counter.
  std::tm moment{};
  moment.tm_year = 124;  // 31 May 2024, 09:05:07 local time
  moment.tm_mon = 4;
  moment.tm_mday = 31;
  moment.tm_hour = 9;
  moment.tm_min = 5;
  moment.tm_sec = 7;
  moment.tm_isdst = -1;
  const auto fixed = std::chrono::system_clock::from_time_t(std::mktime(&moment));
  rovalt::app::App app(desktop, [fixed] { return fixed; });
  Outcome outcome(desktop);

  rovalt::http::Handler root = [&](rovalt::http::Request& req, rovalt::http::Response& res) {
    if (req.path == "/report") {
      outcome.Set(req.body);
      res.WriteHeader(204);
      return;
    }
    res.Send(201, "text/plain", req.Query("x") + ":" + req.body + ":" + req.Header("Host"));
  };
  static const rovalt::embedded::File files[] = {{"index.html", kPage}};
  rovalt::platform::WindowOptions opts;
  opts.title = "ROVALT - Uji";
  opts.api_base = "rovalt://app/api";
  opts.scheme = rovalt::app::MakeAssetServer(root, files);
  opts.methods = rovalt::app::App::MethodNames();
  opts.call = [&](const std::string& m, const std::string& a) { return app.Call(m, a); };
  opts.on_started = [&] { app.Startup(); };
  const std::string report = outcome.Run(opts);

  auto out = rovalt::json::Json::parse(report, nullptr, false);
  ASSERT_TRUE(out.is_object()) << report;
  ASSERT_FALSE(out.contains("fatal")) << report;
  EXPECT_EQ(out["apiBase"], "rovalt://app/api");
  EXPECT_EQ(out["frozen"], true);
  const fs::path dl = home.path() / "Downloads";
  EXPECT_EQ(out["save1"], (dl / "a_b_c.zip").string());
  EXPECT_EQ(out["save2"], (dl / "a_b_c_090507.zip").string());
  EXPECT_EQ(out["save3"], (dl / "a_b_c_090507_2.zip").string());
  EXPECT_NE(out["bad"].get<std::string>().find("Gagal decode base64"), std::string::npos);
  EXPECT_EQ(out["pick"], "ukuran file (50 MB) melebihi batas aman memori (50 MB)");
  EXPECT_EQ(out["echo"], "201 1:halo:app");
  EXPECT_EQ(fs::directory_iterator(dl) == fs::directory_iterator(), false);
  EXPECT_FALSE(fs::exists(dl / "x.zip"));
}

// The built page the executable carries, with the page's own downloadBlob (bundled from its
// source by scripts/test-window.sh as the global `rovaltTestPage`) run inside it.
TEST(Window, RealPageDownloadBlobSavesToDownloadsThenShowsTheFile) {
  if (!rovalt::platform::HasDesktopSession()) GTEST_SKIP() << "no display";
  const char* bundle_path = std::getenv("ROVALT_TEST_PAGE_SCRIPT");
  if (bundle_path == nullptr) GTEST_SKIP() << "ROVALT_TEST_PAGE_SCRIPT is not set";
  const std::string bundle = ReadAll(bundle_path);
  ASSERT_NE(bundle.find("rovaltTestPage"), std::string::npos) << bundle_path;
  ASSERT_NE(rovalt::embedded::Find("index.html"), nullptr);
  rovalt::testing::TempDir home;
  rovalt::testing::EnvGuard h("HOME", home.str());
  rovalt::testing::EnvGuard x("XDG_CONFIG_HOME", std::nullopt);

  auto gtk = rovalt::platform::NewGtkDesktop();
  HeadlessDesktop fake;
  ScriptedWindow desktop(*gtk, fake);
  rovalt::app::App app(desktop);
  Outcome outcome(desktop);

  // The page's start-up requests (configuration, session) find no server behind the scheme;
  // the download path needs none of them.
  rovalt::http::Handler root = [](rovalt::http::Request&, rovalt::http::Response& res) {
    res.Send(404, "application/json", R"({"code":404,"message":"tidak ada"})");
  };
  rovalt::platform::WindowOptions opts;
  opts.title = "ROVALT - Uji";
  opts.api_base = "rovalt://app/api";
  opts.scheme = rovalt::app::MakeAssetServer(root, rovalt::embedded::Files());
  opts.methods = rovalt::app::App::MethodNames();
  opts.call = [&](const std::string& m, const std::string& a) { return app.Call(m, a); };
  // React commits its first render after the load event when the machine is busy: wait for
  // the page's own signal of it.
  PageScript script{bundle + R"(
await new Promise((resolve) => {
  if (document.documentElement.dataset.rendered === 'true') return resolve();
  window.addEventListener('rovalt:rendered', resolve, { once: true });
  setTimeout(resolve, 90000);  // the report then says what was there
});
const rendered = document.documentElement.dataset.rendered === 'true';
const ok = await rovaltTestPage.downloadBlob(new Blob(['isi laporan']), 'a/b:c.zip');
return JSON.stringify({ ok, href: location.href, rendered });
)",
                    [&](std::string r) { outcome.Set(std::move(r)); }};
  opts.on_started = [&] {
    app.Startup();
    RunWhenLoaded(script);
  };
  const std::string report = outcome.Run(opts);

  auto out = rovalt::json::Json::parse(report, nullptr, false);
  ASSERT_TRUE(out.is_object()) << report;
  EXPECT_EQ(out["ok"], true) << report;
  EXPECT_TRUE(out["href"].get<std::string>().starts_with("rovalt://app/")) << report;
  // Between its splash and the sign-in screen the page's root is empty for a moment, so what
  // counts is the page's own word that it has rendered.
  EXPECT_EQ(out["rendered"], true) << "the page did not render: " << report;
  const fs::path saved = home.path() / "Downloads" / "a_b_c.zip";
  EXPECT_EQ(ReadAll(saved), "isi laporan");
  // Shown after it was saved, by the very path SaveToDownloads returned; no dialog on the way.
  const auto launches = fake.Launches();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].action, "show");
  EXPECT_EQ(launches[0].path, saved.string());
  EXPECT_TRUE(fake.SaveRequests().empty());
}

// The page's own quit confirmation, with the alert dialog that draws it (both bundled from their
// source by scripts/test-window.sh), run in the real page: "Batal" leaves the window alone, "Ya,
// Tutup Aplikasi" calls the bound Quit, which ends the window's loop as the user's close does.
TEST(Window, RealPageQuitConfirmationCallsQuitAndEndsTheLoop) {
  if (!rovalt::platform::HasDesktopSession()) GTEST_SKIP() << "no display";
  const char* bundle_path = std::getenv("ROVALT_TEST_PAGE_SCRIPT");
  if (bundle_path == nullptr) GTEST_SKIP() << "ROVALT_TEST_PAGE_SCRIPT is not set";
  const std::string bundle = ReadAll(bundle_path);
  ASSERT_NE(bundle.find("quitApplication"), std::string::npos) << bundle_path;

  // Counts the closes the page asked for; the watchdog closes the real window directly.
  class CountingWindow : public ScriptedWindow {
   public:
    using ScriptedWindow::ScriptedWindow;
    void CloseWindow() override {
      ++closes;
      ScriptedWindow::CloseWindow();
    }
    std::atomic<int> closes{0};
  };
  auto gtk = rovalt::platform::NewGtkDesktop();
  HeadlessDesktop fake;
  CountingWindow desktop(*gtk, fake);
  rovalt::app::App app(desktop);

  std::mutex mu;
  std::vector<std::string> steps;
  int closes_at_cancel = -1;
  rovalt::http::Handler root = [&](rovalt::http::Request& req, rovalt::http::Response& res) {
    if (req.path == "/step") {
      std::lock_guard lock(mu);
      steps.push_back(req.body);
      if (req.body == "cancelled") closes_at_cancel = desktop.closes.load();
      res.WriteHeader(204);
      return;
    }
    res.Send(404, "application/json", R"({"code":404,"message":"tidak ada"})");
  };
  rovalt::platform::WindowOptions opts;
  opts.title = "ROVALT - Uji";
  opts.api_base = "rovalt://app/api";
  opts.scheme = rovalt::app::MakeAssetServer(root, rovalt::embedded::Files());
  opts.methods = rovalt::app::App::MethodNames();
  opts.call = [&](const std::string& m, const std::string& a) { return app.Call(m, a); };
  PageScript script{bundle + R"(
const step = (s) => fetch('/step', { method: 'POST', body: s });
const until = async (test, what) => {
  for (let i = 0; i < 1800; i++) {
    const v = test();
    if (v) return v;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('no ' + what);
};
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
await new Promise((resolve) => {
  if (document.documentElement.dataset.rendered === 'true') return resolve();
  window.addEventListener('rovalt:rendered', resolve, { once: true });
  setTimeout(resolve, 90000);
});
rovaltTestPage.showAlerts();
rovaltTestPage.quitApplication();
(await until(() => button('Batal'), 'Batal')).click();
await until(() => !document.body.textContent.includes('Tutup Aplikasi ROVALT?'), 'closed dialog');
await step('cancelled');
rovaltTestPage.quitApplication();
(await until(() => button('Ya, Tutup Aplikasi'), 'confirm button')).click();
await step('confirmed');
return 'clicked';
)",
                    [&](std::string r) {
                      std::lock_guard lock(mu);
                      steps.push_back("result: " + r);
                    }};
  opts.on_started = [&] {
    app.Startup();
    RunWhenLoaded(script);
  };
  std::atomic<bool> ended{false};
  std::atomic<bool> timed_out{false};
  std::thread watchdog([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!ended && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      timed_out = true;
      gtk->CloseWindow();
    }
  });
  desktop.RunWindow(opts);
  ended = true;
  watchdog.join();

  std::lock_guard lock(mu);
  std::string seen;
  for (const auto& s : steps) seen += s + "; ";
  EXPECT_FALSE(timed_out) << "the window was still open after 120 s: " << seen;
  ASSERT_FALSE(steps.empty()) << seen;
  EXPECT_EQ(steps[0], "cancelled") << seen;
  EXPECT_EQ(closes_at_cancel, 0) << "Batal closed the window";
  EXPECT_EQ(desktop.closes.load(), 1) << seen;
}

// Without a file manager on the session bus the folder is opened, never the file itself.
TEST(Window, ShowItemWithoutFileManagerOpensOnlyTheFolder) {
  if (!rovalt::platform::HasDesktopSession()) GTEST_SKIP() << "no display";
  rovalt::testing::TempDir dir;
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin);
  // Records its arguments, one a line; the rename makes the record appear whole.
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.part\" && "
                                     "mv \"$0.part\" \"$0.args\"\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  rovalt::testing::EnvGuard p("PATH", bin.string() + ":" + (path != nullptr ? path : ""));
  rovalt::testing::EnvGuard bus("DBUS_SESSION_BUS_ADDRESS",
                                "unix:path=" + (dir.path() / "no-bus").string());
  const fs::path file = dir.path() / "Laporan Mei 2024.zip";
  std::ofstream(file) << "isi";

  auto gtk = rovalt::platform::NewGtkDesktop();
  gtk->ShowItem(file.string());
  // ShowItem does not wait; its helper program reports through the record file.
  const fs::path record = bin / "xdg-open.args";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(ReadAll(record), dir.str() + "\n");
}

// The user's close (the window manager's delete request) ends the window's loop just as
// CloseWindow does, so the shutdown steps after it run.
TEST(Window, ClosingTheWindowEndsItsLoop) {
  if (!rovalt::platform::HasDesktopSession()) GTEST_SKIP() << "no display";
  auto gtk = rovalt::platform::NewGtkDesktop();
  HeadlessDesktop fake;
  ScriptedWindow desktop(*gtk, fake);
  rovalt::app::App app(desktop);
  Outcome outcome(desktop);
  rovalt::http::Handler root = [](rovalt::http::Request&, rovalt::http::Response& res) {
    res.WriteHeader(404);
  };
  static const rovalt::embedded::File files[] = {{"index.html", "<!doctype html><p>ROVALT</p>"}};
  rovalt::platform::WindowOptions opts;
  opts.title = "ROVALT - Uji";
  opts.scheme = rovalt::app::MakeAssetServer(root, files);
  opts.methods = rovalt::app::App::MethodNames();
  opts.call = [&](const std::string& m, const std::string& a) { return app.Call(m, a); };
  opts.on_started = [&] {
    app.Startup();
    g_idle_add(
        +[](gpointer) -> gboolean {
          GList* windows = gtk_window_list_toplevels();
          for (GList* w = windows; w != nullptr; w = w->next) gtk_window_close(GTK_WINDOW(w->data));
          g_list_free(windows);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  };
  EXPECT_EQ(outcome.Run(opts), "");
}

}  // namespace
