#include "pkg/logger/logger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pkg/utils/error.h"
#include "test_support.h"
#include "pkg/utils/cat.h"

namespace rovalt::logger {
namespace {

namespace fs = std::filesystem;
using rovalt::testing::ChdirGuard;
using rovalt::testing::EnvGuard;
using rovalt::testing::TempDir;

const std::regex kFileLine(
    R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} logger_test\.cpp:(\d+): (.*)$)");

// True when out is exactly one standard-error line: date, time and message, no source position.
bool IsFallbackLine(const std::string& out, const std::string& message) {
  return std::regex_match(out, std::regex(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )" + message + "\n$"));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The lines of content, which must end with a line feed (no line is ever left half-written).
std::vector<std::string> SplitLines(const std::string& content) {
  EXPECT_TRUE(content.empty() || content.back() == '\n') << content;
  std::vector<std::string> lines;
  std::istringstream in(content);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The message of a file line, or "<no match>" when the line does not have the file layout.
std::string MessageOf(const std::string& line) {
  std::smatch m;
  return std::regex_match(line, m, kFileLine) ? m[2].str() : "<no match: " + line + ">";
}

std::vector<std::string> MessagesIn(const fs::path& path) {
  std::vector<std::string> messages;
  for (const auto& line : SplitLines(ReadFile(path))) messages.push_back(MessageOf(line));
  return messages;
}

// Every line this helper logs has the same length, about 62 bytes (20-character message); the
// limits below leave a margin of several bytes on either side of one, two or three such lines.
void Log20(const std::string& label) { ROVALT_LOG("{:-<20}", label); }
std::string Padded(const std::string& label) { return label + std::string(20 - label.size(), '-'); }

class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_NO_THROW(CloseRotatingLogger()); }

  fs::path File(const std::string& name = "rovalt.log") const { return tmp.path() / name; }

  TempDir tmp;
};

TEST_F(LoggerTest, FileAndStdoutLinesCarryDateTimeSourcePositionAndMessage) {
  InitRotatingLoggerIn(tmp.str(), 5, 5);
  ::testing::internal::CaptureStdout();
  ROVALT_LOG("halo {} {}", "dunia", 42); const int line = __LINE__;
  const std::string out = ::testing::internal::GetCapturedStdout();

  const std::string content = ReadFile(File());
  ASSERT_EQ(SplitLines(content).size(), 1u) << content;
  std::smatch m;
  const std::string first = SplitLines(content)[0];
  ASSERT_TRUE(std::regex_match(first, m, kFileLine)) << first;
  EXPECT_EQ(m[1].str(), std::to_string(line));
  EXPECT_EQ(m[2].str(), "halo dunia 42");
  EXPECT_EQ(out, content);
}

TEST_F(LoggerTest, MessageEndingWithLineFeedStaysOneLine) {
  InitRotatingLoggerIn(tmp.str(), 5, 5);
  ROVALT_LOG("sudah diakhiri\n");
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{"sudah diakhiri"});
}

TEST_F(LoggerTest, StandardErrorWithoutSourcePositionBeforeInitAndAfterClose) {
  ::testing::internal::CaptureStderr();
  ROVALT_LOG("sebelum {}", "init");
  EXPECT_TRUE(IsFallbackLine(::testing::internal::GetCapturedStderr(), "sebelum init"));

  InitRotatingLoggerIn(tmp.str(), 5, 5);
  CloseRotatingLogger();
  ::testing::internal::CaptureStderr();
  ROVALT_LOG("sesudah tutup");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(IsFallbackLine(err, "sesudah tutup")) << err;
  EXPECT_EQ(ReadFile(File()), "");
}

TEST_F(LoggerTest, FailingStandardOutputDoesNotKeepLineFromFile) {
  InitRotatingLoggerIn(tmp.str(), 5, 5);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, STDOUT_FILENO);
  close(full);
  ROVALT_LOG("tetap tercatat");
  std::fflush(stdout);
  std::clearerr(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{"tetap tercatat"});
}

TEST_F(LoggerTest, RotationShiftsCopiesDropsOldestAndStartsFreshFileWithCrossingLine) {
  const std::string previous(100, 'x');
  WriteFile(File(), previous);  // counted: 100 + ~62 crosses 120, one line alone would not
  WriteFile(File("rovalt.1.log"), "satu\n");
  WriteFile(File("rovalt.2.log"), "dua\n");
  WriteFile(File("rovalt.3.log"), "tiga\n");
  InitRotatingLoggerInBytes(tmp.str(), 120, 3);
  Log20("pemicu");

  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{Padded("pemicu")});
  EXPECT_EQ(ReadFile(File("rovalt.1.log")), previous);
  EXPECT_EQ(ReadFile(File("rovalt.2.log")), "satu\n");
  EXPECT_EQ(ReadFile(File("rovalt.3.log")), "dua\n");
  EXPECT_FALSE(fs::exists(File("rovalt.4.log")));
}

TEST_F(LoggerTest, FirstRotationCreatesOnlyFirstCopy) {
  InitRotatingLoggerInBytes(tmp.str(), 100, 5);
  Log20("pertama");
  EXPECT_FALSE(fs::exists(File("rovalt.1.log")));
  Log20("kedua");

  EXPECT_EQ(MessagesIn(File("rovalt.1.log")), std::vector<std::string>{Padded("pertama")});
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{Padded("kedua")});
  EXPECT_FALSE(fs::exists(File("rovalt.2.log")));
}

TEST_F(LoggerTest, LineLongerThanLimitIsWrittenWholeIntoFreshFile) {
  InitRotatingLoggerInBytes(tmp.str(), 100, 5);
  Log20("pendek");
  const std::string long_message(300, 'p');
  ROVALT_LOG("{}", long_message);

  EXPECT_EQ(MessagesIn(File("rovalt.1.log")), std::vector<std::string>{Padded("pendek")});
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{long_message});
}

TEST_F(LoggerTest, RestartAppendsToExistingFileAndCountsItsSize) {
  const std::string previous = std::string(89, 'x') + "\n";
  WriteFile(File(), previous);
  InitRotatingLoggerInBytes(tmp.str(), 160, 5);
  Log20("sesi baru");  // 90 + ~62 still fits 160
  const std::string after_first = ReadFile(File());
  ASSERT_EQ(after_first.substr(0, previous.size()), previous);
  EXPECT_EQ(MessageOf(SplitLines(after_first)[1]), Padded("sesi baru"));

  Log20("berikutnya");  // crosses 160; without the old 90 bytes it would not
  EXPECT_EQ(ReadFile(File("rovalt.1.log")), after_first);
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{Padded("berikutnya")});
}

struct DefaultCase {
  int mib;
  int backups;
  std::int64_t limit;
  int kept;
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << "mib=" << c.mib << " backups=" << c.backups;
}

class LoggerDefaultsTest : public LoggerTest, public ::testing::WithParamInterface<DefaultCase> {};

// The limit and the number of copies as they reach the files: a sparse rovalt.log just below the
// limit takes one more line, and the next one rotates through exactly `kept` copies.
TEST_P(LoggerDefaultsTest, LimitInMiBAndNumberOfCopies) {
  const DefaultCase c = GetParam();
  for (int n = 1; n <= c.kept; ++n) WriteFile(File("rovalt." + std::to_string(n) + ".log"), std::to_string(n));
  WriteFile(File(), "");
  fs::resize_file(File(), static_cast<std::uintmax_t>(c.limit - 100));
  InitRotatingLoggerIn(tmp.str(), c.mib, c.backups);

  Log20("masih muat");
  EXPECT_EQ(ReadFile(File("rovalt.1.log")), "1");
  Log20("melewati batas");

  EXPECT_EQ(fs::file_size(File("rovalt.1.log")),
            static_cast<std::uintmax_t>(c.limit - 100) + fs::file_size(File()));
  EXPECT_EQ(ReadFile(File("rovalt." + std::to_string(c.kept) + ".log")), std::to_string(c.kept - 1));
  EXPECT_FALSE(fs::exists(File("rovalt." + std::to_string(c.kept + 1) + ".log")));
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{Padded("melewati batas")});
}

INSTANTIATE_TEST_SUITE_P(Cases, LoggerDefaultsTest,
                         ::testing::Values(DefaultCase{0, 0, 5 << 20, 5},
                                           DefaultCase{-2, -1, 5 << 20, 5},
                                           DefaultCase{1, 2, 1 << 20, 2}));

struct RecentCase {
  const char* name;
  std::string content;
  int n;
  std::vector<std::string> want;
};

void PrintTo(const RecentCase& c, std::ostream* os) { *os << c.name; }

class RecentLinesTest : public LoggerTest, public ::testing::WithParamInterface<RecentCase> {};

TEST_P(RecentLinesTest, ReadsLastLinesOfCurrentFile) {
  const RecentCase& c = GetParam();
  InitRotatingLoggerIn(tmp.str(), 5, 5);
  WriteFile(File(), c.content);
  WriteFile(File("rovalt.1.log"), "salinan\n");  // numbered copies are never read
  EXPECT_EQ(GetRecentLines(c.n), c.want);
}

std::string NumberedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "baris-" + std::to_string(i) + "\n";
  return s;
}

std::vector<std::string> Numbered(int from, int to) {
  return SplitLines(NumberedLines(from, to));
}

const std::string kLong(100 * 1024, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentLinesTest,
    ::testing::Values(
        RecentCase{"ZeroMeans300", NumberedLines(1, 350), 0, Numbered(51, 350)},
        RecentCase{"NegativeMeans300", NumberedLines(1, 350), -7, Numbered(51, 350)},
        RecentCase{"LastN", NumberedLines(1, 10), 3, Numbered(8, 10)},
        RecentCase{"MoreThanFile", NumberedLines(1, 3), 400, Numbered(1, 3)},
        RecentCase{"Empty", "", 5, {}},
        RecentCase{"CrlfAndBareCr", "a\r\nb\rc\r\n\r\n", 5, {"a", "b\rc", ""}},
        RecentCase{"LastLineWithoutLineFeed", "a\nb", 5, {"a", "b"}},
        RecentCase{"LongLineCutAndReadingGoesOn", "awal\n" + kLong + "\r\nsesudah\n", 5,
                   {"awal", kLong.substr(0, 64 * 1024), "sesudah"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerTest, RecentLinesOfMissingFileExplainWhereLogWouldBe) {
  EnvGuard home("HOME", tmp.str());
  const std::string path = (tmp.path() / "AppData/Local/ROVALT/logs/rovalt.log").string();
  EXPECT_EQ(GetRecentLines(10), std::vector<std::string>{"Belum ada catatan log di: " + path});
}

TEST_F(LoggerTest, ClearEmptiesOnlyCurrentFileAndNextLineStartsIt) {
  WriteFile(File("rovalt.1.log"), "lama\n");
  InitRotatingLoggerIn(tmp.str(), 5, 5);
  ROVALT_LOG("sebelum kosong");
  ClearLogs();
  EXPECT_EQ(ReadFile(File()), "");
  EXPECT_EQ(ReadFile(File("rovalt.1.log")), "lama\n");

  ROVALT_LOG("sesudah kosong");
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{"sesudah kosong"});
}

TEST_F(LoggerTest, ClearRestartsSizeCountSoRotationWaitsForNextCrossing) {
  InitRotatingLoggerInBytes(tmp.str(), 100, 5);
  Log20("dihapus");
  ClearLogs();
  Log20("setelah kosong");  // would cross 100 if the cleared line still counted
  EXPECT_FALSE(fs::exists(File("rovalt.1.log")));
  Log20("melewati");

  EXPECT_EQ(MessagesIn(File("rovalt.1.log")), std::vector<std::string>{Padded("setelah kosong")});
  EXPECT_EQ(MessagesIn(File()), std::vector<std::string>{Padded("melewati")});
}

TEST_F(LoggerTest, ClearReportsFileThatCannotBeEmptied) {
  for (const bool with_writer : {true, false}) {
    SCOPED_TRACE(with_writer ? "with writer" : "default folder");
    TempDir dir;
    EnvGuard home("HOME", dir.str());
    const fs::path logs = with_writer ? dir.path() : fs::path(ResolveDefaultLogDir());
    if (with_writer) InitRotatingLoggerIn(logs.string(), 5, 5);
    fs::create_directories(logs);
    fs::remove(logs / "rovalt.log");
    fs::create_directory(logs / "rovalt.log");
    try {
      ClearLogs();
      ADD_FAILURE() << "ClearLogs succeeded";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("gagal mengosongkan log: ", 0), 0u) << e.what();
    }
    CloseRotatingLogger();
  }
}

TEST_F(LoggerTest, ClearWithoutAnyLogYetSucceeds) {
  TempDir dir;
  EnvGuard home("HOME", dir.str());
  ClearLogs();
  EXPECT_FALSE(fs::exists(ResolveDefaultLogDir()));
}

TEST_F(LoggerTest, ConcurrentWritersProduceWholeLinesOnly) {
  constexpr int kThreads = 8;
  constexpr int kLines = 100;
  InitRotatingLoggerInBytes(tmp.str(), 2048, 100);  // rotates often, keeps every copy
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) ROVALT_LOG("t{}-{} {}", t, i, std::string(30, 'z'));
    });
  }
  for (auto& th : threads) th.join();
  const std::string out = ::testing::internal::GetCapturedStdout();
  CloseRotatingLogger();

  const std::string tail = " " + std::string(30, 'z');
  std::multiset<std::string> in_files;
  for (const auto& entry : fs::directory_iterator(tmp.path())) {
    EXPECT_LE(fs::file_size(entry.path()), 2048u) << entry.path();
    for (const auto& m : MessagesIn(entry.path())) in_files.insert(m);
  }
  std::multiset<std::string> on_stdout;
  for (const auto& line : SplitLines(out)) on_stdout.insert(MessageOf(line));

  std::multiset<std::string> want;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kLines; ++i) want.insert(utils::Cat({"t", std::to_string(t), "-", std::to_string(i), tail}));
  }
  EXPECT_EQ(in_files, want);
  EXPECT_EQ(on_stdout, want);
}

TEST_F(LoggerTest, LogFolderUnderHomeOrLogsInWorkingDirectory) {
  for (const bool has_home : {true, false}) {
    SCOPED_TRACE(has_home ? "home" : "no home");
    TempDir dir;
    EnvGuard home("HOME", has_home ? std::optional<std::string>(dir.str()) : std::nullopt);
    ChdirGuard cwd(dir.path());
    const fs::path want = has_home ? dir.path() / "AppData/Local/ROVALT/logs" : fs::path("logs");
    EXPECT_EQ(ResolveDefaultLogDir(), want.string());

    InitRotatingLogger(5, 5);
    EXPECT_EQ(CurrentLogDir(), want.string());
    ROVALT_LOG("di folder bawaan");
    CloseRotatingLogger();
    EXPECT_EQ(MessagesIn(dir.path() / want / "rovalt.log"),
              std::vector<std::string>{"di folder bawaan"});
  }
}

TEST_F(LoggerTest, NewFolderAndFileGetFixedPermissionsWhateverTheUmask) {
  const mode_t old = umask(0);
  InitRotatingLoggerIn((tmp.path() / "a/b").string(), 5, 5);
  umask(old);
  const auto perms = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; };
  EXPECT_EQ(perms(tmp.path() / "a"), static_cast<fs::perms>(0755));
  EXPECT_EQ(perms(tmp.path() / "a/b"), static_cast<fs::perms>(0755));
  EXPECT_EQ(perms(tmp.path() / "a/b/rovalt.log"), static_cast<fs::perms>(0644));
}

TEST_F(LoggerTest, FolderThatCannotBeMadeFailsAndLoggerStaysOnStandardError) {
  WriteFile(File("penghalang"), "");
  const std::string dir = (File("penghalang") / "logs").string();
  try {
    InitRotatingLoggerIn(dir, 5, 5);
    ADD_FAILURE() << "InitRotatingLoggerIn succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("gagal membuat folder log " + dir + ": ", 0), 0u)
        << e.what();
  }
  ::testing::internal::CaptureStderr();
  ROVALT_LOG("tetap di stderr");
  EXPECT_TRUE(IsFallbackLine(::testing::internal::GetCapturedStderr(), "tetap di stderr"));
}

TEST_F(LoggerTest, OpenFolderWithoutDesktopCreatesFolderAndSaysWhereItIs) {
  EnvGuard home("HOME", tmp.str());
  EnvGuard display("DISPLAY", std::nullopt);
  EnvGuard wayland("WAYLAND_DISPLAY", std::nullopt);
  const std::string dir = ResolveDefaultLogDir();
  ::testing::internal::CaptureStderr();
  OpenLogFolder();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_NE(err.find("ℹ️ Folder log: " + dir + " (tidak ada sesi desktop untuk membukanya)\n"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace rovalt::logger
