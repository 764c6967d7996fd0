#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

}  // namespace rovalt::platform
