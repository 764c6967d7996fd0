#pragma once
// A file written through one 256 KiB buffer, for exports that write millions of short lines:
// one system call per buffer, not per line. Not thread-safe; one writer owns it.

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace rovalt::utils {

class BufferedFile {
 public:
  static constexpr size_t kBufferBytes = 262144;

  // Creates or empties `path` with `mode` (before the umask). Throws rovalt::Error with the
  // system's reason when it cannot be opened.
  BufferedFile(const std::string& path, mode_t mode);
  // Closes without flushing: a file left by an error is the caller's to remove.
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Each throws rovalt::Error with the system's reason on a failed write.
  void Write(std::string_view s);
  void Flush();
  // Bytes written so far, the buffer included.
  uint64_t Size() const { return written_ + buf_.size(); }
  // Back to the first `size` bytes (size <= Size()): what was written after them is dropped.
  void Truncate(uint64_t size);
  // Flushes and closes; a failed close throws. Nothing may be written after.
  void Close();

 private:
  void Raw(std::string_view s);
  int fd_ = -1;
  std::string buf_;
  uint64_t written_ = 0;
};

}  // namespace rovalt::utils
