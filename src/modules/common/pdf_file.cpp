/*
 * Writes a received document to a new file in one call and reports failures as errno values.
 */
#include "modules/common/pdf_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "pkg/utils/strings.h"

namespace rovalt::service {

int WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    // write may take fewer bytes than asked, so the loop goes on from `done`.
    done += static_cast<size_t>(n);
  }
  // An earlier write error wins over one from close, being the first cause.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(path.c_str());
  return err;
}

std::string ErrnoText(int err) { return std::strerror(err); }

}  // namespace rovalt::service
