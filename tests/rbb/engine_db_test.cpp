// The engine on the real MariaDB: a throwaway core database with the register and the master
// tables, and a reporting database holding one plan's tables copied from the masters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/database/database.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::rbb {
namespace {


// Tab puts this in front of the master's name, so rbb_0310 becomes table 202612_0_rbb_0310 in the
// reporting database.
constexpr const char* kPrefix = "202612_0";
// The plan tables that SetUp copies. Form 1000 is absent, and a later test depends on that to see
// a missing table being made.
const char* const kPlanForms[] = {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400", "rbb_0610",
                                  "rbb_0620", "rbb_0630", "rbb_0700", "rbb_0822"};

// Gives each test its own pair of databases with a complete, freshly seeded plan, so tests may
// drop, rename and overwrite freely. The register starts empty; a test adds the row that names the
// report and its core capital.
class RbbEngineDb : public ::testing::Test {
 protected:
  void SetUp() override {
    dbs_ = std::make_unique<rovalt::testing::ScratchCoreAndReporting>();
    main_ = dbs_->main();
    rep_ = dbs_->reporting();
    pool_ = dbs_->pool();
    pool_->Exec(
        "CREATE TABLE status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, kode_laporan "
        "VARCHAR(20) NOT NULL, nama_laporan VARCHAR(100) NOT NULL DEFAULT '', periode VARCHAR(20) "
        "NOT NULL DEFAULT '', tahun CHAR(4), bulan CHAR(2), status_lapor VARCHAR(50), "
        "tanggal_dibuat DATETIME, tanggal_update DATETIME, dibuat_oleh VARCHAR(50), "
        "jenis_pelaporan VARCHAR(50), no_surat TEXT, prefix_table VARCHAR(100))");
    svc_ = std::make_unique<RbbService>(pool_, main_);
    // The masters must exist before the loop below copies them. The call returns an error text or
    // nothing, so an empty result means success.
    ASSERT_FALSE(svc_->EnsureMasterTables(ctx_).has_value());
    for (const char* m : kPlanForms) {
      const std::string t = Tab(m);
      // LIKE copies columns, defaults and indexes but no rows, hence the second statement. SELECT
      // * carries the ids over, so a row has the same id in the plan as in the master.
      pool_->Exec("CREATE TABLE " + t + " LIKE `" + main_ + "`.`" + m + "`");
      pool_->Exec("INSERT INTO " + t + " SELECT * FROM `" + main_ + "`.`" + m + "`");
    }
  }
  void TearDown() override {
    // The service goes first, then the fixture's hold on the pool, and last the scratch databases
    // that both work on.
    svc_.reset();
    pool_.reset();
    dbs_.reset();
  }

  // Table names cannot be bound as parameters, so the quoted name is put into the SQL as text; it
  // is made of the fixture's own names and constants.
  std::string Tab(std::string_view master) const {
    return "`" + rep_ + "`.`" + kPrefix + "_" + std::string(master) + "`";
  }
  // Adds a report on the tested prefix. The number behind the bar in no_surat is read as core
  // capital: "S-1|50000000000" gives 50,000,000,000.
  void Register(const std::string& kode, const std::string& no_surat) {
    pool_->Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table, "
                "no_surat) VALUES (?, 'uji', '2026', ?, ?)",
                {kode, std::string(kPrefix), no_surat});
  }
  // Writes a cell directly, without any recalculation. A sandi that matches no row passes
  // unnoticed, so a mistyped code only shows in a later check.
  void Set(std::string_view master, std::string_view col, std::string_view sandi, double v) {
    pool_->Exec("UPDATE " + Tab(master) + " SET `" + std::string(col) + "` = ? WHERE sandi = ?",
                {v, std::string(sandi)});
  }
  // Gives no value both for a missing row and for a NULL cell, so a comparison with nullopt does
  // not tell the two apart.
  std::optional<double> Get(std::string_view master, std::string_view col, std::string_view sandi) {
    const db::ResultSet rs = pool_->Query(
        "SELECT `" + std::string(col) + "` FROM " + Tab(master) + " WHERE sandi = ?",
        {std::string(sandi)});
    if (rs.rows.empty() || !rs.rows[0][0]) return std::nullopt;
    return std::stod(*rs.rows[0][0]);
  }
  int64_t Count(const std::string& sql) {
    return std::stoll(*pool_->Query(sql).rows.at(0).at(0));
  }
  // Rows of the four six-column forms holding a value in X+1.
  int64_t FutureFilled() {
    int64_t n = 0;
    for (const char* m : {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400"})
      n += Count("SELECT COUNT(*) FROM " + Tab(m) + " WHERE proyeksi_des_next1 IS NOT NULL");
    // Only proyeksi_des_next1 is counted; a count of 0 means that the column is empty in all four
    // forms.
    return n;
  }
  // Joins the checksums of the plan tables into one string. Equal strings before and after a call
  // show that it left no change in the rows.
  std::string Checksums() {
    std::string out;
    for (const char* m : kPlanForms)
      out += *pool_->Query("CHECKSUM TABLE " + Tab(m)).rows.at(0).at(1) + ",";
    return out;
  }
  // Puts a value into both future columns of every row, so that a later clearing can be told from
  // columns that were empty all along.
  void FillFuture() {
    for (const char* m : {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400"})
      pool_->Exec("UPDATE " + Tab(m) + " SET proyeksi_des_next1 = 7, proyeksi_des_next2 = 9");
  }

  Context ctx_;
  std::unique_ptr<rovalt::testing::ScratchCoreAndReporting> dbs_;
  std::string main_, rep_;
  db::PoolPtr pool_;
  std::unique_ptr<RbbService> svc_;
};

// The limit is inclusive: 50,000,000,000 keeps the future columns, one less clears them, and a
// letter number without a bar counts as below.
TEST_F(RbbEngineDb, CoreCapitalRuleFollowsTheLetterNumber) {
  struct Case {
    const char* no_surat;
    bool kept;
  } cases[] = {{"S-1|49999999999", false}, {"S-1|50000000000", true}, {"S-1", false}};
  for (const Case& c : cases) {
    // Leaves a single register row, so that each case is decided by its own letter number.
    pool_->Exec("DELETE FROM status_pelaporan");
    Register("RBBPRK27", c.no_surat);
    FillFuture();
    const int64_t all = FutureFilled();
    // Changing 0330 recalculates no form, yet the capital rule is still applied at the end of the
    // cascade.
    const CascadeResult r = RecalculateCascade(*svc_, ctx_, kPrefix, " 0330 ");
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_TRUE(r.forms.empty());
    EXPECT_EQ(FutureFilled(), c.kept ? all : 0) << c.no_surat;
  }
  // Another module's row, and the realisation report, added later on the same prefix change
  // nothing: the plan's own row still decides, and the plan is still recalculated.
  pool_->Exec("DELETE FROM status_pelaporan");
  Register("RBBPRK27", "S-1|50000000000");
  Register("LAPBUL", "X|1");
  Register("REBPRK27", "R|1");
  FillFuture();
  const int64_t all = FutureFilled();
  const CascadeResult r = RecalculateCascade(*svc_, ctx_, kPrefix, "ALL");
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.modal_inti, 50'000'000'000);
  // The order matters: 0320 runs ahead of 0310, which takes over its profit.
  EXPECT_EQ(r.forms, (std::vector<std::string>{"0320", "0310", "0620", "0630", "0400"}));
  EXPECT_EQ(FutureFilled(), all);
  // Asking for the realisation stops the cascade: it is never recalculated.
  EXPECT_TRUE(RecalculateCascade(*svc_, ctx_, kPrefix, "ALL", "rebprk27").forms.empty());
}

TEST_F(RbbEngineDb, FailingRegisterReadFailsTheCascadeAndKeepsFutureColumns) {
  Register("RBBPRK27", "S-1|60000000000");
  FillFuture();
  const std::string before = Checksums();
  // Renaming the table makes the register unreadable while the rest of the database keeps working.
  pool_->Exec("RENAME TABLE status_pelaporan TO status_pelaporan_lama");
  const CascadeResult r = RecalculateCascade(*svc_, ctx_, kPrefix, "ALL");
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->find("gagal membaca register laporan"), std::string::npos) << *r.error;
  EXPECT_TRUE(r.forms.empty());
  // A failed read must not be taken as capital below the limit; that would wipe the future columns
  // of a plan that may keep them.
  EXPECT_EQ(Checksums(), before);
}

// A row saved while its recalculation cannot run stays saved, and the reply says why.
TEST_F(RbbEngineDb, SavedRowStandsAndCarriesTheRecalculationsCause) {
  Register("RBBPRK27", "S-1|60000000000");
  pool_->Exec("RENAME TABLE status_pelaporan TO status_pelaporan_lama");
  std::string warning;
  // The amount is text with dots between the thousands: "1.500.000" is stored as 1500000.
  const nlohmann::json row = {{"sandi", "1101010000"}, {"saldo_nov", "1.500.000"}};
  const int64_t id =
      SaveFormData(*svc_, ctx_, kPrefix, "0310", row, "RBBPRK27", EngineCascade(*svc_), &warning);
  EXPECT_GT(id, 0);
  EXPECT_NE(warning.find("gagal membaca register laporan"), std::string::npos) << warning;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Tab("rbb_0310") + " WHERE id = " + std::to_string(id) +
                  " AND saldo_nov = 1500000"),
            1);
  pool_->Exec("RENAME TABLE status_pelaporan_lama TO status_pelaporan");
  // Emptied so that the last check sees only what the second save writes, now that the register
  // can be read again.
  warning.clear();
  SaveFormData(*svc_, ctx_, kPrefix, "0310", row, "RBBPRK27", EngineCascade(*svc_), &warning);
  EXPECT_EQ(warning, "");
}

// A trigger refusing every update of one form stands in for a failing step.
TEST_F(RbbEngineDb, FailingStepEndsTheCascadeExceptWhereAnImportPassesOver) {
  struct Case {
    const char* failing;
    const char* code;
    bool error;
    std::vector<std::string> forms;
  } cases[] = {
      {"rbb_0620", "IMPORT", false, {"0320", "0310", "0630", "0400"}},
      {"rbb_0620", "ALL", true, {"0320", "0310"}},
      {"rbb_0320", "0320", true, {}},
  };
  Register("RBBPRK27", "S-1");
  // Gives 0320 an amount to add up, so its total rows have a new sum to store.
  Set("rbb_0320", "proyeksi_jun", "4101010100", 100);
  for (const Case& c : cases) {
    // Has to come before the trigger is created, because it updates 0320 itself, which the trigger
    // refuses in the last case.
    FillFuture();
    pool_->Exec("CREATE TRIGGER `" + rep_ + "`.uji_gagal BEFORE UPDATE ON " + Tab(c.failing) +
                " FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'uji gagal'");
    // Taken after the fill, so any later difference comes from the cascade alone.
    const std::string failing_before =
        *pool_->Query("CHECKSUM TABLE " + Tab(c.failing)).rows.at(0).at(1);
    const CascadeResult r = RecalculateCascade(*svc_, ctx_, kPrefix, c.code);
    // Dropped before the next round, which creates a trigger of the same name and fills the future
    // columns again.
    pool_->Exec("DROP TRIGGER `" + rep_ + "`.uji_gagal");
    EXPECT_EQ(r.error.has_value(), c.error) << c.code;
    if (r.error) {
      // The database's message arrives unchanged, without a prefix from the cascade.
      EXPECT_EQ(*r.error, "uji gagal") << c.code;
    }
    EXPECT_EQ(r.forms, c.forms) << c.code;
    EXPECT_EQ(*pool_->Query("CHECKSUM TABLE " + Tab(c.failing)).rows.at(0).at(1), failing_before);
    // The core-capital rule runs only after a cascade that did not end on a failure.
    EXPECT_EQ(FutureFilled() == 0, !c.error) << c.code;
  }
}

TEST_F(RbbEngineDb, CreditFormTotalsAndShares) {
  Register("RBBPRK27", "S-1");
  // Four rows of 25 make a total of 100 in 0630. In 0620 the amount lands on 0621 three times and
  // on 0627 once, so two rows hold 10 each.
  for (const char* s : {"0631", "0632", "0633", "0634"}) {
    Set("rbb_0630", "baki_debet_nov", s, 25);
    Set("rbb_0620", "baki_debet_nov", s == std::string("0634") ? "0627" : "0621", 10);
  }
  // A total of 3 gives shares that do not divide evenly: 1/3 is stored as 33.33 and 2/3 as 66.67.
  Set("rbb_0630", "proyeksi_des", "0631", 1);
  Set("rbb_0630", "proyeksi_des", "0632", 2);
  ASSERT_FALSE(RecalculateCascade(*svc_, ctx_, kPrefix, "0630").error);
  const db::ResultSet rs = pool_->Query(
      "SELECT TRIM(sandi), baki_debet_nov, baki_debet_nov_persen, proyeksi_des, "
      "proyeksi_des_persen FROM " + Tab("rbb_0630") + " ORDER BY sandi");
  std::vector<std::string> got;
  for (const db::Row& r : rs.rows) got.push_back(*r[0] + " " + *r[1] + " " + *r[2] + " " + *r[3] + " " + *r[4]);
  // The first row is the total, which gets a share of 100. Rows without an amount get 0.00, not
  // NULL.
  EXPECT_EQ(got, (std::vector<std::string>{"0630 100.00 100.00 3.00 100.00",
                                           "0631 25.00 25.00 1.00 33.33",
                                           "0632 25.00 25.00 2.00 66.67",
                                           "0633 25.00 25.00 0.00 0.00",
                                           "0634 25.00 25.00 0.00 0.00"}));
  const CascadeResult r = RecalculateCascade(*svc_, ctx_, kPrefix, "0620");
  EXPECT_EQ(r.forms, std::vector<std::string>{"0620"});
  // The rows 0621 and 0627, 10 + 10.
  EXPECT_EQ(Get("rbb_0620", "baki_debet_nov", "0620"), 20);
  // A 0620 table without its total row is still recalculated; nothing is stored.
  pool_->Exec("DELETE FROM " + Tab("rbb_0620") + " WHERE sandi = '0620'");
  EXPECT_EQ(RecalculateCascade(*svc_, ctx_, kPrefix, "0620").forms, std::vector<std::string>{"0620"});
}

TEST_F(RbbEngineDb, Form0400ReadsCapitalSectorAndStaffPlans) {
  // The capital is above the limit, so the future columns survive the cascade and can be checked
  // below.
  Register("RBBPRK27", "S-1|60000000000");
  // The kind of capital is given once with its description and twice as a bare code; all three
  // must be recognised. The NULL in the second row has to count as zero.
  pool_->Exec("INSERT INTO " + Tab("rbb_0700") +
              " (jenis_modal, kinerja_posisi_terakhir, proyeksi_des_next2) VALUES "
              "('01 - Modal Disetor', 100, 4), ('02', 20, NULL), ('03', 50, 1)");
  pool_->Exec("INSERT INTO " + Tab("rbb_0610") +
              " (sektor_ekonomi, baki_debet_nov, proyeksi_des) VALUES ('10', 70, 5), ('20', 40, 9)");
  // The two costs add up to the odd sum 10,000,001, so that halving it for June shows the
  // rounding.
  pool_->Exec("INSERT INTO " + Tab("rbb_0822") + " (biaya) VALUES (10000000), (1)");
  // A change in 0822 recalculates 0400 alone, although 0400 also reads the capital and sector
  // plans.
  const CascadeResult r = RecalculateCascade(*svc_, ctx_, kPrefix, "0822");
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.forms, std::vector<std::string>{"0400"});
  // The capital rows hold 100 + 20 = 120 and 100 + 20 + 50 = 170, and 120 / 170 gives 70.59
  // percent. Row 0402907 takes the largest sector, not the sum: 70 of 70 and 40, then 9 of 5 and
  // 9. Half of 10,000,001 is 5,000,000.5, rounded up to 5,000,001.
  struct Cell {
    const char* sandi;
    const char* col;
    double want;
  } cells[] = {
      {"0421121", "saldo_nov", 120},          {"0421111", "saldo_nov", 170},
      {"0421122", "saldo_nov", 170},          {"0421120", "saldo_nov", 70.59},
      {"0421121", "proyeksi_des_next2", 4},   {"0421111", "proyeksi_des_next2", 5},
      {"0402907", "saldo_nov", 70},           {"0402907", "proyeksi_des", 9},
      {"0422211", "proyeksi_jun", 5'000'001}, {"0422222", "proyeksi_jun", 5'000'001},
      {"0422211", "proyeksi_des", 10'000'001}, {"0422222", "proyeksi_des", 10'000'001},
  };
  for (const Cell& c : cells) EXPECT_EQ(Get("rbb_0400", c.col, c.sandi), c.want) << c.sandi << " " << c.col;
}

TEST_F(RbbEngineDb, CascadeProfitSourceByChangedForm) {
  Register("RBBPRK27", "S-1|0");
  // The two forms are given different profits on purpose, 5 here and 100 in 0320, so the result
  // shows which one was used.
  Set("rbb_0310", "proyeksi_jun", "3105020000", 5);
  Set("rbb_0320", "proyeksi_jun", "4101010100", 100);
  ASSERT_FALSE(RecalculateCascade(*svc_, ctx_, kPrefix, "0310").error);
  // After a change in 0310 its own profit stands, and the equity total is formed with that 5.
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "3105020000"), 5);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "3000000000"), 5);
  ASSERT_FALSE(RecalculateCascade(*svc_, ctx_, kPrefix, "0320").error);
  EXPECT_EQ(Get("rbb_0320", "proyeksi_jun", "4100000000"), 100);
  // After a change in 0320 its profit replaces the 5 in 0310 and passes into the total of
  // liabilities and equity.
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "3105020000"), 100);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "4000000000"), 100);
  // A core capital of 0 is below the limit, so the future column ends up NULL.
  EXPECT_EQ(Get("rbb_0400", "proyeksi_des_next1", "0421110"), std::nullopt);
}

TEST_F(RbbEngineDb, BatchSaveCountsExecutedUpdatesAndSkipsUnkeyedObjects) {
  Register("RBBPRK27", "S-1|49999999999");
  // Reads the row's real sandi first, to find the same row by code after the save.
  const std::string sandi15 =
      *pool_->Query("SELECT sandi FROM " + Tab("rbb_0320") + " WHERE id = 15").rows.at(0).at(0);
  BatchSaveRequest req;
  // This request uses prefix_alias and form_code, later ones prefix_table and form_alias; either
  // spelling has to be accepted.
  req.prefix_alias = kPrefix;
  req.form_code = "0320";
  // The first object is found by id, so its differing sandi is ignored. The second is found by
  // sandi, and its column name matches in any case. The third has neither key and is skipped,
  // which leaves two updates.
  req.rows = nlohmann::json::parse(R"([
      {"id": 15, "sandi": "9999999999", "proyeksi_jun": 123},
      {"sandi": "4101010100", "Proyeksi_Jun": "1.500", "proyeksi_des_next1": 5000},
      {"proyeksi_jun": 789}])");
  const BatchSaveResult r = BatchSaveFormRows(*svc_, ctx_, req);
  ASSERT_TRUE(r.success) << r.error.value_or("");
  EXPECT_EQ(r.updated_rows, 2);
  EXPECT_EQ(r.message.rfind("2 baris pada Form 0320 berhasil disimpan.", 0), 0u) << r.message;
  EXPECT_NE(r.message.find("Hitung ulang otomatis dijalankan pada form: 0320, 0310, 0400."),
            std::string::npos)
      << r.message;
  EXPECT_EQ(Get("rbb_0320", "proyeksi_jun", sandi15), 123);  // sandi of a keyed form never set
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Tab("rbb_0320") + " WHERE sandi = '9999999999'"), 0);
  // A single dot is read as a decimal point, so "1.500" becomes 1.5, whereas "1.500.000" elsewhere
  // is one and a half million.
  EXPECT_EQ(Get("rbb_0320", "proyeksi_jun", "4101010100"), 1.5);
  // The request carried 5000 for this column, but the capital is one below the limit, so nothing
  // remains in it.
  EXPECT_EQ(Get("rbb_0320", "proyeksi_des_next1", "4101010100"), std::nullopt);
}

TEST_F(RbbEngineDb, BatchSaveFailureRollsTheWholeBatchBack) {
  Register("RBBPRK27", "S-1|60000000000");
  pool_->Exec("INSERT INTO " + Tab("rbb_0610") +
              " (id, sandi, sektor_ekonomi, baki_debet_nov) VALUES (1, 'A', '10', 5), "
              "(2, 'B', '20', 6)");
  const std::string before = Checksums();
  BatchSaveRequest req;
  req.prefix_table = kPrefix;
  req.form_alias = "0610";
  // The first object is valid and is updated before the second fails on its 300-character sandi,
  // so there is a change to undo.
  req.rows = nlohmann::json::array(
      {{{"id", 1}, {"baki_debet_nov", 999}}, {{"id", 2}, {"sandi", std::string(300, 'x')}}});
  const BatchSaveResult r = BatchSaveFormRows(*svc_, ctx_, req);
  EXPECT_FALSE(r.success);
  ASSERT_TRUE(r.error);
  // The row number in the message counts from one: the second object is "ke-2".
  EXPECT_EQ(r.error->rfind("gagal menyimpan baris ke-2 Form 0610", 0), 0u) << *r.error;
  // The 999 written for the first row must be gone as well.
  EXPECT_EQ(Checksums(), before);
  // 0700 rows are identified by id only.
  req.form_alias = "0700";
  // Although the object carries a sandi, it does not identify a row in 0700. It is skipped, and
  // the save succeeds with no updates.
  req.rows = nlohmann::json::array({{{"sandi", "070100000000"}, {"proyeksi_jun", 5}}});
  const BatchSaveResult none = BatchSaveFormRows(*svc_, ctx_, req);
  EXPECT_TRUE(none.success) << none.error.value_or("");
  EXPECT_EQ(none.updated_rows, 0);
}

TEST_F(RbbEngineDb, BatchSaveMakesAMissingTableAndKeepsParentsOfBranchKindsOnly) {
  Register("RBBPRK27", "S-1|0");
  BatchSaveRequest req;
  req.prefix_table = kPrefix;
  // The fixture made no table for form 1000, so the save has to create it before it can run the
  // update.
  req.form_code = "1000";
  req.rows = nlohmann::json::parse(R"([{"id": 1, "alasan": "x"}])");
  const BatchSaveResult made = BatchSaveFormRows(*svc_, ctx_, req);
  ASSERT_TRUE(made.success) << made.error.value_or("");
  EXPECT_EQ(made.updated_rows, 1);  // executed, though no row matched
  // Works only because the save above has created the table. Both rows start without a parent
  // office.
  pool_->Exec("INSERT INTO " + Tab("rbb_1000") + " (id, kantor_induk) VALUES (1, ''), (2, '')");
  // "21 - Kantor Cabang" is stored as its code 21 and keeps the parent. Code 11 does not, so its
  // parent is stored empty although one was sent. The id may be text, and "Rp 1.500.000" loses its
  // currency mark and dots.
  req.rows = nlohmann::json::parse(R"([
      {"id": 1, "jaringan_kantor": "21 - Kantor Cabang", "kantor_induk": "001"},
      {"id": "2", "jaringan_kantor": "11", "kantor_induk": "001", "biaya_investasi": "Rp 1.500.000"}])");
  ASSERT_TRUE(BatchSaveFormRows(*svc_, ctx_, req).success);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Tab("rbb_1000") +
                  " WHERE id = 1 AND kantor_induk = '001' AND jaringan_kantor = '21'"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Tab("rbb_1000") +
                  " WHERE id = 2 AND kantor_induk = '' AND biaya_investasi = 1500000"),
            1);
  req.rows = nlohmann::json::array();
  const BatchSaveResult none = BatchSaveFormRows(*svc_, ctx_, req);
  EXPECT_TRUE(none.success);
  // An empty list is not an error; it still starts the recalculation.
  EXPECT_EQ(none.message, "Tidak ada baris berubah; kalkulasi ulang dijalankan.");
}

// The balance-sheet identity over the stored rows, summed by the SQL of this test: "-/-" rows
// deducted, the current-year profit taken from 0320.
void ExpectBalanced(const db::PoolPtr& pool, const std::string& t0310,
                    const std::string& t0320, std::string_view col) {
  const std::string c = "`" + std::string(col) + "`";
  // A row whose pos_pos contains "-/-" enters the sum with a minus sign. COALESCE turns the NULL
  // of an empty sum into 0.
  const std::string signed_sum = "COALESCE(SUM(IF(pos_pos LIKE '%-/-%', -" + c + ", " + c + ")), 0)";
  // Returns four cells: assets and liabilities with equity as summed here, then the two totals
  // stored in 0310. The total rows are left out of the sums, or they would be counted twice. The
  // profit row of 0310 is left out too, because the profit comes from 0320.
  const db::ResultSet rs = pool->Query(
      "SELECT (SELECT " + signed_sum + " FROM " + t0310 +
      " WHERE sandi LIKE '1%' AND sandi <> '1000000000'), (SELECT " + signed_sum + " FROM " +
      t0310 + " WHERE sandi LIKE '2%' AND sandi <> '2000000000') + (SELECT " + signed_sum +
      " FROM " + t0310 + " WHERE sandi LIKE '3%' AND sandi NOT IN ('3000000000', '3105020000')) + "
      "(SELECT COALESCE(" + c + ", 0) FROM " + t0320 + " WHERE sandi = '3104040400'), "
      "(SELECT " + c + " FROM " + t0310 + " WHERE sandi = '1000000000'), (SELECT " + c + " FROM " +
      t0310 + " WHERE sandi = '4000000000')");
  const db::Row& r = rs.rows.at(0);
  const double assets = std::stod(*r[0]), pasiva = std::stod(*r[1]);
  // A column of zeros would balance as well, so an empty projection must fail here.
  EXPECT_NE(assets, 0) << col;
  EXPECT_DOUBLE_EQ(assets, pasiva) << col;
  EXPECT_DOUBLE_EQ(std::stod(*r[2]), assets) << col;
  EXPECT_DOUBLE_EQ(std::stod(*r[3]), pasiva) << col;
}

TEST_F(RbbEngineDb, AutoProjectBalancesEveryProjectedColumn) {
  Register("RBBPRK27", "S-1|60000000000");
  // An uneven amount, so that growth gives fractions and the rounding is put to the test. Together
  // with the 14,321,099 on row 1299000000 it makes 12,360,000,000.
  const double d_kredit = 12'345'678'901;
  struct Seed {
    const char* form;
    const char* sandi;
    double des_prev;
  } seeds[] = {{"rbb_0310", "1101010000", 800'000'000},  {"rbb_0310", "1103010000", 2'000'000'000},
               {"rbb_0310", "1104010100", d_kredit},     {"rbb_0310", "1104020000", 300'000'000},
               {"rbb_0310", "1202010000", 900'000'000},  {"rbb_0310", "1202020000", 400'000'000},
               {"rbb_0310", "2102010100", 5'000'000'000}, {"rbb_0310", "2102020100", 6'000'000'000},
               {"rbb_0310", "2201010000", 700'000'000},  {"rbb_0310", "3101010000", 4'000'000'000},
               {"rbb_0310", "3101020000", 1'000'000'000}, {"rbb_0310", "3105010000", 250'000'000},
               {"rbb_0310", "3105020000", 120'000'000},  {"rbb_0310", "1299000000", 14'321'099},  {"rbb_0320", "4101010202", 1'500'000'000},
               {"rbb_0320", "5101010100", 600'000'000},  {"rbb_0320", "5106010100", 400'000'000},
               {"rbb_0320", "5300000000", 90'000'000}};
  // Only the base column is filled; what the later columns hold comes from the projection.
  for (const Seed& s : seeds) Set(s.form, "proyeksi_des_prev", s.sandi, s.des_prev);
  pool_->Exec("INSERT INTO " + Tab("rbb_0700") +
              " (jenis_modal, kinerja_proyeksi_des_prev) VALUES ('01 - Modal Disetor', 3000000000)");
  AutoProjectRequest req;
  req.prefix_table = kPrefix;
  req.kredit_growth_pct = 10, req.dpk_growth_pct = 8, req.other_asset_pct = 5;
  req.pend_bunga_pct = 10, req.beban_bunga_pct = 8, req.beban_ops_pct = 6, req.modal_growth_pct = 5;
  const AutoProjectResult r = AutoProject(*svc_, ctx_, req);
  EXPECT_EQ(r.message.rfind("Proyeksi cepat berhasil dibuat pada form (0320, 0310", 0), 0u)
      << r.message;
  // One year of growth at 10 percent: 12,345,678,901 becomes 13,580,246,791.1 and is stored as
  // 13,580,246,791.
  EXPECT_EQ(Get("rbb_0310", "proyeksi_des", "1104010100"), std::round(d_kredit * 1.1));
  // The last column lies two years further on, so the growth compounds three times. Rounding
  // happens once, on the final amount, not from year to year.
  EXPECT_EQ(Get("rbb_0310", "proyeksi_des_next2", "1104010100"),
            std::round(d_kredit * std::pow(1.1, 3)));
  for (std::string_view col : {"proyeksi_jun", "proyeksi_des", "proyeksi_des_next1",
                               "proyeksi_des_next2"})
    ExpectBalanced(pool_, Tab("rbb_0310"), Tab("rbb_0320"), col);

  // A second balancing must find nothing to do, which shows that the projection stored a sheet
  // that is already even.
  const AutoProjectResult again = AutoBalanceNeraca(*svc_, ctx_, kPrefix);
  EXPECT_EQ(again.message, "Neraca sudah seimbang (selisih Rp 0).");
  const RbbProjectionSummary s = GetProjectionSummary(*svc_, ctx_, kPrefix);
  // The six amount columns from saldo_nov to proyeksi_des_next2, thus also the two that the
  // projection does not fill.
  ASSERT_EQ(s.periods.size(), 6u);
  for (const RbbPeriodMetrics& m : s.periods) EXPECT_TRUE(m.is_balanced) << m.period_key;
}

TEST_F(RbbEngineDb, AutoProjectBalancesWithoutPlacementsToGrow) {
  Register("RBBPRK27", "S-1|60000000000");
  // Adds a small odd amount by id to a further row of the income statement, beside the round
  // figure below.
  pool_->Exec("UPDATE " + Tab("rbb_0320") + " SET proyeksi_des_prev = 10 WHERE id = 15");
  Set("rbb_0320", "proyeksi_des_prev", "4101010100", 1'000'000);
  // No base is set for row 1103010000, the placements, so there is nothing to grow there and the
  // balance has to be found without it.
  for (const char* row : {"1101010000", "1104010100", "2102010100", "3101010000"})
    Set("rbb_0310", "proyeksi_des_prev", row, 4'000'000);
  AutoProjectRequest req;
  req.prefix_table = kPrefix;
  req.kredit_growth_pct = 10, req.dpk_growth_pct = 8, req.other_asset_pct = 5;
  req.pend_bunga_pct = 10, req.beban_bunga_pct = 8, req.beban_ops_pct = 6, req.modal_growth_pct = 5;
  AutoProject(*svc_, ctx_, req);
  for (std::string_view col : {"proyeksi_jun", "proyeksi_des", "proyeksi_des_next1",
                               "proyeksi_des_next2"})
    ExpectBalanced(pool_, Tab("rbb_0310"), Tab("rbb_0320"), col);
  // An empty list means that no column needed a correction any more.
  EXPECT_TRUE(AutoBalanceNeraca(*svc_, ctx_, kPrefix).balanced_cols.empty());
}

TEST_F(RbbEngineDb, AutoProjectBelowThresholdStillProjectsTheCapitalPlan) {
  Register("RBBPRK27", "S-1|49999999999");
  Set("rbb_0310", "proyeksi_des_prev", "1101010000", 1000);
  Set("rbb_0310", "proyeksi_des_prev", "3101010000", 1000);
  Set("rbb_0320", "proyeksi_des_prev", "4101010202", 100);
  pool_->Exec("INSERT INTO " + Tab("rbb_0700") +
              " (jenis_modal, kinerja_proyeksi_des_prev) VALUES ('01', 1000)");
  AutoProjectRequest req;
  req.prefix_table = kPrefix;
  req.modal_growth_pct = 10;
  const AutoProjectResult r = AutoProject(*svc_, ctx_, req);
  EXPECT_NE(std::find(r.updated_forms.begin(), r.updated_forms.end(), "0700"),
            r.updated_forms.end());
  // Growth of 10 percent on 1000 compounds to 1210 after two years and 1331 after three. The
  // capital plan keeps these years below the limit, while the check that follows finds them
  // cleared in the four six-column forms.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + Tab("rbb_0700") +
                  " WHERE proyeksi_des_next1 = 1210 AND proyeksi_des_next2 = 1331"),
            1);
  EXPECT_EQ(FutureFilled(), 0);
  EXPECT_EQ(Get("rbb_0320", "proyeksi_jun", "4101010202"), 50);  // half a year of a flow
}

TEST_F(RbbEngineDb, AutoBalancePlugRowsAndTheirAbsence) {
  Register("RBBPRK27", "S-1|0");
  // Liabilities exceed assets by 200 in June: placements absorb it.
  Set("rbb_0310", "proyeksi_jun", "1101010000", 1000);
  // June has assets of 1000 + 50 = 1050 against 1250, so the placements rise by the missing 200 to
  // 250.
  Set("rbb_0310", "proyeksi_jun", "1103010000", 50);
  Set("rbb_0310", "proyeksi_jun", "2101000000", 1250);
  // Assets exceed liabilities by 200 in December with placements of 150: borrowings take it.
  Set("rbb_0310", "proyeksi_des", "1101010000", 1050);
  // December has 1050 + 150 = 1200 against 1000. Taking 200 from placements of 150 would leave
  // them negative, so they stay and borrowings rise from 0 to 200.
  Set("rbb_0310", "proyeksi_des", "1103010000", 150);
  Set("rbb_0310", "proyeksi_des", "2101000000", 1000);
  const AutoProjectResult r = AutoBalanceNeraca(*svc_, ctx_, kPrefix);
  EXPECT_EQ(r.balanced_cols, (std::vector<std::string>{"proyeksi_jun", "proyeksi_des"}));
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "1103010000"), 250);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_des", "1103010000"), 150);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_des", "2201010000"), 200);
  // Below the limit the future columns are not balanced, and no plug may appear in them.
  EXPECT_EQ(Get("rbb_0310", "proyeksi_des_next1", "1103010000"), std::nullopt);

  // Without the plug row the balance is refused, and nothing of 0310 is written.
  pool_->Exec("DELETE FROM " + Tab("rbb_0310") + " WHERE sandi = '1103010000'");
  // Creates a new gap in June, so the missing row is really needed.
  Set("rbb_0310", "proyeksi_jun", "2101000000", 5000);
  // Taken after the row is removed and the gap is made, so it compares only what the refused call
  // does.
  const std::string before = Checksums();
  try {
    AutoBalanceNeraca(*svc_, ctx_, kPrefix);
    // Reached only if the call returns normally, which would mean that the gap went unreported.
    ADD_FAILURE() << "balanced without a plug row";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "baris penyeimbang 1103010000/2201010000 tidak ada di Form 0310");
  }
  EXPECT_EQ(Checksums(), before);
}

// An income statement edited without a recalculation: the plug is computed with its profit, so
// that profit is what the stored sheet must carry afterwards.
TEST_F(RbbEngineDb, AutoBalanceStoresTheProfitItBalancedWith) {
  Register("RBBPRK27", "S-1|0");
  // Assets and equity both stand at 100, so 0310 looks balanced by itself. The income of 30 in
  // 0320 is what opens the gap.
  Set("rbb_0310", "proyeksi_jun", "1101010000", 100);
  Set("rbb_0310", "proyeksi_jun", "3101010000", 100);
  Set("rbb_0320", "proyeksi_jun", "4101010100", 30);
  const AutoProjectResult r = AutoBalanceNeraca(*svc_, ctx_, kPrefix);
  EXPECT_EQ(r.balanced_cols, std::vector<std::string>{"proyeksi_jun"});
  // With the profit of 30 the other side comes to 130, so placements take 30 and both totals end
  // at 130.
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "1103010000"), 30);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "3105020000"), 30);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "1000000000"), 130);
  EXPECT_EQ(Get("rbb_0310", "proyeksi_jun", "4000000000"), 130);
  // If the profit had not been stored with the plug, this second call would find a difference
  // again.
  EXPECT_EQ(AutoBalanceNeraca(*svc_, ctx_, kPrefix).message, "Neraca sudah seimbang (selisih Rp 0).");
}

}  // namespace
}  // namespace rovalt::rbb
