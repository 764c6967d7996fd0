/*
 * Checks the shared event helpers one by one: amounts, dates, UUIDs, stored file names, kinds and
 * name parts. Most cases run as input and expected-output tables, with the input printed on
 * failure. The document store is tried on a temporary folder, where saving, resolving and removing
 * work on real files.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <sys/stat.h>

#include <fstream>

#include "modules/events/event_common.h"
#include "test_support.h"

namespace rovalt::events {
namespace {

TEST(EventCommon, AmountsRoundHalfToEven) {
  // Halves go to the even neighbour: 1234567.5 gives 1234568, but 1234566.5 gives 1234566. A
  // rounded -0.4 must not keep its minus sign, and large amounts must not turn into exponent form.
  const std::pair<double, const char*> cases[] = {
      {1234567.5, "1234568"}, {1234566.5, "1234566"}, {0.5, "0"}, {-0.4, "0"}, {2.5, "2"}, {150000000000.0, "150000000000"}};
  for (const auto& [v, want] : cases) EXPECT_EQ(Amount0(v), want) << v;
}

TEST(EventCommon, DayFirstDatesBecomeCompact) {
  // 31/02/2024 has the right shape but is no real day, so it comes back as typed, like any form
  // that is not converted.
  const std::pair<const char*, const char*> cases[] = {
      {"31/12/2024", "20241231"}, {"31-12-2024", "20241231"}, {"31/02/2024", "31/02/2024"},
      {"2024-12-31", "2024-12-31"}, {"1/2/2024", "1/2/2024"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(DayFirstToCompact(in), want) << in;
  for (const char* ok : {"2025-12-31", "20240229", "31/12/2024"}) EXPECT_TRUE(IsRealDate(ok)) << ok;
  for (const char* bad : {"2025-02-30", "20230229", "31-12-2024x", "", "2025/12/31"}) EXPECT_FALSE(IsRealDate(bad)) << bad;
}

TEST(EventCommon, UuidsAreVersionFourAndDistinct) {
  const std::regex shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string u = NewUuid();
    EXPECT_TRUE(std::regex_match(u, shape)) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(EventCommon, StoredNamesStayInTheirFolder) {
  // The cut keeps the extension: 116 characters plus ".pdf" make 120.
  const std::pair<std::string, std::string> names[] = {
      {"Surat Tugas (1).PDF", "Surat_Tugas__1_.PDF"}, {"../../etc/passwd", "passwd"}, {"a\\b.pdf", "b.pdf"},
      {"..", "dokumen.pdf"}, {std::string(200, 'x') + ".pdf", std::string(116, 'x') + ".pdf"}};
  for (const auto& [in, want] : names) EXPECT_EQ(StoredBaseName(in), want) << in;

  testing::TempDir base;
  const DocumentStore store("pkap", base.path());
  const std::string first = store.Save("R-1", "surat.pdf", "%PDF-a");
  const std::string second = store.Save("R-1", "surat.pdf", "%PDF-b");
  EXPECT_EQ(first, "vozav/pkap/R-1/surat.pdf");
  EXPECT_EQ(second, "vozav/pkap/R-1/surat-2.pdf");
  std::ifstream in(base.path() / first);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "%PDF-a");  // a taken name is never written over
  struct stat st {};
  ASSERT_EQ(::stat((base.path() / second).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((base.path() / "vozav/pkap/R-1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  EXPECT_THROW(store.Folder("../x"), InvalidInput);
  for (const char* bad : {"/etc/passwd", "vozav/../../x.pdf", "..", ""}) EXPECT_THROW(store.Resolve(bad), Error) << bad;
  // Remove reports a refusal as text instead of throwing; an empty result means the file is gone.
  EXPECT_NE(store.Remove("/etc/passwd"), "");
  EXPECT_EQ(store.Remove(first), "");
  EXPECT_FALSE(std::filesystem::exists(base.path() / first));
}

TEST(EventCommon, KindsAndNameComponents) {
  // Input is trimmed and upper-cased before the comparison, so the error below quotes PKAPX, not
  // pkapx.
  EXPECT_EQ(CheckKind(" ekap ", {"PKAP", "EKAP"}, "jenis_laporan"), "EKAP");
  try {
    CheckKind("pkapx", {"PKAP", "EKAP"}, "jenis_laporan");
    ADD_FAILURE();
  } catch (const InvalidInput& e) {
    EXPECT_STREQ(e.what(), "jenis_laporan tidak valid: PKAPX");
  }
  for (const char* ok : {"600123", "R", "20251231KL001"}) EXPECT_NO_THROW(CheckNameComponent("x", ok)) << ok;
  for (const char* bad : {"", "a/b", "..", "a b", "a\"", "12-3"}) EXPECT_THROW(CheckNameComponent("x", bad), BadName) << bad;
}

}  // namespace
}  // namespace rovalt::events
