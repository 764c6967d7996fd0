// The package helpers on their own: recorded paths to stored names, the stored-name rule, the
// newest of several archives, and the archive of a package folder.

#include "modules/rbb/rbb_package.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <filesystem>
#include <fstream>

#include "pkg/utils/file_util.h"
#include "test_support.h"

namespace rovalt::rbb {
namespace {

namespace fs = std::filesystem;

TEST(RbbPackageHelpers, RecordedPathsGiveTheStoredNameAndOnlyOurNamesAreRead) {
  struct Case {
    const char* recorded;
    const char* name;
    bool ours;
  };
  const Case cases[] = {
      {"/uploads/pdf/202612_0_form0910_1766.pdf", "202612_0_form0910_1766.pdf", true},
      {"202612_0_form0910_1766.pdf", "202612_0_form0910_1766.pdf", true},
      {"uploads\\pdf\\202612_0_form9901_5.pdf", "202612_0_form9901_5.pdf", true},
      {"/api/uploads/pdf/202612_0_form0910_1.pdf", "api/uploads/pdf/202612_0_form0910_1.pdf", false},
      {"/uploads/pdf/../../etc/x_form0910_1.pdf", "../../etc/x_form0910_1.pdf", false},
      {"/uploads/pdf/a_form0910_1.PDF", "a_form0910_1.PDF", false},
      {"/uploads/pdf/a b_form0910_1.pdf", "a b_form0910_1.pdf", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cleanUploadPath(c.recorded), c.name) << c.recorded;
    EXPECT_EQ(IsStoredPdfName(cleanUploadPath(c.recorded)), c.ours) << c.recorded;
  }
}

TEST(RbbPackageHelpers, NewestFileAndTheFolderArchiveInNameOrder) {
  testing::TempDir dir;
  const fs::path pkg = dir.path() / "pkg";
  fs::create_directories(pkg / "sub");
  for (const char* n : {"b.txt", "a.pdf", "c.txt"}) std::ofstream(pkg / n) << n;
  std::ofstream(pkg / "sub" / "inner.txt") << "x";
  fs::create_symlink(pkg / "a.pdf", pkg / "link.pdf");
  const std::string zip = (dir.path() / "p.zip").string();
  createZipFromFolder(pkg.string(), zip);
  utils::ZipReader z = utils::ZipReader::FromFile(zip);
  ASSERT_EQ(z.entries().size(), 3u);
  EXPECT_EQ(z.entries()[0].name, "a.pdf");
  EXPECT_EQ(z.entries()[1].name, "b.txt");
  EXPECT_EQ(z.entries()[2].name, "c.txt");
  EXPECT_EQ(z.Read(1), "b.txt");

  const std::string older = (pkg / "b.txt").string(), newer = (pkg / "c.txt").string();
  const struct utimbuf past {1000000, 1000000};
  ASSERT_EQ(::utime(older.c_str(), &past), 0);
  EXPECT_EQ(newestFile({older, newer}), newer);
  EXPECT_EQ(newestFile({newer, older}), newer);
  // One that cannot be examined orders by name, the greater first.
  EXPECT_EQ(newestFile({(pkg / "zz.zip").string(), (pkg / "aa.zip").string()}), (pkg / "zz.zip").string());
  EXPECT_EQ(newestFile({}), "");

  // A copy never writes through a link and reports a missing source.
  EXPECT_EQ(copyFile(older, (dir.path() / "copy.txt").string()), "");
  EXPECT_NE(copyFile(older, (pkg / "link.pdf").string()), "");
  EXPECT_NE(copyFile((pkg / "none").string(), (dir.path() / "x").string()), "");
}

}  // namespace
}  // namespace rovalt::rbb
