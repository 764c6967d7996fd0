#include "pkg/logger/rotating_log_writer.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "pkg/utils/error.h"

namespace rovalt::logger {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kFilePerms = fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read;

std::error_code LastError() { return {errno, std::generic_category()}; }

// "e" keeps the descriptor out of the programs the server launches (file manager, browser).
// A file created here gets 0644 whatever the umask; an existing file keeps its permissions.
std::FILE* OpenLogFile(const fs::path& path, const char* mode, std::error_code& ec) {
  std::error_code ignored;
  const bool existed = fs::exists(path, ignored);
  std::FILE* f = std::fopen(path.c_str(), mode);
  if (f == nullptr) {
    ec = LastError();
    return nullptr;
  }
  if (!existed) fs::permissions(path, kFilePerms, ignored);
  return f;
}

}  // namespace

void EmptyLogFile(const fs::path& path) {
  std::error_code ec;
  fs::resize_file(path, 0, ec);
  if (!ec) return;
  std::FILE* f = OpenLogFile(path, "we", ec);
  if (f == nullptr) throw Error(ec.message());
  if (std::fclose(f) != 0) throw Error(LastError().message());
}

RotatingLogWriter::RotatingLogWriter(std::string dir, std::int64_t max_bytes, int max_backups)
    : dir_(std::move(dir)), max_bytes_(max_bytes), max_backups_(max_backups) {
  OpenCurrent();
}

RotatingLogWriter::~RotatingLogWriter() { CloseFile(); }

fs::path RotatingLogWriter::Numbered(int n) const {
  return fs::path(dir_) / ("rovalt." + std::to_string(n) + ".log");
}

void RotatingLogWriter::OpenCurrent() {
  const fs::path path = fs::path(dir_) / kLogFileName;
  std::error_code ec;
  std::FILE* f = OpenLogFile(path, "ae", ec);
  if (f == nullptr) throw Error("gagal membuka file log " + path.string() + ": " + ec.message());
  // Unbuffered: each line goes to the system in one write, so a reader of the file never sees
  // half a line that is waiting in our buffer.
  std::setvbuf(f, nullptr, _IONBF, 0);
  file_ = f;
  const auto existing = fs::file_size(path, ec);
  size_ = ec ? 0 : static_cast<std::int64_t>(existing);
}

std::error_code RotatingLogWriter::CloseFile() {
  if (file_ == nullptr) return {};
  const int rc = std::fclose(file_);
  file_ = nullptr;
  return rc == 0 ? std::error_code() : LastError();
}

// A missing copy is simply skipped; nothing was pending in the closed file, so a close error
// loses nothing. Opening the new file is left to the write that follows.
void RotatingLogWriter::Rotate() {
  CloseFile();
  std::error_code ignored;
  fs::remove(Numbered(max_backups_), ignored);
  for (int n = max_backups_ - 1; n >= 1; --n) fs::rename(Numbered(n), Numbered(n + 1), ignored);
  fs::rename(fs::path(dir_) / kLogFileName, Numbered(1), ignored);
  size_ = 0;
}

void RotatingLogWriter::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t line;
  formatter_->format(msg, line);
  const auto len = static_cast<std::int64_t>(line.size());
  if (file_ != nullptr && size_ + len > max_bytes_) Rotate();
  if (file_ == nullptr) OpenCurrent();
  const std::size_t written = std::fwrite(line.data(), 1, line.size(), file_);
  size_ += static_cast<std::int64_t>(written);
  if (written != line.size()) throw Error("gagal menulis log: " + LastError().message());
}

void RotatingLogWriter::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  CloseFile();  // as in Rotate: the descriptor is gone either way and nothing was pending
  EmptyLogFile(fs::path(dir_) / kLogFileName);
  OpenCurrent();
}

void RotatingLogWriter::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto ec = CloseFile()) throw Error("gagal menutup file log: " + ec.message());
}

}  // namespace rovalt::logger
