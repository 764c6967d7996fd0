// CR006 on generated demo banks (both generations): the form against the test's own SQL over the
// loans, their transactions and the day's snapshot; the working table intact after a stop and
// after a failure; the missing snapshot; and the rules the form is built from, as tables.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/report_target.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_workers.h"

namespace rovalt::testing {
namespace {

using namespace rovalt::obox;

TEST(Cr006Rules, RowCountFromSetting) {
  const struct {
    const char* value;
    int n, limit;
  } cases[] = {{"abc", 100, 300}, {"0", 100, 300},  {"-5", 100, 300}, {" 50", 100, 300},
               {"50 ", 100, 300}, {"", 100, 300},   {"50", 50, 300},   {"150", 150, 450},
               {"1", 1, 300},     {"+7", 100, 300}, {"20", 20, 300}};
  for (const auto& c : cases) {
    const int n = ParseJumlahData(c.value);
    EXPECT_EQ(n, c.n) << "'" << c.value << "'";
    EXPECT_EQ(std::max(300, 3 * n), c.limit) << "'" << c.value << "'";
  }
}

TEST(Cr006Rules, CollateralCodeAndValue) {
  const struct {
    const char* jenis;
    const char* ikatan;
    const char* sandi;
    std::optional<double> v;
    double x;
    bool from_agunan, type5_213;
    const char* code;
    int64_t value;
  } cases[] = {
      {"5", "h", "1", 700, 900, false, false, "212", 900},
      {"5", "K", "1", 700, 900, false, false, "213", 900},
      {"5", "Z", "1", 700, 900, false, false, "299", 900},
      {"5", "z", "1", 700, 900, false, true, "213", 900},
      {"5", "", "1", 700, 900, false, false, "299", 900},
      {"5", "q", "177", 700, 900, false, false, "177", 900},
      {"6", "c", "", 0, 900, false, false, "202", 900},
      {"6", "e", "", 0, 900, false, false, "203", 900},
      {"6", "f", "", 0, 900, false, false, "204", 900},
      {"6", "g", "", 0, 900, false, false, "210", 900},
      {"6", "x", "", 0, 900, false, false, "205", 900},
      {"6", "", "", 0, 900, false, false, "205", 900},
      {"6", "cc", "", 0, 900, false, false, "205", 900},
      {"8", "h", "212", 0, 900, false, false, "299", 900},
      {"9", "h", "", 0, 900, false, false, "212", 900},
      {"9", "k", "", 0, 900, false, false, "213", 900},
      {"9", "z", "", 0, 900, false, false, "213", 900},
      {"9", "", "", 0, 900, false, false, "213", 900},
      {"9", "c", "299", 0, 900, false, false, "299", 900},
      {"1", "h", "101", 0, 900, false, false, "101", 900},
      {"55", "h", "201", 0, 900, false, false, "201", 900},
      {" 5 ", " H ", "", 0, 900, false, false, "212", 900},
      // The value: the collateral's own only when preferred and above 0, else the loan's.
      {"1", "", "101", 800, 900, true, false, "101", 800},
      {"1", "", "101", 800, 900, false, false, "101", 900},
      {"1", "", "101", 800, 0, false, false, "101", 800},
      {"1", "", "101", 800, 0, true, false, "101", 800},
      {"1", "", "101", std::nullopt, 250.5, true, false, "101", 251},
      {"1", "", "101", 0, 0, true, false, "101", 0},
      {"1", "", "101", 800.5, -3, false, false, "101", 801},
  };
  for (const auto& c : cases) {
    const AgunanResult r =
        ApplyAgunanRule(AgunanRow{c.jenis, c.ikatan, c.sandi, c.v}, c.x, c.from_agunan, c.type5_213);
    EXPECT_EQ(r.code, c.code) << c.jenis << "/" << c.ikatan;
    EXPECT_EQ(r.value, c.value) << c.jenis << "/" << c.ikatan << " x=" << c.x;
  }
  // No collateral: no code, the loan's value rounded whatever its sign.
  for (const auto& [x, v] : std::vector<std::pair<double, int64_t>>{{250.5, 251}, {0, 0}, {-2.5, -3}}) {
    const AgunanResult r = ApplyAgunanRule(std::nullopt, x, true, true);
    EXPECT_EQ(r.code, "");
    EXPECT_EQ(r.value, v) << x;
  }
}

TEST(Cr006Rules, SharedConversions) {
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"L", "1"}, {"DP", "2"}, {"DPK", "2"}, {"KL", "3"}, {"D", "4"}, {"M", "5"},
           {" KL ", "3"}, {"l", "0"}, {"X", "0"}, {"", "0"}}) {
    EXPECT_EQ(MapKolekToNum(in), out) << in;
  }
  const auto text = [](const char* s) { return utils::DbValue::Bytes(s); };
  EXPECT_TRUE(ParseDateAny(text("2025-12-31")));
  EXPECT_EQ(ParseDateAny(text("2025-12-31 23:59:58"))->second, 58);
  for (const char* bad : {"20251231", "2025-02-30", "2025-12-31T10:00:00", "", "2025-12-31 24:00:00"})
    EXPECT_FALSE(ParseDateAny(text(bad))) << bad;
  EXPECT_FALSE(ParseDateAny(utils::DbValue::Null()));
  EXPECT_FALSE(ParseDateAny(utils::DbValue::Int(20251231)));

  for (const auto& [in, ymd, valid] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"2024-01-15", "20240115", true}, {"20240115", "20240115", true},
           {"202402", "20240229", true}, {"20251231", "20251231", true}}) {
    const PeriodeDate p = ParsePeriodeDate(in);
    EXPECT_EQ(p.ymd, ymd) << in;
    EXPECT_EQ(p.valid, valid) << in;
  }
  for (const char* bad : {"", "abc", "20251232", "202513", "2025"}) {
    const PeriodeDate p = ParsePeriodeDate(bad);
    EXPECT_FALSE(p.valid) << bad;
    EXPECT_EQ(p.ymd, YmdDate(TodayJakarta())) << bad;
  }
  EXPECT_EQ(CleanIDNumber("12.345-678/90"), "1234567890");
  EXPECT_EQ(CleanIDNumber(" 1,2 "), "12");
  EXPECT_EQ(CleanIDNumber("12345678901234567890123456789"), "1234567890123456789012345");
}

// A demo bank of one generation with the form's template, its working table, OBX_JUMLAH_DATA 20
// and disbursements of the test's own in the fortnight that ends on 2025-12-31.
class Cr006Bank : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    bank_.LoadDemo(GetParam());
    if (HasFatalFailure()) return;
    main_ = bank_.pools().GetMain();
    for (const std::string& sql : service::patch::BuildMasterQueries(bank_.main(), false, false)) {
      if (sql.find("obx_cr_006") == std::string::npos) continue;
      if (auto prepared = service::patch::PrepareMasterQuery(sql)) main_->Exec(*prepared);
    }
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(bank_.main() + "_pelaporan"));
    work_ = bank_.R("20251231_0_obx_cr_006");
    bank_.Exec("CREATE TABLE " + work_ + " LIKE " + bank_.M("obx_cr_006"));
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") +
               " (KEYNAME, KEYVALUE) VALUES ('OBX_JUMLAH_DATA', '20')");
    AddDisbursements();
    sysparam_ = std::make_unique<service::SysParamService>(bank_.cfg(), bank_.pools());
    target_ = std::make_shared<service::ReportTarget>();
    target_->pool = main_;
    target_->main_name = bank_.main();
    target_->reporting_name = bank_.main() + "_pelaporan";
  }

  // 34 loans open on 2025-12-31 get a disbursement on one of the fourteen days; the first also
  // one the day before the window, the second a second one in it, the third's only one is a
  // '140', the fourth's an adjustment, the fifth's has no description.
  void AddDisbursements() {
    const std::string snap =
        GetParam() == 2 ? bank_.M("kredit_history") + " h WHERE h.tanggal = '2025-12-31' AND"
                        : db::QuoteIdent(bank_.main() + "_re", "kredit_251231") + " h WHERE";
    const db::ResultSet loans = bank_.Query(
        "SELECT b.no_rekening FROM " + bank_.M("kredit") + " b WHERE b.no_rekening IN (SELECT "
        "h.no_rekening FROM " + snap + " h.baki_debet > 0) AND b.type_kredit = '100' "
        "ORDER BY b.no_rekening LIMIT 34");
    ASSERT_GE(loans.rows.size(), 30u);
    const int64_t base = std::stoll(bank_.One("SELECT IFNULL(MAX(kretrans_id), 0) FROM " + bank_.M("kretrans")));
    std::string sql = "INSERT INTO " + bank_.M("kretrans") +
                      " (kretrans_id, no_rekening, tgl_trans, my_kode_trans, kode_trans, pokok, "
                      "bunga, denda, keterangan) VALUES ";
    std::vector<db::Value> args;
    int64_t id = base;
    auto row = [&](const std::string& no, const std::string& day, const char* kode,
                   std::optional<std::string> ket) {
      sql += (id > base ? ", " : "") + std::string("(?, ?, ?, 100, ?, 5000000, 0, 0, ?)");
      args.insert(args.end(), {++id, no, day, std::string(kode),
                               ket ? db::Value(*ket) : db::Value(db::Null{})});
    };
    for (size_t i = 0; i < loans.rows.size(); ++i) {
      const std::string no = *loans.rows[i][0];
      char day[16];
      std::snprintf(day, sizeof day, "2025-12-%02zu", 18 + i % 14);
      const char* kode = i == 2 ? "140" : "100";
      std::optional<std::string> ket = i == 3 ? "Penyesuaian pencairan" : "REALISASI KREDIT";
      if (i == 4) ket.reset();
      row(no, day, kode, ket);
      if (i == 0) row(no, "2025-12-17", "100", std::string("REALISASI KREDIT"));
      if (i == 1) row(no, "2025-12-31", "100", std::string("REALISASI KREDIT"));
    }
    bank_.Exec(sql, args);
  }

  ObxJob Job(std::stop_token stop = {}) {
    ObxJob job;
    job.code = "cr006";
    job.periode = "20251231";
    job.prefix = "20251231_0";
    job.target = target_;
    job.ctx = Context(stop);
    job.sysparam = sysparam_.get();
    job.report = [this](int pct, const std::string& msg) {
      std::lock_guard lk(mu_);
      last_ = {pct, msg};
    };
    return job;
  }

  std::string Checksum() { return *bank_.Query("CHECKSUM TABLE " + work_).rows[0][1]; }

  // The error the run ended with, "" for success.
  static std::string Run(const ObxJob& job) {
    try {
      RunCr006(job);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  Bank bank_;
  db::PoolPtr main_;
  std::string work_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::shared_ptr<service::ReportTarget> target_;
  std::mutex mu_;
  std::pair<int, std::string> last_;
};

TEST_P(Cr006Bank, TopLoansMatchTheirOwnQuery) {
  ASSERT_EQ(Run(Job()), "");
  EXPECT_EQ(last_, (std::pair<int, std::string>{100, "✅ Form CR006 selesai."}));

  const bool gen2 = GetParam() == 2;
  const std::string snap = gen2 ? "JOIN " + bank_.M("kredit_history") +
                                      " d ON d.no_rekening = b.no_rekening AND d.tanggal = '2025-12-31'"
                                : "LEFT JOIN " + db::QuoteIdent(bank_.main() + "_re", "kredit_251231") +
                                      " d ON d.no_rekening = b.no_rekening";
  const std::string join = gen2 ? "JOIN " : "LEFT JOIN ";
  const std::string clean =
      "REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(NULLIF(TRIM(b.no_rekening_slik), ''), "
      "b.no_rekening), ',', ''), '.', ''), '-', ''), '/', '')";
  const db::ResultSet expected = bank_.Query(
      "SELECT " + clean + ", b.jml_pinjaman, CASE FLOOR(b.bi_sifat) WHEN 1 THEN '01' WHEN 3 THEN "
      "'03' ELSE '05' END, ROUND(IFNULL(d.baki_debet, 0), 2) FROM " + bank_.M("kredit") + " b " +
      join + bank_.M("nasabah") + " c ON c.nasabah_id = b.nasabah_id " + snap + " " + join +
      bank_.M("kre_kode_type") + " e ON e.kode_type_kredit = b.type_kredit "
      "WHERE b.no_rekening IN (SELECT no_rekening FROM " + bank_.M("kretrans") +
      " WHERE tgl_trans BETWEEN '2025-12-18' AND '2025-12-31' AND my_kode_trans = 100 AND pokok > 0 "
      "AND kode_trans <> '140' AND (keterangan IS NULL OR keterangan NOT LIKE '%nyesuai%')) "
      "AND FLOOR(b.type_kredit / 100) <> 5 ORDER BY b.jml_pinjaman DESC LIMIT 21");
  ASSERT_GE(expected.rows.size(), 20u);
  const db::ResultSet got = bank_.Query(
      "SELECT no_rekening, plafon_awal, jenis, ROUND(baki_debet, 2), plafon_efektif FROM " + work_ +
      " ORDER BY plafon_efektif DESC");
  ASSERT_EQ(got.rows.size(), 20u);
  // A tie at place 20 may put either loan there: compare the places above the tie.
  const std::string at20 = *expected.rows[19][1];
  const bool tie = expected.rows.size() > 20 && *expected.rows[20][1] == at20;
  std::map<std::string, std::vector<std::string>> want, have;
  for (size_t i = 0; i < 20; ++i) {
    const db::Row& e = expected.rows[i];
    if (!tie || *e[1] != at20) want[*e[0]] = {*e[1], *e[2], *e[3]};
    const db::Row& g = got.rows[i];
    if (!tie || *g[1] != at20) have[*g[0]] = {*g[1], *g[2], *g[3]};
  }
  EXPECT_EQ(have, want);
  EXPECT_EQ(bank_.One("SELECT SUM(plafon_efektif) FROM " + work_),
            bank_.One("SELECT SUM(j) FROM (SELECT b.jml_pinjaman j FROM " + bank_.M("kredit") +
                      " b WHERE " + clean + " IN (SELECT no_rekening FROM " + work_ + ")) x"));
  // One row per loan; a loan without a collateral code and without a value has no value.
  EXPECT_EQ(bank_.Count("SELECT COUNT(DISTINCT no_rekening) FROM " + work_), 20);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_ +
                        " WHERE TRIM(IFNULL(jenis_agunan, '')) = '' AND nilai_agunan = 0"), 0);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_ +
                        " WHERE flag_detail <> 'D' OR tgl_mulai IS NULL OR sandi_kantor IS NULL"), 0);
  // Run again over the same data: the same table.
  const std::string c = Checksum();
  ASSERT_EQ(Run(Job()), "");
  EXPECT_EQ(Checksum(), c);
}

TEST_P(Cr006Bank, StopAndFailureLeaveTheWorkingTableAsItWas) {
  ASSERT_EQ(Run(Job()), "");
  const std::string c = Checksum();
  ASSERT_GT(bank_.Count("SELECT COUNT(*) FROM " + work_), 0);

  {
    db::Conn locker = main_->Acquire();
    locker.Exec("LOCK TABLES " + bank_.M("kre_agunan") + " WRITE");
    std::stop_source stop;
    std::string ended = "<running>";
    std::thread run([&] { ended = Run(Job(stop.get_token())); });
    // Wait (bounded) until the run waits on the locked collateral table.
    bool waiting = false;
    for (int i = 0; i < 400 && !waiting; ++i) {
      waiting = bank_.Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                            "'%JOIN kre_agunan b%' AND STATE LIKE '%lock%'") > 0;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(waiting);
    stop.request_stop();
    run.join();
    EXPECT_EQ(ended, "dibatalkan");
    EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                          "'%JOIN kre_agunan b%' AND INFO NOT LIKE '%PROCESSLIST%'"), 0);
    locker.Exec("UNLOCK TABLES");
  }
  EXPECT_EQ(Checksum(), c);
  ASSERT_EQ(Run(Job()), "");
  EXPECT_EQ(Checksum(), c);

  bank_.Exec("RENAME TABLE " + bank_.M("kre_kode_type") + " TO " + bank_.M("kre_kode_type_lama"));
  const std::string failed = Run(Job());
  EXPECT_EQ(failed.rfind("gagal query cr_006: ", 0), 0u) << failed;
  EXPECT_EQ(Checksum(), c);
}

TEST_P(Cr006Bank, TextTooLongIsCutNotLost) {
  const std::string no = bank_.One(
      "SELECT a.no_rekening FROM " + bank_.M("kretrans") + " a JOIN " + bank_.M("kredit") +
      " b ON b.no_rekening = a.no_rekening WHERE a.tgl_trans >= '2025-12-18' AND a.my_kode_trans = "
      "100 AND a.kode_trans = '100' AND a.keterangan IS NOT NULL ORDER BY b.jml_pinjaman DESC LIMIT 1");
  bank_.Exec("UPDATE " + bank_.M("kredit") + " SET sektor_ekonomi = 'PERDAGANGAN BESAR', "
             "slik_kode_sektor_ekonomi = NULL WHERE no_rekening = ?", {no});
  ASSERT_EQ(Run(Job()), "");
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_), 20);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_ + " WHERE sektor_ekonomi = 'PERDAG'"), 1);
}

TEST_P(Cr006Bank, MissingSnapshotEndsInError) {
  if (GetParam() == 2) GTEST_SKIP() << "the second generation keeps a daily history";
  const std::string c = Checksum();
  ObxJob job = Job();
  job.periode = "20251230";
  EXPECT_EQ(Run(job), "tabel snapshot " + bank_.main() + "_re.kredit_251230 tidak ditemukan");
  EXPECT_EQ(Checksum(), c);
}

INSTANTIATE_TEST_SUITE_P(Generations, Cr006Bank, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
