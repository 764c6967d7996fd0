/*
 * Runs the app object and its helpers against a scripted desktop: dialogs, launches and the window
 * loop are answered in memory, while saved and picked files are real ones on disk. The plain tests
 * check name cleaning, base64 and the lookup of the download folder. The fixture tests drive the
 * app by direct method calls or through Call with JSON arguments. A test scripts the next dialog,
 * calls the app, then reads back the desktop's recorded requests, the files and the recent log
 * lines. Time comes from a settable clock, so names and timeouts that depend on it can be checked
 * exactly.
 */
#include "app/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>

#include "app/base64.h"
#include "app/file_names.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/file_names.h"
#include "platform/headless.h"
#include "test_support.h"

namespace fs = std::filesystem;
using rovalt::app::App;
using rovalt::app::Base64Decode;
using rovalt::app::Base64Encode;
using rovalt::platform::HeadlessDesktop;
using rovalt::testing::EnvGuard;
using rovalt::testing::TempDir;

namespace {

// A file that cannot be opened reads as "", since the failed stream yields no characters.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The file is created empty and then extended, so a case at the pick limit needs no buffer of that
// size here. The added bytes read as zeros.
void WriteSized(const fs::path& p, std::uintmax_t size) {
  std::ofstream(p, std::ios::binary).close();
  fs::resize_file(p, size);
}

// A home folder of its own for every case, with the log going into it.
class AppTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so HOME already points into home_ when desktop_ and
  // app_ are made, and the log is opened last.
  AppTest()
      : home_guard_("HOME", home_.str()),
        xdg_guard_("XDG_CONFIG_HOME", std::nullopt),
        tmp_guard_("TMPDIR", home_.str()) {
    rovalt::logger::InitRotatingLoggerIn((home_.path() / "logs").string(), 5, 5);
  }
  // The body runs before the members are destroyed, so the log is closed while home_ still exists.
  ~AppTest() override { rovalt::logger::CloseRotatingLogger(); }

  // Matches a part of a line, and only within the 200 most recent ones; a test that logs more than
  // that could lose the line it looks for.
  bool Logged(const std::string& text) const {
    for (const auto& line : rovalt::logger::GetRecentLines(200)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Builds the path without creating the folder, so a test can also check that it is absent.
  fs::path Downloads() const { return home_.path() / "Downloads"; }

  // Must stay first: the guards below take their values from this folder, and members are built in
  // the order of declaration.
  TempDir home_;
  EnvGuard home_guard_, xdg_guard_, tmp_guard_;
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
  HeadlessDesktop desktop_;
  // The lambda reads now_ on every call, so a test moves the app's clock just by assigning now_.
  App app_{desktop_, [this] { return now_; }};
};

TEST(FileNames, SanitizeAndExtension) {
  // Each forbidden character becomes one "_": the five in ?"<>| give five. An empty name gets a
  // default, and only the last dot starts the extension, so ".tar.gz" yields ".gz".
  struct Case {
    std::string in, clean, ext;
  } cases[] = {
      {"a/b:c.zip", "a_b_c.zip", ".zip"},
      {"", "laporan.zip", ".zip"},
      {"x\\y*z?\"<>|.tar.gz", "x_y_z_____.tar.gz", ".gz"},
      {"laporan akhir.", "laporan akhir.", "."},
      {"data", "data", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rovalt::app::SanitizeFileName(c.in), c.clean) << c.in;
    EXPECT_EQ(rovalt::app::ExtensionOf(c.clean), c.ext) << c.in;
  }
  // The extension starts after the last separator only.
  EXPECT_EQ(rovalt::app::ExtensionOf("dir.v2/file"), "");
  // A backslash counts as a separator too, so the dot in "dir.v2" belongs to the folder and is
  // passed over.
  EXPECT_EQ(rovalt::app::ExtensionOf("dir.v2\\file.csv"), ".csv");
}

TEST(FileNames, CleanDocumentTitle) {
  // Both slashes become "-", other unwanted bytes "_", and a dot stays. An empty title stays
  // empty, unlike an empty file name. The result is cut at 100 bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"Form 0100/2024", "Form_0100-2024"},
      {"a\\b;c$d.é", "a-b_c_d.__"},
      {"", ""},
      {std::string(150, 'x'), std::string(100, 'x')},
      // The cut counts the cleaned bytes: a two-byte letter at the edge leaves one "_".
      {std::string(99, 'x') + "é", std::string(99, 'x') + "_"},
  };
  for (const auto& [title, want] : cases) {
    EXPECT_EQ(rovalt::utils::CleanDocumentTitle(title), want) << title;
  }
}

TEST(FileNames, QuoteEscapesForLogLines) {
  // The newline comes out as the two characters \n, so a quoted name cannot break a log entry into
  // two lines.
  EXPECT_EQ(rovalt::app::Quote("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
}

TEST(Base64, RoundTripAndStrictness) {
  // Lengths 0 to 6 cover every remainder of three: 0, 3 and 6 need no padding, 1 and 4 end in
  // "==", 2 and 5 in "=".
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    EXPECT_EQ(Base64Decode(Base64Encode(s)), s);
  }
  std::string all;
  // All byte values, zero and those above 127 included; 256 leaves a remainder of 1 after 85 full
  // groups, so padding is covered as well.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Base64Decode(Base64Encode(all)), all);
  EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
  // Line breaks between groups are skipped, as in wrapped base64.
  EXPECT_EQ(Base64Decode("Zm9v\r\nYmE="), "fooba");
  // In turn: a group cut short, a foreign character, data after padding, too much padding, a
  // second text after the padding, and the URL alphabet's "-" and "_".
  for (std::string bad : {"Zm9", "Zm9v!", "Zg=a", "Z===", "Zg==Zg==", "Zm9v-_"}) {
    EXPECT_THROW(Base64Decode(bad), rovalt::Error) << bad;
  }
}

TEST(DownloadsDir, FollowsTheUserDirsFile) {
  TempDir home;
  EnvGuard h("HOME", home.str());
  EnvGuard x("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(rovalt::platform::DownloadsDir(), home.str() + "/Downloads");  // no file
  fs::create_directories(home.path() / ".config");
  // $HOME is expanded and an absolute path is taken as it stands. The home folder itself, a
  // relative path and a commented-out line all fall back to Downloads.
  struct Case {
    std::string line, want;
  } cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Unduhan\"", home.str() + "/Unduhan"},
      {"XDG_DOWNLOAD_DIR=\"/srv/dl\"", "/srv/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"", home.str() + "/Downloads"},  // switched off
      {"XDG_DOWNLOAD_DIR=\"relative\"", home.str() + "/Downloads"},
      {"# XDG_DOWNLOAD_DIR=\"/x\"", home.str() + "/Downloads"},
  };
  for (const auto& c : cases) {
    // The temporary stream truncates the file and closes it at the end of the statement, so
    // DownloadsDir reads a complete file in each round. The desktop entry comes first so that the
    // lookup has to pass over another key.
    std::ofstream(home.path() / ".config/user-dirs.dirs")
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" << c.line << "\n";
    EXPECT_EQ(rovalt::platform::DownloadsDir(), c.want) << c.line;
  }
  EnvGuard cfg("XDG_CONFIG_HOME", (home.path() / "other").string());
  EXPECT_EQ(rovalt::platform::DownloadsDir(), home.str() + "/Downloads");
  // Without HOME the temp folder becomes the base of the default.
  EnvGuard no_home("HOME", std::nullopt);
  EnvGuard tmp("TMPDIR", "/var/tmp");
  EXPECT_EQ(rovalt::platform::DownloadsDir(), "/var/tmp/Downloads");
}

TEST_F(AppTest, SaveToDownloadsSanitisesSuffixesAndCounts) {
  // 15:30:12 local time.
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 1 June 2024.
  tm.tm_year = 124, tm.tm_mon = 5, tm.tm_mday = 1, tm.tm_hour = 15, tm.tm_min = 30, tm.tm_sec = 12;
  // -1 lets mktime work out daylight saving itself, which keeps the local hour at 15.
  tm.tm_isdst = -1;
  now_ = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  const std::string b64 = Base64Encode("PK\x03\x04 isi");
  // The clock stands still, so the same name goes through all three stages: free as it is, then
  // with the time as suffix, then with a counter that starts at 2.
  EXPECT_EQ(app_.SaveToDownloads("a/b:c.zip", b64), (Downloads() / "a_b_c.zip").string());
  EXPECT_EQ(app_.SaveToDownloads("a/b:c.zip", b64), (Downloads() / "a_b_c_153012.zip").string());
  EXPECT_EQ(app_.SaveToDownloads("a/b:c.zip", b64), (Downloads() / "a_b_c_153012_2.zip").string());
  EXPECT_EQ(ReadAll(Downloads() / "a_b_c_153012_2.zip"), "PK\x03\x04 isi");
  // A folder at the name counts as taken; a name without extension gets the suffix at its end.
  fs::create_directories(Downloads() / "data");
  EXPECT_EQ(app_.SaveToDownloads("data", b64), (Downloads() / "data_153012").string());
  EXPECT_TRUE(fs::is_directory(Downloads() / "data"));
  EXPECT_EQ(app_.SaveToDownloads("", b64), (Downloads() / "laporan.zip").string());
  EXPECT_TRUE(Logged("✅ [SaveToDownloads] Berkas sukses disimpan langsung ke:"));
}

TEST_F(AppTest, SaveToDownloadsRefusesBadBase64BeforeCreatingAnything) {
  EXPECT_THROW(app_.SaveToDownloads("x.zip", "bukan base64!"), rovalt::Error);
  // Decoding comes before the folder is made, so a refused save leaves no empty Downloads behind.
  EXPECT_FALSE(fs::exists(Downloads()));
  EXPECT_TRUE(Logged("❌ [SaveToDownloads] Gagal decode base64:"));
}

TEST_F(AppTest, SaveFileAsksOnceAndWritesTheChoice) {
  fs::create_directories(Downloads());
  const fs::path target = home_.path() / "pilihan.zip";
  desktop_.ScriptSaveDialog([&](const auto&) { return target.string(); });
  EXPECT_EQ(app_.SaveFile("lap/1.zip", Base64Encode("abc")), target.string());
  EXPECT_EQ(ReadAll(target), "abc");
  const auto reqs = desktop_.SaveRequests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].title, "Simpan File Laporan");
  EXPECT_EQ(reqs[0].name, "lap_1.zip");
  // The dialog is offered the cleaned name and the download folder; the path the user chose is
  // then used as it is.
  EXPECT_EQ(reqs[0].folder, Downloads().string());
  ASSERT_EQ(reqs[0].filters.size(), 2u);
  EXPECT_EQ(reqs[0].filters[0].name, "ZIP Files (*.zip)");
  EXPECT_EQ(reqs[0].filters[0].patterns, std::vector<std::string>{"*.zip"});
  EXPECT_EQ(reqs[0].filters[1].name, "Semua Berkas (*.*)");

  // Cancelled: "" without error, nothing written, one dialog only.
  desktop_.ScriptSaveDialog([](const auto&) { return std::string(); });
  EXPECT_EQ(app_.SaveFile("data", Base64Encode("x")), "");
  EXPECT_EQ(desktop_.SaveRequests().size(), 2u);
  // Requests pile up over the test, so the second dialog is at index 1.
  EXPECT_EQ(desktop_.SaveRequests()[1].filters.size(), 1u);  // no extension, catch-all only
}

TEST_F(AppTest, PickFileLimitIsExactlyFiftyMebibytes) {
  const fs::path ok = home_.path() / "ok.bin", big = home_.path() / "big.bin";
  // The limit is inclusive: exactly this size is accepted, one byte more is refused.
  WriteSized(ok, rovalt::app::kMaxPickBytes);
  WriteSized(big, rovalt::app::kMaxPickBytes + 1);
  desktop_.ScriptOpenDialog([&](const auto&) { return std::vector<std::string>{ok.string()}; });
  auto f = app_.PickFile("Pilih", "Berkas (*.bin)", "*.bin;*.BIN");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->name, "ok.bin");
  EXPECT_EQ(f->size, rovalt::app::kMaxPickBytes);
  EXPECT_EQ(f->path, ok.string());
  // Base64 length: round up to whole groups of three bytes, four characters each. Five bytes give
  // (5 + 2) / 3 = 2 groups, so 8 characters.
  EXPECT_EQ(f->content.size(), (rovalt::app::kMaxPickBytes + 2) / 3 * 4);
  EXPECT_EQ(desktop_.OpenRequests()[0].filters[0].patterns,
            (std::vector<std::string>{"*.bin", "*.BIN"}));

  desktop_.ScriptOpenDialog([&](const auto&) { return std::vector<std::string>{big.string()}; });
  try {
    app_.PickFile("Pilih", "", "");
    FAIL() << "no error";
  } catch (const rovalt::Error& e) {
    // The size is shown in whole megabytes, so a file one byte over the limit reads the same as
    // the limit.
    EXPECT_STREQ(e.what(), "ukuran file (50 MB) melebihi batas aman memori (50 MB)");
  }

  // A multiple pick leaves the large one (and a missing one) out silently.
  const fs::path small = home_.path() / "small.txt";
  std::ofstream(small) << "hai";
  desktop_.ScriptOpenDialog([&](const auto& req) {
    EXPECT_TRUE(req.multiple);
    return std::vector<std::string>{big.string(), small.string(), "/tidak/ada"};
  });
  auto files = app_.PickMultipleFiles("Pilih", "", "");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Base64Decode(files[0].content), "hai");

  desktop_.ScriptOpenDialog([](const auto&) { return std::vector<std::string>{}; });
  // An empty choice means cancelled and gives no value rather than an error.
  EXPECT_FALSE(app_.PickFile("Pilih", "", "").has_value());
}

TEST_F(AppTest, DialogGuardRefusesASecondDialogUntilStale) {
  // Start values that no refused call returns, so the checks below prove that the inner calls
  // really assigned their results.
  std::string inner_save = "unset";
  std::optional<rovalt::app::SelectedFile> inner_pick;
  size_t inner_multi = 99;
  // Runs inside the outer SelectFile, on the same thread and with its guard held, which is what
  // makes the inner calls duplicates.
  desktop_.ScriptOpenDialog([&](const rovalt::platform::OpenDialogRequest& req) {
    if (req.title == "luar") {
      // While this dialog is open every other guarded call is refused at once.
      inner_pick = app_.PickFile("dalam", "", "");
      inner_save = app_.SelectFile("dalam", "");
      inner_multi = app_.PickMultipleFiles("dalam", "", "").size();
      now_ += std::chrono::seconds(46);  // a guard this old is taken as stale
      // Enters this same callback again with another title, skips the branch and gets the path.
      EXPECT_EQ(app_.SelectFile("basi", ""), "/dipilih");
    }
    return std::vector<std::string>{"/dipilih"};
  });
  EXPECT_EQ(app_.SelectFile("luar", ".xlsx"), "/dipilih");
  EXPECT_FALSE(inner_pick.has_value());
  EXPECT_EQ(inner_save, "");
  EXPECT_EQ(inner_multi, 0u);
  EXPECT_TRUE(Logged("⚠️ Dialog sedang aktif di layar, menolak pemanggilan duplikat."));
  EXPECT_TRUE(Logged("⚠️ [PickFile] Ditolak: dialog lain sedang aktif."));
  EXPECT_TRUE(Logged("⚠️ [SelectFile] Ditolak: dialog lain sedang aktif."));
  EXPECT_EQ(desktop_.OpenRequests()[0].filters[0].name, ".xlsx files");

  // A dialog that fails still releases the guard.
  desktop_.ScriptOpenDialog([](const auto&) -> std::vector<std::string> {
    throw rovalt::Error("rusak");
  });
  EXPECT_THROW(app_.PickFile("x", "", ""), rovalt::Error);
  desktop_.ScriptOpenDialog([](const auto&) { return std::vector<std::string>{"/lagi"}; });
  // The clock has not moved since the failure, so this passes only if the guard was released, not
  // because it went stale.
  EXPECT_EQ(app_.SelectFile("x", ""), "/lagi");
}

TEST_F(AppTest, ShowInFolderOnlyForAnExistingAbsoluteFile) {
  const fs::path file = home_.path() / "ada.zip";
  std::ofstream(file) << "x";
  // Empty, relative, missing, and a folder instead of a file: each is ignored without an exception
  // and launches nothing.
  for (const std::string& p :
       std::vector<std::string>{"", "ada.zip", (home_.path() / "hilang.zip").string(), home_.str()}) {
    app_.ShowInFolder(p);
  }
  app_.ShowInFolder(file.string());
  const auto launched = desktop_.Launches();
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].action, "show");
  EXPECT_EQ(launched[0].path, file.string());
}

TEST_F(AppTest, PrintPdfDocumentWritesAnOwnerOnlyTempFileAndOpensIt) {
  // These milliseconds since the epoch end up in the file name, so the whole path can be
  // predicted.
  now_ = std::chrono::system_clock::time_point(std::chrono::milliseconds(1718000000123));
  const std::string path = app_.PrintPdfDocument("Form 0100/2024", Base64Encode("%PDF-1.4"));
  EXPECT_EQ(path, home_.str() + "/ROVALT_Form_0100-2024_1718000000123.pdf");
  EXPECT_EQ(ReadAll(path), "%PDF-1.4");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(desktop_.Launches().size(), 1u);
  EXPECT_EQ(desktop_.Launches()[0].action, "open");
  // The same name again is never written over.
  EXPECT_THROW(app_.PrintPdfDocument("Form 0100/2024", Base64Encode("lain")), rovalt::Error);
  EXPECT_EQ(ReadAll(path), "%PDF-1.4");
  // Title "x" leads to a name not yet taken, so this error comes from the base64.
  EXPECT_THROW(app_.PrintPdfDocument("x", "%%%"), rovalt::Error);
}

TEST_F(AppTest, CallDispatchesByNameWithJsonArguments) {
  // Pins the number of methods the page can call; adding or removing one means changing it here.
  EXPECT_EQ(App::MethodNames().size(), 13u);
  desktop_.ScriptOpenDialog([](const auto&) { return std::vector<std::string>{}; });
  EXPECT_EQ(app_.Call("PickFile", R"(["t","n","*.x"])"), "null");
  // Left-out arguments are accepted, and so is null for a string below. No file picked is "null"
  // for a single pick but "[]" for a multiple one.
  EXPECT_EQ(app_.Call("PickMultipleFiles", "[]"), "[]");
  EXPECT_EQ(app_.Call("ShowInFolder", R"([null])"), "null");
  const std::string out = app_.Call("SaveToDownloads", R"(["a<b>.txt","aGFp"])");
  EXPECT_EQ(out, "\"" + (Downloads() / "a_b_.txt").string() + "\"");
  EXPECT_NE(app_.Call("GetLogs", "[]").find("SaveToDownloads"), std::string::npos);
  // Three kinds of failure: an unknown method, arguments of the wrong type, and text that is not
  // JSON.
  EXPECT_THROW(app_.Call("Hapus", "[]"), rovalt::Error);
  EXPECT_THROW(app_.Call("SaveFile", R"([1,2])"), rovalt::Error);
  EXPECT_THROW(app_.Call("SaveFile", "{"), rovalt::Error);
}

// The page's quit closes the window the way the user's close does: the window's loop returns.
TEST_F(AppTest, QuitFromThePageEndsTheWindowLoop) {
  const auto& names = App::MethodNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Quit"), names.end());
  rovalt::platform::WindowOptions opts;
  std::promise<void> started;
  opts.on_started = [&] { started.set_value(); };
  // RunWindow blocks, so it gets its own thread. The future's destructor waits for that thread;
  // being declared after opts and started, it goes first and neither is destroyed while in use.
  std::future<void> loop = std::async(std::launch::async, [&] { desktop_.RunWindow(opts); });
  started.get_future().wait();
  // A wait of zero only asks for the state: the loop must still be running before Quit, or its end
  // would prove nothing.
  EXPECT_EQ(loop.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  EXPECT_EQ(app_.Call("Quit", "[]"), "null");
  EXPECT_EQ(loop.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(Logged("[Quit]"));
}

TEST_F(AppTest, StartupCentresTheWindow) {
  app_.Startup();
  EXPECT_EQ(desktop_.CenterCalls(), 1);
}

}  // namespace
