/*
 * Collects short writes in memory and passes them to the file in large blocks. `written_` counts
 * bytes the system has accepted and `buf_` holds those after them, so together they give the
 * logical size.
 */
#include "pkg/utils/buffered_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pkg/utils/error.h"

namespace rovalt::utils {

BufferedFile::BufferedFile(const std::string& path, mode_t mode) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd_ < 0) throw Error(std::strerror(errno));
  buf_.reserve(kBufferBytes);
}

BufferedFile::~BufferedFile() {
  if (fd_ >= 0) ::close(fd_);
}

void BufferedFile::Write(std::string_view s) {
  if (buf_.size() + s.size() > kBufferBytes) Flush();
  if (s.size() >= kBufferBytes) return Raw(s);
  buf_.append(s);
}

void BufferedFile::Flush() {
  Raw(buf_);
  buf_.clear();
}

void BufferedFile::Truncate(uint64_t size) {
  // The cut falls inside the buffer: with 262144 bytes written and 100 waiting, Truncate(262200)
  // keeps 56.
  if (size >= written_) {
    buf_.resize(std::min<uint64_t>(buf_.size(), size - written_));
    return;
  }
  buf_.clear();
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw Error(std::strerror(errno));
  ::lseek(fd_, static_cast<off_t>(size), SEEK_SET);
  written_ = size;
}

void BufferedFile::Close() {
  Flush();
  const int rc = ::close(fd_);
  // Cleared before the check, so the destructor does not close the descriptor again when this
  // throws.
  fd_ = -1;
  if (rc != 0) throw Error(std::strerror(errno));
}

void BufferedFile::Raw(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(fd_, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw Error(std::strerror(errno));
    s.remove_prefix(static_cast<size_t>(n));
    written_ += static_cast<uint64_t>(n);
  }
}

}  // namespace rovalt::utils
