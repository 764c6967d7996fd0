#include "rovalt_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace rovalt::testing {

namespace {
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
std::string BinPath() {
  if (const char* b = std::getenv("ROVALT_BIN"); b && *b) return b;
  return ROVALT_BIN_DEFAULT;
}
}  // namespace

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  close(fd);
  return port;
}

bool RovaltProcess::WaitUntilServing(int port, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  if (!WaitForOutput("✅ Struktur tabel inti siap", limit)) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  for (;;) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0) close(fd);
    if (up) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

RovaltProcess::RovaltProcess(const std::string& config_json) {
  {
    std::ofstream(dir_.path() / "config.json") << config_json;
  }
  std::string out = (dir_.path() / "out.log").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addchdir_np(&fa, dir_.str().c_str());

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    for (const char* drop : {"HOME=", "HEADLESS=", "DOCKER=", "ROVALT_CONFIG=", "CONFIG_PATH=",
                             "USER_DATA_PATH=", "ROVALT_DEV_ORIGIN=", "DISPLAY=", "WAYLAND_DISPLAY="})
      if (kv.rfind(drop, 0) == 0) kv.clear();
    if (!kv.empty()) env.push_back(kv);
  }
  env.push_back("HOME=" + dir_.str());
  env.push_back("HEADLESS=true");
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string bin = BinPath();
  std::vector<char*> argv = {bin.data(), nullptr};
  int rc = posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << bin << ": " << rc;
    pid_ = -1;
  }
}

RovaltProcess::~RovaltProcess() {
  if (pid_ > 0) Terminate(std::chrono::seconds(3));
}

std::string RovaltProcess::Output() const { return ReadFile(dir_.path() / "out.log"); }

std::string RovaltProcess::LogFile() const {
  return ReadFile(dir_.path() / "AppData" / "Local" / "ROVALT" / "logs" / "rovalt.log");
}

bool RovaltProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (Output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return Output().find(text) != std::string::npos;
}

bool RovaltProcess::Running() const {
  if (pid_ <= 0) return false;
  return waitpid(pid_, nullptr, WNOHANG) == 0;
}

void RovaltProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

int RovaltProcess::Terminate(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return -1;
}

}  // namespace rovalt::testing
