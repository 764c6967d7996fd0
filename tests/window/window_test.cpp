// The real window under a display: the page inside it reaches the bound object and the scheme.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "app/asset_server.h"
#include "pkg/response/json.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/headless.h"
#include "test_support.h"

namespace fs = std::filesystem;
using rovalt::platform::Desktop;
using rovalt::platform::HeadlessDesktop;

namespace {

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

constexpr const char* kPage = R"(<!doctype html><html><body><script>
(async () => {
  const A = window.rovaltApp, out = {};
  out.apiBase = A.apiBase;
  out.frozen = Object.isFrozen(A);
  out.save1 = await A.SaveToDownloads('a/b:c.zip', btoa('isi'));
  out.save2 = await A.SaveToDownloads('a/b:c.zip', btoa('isi'));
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
  rovalt::app::App app(desktop);

  std::mutex mu;
  std::condition_variable cv;
  std::string report;
  rovalt::http::Handler root = [&](rovalt::http::Request& req, rovalt::http::Response& res) {
    if (req.path == "/report") {
      std::lock_guard lock(mu);
      report = req.body;
      cv.notify_all();
      desktop.CloseWindow();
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

  // A page that never reports fails the case instead of hanging it.
  std::thread watchdog([&] {
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, std::chrono::seconds(60), [&] { return !report.empty(); })) {
      desktop.CloseWindow();
    }
  });
  desktop.RunWindow(opts);
  {
    std::lock_guard lock(mu);
    report += " ";  // wakes the watchdog when the window was closed otherwise
    cv.notify_all();
  }
  watchdog.join();

  auto out = rovalt::json::Json::parse(report, nullptr, false);
  ASSERT_TRUE(out.is_object()) << report;
  ASSERT_FALSE(out.contains("fatal")) << report;
  EXPECT_EQ(out["apiBase"], "rovalt://app/api");
  EXPECT_EQ(out["frozen"], true);
  const fs::path dl = home.path() / "Downloads";
  EXPECT_EQ(out["save1"], (dl / "a_b_c.zip").string());
  EXPECT_TRUE(out["save2"].get<std::string>().starts_with((dl / "a_b_c_").string())) << report;
  EXPECT_NE(out["bad"].get<std::string>().find("Gagal decode base64"), std::string::npos);
  EXPECT_EQ(out["pick"], "ukuran file (50 MB) melebihi batas aman memori (50 MB)");
  EXPECT_EQ(out["echo"], "201 1:halo:app");
  EXPECT_EQ(fs::directory_iterator(dl) == fs::directory_iterator(), false);
  EXPECT_FALSE(fs::exists(dl / "x.zip"));
}

}  // namespace
