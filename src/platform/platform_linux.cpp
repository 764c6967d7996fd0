#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pkg/utils/error.h"
#include "platform/platform.h"

extern char** environ;

namespace rovalt::platform {

std::optional<std::string> HomeDir() {
  const char* h = std::getenv("HOME");
  if (h == nullptr || *h == '\0') return std::nullopt;
  return std::string(h);
}

std::string TempDir() {
  const char* t = std::getenv("TMPDIR");
  if (t != nullptr && *t != '\0') return t;
  return "/tmp";
}

std::optional<std::string> ExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p.string();
}

std::string WorkingDir() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  if (ec) return ".";
  return p.string();
}

bool HasDesktopSession() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

void Launch(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) throw Error("gagal menjalankan " + program + ": " + std::strerror(rc));
  // Reap the child so it never lingers as a zombie; nothing waits for its outcome.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool OpenFolder(const std::string& path) {
  if (!HasDesktopSession()) return false;
  Launch("xdg-open", {path});
  return true;
}

bool OpenWithDefaultApp(const std::string& file) {
  if (!HasDesktopSession()) return false;
  Launch("xdg-open", {file});
  return true;
}

namespace {

// The folder XDG_DOWNLOAD_DIR names in user-dirs.dirs, read the way the desktop's own tools read
// it: a quoted value that is either absolute or starts with "$HOME/".
std::optional<std::string> XdgDownloadDir(const std::string& home) {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  const std::string dir = (cfg != nullptr && *cfg == '/') ? std::string(cfg) : home + "/.config";
  std::ifstream in(dir + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOWNLOAD_DIR=\"";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    const size_t end = line.find('"', key.size());
    if (end == std::string::npos) return std::nullopt;
    std::string value = line.substr(key.size(), end - key.size());
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      value = home + value.substr(5);
    }
    if (value.empty() || value[0] != '/') return std::nullopt;
    // A download folder equal to the home folder means the user switched it off.
    auto normal = [](const std::string& p) {
      std::string n = std::filesystem::path(p).lexically_normal().string();
      while (n.size() > 1 && n.back() == '/') n.pop_back();
      return n;
    };
    if (normal(value) == normal(home)) return std::nullopt;
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::string DownloadsDir() {
  auto home = HomeDir();
  if (!home) return TempDir() + "/Downloads";
  if (auto xdg = XdgDownloadDir(*home)) return *xdg;
  return *home + "/Downloads";
}

}  // namespace rovalt::platform
