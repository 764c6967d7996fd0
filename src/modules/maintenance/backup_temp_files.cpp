/*
 * Provides the private folder and the self-deleting files in it. TempFile::Create opens a file in
 * the folder that BackupTempDir picks, Write gathers bytes in memory, and FlushBuffer passes them
 * to the system. Finish must run before the file is read through its path, since the tail may
 * still be in the buffer. Release discards whatever was not flushed.
 */
#include "modules/maintenance/backup_temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <random>
#include <system_error>

#include "pkg/utils/error.h"
#include "platform/platform.h"

namespace rovalt::service {
namespace {

constexpr size_t kWriteBuffer = 1 << 20;

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

Error DirError(const std::string& cause) {
  return Error("gagal menyiapkan folder sementara backup: " + cause);
}

// The shared name when it is a real folder of ours (narrowed to 0700); false when it must not
// be used.
bool UsableOwnFolder(const std::string& dir) {
  // Creating first and inspecting only on EEXIST leaves no gap between a check and the creation.
  if (::mkdir(dir.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) throw DirError(dir + ": " + ErrnoText(errno));
  struct stat st {};
  // lstat looks at the name itself, so a link to a folder fails the S_ISDIR test below.
  if (::lstat(dir.c_str(), &st) != 0) throw DirError(dir + ": " + ErrnoText(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // 077 covers the group and other bits: 0755 leaves 055 and is narrowed, 0700 leaves 0 and needs
  // no chmod.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

std::string BackupTempDir() {
  static std::mutex mu;
  static std::string fallback;
  // Held through mkdtemp too, so two threads cannot each make a fallback folder.
  std::lock_guard lock(mu);
  const std::string dir = platform::TempDir() + "/qxb_backups";
  if (UsableOwnFolder(dir)) return dir;
  if (fallback.empty()) {
    std::string tmpl = dir + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) throw DirError(tmpl + ": " + ErrnoText(errno));
    fallback = tmpl;
  }
  return fallback;
}

TempFile TempFile::Create(const std::string& name) {
  const std::string path = BackupTempDir() + "/" + name;
  // O_EXCL makes a taken name fail, and O_CLOEXEC keeps the descriptor out of programs this
  // process starts.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw Error("gagal membuat berkas sementara " + name + ": " + ErrnoText(errno));
  return TempFile(path, name, fd);
}

TempFile TempFile::CreateUnique(std::string_view stem, std::string_view ext) {
  static constexpr char kHex[] = "0123456789abcdef";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::string name(stem);
  name += '-';
  uint64_t r = rng();
  for (int i = 0; i < 16; ++i, r >>= 4) name += kHex[r & 15];
  name += ext;
  return Create(name);
}

TempFile::TempFile(TempFile&& other) noexcept
    : path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      fd_(other.fd_),
      buf_(std::move(other.buf_)),
      size_(other.size_) {
  // The source must own nothing afterwards, or its destructor would close the descriptor and
  // delete the file now held here.
  other.fd_ = -1;
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed and deleted before the other is taken over; the
    // self-assignment test keeps a handle from deleting its own file.
    Release();
    path_ = std::move(other.path_);
    name_ = std::move(other.name_);
    fd_ = other.fd_;
    buf_ = std::move(other.buf_);
    size_ = other.size_;
    other.fd_ = -1;
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { Release(); }

void TempFile::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

void TempFile::Write(std::string_view data) {
  if (fd_ < 0) throw Error("gagal menulis berkas sementara: berkas sudah ditutup");
  buf_.append(data);
  size_ += data.size();
  // The buffer can pass 1 MiB by the size of one call's data, as the test follows the append.
  if (buf_.size() >= kWriteBuffer) FlushBuffer();
}

void TempFile::FlushBuffer() {
  size_t done = 0;
  while (done < buf_.size()) {
    const ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      buf_.clear();
      throw Error("gagal menulis berkas sementara: " + ErrnoText(err));
    }
    // write may accept fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  buf_.clear();
}

void TempFile::Finish() {
  if (fd_ < 0) return;
  FlushBuffer();
  const int fd = fd_;
  // Given up before close, so that Release does not close the same number again if close reports
  // an error.
  fd_ = -1;
  if (::close(fd) != 0) throw Error("gagal menulis berkas sementara: " + ErrnoText(errno));
}

}  // namespace rovalt::service
