/*
 * Checks the zip helpers on folders and archives made in temporary directories. Archives the
 * helpers write are listed with libzip directly, so that a mistake shared by writer and reader
 * would still show, and some are also read back with ZipReader. For the refusals, ZipReader gets
 * archives made by libzip or put together byte by byte, with names, sizes or entry counts outside
 * its limits.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "pkg/utils/error.h"
#include "pkg/utils/file_util.h"
#include "test_support.h"

namespace rovalt::utils {
namespace {

namespace fs = std::filesystem;
using rovalt::testing::TempDir;

// The stream is a temporary that closes at the end of the statement, so the content is on disk
// before the caller goes on.
void Write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

struct EntryInfo {
  std::string name;
  uint16_t method;
  time_t mtime;
};

// ZIP_CHECKCONS makes libzip refuse an archive whose headers disagree, so each listing also tests
// the structure. If opening fails, the test is marked failed and the list is empty.
std::vector<EntryInfo> ListArchive(const fs::path& zip) {
  int err = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  EXPECT_NE(za, nullptr) << "libzip error " << err;
  std::vector<EntryInfo> out;
  if (!za) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(za, i, 0, &st);
    // The name is copied into a string, as st.name belongs to the archive and ends with
    // zip_discard.
    out.push_back({st.name, st.comp_method, st.mtime});
  }
  zip_discard(za);
  return out;
}

// Builds an archive with libzip directly, for entries our own writer would never make.
std::string ArchiveWith(const std::vector<std::pair<std::string, std::string>>& entries) {
  TempDir dir;
  const fs::path path = dir.path() / "x.zip";
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  for (const auto& [name, content] : entries) {  // `entries` outlives the close below
    // The inner 0 leaves the buffer with the caller; libzip reads it only when the archive is
    // closed.
    zip_file_add(za, name.c_str(), zip_source_buffer(za, content.data(), content.size(), 0), 0);
  }
  // The file is written by this call, so it has to come before the reading.
  EXPECT_EQ(zip_close(za), 0);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZipFolder, StoresArchivesAndUnaMarkersAndDeflatesTheRest) {
  TempDir dir;
  const fs::path src = dir.path() / "out";
  const std::string text(5000, 'a');
  Write(src / "a.txt", text);
  Write(src / "b.zip", "PK-not-really");
  Write(src / "sub" / "c.ready", "");
  Write(src / "UN-A.x.y.ready", "");
  Write(src / "d.GZ", "gz");
  Write(src / "a" / "z.txt", "z");  // folder "a" sorts before "a.txt"
  // A time two days back cannot be mistaken for the time of the run. It is set after the file is
  // written, since writing would renew it.
  const auto marker_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(src / "UN-A.x.y.ready", marker_time);
  const fs::path zip = dir.path() / "export.zip";

  ZipFolder(src.string(), zip.string());

  const auto entries = ListArchive(zip);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Names are compared folder by folder: "a" sorts before "a.txt". Comparing whole paths would
  // swap the two, because '.' is 0x2E and '/' is 0x2F.
  EXPECT_EQ(names, (std::vector<std::string>{"UN-A.x.y.ready", "a/z.txt", "a.txt", "b.zip",
                                             "d.GZ", "sub/c.ready"}));
  std::map<std::string, uint16_t> method;
  for (const auto& e : entries) method[e.name] = e.method;
  // The ending .ready alone does not lead to storing, as sub/c.ready is deflated, and .GZ counts
  // in capitals too.
  EXPECT_EQ(method["a.txt"], ZIP_CM_DEFLATE);
  EXPECT_EQ(method["sub/c.ready"], ZIP_CM_DEFLATE);
  EXPECT_EQ(method["b.zip"], ZIP_CM_STORE);
  EXPECT_EQ(method["d.GZ"], ZIP_CM_STORE);
  EXPECT_EQ(method["UN-A.x.y.ready"], ZIP_CM_STORE);
  const auto want = std::chrono::system_clock::to_time_t(
      std::chrono::file_clock::to_sys(marker_time));
  // Zip headers keep times in steps of two seconds, hence the tolerance.
  EXPECT_NEAR(static_cast<double>(entries[0].mtime), static_cast<double>(want), 2.0);

  ZipReader reader = ZipReader::FromFile(zip.string());
  ASSERT_EQ(reader.entries().size(), 6u);
  EXPECT_EQ(reader.entries()[2].name, "a.txt");
  // Index 2 is a deflated entry and index 3 a stored one, so both ways of reading are covered.
  EXPECT_EQ(reader.Read(2), text);
  EXPECT_EQ(reader.Read(3), "PK-not-really");
}

TEST(ZipFolder, EmptyFolderGivesAValidEmptyArchive) {
  TempDir dir;
  fs::create_directories(dir.path() / "empty");
  const fs::path zip = dir.path() / "e.zip";
  // By default libzip leaves no file when an archive without entries is closed, so the reading
  // below also shows that one exists.
  ZipFolder((dir.path() / "empty").string(), zip.string());
  EXPECT_TRUE(ZipReader::FromFile(zip.string()).entries().empty());
}

TEST(ZipFolder, UncreatableArchiveIsReported) {
  TempDir dir;
  try {
    ZipFolder(dir.str(), (dir.path() / "missing" / "x.zip").string());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("gagal membuat file zip: ", 0), 0u) << e.what();
  }
}

// Parts deflated one by one and joined: the entries in the parts' order, deflated, their bytes
// and headers as the folder zipper gives them.
TEST(ZipFolder, JoinedPartsEqualTheFolderArchive) {
  TempDir tmp;
  const fs::path dir = fs::path(tmp.str()) / "dir";
  Write(dir / "A.txt", std::string(5000, 'a') + "\r\n");
  Write(dir / "B.txt", "H|0\r\n");
  const fs::path a = fs::path(tmp.str()) / "a.zip", b = fs::path(tmp.str()) / "b.zip";
  ZipOneFile((dir / "A.txt").string(), a.string(), 1);
  ZipOneFile((dir / "B.txt").string(), b.string(), 1);
  const fs::path joined = fs::path(tmp.str()) / "joined.zip", folder = fs::path(tmp.str()) / "folder.zip";
  // The parts are given in the order the folder zipper sorts them; another order would break the
  // byte comparison below.
  JoinZips({a.string(), b.string()}, joined.string());
  ZipFolder(dir.string(), folder.string(), 1);
  const auto entries = ListArchive(joined);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "A.txt");
  EXPECT_EQ(entries[1].name, "B.txt");
  EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  EXPECT_EQ(bytes(joined), bytes(folder));
  EXPECT_THROW(JoinZips({(fs::path(tmp.str()) / "none.zip").string()}, joined.string()), Error);
}

TEST(CopyFile, CopiesAndTruncates) {
  TempDir dir;
  Write(dir.path() / "a", std::string("x\0y", 3));
  // The old content is longer than the new, so leftover bytes would show up in the comparison.
  Write(dir.path() / "b", "a much longer old content");
  CopyFile((dir.path() / "a").string(), (dir.path() / "b").string());
  std::ifstream in(dir.path() / "b", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("x\0y", 3));
  EXPECT_THROW(CopyFile((dir.path() / "none").string(), (dir.path() / "c").string()), Error);
}

TEST(ZipEntryName, SafeAndUnsafeNames) {
  // Two dots matter only as a whole path component: "a..b/c" passes, while "a/.." is refused
  // although it would stay inside. Backslashes and drive letters are refused on every platform.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.txt", true},       {"sub/c.ready", true}, {"0601..txt", true}, {"a..b/c", true},
      {"../x", false},       {"a/../../x", false},  {"a/..", false},     {"/etc/passwd", false},
      {"\\x", false},        {"C:x", false},        {"c:/x", false},     {"a\\..\\x", false},
      {"", false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(IsSafeZipEntryName(name), safe) << name;
}

TEST(ZipReader, RefusesAnEntryThatClimbsOut) {
  const std::string bytes = ArchiveWith({{"ok.txt", "1"}, {"../x", "2"}});
  try {
    // One bad name refuses the whole archive on opening, even though ok.txt comes first and
    // nothing has been read yet.
    ZipReader::FromBytes(bytes);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "nama entri zip tidak aman: ../x");
  }
}

TEST(ZipReader, ReadsFromMemoryAndRefusesGarbage) {
  const std::string bytes = ArchiveWith({{"dir/", ""}, {"dir/f.txt", "isi"}});
  ZipReader reader = ZipReader::FromBytes(bytes);
  ASSERT_EQ(reader.entries().size(), 1u);  // folder entries are left out
  EXPECT_EQ(reader.entries()[0].name, "dir/f.txt");
  // The index counts the listed entries, not those of the archive, where dir/ comes first.
  EXPECT_EQ(reader.Read(0), "isi");
  try {
    ZipReader::FromBytes("bukan zip sama sekali");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("arsip zip tidak valid: ", 0), 0u) << e.what();
  }
}

// Hand-made archive whose central directory declares sizes no real content backs: the bound
// must hold on what the archive claims, before anything is inflated.
std::string ClaimedSizes(int entries, uint32_t size_each) {
  // Local headers and directory records grow side by side and are joined at the end, local part
  // first, so offsets into local are also offsets into the file.
  std::string local, central;
  // Zip numbers are little-endian: 0x04034b50 becomes the bytes 50 4B 03 04.
  auto put16 = [](std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); };
  auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xffff), put16(s, v >> 16); };
  for (int i = 0; i < entries; ++i) {
    const std::string name = "f" + std::to_string(i);
    // Taken before the header is added. One record is 30 bytes of header, 2 of name and 2 of data,
    // so f1 starts at 34.
    const uint32_t offset = static_cast<uint32_t>(local.size());
    put32(local, 0x04034b50);
    for (uint16_t v : {20, 0, 8, 0, 0}) put16(local, v);
    put32(local, 0), put32(local, 2), put32(local, size_each);  // crc, compressed, size
    put16(local, static_cast<uint16_t>(name.size())), put16(local, 0);
    local += name;
    local += std::string("\x03\x00", 2);  // an empty deflate block
    put32(central, 0x02014b50);
    for (uint16_t v : {20, 20, 0, 8, 0, 0}) put16(central, v);
    put32(central, 0), put32(central, 2), put32(central, size_each);
    put16(central, static_cast<uint16_t>(name.size()));
    for (uint16_t v : {0, 0, 0, 0}) put16(central, v);
    put32(central, 0), put32(central, offset);
    central += name;
  }
  std::string out = local + central;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0);
  put16(out, static_cast<uint16_t>(entries)), put16(out, static_cast<uint16_t>(entries));
  put32(out, static_cast<uint32_t>(central.size())), put32(out, static_cast<uint32_t>(local.size()));
  put16(out, 0);
  return out;
}

TEST(ZipReader, BoundsTheDeclaredTotalSize) {
  // 0xFFFFFFF0 is 16 bytes short of 4 GiB, so one entry fits and two do not. It also stays below
  // 0xFFFFFFFF, which would point to the 64-bit size field.
  EXPECT_EQ(ZipReader::FromBytes(ClaimedSizes(1, 0xFFFFFFF0u)).entries()[0].size, 0xFFFFFFF0u);
  try {
    ZipReader::FromBytes(ClaimedSizes(2, 0xFFFFFFF0u));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "ukuran isi arsip zip melebihi batas 4 GiB");
  }
}

TEST(ZipReader, BoundsTheEntryCount) {
  // The classic end record counts at most 65,535 entries; more need the 64-bit record, which
  // libzip writes itself for a large archive.
  TempDir dir;
  const fs::path path = dir.path() / "many.zip";
  int err = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  // The loop includes kMaxEntries itself and so makes one entry too many. The numbers serve as
  // distinct names, since libzip refuses a repeated one.
  for (uint64_t i = 0; i <= ZipReader::kMaxEntries; ++i) {
    zip_file_add(za, std::to_string(i).c_str(), zip_source_buffer(za, nullptr, 0, 0), 0);
    zip_set_file_compression(za, i, ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
  try {
    ZipReader::FromFile(path.string());
    FAIL() << "no error";
  } catch (const Error& e) {
    // Both numbers are spelled out, so a change of kMaxEntries needs this text changed too.
    EXPECT_STREQ(e.what(), "arsip zip berisi terlalu banyak entri (100001, batas 100000)");
  }
}

}  // namespace
}  // namespace rovalt::utils
