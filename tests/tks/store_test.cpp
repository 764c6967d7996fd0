// The report store on scratch databases: the table, the default report, save, load, delete and
// the bank profile.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "modules/tks/tks_service.h"
#include "scratch_db.h"

namespace rovalt::testing {
namespace {

using tks::TksService;

// Each test runs on its own scratch database plus a sibling reporting database. The service under
// test and the LAPBUL service share the scratch pool, and the settings callback reads settings_ at
// each call, so a test may fill the map after SetUp has run.
class TksStore : public ::testing::Test {
 protected:
  void SetUp() override {
    AdminExec("CREATE DATABASE " + Pel());
    pools_.SetPools(db_.pool(), nullptr, nullptr);
    // This must exist before SetLapbul below hands its raw pointer to the report service.
    lapbul_ = std::make_unique<lapbulsync::Service>(&pools_, nullptr, nullptr, db_.name());
    svc_ = std::make_unique<TksService>(db_.pool(), db_.name(), [this](const std::string& k) {
      auto it = settings_.find(k);
      return it == settings_.end() ? std::string() : it->second;
    });
    svc_->SetLapbul(lapbul_.get());
  }
  void TearDown() override {
    // The service goes first because it may still have a background task running on these
    // databases; its destructor waits for that task.
    svc_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + Pel());
  }
  std::string Pel() const { return db_.name() + "_pelaporan"; }
  // Returns the first column of the first row. No row and an SQL NULL both give "<null>", so an
  // expectation of "<null>" cannot tell the two apart.
  std::string Scalar(const std::string& sql) {
    auto rs = db_.pool()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // A LAPBUL bank profile and balance sheet under `prefix` in the reporting database.
  void LapbulTables(const std::string& prefix, const std::string& form01_rows) {
    db_.Exec(
        "CREATE TABLE " + Pel() + "." + prefix +
        "_lbi_2018_00 (id INT AUTO_INCREMENT PRIMARY KEY, "
        "sandi_bpr VARCHAR(255), nama_bpr VARCHAR(255), alamat_bpr VARCHAR(255), no_telepon VARCHAR(50))");
    // The code and the name are stored with spaces around them so that the tests show they are
    // trimmed on reading.
    db_.Exec("INSERT INTO " + Pel() + "." + prefix +
             "_lbi_2018_00 (sandi_bpr, nama_bpr, alamat_bpr, no_telepon) "
             "VALUES (' 600777 ', ' PT BPR LAPBUL ', 'Jl. Lapbul 7', '0274-1')");
    db_.Exec("CREATE TABLE " + Pel() + "." + prefix +
             "_lbi_2018_01 (id INT AUTO_INCREMENT PRIMARY KEY, "
             "sandi_kantor VARCHAR(3), sandi_pos VARCHAR(10), jumlah DECIMAL(20,2))");
    // form01_rows is spliced in as SQL text, so it must hold at least one tuple in the order
    // office, position code, amount.
    db_.Exec("INSERT INTO " + Pel() + "." + prefix +
             "_lbi_2018_01 (sandi_kantor, sandi_pos, jumlah) VALUES " + form01_rows);
  }

  // Declaration order matters: members are destroyed in reverse, so the service goes before the
  // settings map its callback reads and before the LAPBUL service, the pools and the database it
  // points to.
  PooledScratchDb db_;
  db::DBPool pools_;
  std::unique_ptr<lapbulsync::Service> lapbul_;
  std::map<std::string, std::string> settings_;
  std::unique_ptr<TksService> svc_;
};

TEST_F(TksStore, TableHasTheColumnsDefaultsAndKeys) {
  svc_->EnsureTables(Context());
  const std::string where = " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + db_.name() +
                            "' AND TABLE_NAME = 'tks_laporan'";
  EXPECT_EQ(Scalar("SELECT COUNT(*)" + where), "26");
  // MariaDB reports a default as an SQL expression, so string defaults carry quotes. A nullable
  // column without a default reads as the text NULL, while a NOT NULL column without one gives a
  // real SQL NULL, which Scalar turns into "<null>".
  struct Col {
    const char* name;
    const char* type;
    const char* def;
  } cols[] = {{"periode", "varchar(20)", "<null>"},
              {"bobot_bpr", "varchar(5)", "'B'"},
              {"status_audit_ekstern", "int(11)", "1"},
              {"nilai_komposit_gcg", "decimal(6,3)", "0.000"},
              {"status_lapor", "varchar(20)", "'Draft'"},
              {"rasio_workpaper", "longtext", "NULL"},
              {"created_at", "timestamp", "current_timestamp()"},
              {"jenis_laporan", "varchar(5)", "'0'"}};
  for (const auto& c : cols) {
    EXPECT_EQ(Scalar("SELECT COLUMN_TYPE" + where + " AND COLUMN_NAME = '" + c.name + "'"), c.type) << c.name;
    EXPECT_EQ(Scalar("SELECT COLUMN_DEFAULT" + where + " AND COLUMN_NAME = '" + c.name + "'"), c.def)
        << c.name;
  }
  // Ordering by SEQ_IN_INDEX makes the column order of a composite index part of the check:
  // "tahun,semester" would fail if the two were swapped.
  const std::string idx =
      "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS "
      "WHERE TABLE_SCHEMA = '" +
      db_.name() + "' AND TABLE_NAME = 'tks_laporan' AND INDEX_NAME = ";
  EXPECT_EQ(Scalar(idx + "'idx_periode'"), "periode");
  EXPECT_EQ(Scalar(idx + "'idx_tahun_semester'"), "tahun,semester");
  EXPECT_EQ(Scalar(idx + "'PRIMARY'"), "id");
  // NON_UNIQUE 0 means a unique index, which is what limits the table to one report per period.
  EXPECT_EQ(Scalar("SELECT NON_UNIQUE FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
                   db_.name() + "' AND TABLE_NAME = 'tks_laporan' AND INDEX_NAME = 'periode'"),
            "0");
  EXPECT_EQ(Scalar("SELECT TABLE_COLLATION FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                   db_.name() + "' AND TABLE_NAME = 'tks_laporan'"),
            "utf8mb4_unicode_ci");
}

// With no settings and no LAPBUL tables, each profile field falls back to its built-in value. The
// dashed date becomes the key 20250630, and June gives semester 1.
TEST_F(TksStore, DefaultReportFromTheFallbackProfileStoresNothing) {
  svc_->EnsureTables(Context());
  const tks::TksFullData d = svc_->GetLaporanByPeriode(Context(), "2025-06-30");
  // Id 0 marks a report that has no row; the count at the end confirms that reading did not insert
  // one.
  EXPECT_EQ(d.header.id, 0);
  EXPECT_EQ(d.header.periode, "20250630");
  EXPECT_EQ(d.header.tahun, 2025);
  EXPECT_EQ(d.header.semester, 1);
  EXPECT_EQ(d.header.sandi_bank, "600001");
  EXPECT_EQ(d.header.nama_bank, "PT BPR");
  EXPECT_EQ(d.header.modal_inti, 6'000'000'000);
  EXPECT_EQ(d.header.total_aset, 25'000'000'000);
  EXPECT_EQ(d.header.bobot_bpr, "B");
  EXPECT_EQ(d.header.status_lapor, "Draft");
  EXPECT_EQ(d.header.status_audit_ekstern, 1);
  EXPECT_DOUBLE_EQ(d.header.nilai_komposit_gcg, 1.0);
  EXPECT_EQ(d.header.predikat_gcg, "Sangat Baik");
  EXPECT_EQ(d.header.peringkat_komposit_risiko, 2);
  EXPECT_EQ(d.header.predikat_risiko, "Low to Moderate");
  EXPECT_EQ(d.gcg_factors.size(), 11u);
  EXPECT_EQ(d.risk_pillars.size(), 6u);
  EXPECT_TRUE(d.transparansi.is_object() && d.transparansi.empty());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + db_.name() + ".tks_laporan"), "0");
  EXPECT_TRUE(svc_->ListLaporan(Context()).empty());
}

// Precedence differs by field: the bank code comes from the settings (600123, not 600777), while
// the name comes from the LAPBUL profile although NAMA_BANK is set.
TEST_F(TksStore, ProfileTakesSettingsThenBankTotalRowsOfTheLapbulReport) {
  settings_["APP_SANDI_BANK"] = " 600123 ";
  settings_["NAMA_BANK"] = "PT BPR DARI SETELAN";
  // A branch row after the bank totals must not replace them.
  LapbulTables("202512_1",
               "('001', '1000000000', 1), ('000', '1000000000', 40000000000.70), "
               "(NULL, '3100000000', 9000000000), ('', '3000000000', 7), ('002', '1000000000', 5), "
               "('000', '3000000', 99)");
  const tks::BankProfile b = svc_->FetchRealBankProfile(Context(), "20251231");
  EXPECT_EQ(b.sandi_bank, "600123");
  EXPECT_EQ(b.nama_bank, "PT BPR LAPBUL");
  EXPECT_EQ(b.alamat_bank, "Jl. Lapbul 7");
  EXPECT_EQ(b.no_telp_bank, "0274-1");
  // The stored 40000000000.70 loses its fraction rather than rounding up to 40000000001. The
  // branch rows 001 and 002 are ignored.
  EXPECT_EQ(b.total_aset, 40'000'000'000);
  // The row with a NULL office counts as a bank total. Neither the later 7 under an empty office
  // nor the 99 under the shorter code 3000000 displaces it.
  EXPECT_EQ(b.modal_inti, 9'000'000'000);
  EXPECT_EQ(b.bobot_bpr, "B");
}

TEST_F(TksStore, SaveRecomputesKeepsIdCreatedAndWorkPaper) {
  tks::SaveTksRequest req;
  req.header.periode = "2025-12-31";
  req.header.tahun = 2025;
  req.header.semester = 2;
  // This class is deliberately wrong: the save works it out again from capital and assets and
  // stores A.
  req.header.bobot_bpr = "D";
  req.header.modal_inti = 10'000'000'000;
  req.header.total_aset = 5'000'000'000;
  req.header.status_audit_ekstern = 1;
  req.header.status_lapor = "Final";
  req.header.created_at = "2020-01-01T00:00:00+07:00";
  tks::GcgFactorResult f4;
  f4.factor_num = 4;
  f4.scores = tks::ScoreMap{};
  // The catalogue is indexed from 0, so entry 3 is factor 4. Scoring every indicator 5 gives that
  // factor a sum of 5.0, checked after loading.
  for (const auto& i : tks::GcgCatalogue()[3].indicators) (*f4.scores)[i.code] = {i.code, 5, 0, ""};
  req.gcg_factors = {f4};
  req.transparansi = json::Json{{"A0110", json::Json::array({json::Json{{"nama", "Budi"}}})}};

  const tks::TksFullData saved = svc_->SaveLaporan(Context(), req);
  EXPECT_EQ(saved.header.periode, "20251231");
  EXPECT_EQ(saved.header.bobot_bpr, "A");
  EXPECT_DOUBLE_EQ(saved.header.nilai_komposit_gcg, 1.4);
  // The rating is not the composite rounded: 1.4 would round to 1, yet 3 is expected with one
  // factor scored at the worst value.
  EXPECT_EQ(saved.header.peringkat_komposit_gcg, 3);
  EXPECT_EQ(saved.header.predikat_gcg, "Cukup Baik");
  EXPECT_EQ(saved.header.created_at, "2020-01-01T00:00:00+07:00");
  EXPECT_FALSE(saved.rasio_workpaper.has_value());
  const std::string t = db_.name() + ".tks_laporan";
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + t + " WHERE periode = '20251231'"), "1");
  EXPECT_EQ(
      Scalar("SELECT CONCAT(bobot_bpr, '|', nilai_komposit_gcg, '|', status_lapor, '|', tahun) FROM " + t),
      "A|1.400|Final|2025");
  const std::string id = Scalar("SELECT id FROM " + t);
  // Both values are written past the service, so the second save can be seen to leave them alone.
  db_.Exec("UPDATE " + t +
           " SET rasio_workpaper = '{\"rasioKpmm\": 12.5}', created_at = '2021-02-03 04:05:06'");

  // The undashed period must reach the row saved under the dashed one, and the id 999 in the
  // request must not replace the row's own id.
  req.header.periode = "20251231";
  req.header.status_lapor = "Draft";
  req.header.id = 999;
  svc_->SaveLaporan(Context(), req);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + t), "1");
  // The work paper is compared as text, including the space after the colon, so parsing and
  // encoding it again could show up as a difference.
  EXPECT_EQ(Scalar("SELECT CONCAT(id, '|', created_at, '|', rasio_workpaper, '|', status_lapor) FROM " + t),
            id + "|2021-02-03 04:05:06|{\"rasioKpmm\": 12.5}|Draft");
  EXPECT_NE(Scalar("SELECT updated_at FROM " + t), "<null>");

  // Loaded by the dashed period: the stored composites and lists, the stored work paper.
  const tks::TksFullData loaded = svc_->GetLaporanByPeriode(Context(), " 2025-12-31");
  EXPECT_EQ(std::to_string(loaded.header.id), id);
  EXPECT_DOUBLE_EQ(loaded.header.nilai_komposit_gcg, 1.4);
  EXPECT_DOUBLE_EQ(loaded.gcg_factors[3].penjumlahan_sph, 5.0);
  EXPECT_EQ(loaded.transparansi["A0110"][0]["nama"], "Budi");
  ASSERT_TRUE(loaded.rasio_workpaper.has_value());
  EXPECT_EQ((*loaded.rasio_workpaper)["rasioKpmm"], 12.5);
  // ReadStored hands back the work paper as raw text, while GetLaporanByPeriode returns it parsed.
  const auto stored = svc_->ReadStored(Context(), "2025-12-31");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->rasio_workpaper, "{\"rasioKpmm\": 12.5}");
  EXPECT_EQ(stored->header.peringkat_komposit_gcg, 3);

  svc_->DeleteLaporan(Context(), "2025-12-31");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + t), "0");
  // Deleting a period that has no row is not an error.
  EXPECT_NO_THROW(svc_->DeleteLaporan(Context(), "20251231"));
}

// EnsureTables is not called first, so the save must create the table itself. The database server
// does the date comparison, so today means its date.
TEST_F(TksStore, EmptyPeriodSavesUnderToday) {
  tks::SaveTksRequest req;
  svc_->SaveLaporan(Context(), req);
  EXPECT_EQ(Scalar("SELECT periode = DATE_FORMAT(CURDATE(), '%Y%m%d') FROM " + db_.name() + ".tks_laporan"),
            "1");
}

TEST_F(TksStore, LoadReplacesOnlyPlaceholders) {
  svc_->EnsureTables(Context());
  LapbulTables("202506_0", "('000', '1000000000', 33000000000), ('000', '3000000000', 8000000000)");
  const std::string t = db_.name() + ".tks_laporan";
  // Row 1 holds only placeholders and is replaced throughout. Row 2 has its own name, so its blank
  // address and phone stay blank and only the zero capital is filled, with 8000000000. Row 3 has a
  // placeholder name, so its blank phone and code are filled while its own address stays.
  struct Case {
    const char* periode;
    const char* values;  // nama, alamat, telp, sandi, total, modal
    const char* want;    // nama|alamat|telp|sandi|total|modal|class
  } cases[] = {
      {"20250630",
       "'PT BPR', 'Jl. Jenderal Sudirman No. 1', '(021) 555-0123', '600001', 120000000000, 25000000000",
       "PT BPR LAPBUL|Jl. Lapbul 7|0274-1|600777|33000000000|8000000000|B"},
      {"20250631", "'BPR Milik Sendiri', '', '', '600999', 130000000000, 0",
       "BPR Milik Sendiri|||600999|130000000000|8000000000|B"},
      {"20250632", "'PT BPR BANK ROVALT ARTHA', 'Jl. Sendiri', '', '', 0, 25000000000",
       "PT BPR LAPBUL|Jl. Sendiri|0274-1|600777|33000000000|8000000000|B"},
  };
  for (const auto& c : cases) {
    // The periods 20250631 and 20250632 are not real dates; they give each case a distinct unique
    // key within the month the LAPBUL tables cover. Class D must come back recomputed as B.
    db_.Exec("INSERT INTO " + t +
             " (periode, tahun, semester, nama_bank, alamat_bank, no_telp_bank, sandi_bank, "
             "total_aset, modal_inti, bobot_bpr, raw_data_json) VALUES ('" +
             c.periode + "', 2025, 1, " + c.values + ", 'D', 'bukan json')");
    const tks::TksFullData d = svc_->GetLaporanByPeriode(Context(), c.periode);
    const auto& h = d.header;
    EXPECT_EQ(h.nama_bank + "|" + h.alamat_bank + "|" + h.no_telp_bank + "|" + h.sandi_bank + "|" +
                  std::to_string(h.total_aset) + "|" + std::to_string(h.modal_inti) + "|" + h.bobot_bpr,
              c.want)
        << c.periode;
    // The raw data is not valid JSON, so the factor and pillar lists come from the defaults. The
    // disclosures are null here, unlike the empty object of a report that was never stored.
    EXPECT_EQ(d.gcg_factors.size(), 11u);
    EXPECT_EQ(d.risk_pillars.size(), 6u);
    EXPECT_TRUE(d.transparansi.is_null());
  }
}

TEST_F(TksStore, ReconnectRepointsAndChecksTheNewDatabase) {
  PooledScratchDb other;
  AdminExec("CREATE DATABASE " + other.name() + "_pelaporan");
  svc_->SetDB(other.pool(), other.name());
  EXPECT_EQ(svc_->getDB().main, other.name());
  EXPECT_EQ(svc_->getDB().pelaporan, other.name() + "_pelaporan");
  // SetDB creates the table in the background, so the test polls for it and gives up after a
  // minute.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string n;
  while (std::chrono::steady_clock::now() < deadline) {
    auto rs = other.pool()->Query("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                  other.name() + "' AND TABLE_NAME = 'tks_laporan'");
    n = *rs.rows[0][0];
    if (n == "1") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(n, "1");
  // An absent pool and an empty name change nothing.
  svc_->SetDB(nullptr, "");
  EXPECT_EQ(svc_->getDB().main, other.name());
  // The pool belongs to the local other, which is destroyed before TearDown runs, so the service
  // must be gone by then. The later reset in TearDown does nothing.
  svc_.reset();  // waits for the task before the databases go
  AdminExec("DROP DATABASE IF EXISTS " + other.name() + "_pelaporan");
}

}  // namespace
}  // namespace rovalt::testing
