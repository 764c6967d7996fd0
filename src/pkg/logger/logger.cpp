#include "pkg/logger/logger.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>

#include "pkg/logger/rotating_log_writer.h"
#include "pkg/utils/error.h"
#include "platform/platform.h"

namespace rovalt::logger {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kDefaultMaxBytes = 5 * kMiB;
constexpr int kDefaultBackups = 5;
constexpr int kDefaultRecentLines = 300;
constexpr std::size_t kMaxLineBytes = 64 * 1024;
constexpr fs::perms kDirPerms = fs::perms::owner_all | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec;

constexpr const char* kFilePattern = "%Y/%m/%d %H:%M:%S %s:%#: %v";
constexpr const char* kFallbackPattern = "%Y/%m/%d %H:%M:%S %v";

// spdlog's pattern always ends a line; this one adds the break only when the message lacks it,
// so a message that already ends with "\n" still makes one line.
class LineFormatter final : public spdlog::formatter {
 public:
  explicit LineFormatter(std::string pattern)
      : pattern_(std::move(pattern)), inner_(pattern_, spdlog::pattern_time_type::local, "") {}

  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    inner_.format(msg, dest);
    if (dest.size() == 0 || dest[dest.size() - 1] != '\n') dest.push_back('\n');
  }

  std::unique_ptr<spdlog::formatter> clone() const override {
    return std::make_unique<LineFormatter>(pattern_);
  }

 private:
  std::string pattern_;
  spdlog::pattern_formatter inner_;
};

// Every line is flushed at once so the log viewer sees it.
std::shared_ptr<spdlog::logger> MakeLogger(spdlog::sinks_init_list sinks) {
  auto logger = std::make_shared<spdlog::logger>("rovalt", sinks);
  logger->flush_on(spdlog::level::trace);
  return logger;
}

std::shared_ptr<spdlog::logger> MakeFallbackLogger() {
  auto err = std::make_shared<spdlog::sinks::stderr_sink_mt>();
  err->set_formatter(std::make_unique<LineFormatter>(kFallbackPattern));
  return MakeLogger({err});
}

// The logger is swapped whole through an atomic pointer, so Get() needs no lock and a line
// being written through the old logger finishes there.
struct ProcessLog {
  std::mutex mu;  // guards writer and the switch of current
  std::shared_ptr<RotatingLogWriter> writer;
  const std::shared_ptr<spdlog::logger> fallback = MakeFallbackLogger();
  std::atomic<std::shared_ptr<spdlog::logger>> current{fallback};
};

// Never destroyed: threads may still log while the process exits.
ProcessLog& Process() {
  static ProcessLog* const process = new ProcessLog();
  return *process;
}

std::shared_ptr<RotatingLogWriter> CurrentWriter() {
  auto& p = Process();
  std::lock_guard<std::mutex> lock(p.mu);
  return p.writer;
}

// Creates dir with its missing parents, each new one 0755 whatever the umask.
void MakeDirs(const fs::path& dir, std::error_code& ec) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (fs::create_directory(partial, ec)) fs::permissions(partial, kDirPerms, ec);
    if (ec) return;
  }
}

}  // namespace

std::shared_ptr<spdlog::logger> Get() { return Process().current.load(); }

std::shared_ptr<RotatingLogWriter> InitRotatingLogger(int max_mib, int backups) {
  return InitRotatingLoggerIn(ResolveDefaultLogDir(), max_mib, backups);
}

std::shared_ptr<RotatingLogWriter> InitRotatingLoggerIn(const std::string& dir, int max_mib,
                                                        int backups) {
  return InitRotatingLoggerInBytes(dir, max_mib > 0 ? max_mib * kMiB : kDefaultMaxBytes, backups);
}

std::shared_ptr<RotatingLogWriter> InitRotatingLoggerInBytes(const std::string& dir,
                                                             std::int64_t max_bytes, int backups) {
  std::error_code ec;
  MakeDirs(dir, ec);
  if (ec) throw Error("gagal membuat folder log " + dir + ": " + ec.message());
  auto writer = std::make_shared<RotatingLogWriter>(
      dir, max_bytes > 0 ? max_bytes : kDefaultMaxBytes, backups > 0 ? backups : kDefaultBackups);
  writer->set_formatter(std::make_unique<LineFormatter>(kFilePattern));
  auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  out->set_formatter(std::make_unique<LineFormatter>(kFilePattern));
  // The logger hands a line to each sink separately, so a failing standard output (a windowed
  // process has none) never keeps the line from the file.
  auto logger = MakeLogger({out, writer});

  auto& p = Process();
  std::lock_guard<std::mutex> lock(p.mu);
  p.writer = writer;
  p.current.store(std::move(logger));
  return writer;
}

void CloseRotatingLogger() {
  std::shared_ptr<RotatingLogWriter> writer;
  {
    auto& p = Process();
    std::lock_guard<std::mutex> lock(p.mu);
    writer = std::exchange(p.writer, nullptr);
    p.current.store(p.fallback);
  }
  if (writer) writer->Close();
}

std::string ResolveDefaultLogDir() {
  const auto home = platform::HomeDir();
  if (!home) return "logs";
  return (fs::path(*home) / "AppData" / "Local" / "ROVALT" / "logs").string();
}

std::string CurrentLogDir() {
  if (auto writer = CurrentWriter()) return writer->dir();
  return ResolveDefaultLogDir();
}

// Reads in blocks and keeps only the last n lines, so memory stays bounded by n lines of at most
// 64 KiB whatever the file's size. A longer line is cut and reading goes on.
std::vector<std::string> GetRecentLines(int n) {
  const std::size_t keep = static_cast<std::size_t>(n > 0 ? n : kDefaultRecentLines);
  const fs::path path = fs::path(CurrentLogDir()) / kLogFileName;
  std::ifstream in(path, std::ios::binary);
  if (!in) return {"Belum ada catatan log di: " + path.string()};

  std::deque<std::string> lines;
  std::string line;
  bool cut = false;      // line lost bytes beyond the limit
  bool pending = false;  // line holds bytes not yet ended by a line feed
  auto finish = [&] {
    if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (lines.size() > keep) lines.pop_front();
    line.clear();
    cut = false;
    pending = false;
  };

  std::string block(kMaxLineBytes, '\0');
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    std::string_view rest(block.data(), static_cast<std::size_t>(in.gcount()));
    while (!rest.empty()) {
      const auto nl = rest.find('\n');
      const auto part = rest.substr(0, nl);
      const auto room = kMaxLineBytes - line.size();
      line.append(part.substr(0, room));
      cut = cut || part.size() > room;
      if (nl == std::string_view::npos) {
        pending = true;
        break;
      }
      finish();
      rest.remove_prefix(nl + 1);
    }
  }
  if (pending) finish();
  return {lines.begin(), lines.end()};
}

void ClearLogs() {
  try {
    if (auto writer = CurrentWriter()) {
      writer->Clear();
    } else {
      // Without a writer there may be no log at all yet; nothing to empty is not a failure.
      const fs::path path = fs::path(ResolveDefaultLogDir()) / kLogFileName;
      std::error_code ec;
      if (fs::exists(path, ec) || ec) EmptyLogFile(path);
    }
  } catch (const Error& e) {
    throw Wrap("gagal mengosongkan log", e);
  }
}

void OpenLogFolder() {
  const std::string dir = CurrentLogDir();
  std::error_code ignored;
  // A folder that cannot be made is left for the file manager to complain about.
  MakeDirs(dir, ignored);
  if (!platform::OpenFolder(dir)) {
    ROVALT_LOG("ℹ️ Folder log: {} (tidak ada sesi desktop untuk membukanya)", dir);
  }
}

}  // namespace rovalt::logger
