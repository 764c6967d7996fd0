#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "pkg/utils/error.h"
#include "platform/self_update.h"

extern char** environ;

namespace rovalt::platform {
namespace {

std::mutex g_seam_mu;
std::function<bool(const std::string&)> g_refuse;

bool Refused(const std::string& dir) {
  std::lock_guard lock(g_seam_mu);
  return g_refuse && g_refuse(dir);
}

std::string RefusedText(const std::string& dir) {
  return "folder program tidak dapat ditulis (permission denied): " + dir;
}

std::string Errno(int e) { return std::strerror(e); }

#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
constexpr unsigned char kClass = ELFCLASS64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
constexpr unsigned char kClass = ELFCLASS64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
constexpr unsigned char kClass = ELFCLASS32;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
constexpr unsigned char kClass = ELFCLASS32;
#else
constexpr unsigned kMachine = EM_NONE;
constexpr unsigned char kClass = ELFCLASSNONE;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kData = ELFDATA2LSB;
#else
constexpr unsigned char kData = ELFDATA2MSB;
#endif

class LinuxStagingFile : public StagingFile {
 public:
  LinuxStagingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~LinuxStagingFile() override {
    if (fd_ >= 0) close(fd_);
    if (!keep_) unlink(path_.c_str());
  }
  const std::string& path() const override { return path_; }
  void Write(const char* data, size_t n) override {
    while (n > 0) {
      const ssize_t w = write(fd_, data, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        throw Error("gagal menulis berkas sementara: " + Errno(errno));
      }
      data += w;
      n -= static_cast<size_t>(w);
    }
  }
  void Keep() override { keep_ = true; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string path_;
  bool keep_ = false;
};

void SyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string BuildArch() {
#if defined(__x86_64__)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "386";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

bool IsProgramForThisMachine(std::string_view head) {
  if (head.size() < sizeof(Elf32_Ehdr) || kMachine == EM_NONE) return false;
  if (std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return false;
  if (static_cast<unsigned char>(head[EI_CLASS]) != kClass) return false;
  if (static_cast<unsigned char>(head[EI_DATA]) != kData) return false;
  // e_type and e_machine sit at the same offsets in both classes; this build's byte order reads
  // them, since the data byte matched.
  std::uint16_t type = 0, machine = 0;
  std::memcpy(&type, head.data() + offsetof(Elf32_Ehdr, e_type), sizeof type);
  std::memcpy(&machine, head.data() + offsetof(Elf32_Ehdr, e_machine), sizeof machine);
  if (type != ET_EXEC && type != ET_DYN) return false;
  return machine == kMachine;
}

bool FolderWritable(const std::string& dir) {
  if (Refused(dir)) return false;
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

void RefuseWritesForTests(std::function<bool(const std::string& dir)> refuse) {
  std::lock_guard lock(g_seam_mu);
  g_refuse = std::move(refuse);
}

std::unique_ptr<StagingFile> StagingFile::Create(const std::string& dir,
                                                 const std::string& prefix) {
  if (Refused(dir)) throw Error(RefusedText(dir));
  std::string tmpl = dir + "/" + prefix + "XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // mkostemp makes the file with O_EXCL and mode 0600.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    if (e == EACCES || e == EPERM || e == EROFS) throw Error(RefusedText(dir));
    throw Error("gagal membuat berkas sementara di " + dir + ": " + Errno(e));
  }
  return std::make_unique<LinuxStagingFile>(fd, std::string(name.data()));
}

void InstallExecutable(StagingFile& staged, const std::string& exe) {
  auto& file = static_cast<LinuxStagingFile&>(staged);
  struct stat st {};
  if (stat(exe.c_str(), &st) != 0) {
    throw Error("gagal membaca berkas program " + exe + ": " + Errno(errno));
  }
  const mode_t mode = st.st_mode & 0755;
  if (fchmod(file.fd(), mode) != 0) throw Error("gagal mengatur izin berkas: " + Errno(errno));
  if (fsync(file.fd()) != 0) throw Error("gagal menyimpan berkas ke disk: " + Errno(errno));

  // The old file is first linked under a name of its own, so that a failed swap leaves an
  // earlier <exe>.old as it was.
  const std::string old = exe + ".old";
  const std::string old_tmp = staged.path() + ".old";
  unlink(old_tmp.c_str());
  if (link(exe.c_str(), old_tmp.c_str()) != 0) {
    throw Error("gagal menyimpan salinan program lama: " + Errno(errno));
  }
  if (rename(staged.path().c_str(), exe.c_str()) != 0) {
    const int e = errno;
    unlink(old_tmp.c_str());
    throw Error("gagal mengganti berkas program: " + Errno(e));
  }
  staged.Keep();
  // The swap is done; a failure to name the copy leaves only the copy's spare name behind.
  if (rename(old_tmp.c_str(), old.c_str()) != 0) unlink(old_tmp.c_str());
  SyncFolder(FolderOf(exe));
}

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return access(path.c_str(), X_OK) == 0;
}

std::string ReExec(const std::string& path) {
  // Connections, sockets and files opened by libraries that did not ask for close-on-exec must
  // not reach the new program: it would hold the old port or pool connections open.
  if (DIR* d = opendir("/proc/self/fd")) {
    const int self = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      const int fd = std::atoi(e->d_name);
      if (fd <= 2 || fd == self) continue;
      const int flags = fcntl(fd, F_GETFD);
      if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(d);
  } else {
    const long max = sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd) {
      const int flags = fcntl(fd, F_GETFD);
      if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
  }
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  execve(path.c_str(), argv, environ);
  return Errno(errno);
}

}  // namespace rovalt::platform
