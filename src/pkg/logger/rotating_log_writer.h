#pragma once
// The file side of the process log: <dir>/rovalt.log, rotated by size into rovalt.1.log (newest)
// … rovalt.<backups>.log (oldest). Private to the logger package.

#include <spdlog/sinks/base_sink.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

namespace rovalt::logger {

inline constexpr const char* kLogFileName = "rovalt.log";

// Empties the file at path: truncates it, or, when that fails, writes an empty file in its place.
// Throws rovalt::Error with the cause when neither works.
void EmptyLogFile(const std::filesystem::path& path);

// One spdlog sink; the sink's own mutex (base_sink::mutex_) guards the file, the size count and
// every write, so a line's size check, rotation and append are one step and lines never
// interleave. A line is never split: the check is made before each write, so a file may end
// slightly below the limit and a line longer than the limit lands whole in a fresh file.
class RotatingLogWriter final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Opens <dir>/rovalt.log for appending and counts what it already holds. Needs dir to exist,
  // max_bytes > 0 and max_backups > 0. Throws rovalt::Error when the file cannot be opened.
  RotatingLogWriter(std::string dir, std::int64_t max_bytes, int max_backups);
  ~RotatingLogWriter() override;

  const std::string& dir() const { return dir_; }

  // Under the sink's mutex: closes the file, empties rovalt.log and reopens it with a size count
  // of 0. Numbered copies are untouched. Throws rovalt::Error with the cause on failure; the next
  // line then tries to open the file again.
  void Clear();

  // Under the sink's mutex: closes the file. Throws rovalt::Error when closing fails. A line
  // written afterwards opens the file again.
  void Close();

 protected:
  // Called by base_sink with mutex_ held. Throws rovalt::Error when the line cannot reach the
  // file (the logger reports and drops it).
  void sink_it_(const spdlog::details::log_msg& msg) override;
  // The file is unbuffered: a written line is already handed to the system.
  void flush_() override {}

 private:
  std::filesystem::path Numbered(int n) const;
  void OpenCurrent();
  // Returns the close error; the descriptor is released either way.
  std::error_code CloseFile();
  void Rotate();

  const std::string dir_;
  const std::int64_t max_bytes_;
  const int max_backups_;
  std::FILE* file_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace rovalt::logger
