#include "pkg/utils/run_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "pkg/utils/error.h"
#include "pkg/utils/file_util.h"
#include "test_support.h"

namespace rovalt::utils {
namespace {

namespace fs = std::filesystem;
using rovalt::testing::EnvGuard;
using rovalt::testing::TempDir;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

class RunFolder : public ::testing::Test {
 protected:
  TempDir tmp_;
  EnvGuard env_{"TMPDIR", tmp_.str()};
  fs::path Root() const { return fs::path(tmp_.str()); }
};

TEST_F(RunFolder, FreshPrivateFoldersFoundByNameLastOneWins) {
  const fs::path a = MakeRunFolder("x_gen_");
  const fs::path b = MakeRunFolder("x_gen_");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), Root());
  EXPECT_TRUE(IsRunFolderName("x_gen_", a.filename().string()));
  EXPECT_EQ(Mode(a), 0700u);
  ASSERT_EQ(WriteChecked((a / "p.zip").string(), "first"), "");
  ASSERT_EQ(WriteChecked((b / "p.zip").string(), "second"), "");
  EXPECT_EQ(Mode(a / "p.zip"), 0600u);
  const std::string later = a.string() < b.string() ? (b / "p.zip").string() : (a / "p.zip").string();
  EXPECT_EQ(FindInRunFolders("x_gen_", "p.zip"), later);

  // Only bare names, only this prefix's real folders: a link, a foreign prefix, a plain file
  // under a folder's name and a name with a path are never found.
  const fs::path elsewhere = Root() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "q.zip") << "planted";
  fs::create_directory_symlink(elsewhere, Root() / "x_gen_99999999999999999999");
  fs::create_directories(Root() / "y_gen_5");
  std::ofstream(Root() / "y_gen_5" / "q.zip") << "other";
  fs::create_directories(Root() / "x_gen_7a");
  std::ofstream(Root() / "x_gen_7a" / "q.zip") << "other";
  fs::create_symlink(elsewhere / "q.zip", a / "q.zip");
  EXPECT_EQ(FindInRunFolders("x_gen_", "q.zip"), "");
  for (const char* bad : {"../p.zip", "..", ".", "", "a/p.zip", "a\\p.zip"})
    EXPECT_EQ(FindInRunFolders("x_gen_", bad), "") << bad;
  for (const char* bad : {"", "X_", "a/b_", "a-"}) EXPECT_THROW(MakeRunFolder(bad), Error) << bad;
  for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{
           {"x_gen_1", true}, {"x_gen_", false}, {"x_gen_1a", false}, {"y_gen_1", false}, {"x_gen_01", true}})
    EXPECT_EQ(IsRunFolderName("x_gen_", name), ok) << name;
}

TEST_F(RunFolder, SweepRemovesOnlyOldOwnFoldersOfThePrefix) {
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(25);
  for (const char* n : {"x_gen_1", "y_gen_1", "x_gen_old"}) {
    fs::create_directory(Root() / n);
    std::ofstream(Root() / n / "f") << "x";
    fs::last_write_time(Root() / n, old_time);
  }
  fs::create_directory(Root() / "x_gen_2");  // young
  const fs::path target = Root() / "kept";
  fs::create_directory(target);
  fs::last_write_time(target, old_time);
  fs::create_directory_symlink(target, Root() / "x_gen_3");

  SweepRunFolders("x_gen_");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Root())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"kept", "x_gen_2", "x_gen_3", "x_gen_old", "y_gen_1"}));
  SweepRunFolders("x_gen_", std::chrono::seconds(-1));
  EXPECT_FALSE(fs::exists(Root() / "x_gen_2"));
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(RunFolder, WriteCheckedNeverFollowsALinkAndReportsTheCause) {
  const fs::path outside = Root() / "outside";
  std::ofstream(outside) << "keep";
  fs::create_symlink(outside, Root() / "link");
  const std::string e = WriteChecked((Root() / "link").string(), "new");
  EXPECT_TRUE(e.starts_with("tidak dapat membuat link: ")) << e;
  EXPECT_EQ(Slurp(outside), "keep");
  EXPECT_TRUE(WriteChecked((Root() / "none" / "f").string(), "x").starts_with("tidak dapat membuat f: "));
  if (fs::exists("/dev/full")) {
    EXPECT_TRUE(WriteChecked("/dev/full", "x").starts_with("tidak dapat menulis full: "));
  }
}

// Local headers of every entry: method, time and date fields, extra-field length.
struct LocalHeader {
  int method;
  std::string time_date;
  std::string extra_len;
};
std::vector<LocalHeader> LocalHeaders(const std::string& bytes) {
  std::vector<LocalHeader> out;
  for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4)
    out.push_back({bytes[at + 8], bytes.substr(at + 10, 4), bytes.substr(at + 28, 2)});
  return out;
}

TEST_F(RunFolder, ZipEntriesFromMemoryAndDiskInListOrderWithTheChosenDate) {
  const fs::path dir = MakeRunFolder("x_gen_");
  const std::string big(3 * 1024 * 1024 + 17, 'p');
  ASSERT_EQ(WriteChecked((dir / "b.pdf").string(), big), "");
  const std::string text = "H01|x|\r\n";
  struct Case {
    bool epoch;
    std::string date;
  };
  for (const Case& c : {Case{true, std::string("\x21\0", 2)}, Case{false, std::string(2, '\0')}}) {
    const fs::path zip = dir / (c.epoch ? "epoch.zip" : "zero.zip");
    ZipEntries(zip.string(), {{"z.txt", text, {}}, {"b.pdf", {}, (dir / "b.pdf").string()}}, {c.epoch});
    EXPECT_EQ(Mode(zip), 0600u);
    ZipReader z = ZipReader::FromFile(zip.string());
    ASSERT_EQ(z.entries().size(), 2u);
    EXPECT_EQ(z.entries()[0].name, "z.txt");
    EXPECT_EQ(z.entries()[1].name, "b.pdf");
    EXPECT_EQ(z.Read(0), text);
    EXPECT_TRUE(z.Read(1) == big);
    const auto hs = LocalHeaders(Slurp(zip));
    ASSERT_EQ(hs.size(), 2u);
    for (const auto& h : hs) {
      EXPECT_EQ(h.method, 8);
      EXPECT_EQ(h.time_date, std::string(2, '\0') + c.date);
      EXPECT_EQ(h.extra_len, std::string(2, '\0'));
    }
    EXPECT_LT(fs::file_size(zip), big.size() / 10);  // deflated
  }

  // An empty list is still an archive; an existing name is never overwritten.
  ZipEntries((dir / "empty.zip").string(), {});
  EXPECT_EQ(ZipReader::FromFile((dir / "empty.zip").string()).entries().size(), 0u);
  EXPECT_THROW(ZipEntries((dir / "empty.zip").string(), {}), Error);

  // A missing or linked source, or a name with a path, fails with the entry named and leaves no
  // archive.
  fs::create_symlink(dir / "b.pdf", dir / "l.pdf");
  struct Bad {
    ArchiveEntry entry;
    std::string message_start;
  };
  for (const Bad& b : {Bad{{"m.pdf", {}, (dir / "missing.pdf").string()}, "gagal menambah m.pdf ke berkas zip: "},
                       Bad{{"l.pdf", {}, (dir / "l.pdf").string()}, "gagal menambah l.pdf ke berkas zip: "},
                       Bad{{"../x.txt", "x", {}}, "gagal menambah ../x.txt ke berkas zip: "}}) {
    const fs::path zip = dir / "bad.zip";
    try {
      ZipEntries(zip.string(), {{"ok.txt", "x", {}}, b.entry});
      ADD_FAILURE() << b.entry.name;
    } catch (const Error& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(b.message_start)) << e.what();
    }
    EXPECT_FALSE(fs::exists(zip)) << b.entry.name;
  }
}

}  // namespace
}  // namespace rovalt::utils
