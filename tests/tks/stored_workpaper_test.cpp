// What the business plan reads of the rating on scratch databases: the stored work paper that
// serves a period, as stored and without a write, and the capital adequacy ratio of a day in the
// ratio history.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "modules/tks/tks_workpaper_service.h"
#include "scratch_db.h"

namespace rovalt::testing {
namespace {

using tks::TksService;
using tks::TksWorkpaperService;

class TksStoredWorkpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    svc_ = std::make_unique<TksService>(db_.pool(), db_.name(), nullptr);
    papers_ = std::make_unique<TksWorkpaperService>(*svc_);
  }
  std::string Scalar(const std::string& sql) {
    auto rs = db_.pool()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // A stored paper of `periode` whose ATMR is `atmr`, saved at `at`.
  void Store(const std::string& periode, double atmr, const std::string& at) {
    tks::TksRasioWorkpaper w = tks::InitDefaultRasioWorkpaper(periode);
    w.kpmm.Set("totalAtmr", atmr);
    db_.pool()->Exec("INSERT INTO " + db_.name() +
                         ".tks_laporan (periode, tahun, semester, rasio_workpaper, updated_at) "
                         "VALUES (?, 2025, 2, ?, ?)",
                     {periode, json::Encode(tks::ToJson(w)), at});
  }
  std::string Error(const std::string& periode) {
    try {
      papers_->FindStoredWorkpaper(Context(), periode);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  PooledScratchDb db_;
  std::unique_ptr<TksService> svc_;
  std::unique_ptr<TksWorkpaperService> papers_;
};

TEST_F(TksStoredWorkpaper, ThePaperThatServesAPeriodAsStored) {
  EXPECT_EQ(Error("20251130"), "tabel tks_laporan tidak ditemukan");
  svc_->EnsureTables(Context());
  EXPECT_EQ(Error("20251130"), "kertas kerja TKS belum ditemukan");
  Store("20251130", 1100, "2026-01-05 10:00:00");
  Store("20251231", 1200, "2026-02-01 09:00:00");
  Store("20251215", 1215, "2026-01-20 09:00:00");
  // Rows without a paper are passed over, the newest one included.
  db_.Exec("INSERT INTO " + db_.name() +
           ".tks_laporan (periode, tahun, semester, rasio_workpaper, updated_at) "
           "VALUES ('202510', 2025, 2, NULL, '2026-03-01'), ('20250930', 2025, 2, '', '2026-03-02')");
  const std::string before = Scalar("CHECKSUM TABLE " + db_.name() + ".tks_laporan");
  struct Case {
    const char* periode;
    const char* want;
    double atmr;
  } cases[] = {
      {"2025-11-30", "20251130", 1100}, {"202512", "20251231", 1200},  // the greatest period the month begins
      {"20251215", "20251215", 1215},   {"202510", "20251231", 1200},  // no paper of the month: the most recently saved
      {"2025-09-30", "20251231", 1200}, {"", "20251231", 1200},
      {"202%30", "20251231", 1200},  // a wildcard matches only itself
  };
  for (const auto& c : cases) {
    const auto s = papers_->FindStoredWorkpaper(Context(), c.periode);
    EXPECT_EQ(s.periode, c.want) << c.periode;
    EXPECT_EQ(s.paper.periode, c.want) << c.periode;
    EXPECT_EQ(s.paper.kpmm.N("totalAtmr"), c.atmr) << c.periode;
  }
  EXPECT_EQ(Scalar("CHECKSUM TABLE " + db_.name() + ".tks_laporan"), before);

  db_.Exec("UPDATE " + db_.name() + ".tks_laporan SET rasio_workpaper = '{\"kpmm\": ' WHERE periode = '20251231'");
  EXPECT_NE(Error("202512").find("parse error"), std::string::npos) << Error("202512");
}

// The demo's history has no `id`: the codes' own order decides; a history with `id` is read in
// its order.
TEST_F(TksStoredWorkpaper, HistoricalCapitalAdequacyOfADay) {
  EXPECT_EQ(papers_->HistoricalKpmm(Context(), "2025-11-30"), std::nullopt);
  db_.Exec("CREATE TABLE " + db_.name() +
           ".ratio_history (tanggal VARCHAR(10) NOT NULL, kode_ratio VARCHAR(10) "
           "NOT NULL, nilai_ratio DECIMAL(12,4), PRIMARY KEY (tanggal, kode_ratio))");
  db_.Exec("INSERT INTO " + db_.name() +
           ".ratio_history VALUES ('2025-11-30', 'KPMM', 30), "
           "('2025-11-30', '0102', 5), ('2025-11-30', '0101', 24.3512), ('2025-12-31', 'car', 11), "
           "('2025-10-31', '0102', 7)");
  struct Case {
    const char* day;
    std::optional<double> want;
  } cases[] = {{"2025-11-30", 24.3512},
               {"2025-12-31", 11},
               {"2025-10-31", std::nullopt},
               {"2025-09-30", std::nullopt},
               {"", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(papers_->HistoricalKpmm(Context(), c.day), c.want) << c.day;

  db_.Exec("DROP TABLE " + db_.name() + ".ratio_history");
  db_.Exec("CREATE TABLE " + db_.name() +
           ".ratio_history (id INT PRIMARY KEY, tanggal DATE, kode_ratio VARCHAR(20), "
           "nilai_ratio DECIMAL(12,4))");
  db_.Exec("INSERT INTO " + db_.name() +
           ".ratio_history VALUES (3, '2025-11-30', '0101', 24), "
           "(2, '2025-11-30', ' Rasio KPMM ', 19.5), (1, '2025-11-30', '0204', 4)");
  EXPECT_EQ(papers_->HistoricalKpmm(Context(), "2025-11-30"), 19.5);
}

}  // namespace
}  // namespace rovalt::testing
