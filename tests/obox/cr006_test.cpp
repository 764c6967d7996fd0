// CR006 on generated demo banks (both generations): the form against the test's own SQL over the
// loans, their transactions and the day's snapshot; the working table intact after a stop and
// after a failure; the missing snapshot; and the rules the form is built from, as tables.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/report_target.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_common.h"
#include "pkg/utils/global_helper.h"
#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_worker_service.h"
#include "modules/obox/obox_workers.h"

namespace rovalt::testing {
namespace {

using namespace rovalt::obox;

TEST(Cr006Rules, RowCountFromSetting) {
  // Only an unsigned whole number above 0 counts. A blank, a sign or a letter in the text turns
  // the whole setting into the default of 100; it is not trimmed or read up to the bad character.
  const struct {
    const char* value;
    int n, limit;
  } cases[] = {{"abc", 100, 300}, {"0", 100, 300},  {"-5", 100, 300}, {" 50", 100, 300},
               {"50 ", 100, 300}, {"", 100, 300},   {"50", 50, 300},   {"150", 150, 450},
               {"1", 1, 300},     {"+7", 100, 300}, {"20", 20, 300}};
  for (const auto& c : cases) {
    const int n = ParseJumlahData(c.value);
    EXPECT_EQ(n, c.n) << "'" << c.value << "'";
    // The limit is computed here, in the test: three times the rows, but at least 300. A setting
    // of 20 gives 60 and so 300, while 150 gives 450.
    EXPECT_EQ(std::max(300, 3 * n), c.limit) << "'" << c.value << "'";
  }
}

TEST(Cr006Rules, CollateralCodeAndValue) {
  // jenis picks the rule, ikatan the code within it, and sandi is what some branches fall back on.
  // Blanks and case are ignored, so " 5 " with " H " is 212, but both must match whole: "55" is
  // not type 5 and keeps its sandi 201, and "cc" is not "c" and ends at 205.
  const struct {
    const char* jenis;
    const char* ikatan;
    const char* sandi;
    // v is the collateral's own value, possibly absent, and x the loan's; from_agunan says which
    // is preferred. type5_213 turns the 299 of type 5 into 213, as the two rows with "Z" and "z"
    // show.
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
  // The preference is not the last word on the value. When the loan's value is 0 or below, the
  // collateral's is used even if not preferred: v 800.5 with x -3 gives 801. Without a v above 0
  // the loan's 250.5 gives 251.
  for (const auto& c : cases) {
    const AgunanResult r =
        ApplyAgunanRule(AgunanRow{c.jenis, c.ikatan, c.sandi, c.v}, c.x, c.from_agunan, c.type5_213);
    EXPECT_EQ(r.code, c.code) << c.jenis << "/" << c.ikatan;
    EXPECT_EQ(r.value, c.value) << c.jenis << "/" << c.ikatan << " x=" << c.x;
  }
  // No collateral: no code, the loan's value rounded whatever its sign.
  for (const auto& [x, v] : std::vector<std::pair<double, int64_t>>{{250.5, 251}, {0, 0}, {-2.5, -3}}) {
    // With no collateral there is nothing to prefer, whatever the flags say. Halves round away
    // from zero, so 250.5 gives 251 and -2.5 gives -3; a negative value is not raised to 0.
    const AgunanResult r = ApplyAgunanRule(std::nullopt, x, true, true);
    EXPECT_EQ(r.code, "");
    EXPECT_EQ(r.value, v) << x;
  }
}

TEST(Cr006Rules, APlaceholderReportingNumberNamesNoCustomer) {
  // A blank or all-zero reporting number is shared by many customers: the customer id stands in.
  struct Case {
    // Leading zeros of a real number are kept, as in " 00123 ". A number made of zeros and blanks
    // counts as a placeholder even with a blank inside, as in "0 0".
    const char* cif_slik;
    const char* nasabah_id;
    const char* want;
  } cases[] = {
      {"CIF-0042", "N1", "CIF-0042"}, {" 00123 ", "N1", "00123"}, {"", "N-77", "N-77"},
      {"0", "N-77", "N-77"},           {" 000 ", "N-77", "N-77"},  {"0 0", "N-77", "N-77"},
  };
  // The wanted value goes through CleanIDNumber too, so the table can keep the readable spelling
  // with its hyphens.
  for (const auto& c : cases)
    EXPECT_EQ(ReportingCif(c.cif_slik, c.nasabah_id), CleanIDNumber(c.want)) << c.cif_slik;
}

TEST(Cr006Rules, SharedConversions) {
  // Blanks around the code are dropped but its case counts: "l" is unknown, and unknown codes give
  // "0".
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"L", "1"}, {"DP", "2"}, {"DPK", "2"}, {"KL", "3"}, {"D", "4"}, {"M", "5"},
           {" KL ", "3"}, {"l", "0"}, {"X", "0"}, {"", "0"}}) {
    EXPECT_EQ(MapKolekToNum(in), out) << in;
  }
  const auto text = [](const char* s) { return utils::DbValue::Bytes(s); };
  // Takes text in the form year-month-day, with or without a time after a blank. Days that do not
  // exist, hour 24, a "T" between date and time, and the date without hyphens are refused, and so
  // are NULL and a number.
  EXPECT_TRUE(ParseDateAny(text("2025-12-31")));
  EXPECT_EQ(ParseDateAny(text("2025-12-31 23:59:58"))->second, 58);
  for (const char* bad : {"20251231", "2025-02-30", "2025-12-31T10:00:00", "", "2025-12-31 24:00:00"})
    EXPECT_FALSE(ParseDateAny(text(bad))) << bad;
  EXPECT_FALSE(ParseDateAny(utils::DbValue::Null()));
  EXPECT_FALSE(ParseDateAny(utils::DbValue::Int(20251231)));

  // Unlike ParseDateAny this takes dates without hyphens. Six digits name a month and stand for
  // its last day: "202402" becomes 20240229, as 2024 is a leap year.
  for (const auto& [in, ymd, valid] : std::vector<std::tuple<const char*, const char*, bool>>{
           {"2024-01-15", "20240115", true}, {"20240115", "20240115", true},
           {"202402", "20240229", true}, {"20251231", "20251231", true}}) {
    const PeriodeDate p = ParsePeriodeDate(in);
    EXPECT_EQ(p.ymd, ymd) << in;
    EXPECT_EQ(p.valid, valid) << in;
  }
  // A bad period still yields a usable date, today's in Jakarta. A caller that must not calculate
  // for the wrong day has to look at valid.
  for (const char* bad : {"", "abc", "20251232", "202513", "2025"}) {
    const PeriodeDate p = ParsePeriodeDate(bad);
    EXPECT_FALSE(p.valid) << bad;
    EXPECT_EQ(p.ymd, YmdDate(TodayJakarta())) << bad;
  }
  // Separators and outer blanks go, and the rest is cut to 25 characters: the 29 digits of the
  // last case lose their final four.
  EXPECT_EQ(CleanIDNumber("12.345-678/90"), "1234567890");
  EXPECT_EQ(CleanIDNumber(" 1,2 "), "12");
  EXPECT_EQ(CleanIDNumber("12345678901234567890123456789"), "1234567890123456789012345");
}

// A demo bank of one generation (its loans disbursed in the fortnight that ends on 2025-12-31)
// with the form's template, its working table and OBX_JUMLAH_DATA 20.
class Cr006Bank : public ::testing::TestWithParam<int> {
 protected:
  // Runs for each test and generation: loads the bank, makes the form's template from the
  // patcher's statements, copies the working table from it and fills the target by hand.
  void SetUp() override {
    bank_.LoadDemo(GetParam());
    // A fatal assertion inside LoadDemo leaves only that function, so without this check the setup
    // would go on with a half-loaded bank.
    if (HasFatalFailure()) return;
    main_ = bank_.pools().GetMain();
    for (const std::string& sql : service::patch::BuildMasterQueries(bank_.main(), false, false)) {
      // Filtered on the raw statement, so that of the patcher's whole list only what concerns this
      // form's template is prepared and run.
      if (sql.find("obx_cr_006") == std::string::npos) continue;
      if (auto prepared = service::patch::PrepareMasterQuery(sql)) main_->Exec(*prepared);
    }
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(bank_.main() + "_pelaporan"));
    work_ = bank_.R("20251231_0_obx_cr_006");
    bank_.Exec("CREATE TABLE " + work_ + " LIKE " + bank_.M("obx_cr_006"));
    // REPLACE sets the value whether or not the bank already has the key. With 20 rows the form is
    // small enough to be compared with a query of the test's own.
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") +
               " (KEYNAME, KEYVALUE) VALUES ('OBX_JUMLAH_DATA', '20')");
    sysparam_ = std::make_unique<service::SysParamService>(bank_.cfg(), bank_.pools());
    target_ = std::make_shared<service::ReportTarget>();
    target_->pool = main_;
    target_->main_name = bank_.main();
    target_->reporting_name = bank_.main() + "_pelaporan";
  }

  // Builds a job that RunCr006 can take directly, without the worker service. The default stop
  // token has no source behind it and so can never ask for a stop.
  ObxJob Job(std::stop_token stop = {}) {
    ObxJob job;
    job.code = "cr006";
    job.periode = "20251231";
    job.prefix = "20251231_0";
    job.target = target_;
    job.ctx = Context(stop);
    job.sysparam = sysparam_.get();
    // Keeps just the latest progress. The lock is there because a run may report from another
    // thread than the one that reads last_, as in the stop test.
    job.report = [this](int pct, const std::string& msg) {
      std::lock_guard lk(mu_);
      last_ = {pct, msg};
    };
    return job;
  }

  // CHECKSUM TABLE answers with the table's name and then its checksum, hence column 1. Equal
  // values before and after a run stand for an unchanged table.
  std::string Checksum() { return *bank_.Query("CHECKSUM TABLE " + work_).rows[0][1]; }

  // The error the run ended with, "" for success.
  static std::string Run(const ObxJob& job) {
    // Turning the exception into text lets the tests compare the message. It is also needed in the
    // stop test, where an exception leaving the thread's function would end the whole program.
    try {
      RunCr006(job);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // Declared first and so destroyed last, after the pool, the settings service and the target that
  // work on its databases.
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

  // The generations differ in more than the table's place. The second joins the daily history
  // strictly, so a loan without a row for the day drops out; the first joins a table named by the
  // day with LEFT JOIN, so such a loan stays with a balance of 0.
  const bool gen2 = GetParam() == 2;
  const std::string snap = gen2 ? "JOIN " + bank_.M("kredit_history") +
                                      " d ON d.no_rekening = b.no_rekening AND d.tanggal = '2025-12-31'"
                                : "LEFT JOIN " + db::QuoteIdent(bank_.main() + "_re", "kredit_251231") +
                                      " d ON d.no_rekening = b.no_rekening";
  const std::string join = gen2 ? "JOIN " : "LEFT JOIN ";
  // The account number as the form shows it: the reporting number unless it is blank, else the
  // loan's own, without commas, dots, hyphens and slashes. The comparisons below need it because
  // the working table does not hold the raw account number.
  const std::string clean =
      "REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(NULLIF(TRIM(b.no_rekening_slik), ''), "
      "b.no_rekening), ',', ''), '.', ''), '-', ''), '/', '')";
  // The window is the fourteen days up to the report date. A missing description is allowed
  // explicitly, because NULL NOT LIKE gives NULL and would drop the row, and IN keeps a loan
  // disbursed twice to one row. LIMIT 21 fetches one loan more than the form holds, to see whether
  // place 20 is tied.
  const db::ResultSet expected = bank_.Query(
      "SELECT " + clean + ", b.jml_pinjaman, CASE FLOOR(b.bi_sifat) WHEN 1 THEN '01' WHEN 3 THEN "
      "'03' ELSE '05' END, ROUND(IFNULL(d.baki_debet, 0), 2) FROM " + bank_.M("kredit") + " b " +
      join + bank_.M("nasabah") + " c ON c.nasabah_id = b.nasabah_id " + snap + " " + join +
      bank_.M("kre_kode_type") + " e ON e.kode_type_kredit = b.type_kredit "
      "WHERE b.no_rekening IN (SELECT no_rekening FROM " + bank_.M("kretrans") +
      " WHERE tgl_trans BETWEEN '2025-12-18' AND '2025-12-31' AND my_kode_trans = 100 AND pokok > 0 "
      "AND kode_trans <> '140' AND (keterangan IS NULL OR keterangan NOT LIKE '%nyesuai%')) "
      "AND FLOOR(b.type_kredit / 100) <> 5 ORDER BY b.jml_pinjaman DESC LIMIT 21");
  // With fewer candidates than the form has places, the choice of the largest loans would not be
  // tested at all.
  ASSERT_GE(expected.rows.size(), 20u);
  const db::ResultSet got = bank_.Query(
      "SELECT no_rekening, plafon_awal, jenis, ROUND(baki_debet, 2), plafon_efektif FROM " + work_ +
      " ORDER BY plafon_efektif DESC");
  ASSERT_EQ(got.rows.size(), 20u);
  // A tie at place 20 may put either loan there: compare the places above the tie.
  const std::string at20 = *expected.rows[19][1];
  const bool tie = expected.rows.size() > 20 && *expected.rows[20][1] == at20;
  // Keyed by account, so loans of equal amount may come in either order. When there is a tie, the
  // loans with the amount of place 20 are left out of both maps.
  std::map<std::string, std::vector<std::string>> want, have;
  for (size_t i = 0; i < 20; ++i) {
    const db::Row& e = expected.rows[i];
    if (!tie || *e[1] != at20) want[*e[0]] = {*e[1], *e[2], *e[3]};
    const db::Row& g = got.rows[i];
    if (!tie || *g[1] != at20) have[*g[0]] = {*g[1], *g[2], *g[3]};
  }
  EXPECT_EQ(have, want);
  // Covers the tied loans left out above: the amounts in the form must add up to those of the very
  // loans it names.
  EXPECT_EQ(bank_.One("SELECT SUM(plafon_efektif) FROM " + work_),
            bank_.One("SELECT SUM(j) FROM (SELECT b.jml_pinjaman j FROM " + bank_.M("kredit") +
                      " b WHERE " + clean + " IN (SELECT no_rekening FROM " + work_ + ")) x"));
  // One row per loan; a loan without a collateral code and without a value has no value.
  EXPECT_EQ(bank_.Count("SELECT COUNT(DISTINCT no_rekening) FROM " + work_), 20);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_ +
                        " WHERE TRIM(IFNULL(jenis_agunan, '')) = '' AND nilai_agunan = 0"), 0);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_ +
                        " WHERE flag_detail <> 'D' OR tgl_mulai IS NULL OR sandi_kantor IS NULL"), 0);
  // Every candidate is staged in T: a disbursement without a description counts, a loan
  // disbursed twice is one row, a '140' correction, an adjustment and a type 5xx loan do not.
  const std::string temp = bank_.R("20251231_0_obx_cr_006_temp");
  // Left open at the end, so that each case below can add the condition that picks its accounts.
  const std::string window = "SELECT no_rekening FROM " + bank_.M("kretrans") +
                             " WHERE tgl_trans BETWEEN '2025-12-18' AND '2025-12-31' AND "
                             "my_kode_trans = 100 AND ";
  // rows_each is how often an account of the query must be found in the staging table: 1 for those
  // that count, 0 for those that are filtered out.
  const struct {
    std::string accounts;
    int64_t rows_each;
  } staged[] = {
      {window + "keterangan IS NULL", 1},
      {window + "no_rekening IN (SELECT no_rekening FROM " + bank_.M("kretrans") +
           " WHERE tgl_trans BETWEEN '2025-12-18' AND '2025-12-31' AND my_kode_trans = 100 "
           "GROUP BY no_rekening HAVING COUNT(*) > 1)", 1},
      {window + "kode_trans = '140'", 0},
      {window + "keterangan LIKE '%nyesuai%'", 0},
      {window + "no_rekening IN (SELECT no_rekening FROM " + bank_.M("kredit") +
           " WHERE type_kredit = '510')", 0},
  };
  for (const auto& c : staged) {
    const db::ResultSet accounts = bank_.Query(c.accounts);
    // An empty list would let the loop below pass without testing anything, so the demo bank must
    // contain an example of each case.
    ASSERT_FALSE(accounts.rows.empty()) << c.accounts;
    for (const db::Row& r : accounts.rows) {
      EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + temp + " WHERE no_rekening = (SELECT " + clean +
                                " FROM " + bank_.M("kredit") + " b WHERE b.no_rekening = ?)",
                            {*r[0]}),
                c.rows_each)
          << c.accounts << ": " << *r[0];
    }
  }
  // Run again over the same data: the same table.
  const std::string c = Checksum();
  ASSERT_EQ(Run(Job()), "");
  EXPECT_EQ(Checksum(), c);
}

// A bank where the SLIK calculation never ran: the first form run makes the indexes OBOX reads
// through, a second run makes nothing more.
TEST_P(Cr006Bank, FirstRunMakesTheIndexesItReadsThrough) {
  // Lists the indexes as "table.index.column", one entry per column, since SHOW INDEX gives a row
  // for each; fields 2 and 4 are the index name and the column. Tables that a generation does not
  // have are skipped, as SHOW INDEX would fail on them.
  auto indexes = [&] {
    std::set<std::string> out;
    for (const char* table : {"kre_agunan", "kre_agunan_relasi", "kretrans", "kredit", "nasabah",
                              "kredit_history", "tabung_history", "deposito_history"}) {
      if (bank_.Count("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" +
                      bank_.main() + "' AND table_name = '" + table + "'") == 0)
        continue;
      for (const auto& row : bank_.Query("SHOW INDEX FROM " + bank_.M(table)).rows)
        if (row[2] && row[2]->rfind("idx_kuvo_", 0) == 0)
          out.insert(std::string(table) + "." + *row[2] + "." + row[4].value_or(""));
    }
    return out;
  };
  ASSERT_EQ(indexes(), std::set<std::string>{}) << "the bank starts without them";
  // The service is given a holder, not a target filled by hand, so this test registers the report
  // that the other tests do without.
  bank_.Exec("CREATE TABLE IF NOT EXISTS " + bank_.M("status_pelaporan") +
             " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(20) NOT NULL, "
             "periode VARCHAR(20) NOT NULL, jenis_pelaporan VARCHAR(50), prefix_table "
             "VARCHAR(100))");
  bank_.Exec("INSERT INTO " + bank_.M("status_pelaporan") +
             " (kode_laporan, periode, jenis_pelaporan, prefix_table) VALUES ('OBOX', "
             "'20251231', '0', '20251231_0')");
  auto holder = std::make_shared<service::ReportTargetHolder>(main_, bank_.main());
  // The service works on this store by reference, so the store is declared first and outlives it.
  const auto store = progress::NewStore();
  ObxWorkerService service(holder, sysparam_.get(), nullptr, *store);
  // Start only sets the work going. WaitIdle has to come before the progress is read and before
  // the indexes are listed, or both could be seen half done.
  auto run = [&] {
    ASSERT_TRUE(service.Start("cr006", "20251231", "20251231_0").started);
    service.WaitIdle("cr006", Context());
    EXPECT_EQ(service.GetProgress("cr006").status, "done") << service.GetProgress("cr006").message;
  };
  run();
  const std::set<std::string> first = indexes();
  std::set<std::string> want{
      "kre_agunan.idx_kuvo_agunan_id.agunan_id",
      "kre_agunan_relasi.idx_kuvo_relasi_rek.no_rekening",
      "kre_agunan_relasi.idx_kuvo_relasi_id.agunan_id",
      "kretrans.idx_kuvo_trans_rek_kode.no_rekening",
      "kretrans.idx_kuvo_trans_rek_kode.my_kode_trans",
      "kretrans.idx_kuvo_trans_kode_tgl.my_kode_trans",
      "kretrans.idx_kuvo_trans_kode_tgl.tgl_trans",
      "kretrans.idx_kuvo_trans_kode_tgl.no_rekening",
      "kretrans.idx_kuvo_trans_kode_tgl.pokok",
      "kredit.idx_kuvo_kre_nasabah.nasabah_id",
      "nasabah.idx_kuvo_nasabah_cif_slik.no_cif_slik",
  };
  if (GetParam() == 2) {
    // The loan history's one index by date carries each position column the history has.
    for (const char* col :
         {"tanggal", "no_rekening", "baki_debet", "plafond", "tunggakan_pokok", "tunggakan_bunga",
          "ft_pokok", "ft_bunga", "ft_jt", "kolektibilitas", "my_kolek_number", "reschedulling",
          "hari_menunggak_pokok", "hari_menunggak_bunga", "tgl_mulai_macet", "denda",
          "saldo_debius", "jenis_agunan", "saldo_bank"})
      if (bank_.Count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" +
                      bank_.main() + "' AND table_name = 'kredit_history' AND column_name = '" +
                      col + "'") > 0)
        want.insert(std::string("kredit_history.idx_kuvo_kre_hist_tgl_posisi.") + col);
    // The savings and deposit histories are expected in the second generation alone, each with an
    // index on the date followed by the closing balance.
    want.insert({"tabung_history.idx_kuvo_tab_hist_tgl.tanggal",
                 "tabung_history.idx_kuvo_tab_hist_tgl.saldo_akhir",
                 "deposito_history.idx_kuvo_dep_hist_tgl.tanggal",
                 "deposito_history.idx_kuvo_dep_hist_tgl.saldo_akhir"});
  }
  // The sets must be equal, so an index or column too many fails the test just like a missing one.
  EXPECT_EQ(first, want);
  run();
  EXPECT_EQ(indexes(), first);
}

TEST_P(Cr006Bank, StopAndFailureLeaveTheWorkingTableAsItWas) {
  // A first run fills the table. On an empty one the unchanged checksum after the stop would prove
  // little, which is why the count is checked as well.
  ASSERT_EQ(Run(Job()), "");
  const std::string c = Checksum();
  ASSERT_GT(bank_.Count("SELECT COUNT(*) FROM " + work_), 0);

  {
    // A table lock belongs to its session, so one connection is taken from the pool and kept until
    // the UNLOCK. The lock holds the run at a known place, its collateral query, for as long as
    // the test needs.
    db::Conn locker = main_->Acquire();
    locker.Exec("LOCK TABLES " + bank_.M("kre_agunan") + " WRITE");
    std::stop_source stop;
    std::string ended = "<running>";
    std::thread run([&] { ended = Run(Job(stop.get_token())); });
    // Wait (bounded) until the run waits on the locked collateral table.
    bool waiting = false;
    // Up to 400 looks, 50 ms apart, so about 20 seconds. The condition on STATE matters: this
    // query contains the text it searches for and would otherwise find itself.
    for (int i = 0; i < 400 && !waiting; ++i) {
      waiting = bank_.Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND "
                            "INFO LIKE '%JOIN kre_agunan b%' AND STATE LIKE '%lock%'",
                            {bank_.main()}) > 0;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // EXPECT and not ASSERT: a return from here would destroy a thread that was not joined, which
    // ends the program.
    EXPECT_TRUE(waiting);
    stop.request_stop();
    // ended is written by the thread, so it may be read only after the join.
    run.join();
    EXPECT_EQ(ended, "dibatalkan");
    // The killed statement leaves the server's list a moment after the run has its error; the
    // table stays locked meanwhile, so only the kill can take it off.
    auto still_there = [&] {
      // There is no condition on STATE here, so the query has to exclude itself by the word
      // PROCESSLIST in its own text.
      return bank_.Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? AND "
                         "INFO LIKE '%JOIN kre_agunan b%' AND INFO NOT LIKE '%PROCESSLIST%'",
                         {bank_.main()});
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (still_there() != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(still_there(), 0);
    // Released only after the wait, so the query cannot have vanished by getting its lock. The
    // next run reads the same table and would hang if the lock stayed.
    locker.Exec("UNLOCK TABLES");
  }
  EXPECT_EQ(Checksum(), c);
  ASSERT_EQ(Run(Job()), "");
  // After a stop the form can be run again at once and arrives at the same table.
  EXPECT_EQ(Checksum(), c);

  // Renaming a table the form's query joins makes that query fail, which tests a failure in the
  // database as against a stop asked for.
  bank_.Exec("RENAME TABLE " + bank_.M("kre_kode_type") + " TO " + bank_.M("kre_kode_type_lama"));
  const std::string failed = Run(Job());
  EXPECT_EQ(failed.rfind("gagal query cr_006: ", 0), 0u) << failed;
  EXPECT_EQ(Checksum(), c);
}

TEST_P(Cr006Bank, LongTextIsCutARefusedRowNamed) {
  // Picks the largest loan among the window's ordinary disbursements, so that it is sure of a
  // place in the form and the changes below show up there.
  const std::string no = bank_.One(
      "SELECT a.no_rekening FROM " + bank_.M("kretrans") + " a JOIN " + bank_.M("kredit") +
      " b ON b.no_rekening = a.no_rekening WHERE a.tgl_trans >= '2025-12-18' AND a.my_kode_trans = "
      "100 AND a.kode_trans = '100' AND a.keterangan IS NOT NULL ORDER BY b.jml_pinjaman DESC LIMIT 1");
  // The second column is set to NULL so that the form has to use sektor_ekonomi. Its text is
  // longer than the form's column and is expected cut to six characters, "PERDAG".
  bank_.Exec("UPDATE " + bank_.M("kredit") + " SET sektor_ekonomi = 'PERDAGANGAN BESAR', "
             "slik_kode_sektor_ekonomi = NULL WHERE no_rekening = ?", {no});
  ASSERT_EQ(Run(Job()), "");
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_), 20);
  EXPECT_EQ(bank_.Count("SELECT COUNT(*) FROM " + work_ + " WHERE sektor_ekonomi = 'PERDAG'"), 1);

  // A value no cut makes fit ends the run naming the row, the form as it was.
  const std::string c = Checksum();
  // The bank's own column takes this amount but the form's does not, and a number cannot be
  // shortened the way text can.
  bank_.Exec("UPDATE " + bank_.M("kredit") + " SET jml_pinjaman = 99999999999999999 WHERE no_rekening = ?", {no});
  const std::string failed = Run(Job());
  EXPECT_EQ(failed.rfind("gagal menyimpan baris " + no + ": ", 0), 0u) << failed;
  // The error names the row, but the database server's own wording must not be passed on.
  EXPECT_EQ(failed.find("Out of range"), std::string::npos) << failed;
  EXPECT_EQ(Checksum(), c);
}

// The second generation keeps a daily history; only the first names a snapshot by its day.
class Cr006FirstGeneration : public Cr006Bank {};

TEST_P(Cr006FirstGeneration, MissingSnapshotEndsInError) {
  // The demo bank keeps a snapshot of every day of its last weeks: one goes missing here.
  bank_.Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(bank_.main() + "_re", "kredit_251230"));
  // Which tables exist is remembered between calls. Without this the dropped snapshot could still
  // be taken for present.
  utils::ClearSchemaProbeCaches();
  const std::string c = Checksum();
  ObxJob job = Job();
  // Only the period moves to the day whose snapshot is gone. The prefix stays, so the checksum is
  // taken of the table this job would have written.
  job.periode = "20251230";
  EXPECT_EQ(Run(job), "tabel snapshot " + bank_.main() + "_re.kredit_251230 tidak ditemukan");
  EXPECT_EQ(Checksum(), c);

  // Where the snapshot is looked for, and the live table only for today.
  const auto day = std::chrono::sys_days{std::chrono::year{2025} / 12 / 31};
  // The third argument decides in which database the dated table is looked for. Here and with "RE
  // Folder" it is the one beside the core database, with the ending "_re".
  EXPECT_EQ(ResolveKreRETable(main_, bank_.main(), "", day),
            db::QuoteIdent(bank_.main() + "_re", "kredit_251231"));
  EXPECT_EQ(ResolveKreRETable(main_, bank_.main(), "RE Folder", day),
            db::QuoteIdent(bank_.main() + "_re", "kredit_251231"));
  // This setting, recognised despite its outer blanks, points to the core database itself. The
  // dated table is not there, and the error must name the place that was searched, not fall back
  // to the other database.
  try {
    ResolveKreRETable(main_, bank_.main(), " re gabung ", day);
    ADD_FAILURE() << "the snapshot is not in the core database";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "tabel snapshot " + bank_.main() + ".kredit_251231 tidak ditemukan");
  }
  EXPECT_EQ(ResolveKreRETable(main_, bank_.main(), "", TodayJakarta()), bank_.M("kredit"));
}

// Runs every Cr006Bank test once per generation. The name function turns the parameter into a
// readable ending such as "Gen2".
INSTANTIATE_TEST_SUITE_P(Generations, Cr006Bank, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });
// Generation 1 alone, since the missing table named by its day cannot occur with a daily history.
INSTANTIATE_TEST_SUITE_P(Generations, Cr006FirstGeneration, ::testing::Values(1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

using namespace rovalt::obox;

// The lookups and schema-chosen expressions on a small core database of the test's own.
TEST(ObxHelpers, LookupsAndExpressionsFollowTheCoreSchema) {
  // The bank stays without demo data here, so the schema consists of what the test creates and
  // each optional column can be missing or present as needed.
  Bank bank;
  bank.Exec("CREATE TABLE " + bank.M("app_kode_kantor") +
            " (kode_kantor VARCHAR(5) PRIMARY KEY, sandi_cabang VARCHAR(5))");
  // One code with blanks around its value, one with a blank value and one with NULL. The last two
  // must fall back to the office code itself, as an unknown code does.
  bank.Exec("INSERT INTO " + bank.M("app_kode_kantor") +
            " VALUES ('001', ' 101 '), ('002', '  '), ('003', NULL)");
  bank.Exec("CREATE TABLE " + bank.M("kre_kode_kelompok_debitur") +
            " (kode_kelompok_debitur VARCHAR(10), deskripsi_kelompok_debitur VARCHAR(100))");
  bank.Exec("INSERT INTO " + bank.M("kre_kode_kelompok_debitur") +
            " VALUES (' 10 ', ' UMKM '), ('20', NULL), (NULL, 'tanpa kode')");
  // The lookups keep what they read beyond a single call, so values from an earlier test in the
  // same process must go first.
  ClearLookupCaches();
  const db::PoolPtr pool = bank.pools().GetMain();
  db::Conn conn = pool->Acquire();
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"001", "101"}, {" 001 ", "101"}, {"002", "002"}, {"003", "003"}, {"009", "009"},
           {"   ", "000"}, {"", "000"}}) {
    // The code is trimmed before the lookup, and a code that is blank altogether becomes "000".
    EXPECT_EQ(GetSandiCabang(conn, in), out) << "'" << in << "'";
  }
  for (const auto& [in, out] : std::vector<std::pair<const char*, const char*>>{
           {"10", "UMKM"}, {" 10", "UMKM"}, {"20", ""}, {"30", "30"}, {"9999", ""}, {" ", ""}}) {
    // A known code without a description gives empty text, not the code. An unknown one may come
    // back as it is, as "30" does, but "9999" does not.
    EXPECT_EQ(GetDeskripsiKelompok(conn, in), out) << "'" << in << "'";
  }
  // Kept until emptied: a changed branch code shows after ClearLookupCaches.
  bank.Exec("UPDATE " + bank.M("app_kode_kantor") + " SET sandi_cabang = '111' WHERE kode_kantor = '001'");
  EXPECT_EQ(GetSandiCabang(conn, "001"), "101");
  ClearLookupCaches();
  EXPECT_EQ(GetSandiCabang(conn, "001"), "111");

  // No optional column: every default; the collateral value the constant 0.
  bank.Exec("CREATE TABLE " + bank.M("kredit") + " (no_rekening VARCHAR(25), agunan_id1 VARCHAR(25))");
  bank.Exec("CREATE TABLE " + bank.M("nasabah") + " (nasabah_id VARCHAR(20))");
  bank.Exec("CREATE TABLE " + bank.M("kre_agunan") +
            " (agunan_id VARCHAR(25), jenis_agunan_detail VARCHAR(5), ikatan_agunan_detail VARCHAR(5))");
  bank.Exec("CREATE TABLE " + bank.M("kre_kode_ikatan_hukum_agunan") + " (kode_ikatan_hukum VARCHAR(5))");
  // Needed after each change of the tables: the expressions are chosen by remembered answers about
  // which columns exist.
  utils::ClearSchemaProbeCaches();
  // The order of the list is part of the contract. The checks further down pick entries 4, 5 and 6
  // by position.
  EXPECT_EQ(GetCrFallbackColumns(pool, bank.main()),
            (std::vector<std::string>{"c.nasabah_id AS no_cif_slik", "b.no_rekening AS no_rekening_slik",
                                      "b.sektor_ekonomi AS slik_kode_sektor_ekonomi",
                                      "b.bi_sifat AS slik_kode_jenis_penggunaan", "'' AS slik_npwp",
                                      "'0' AS jenis_debitur", "'' AS kode_kelompok_kredit"}));
  const std::string legacy = GetAgunanQuery(pool, bank.main(), "QXB Gen 1", "2");
  EXPECT_NE(legacy.find("0 AS slik_nilai_agunan_wajar"), std::string::npos) << legacy;
  EXPECT_NE(legacy.find("c.kode_ikatan_hukum AS sandi_ojk"), std::string::npos) << legacy;
  EXPECT_NE(legacy.find("k.agunan_id1"), std::string::npos) << legacy;
  // The pieces checked above could still add up to a broken statement, so it is run once. No loan
  // "X" exists; what counts is that the server accepts the query with this few columns.
  EXPECT_NO_THROW(conn.Query(legacy, {std::string("X")}));

  // Some present: each replaces its default; only the NJOP value column.
  bank.Exec("ALTER TABLE " + bank.M("nasabah") + " ADD npwp VARCHAR(30), ADD jenis_debitur VARCHAR(5)");
  bank.Exec("ALTER TABLE " + bank.M("kredit") + " ADD kode_kelompok_debitur VARCHAR(10)");
  bank.Exec("ALTER TABLE " + bank.M("kre_agunan") + " ADD nilai_njop_detail DECIMAL(20,2)");
  utils::ClearSchemaProbeCaches();
  const std::vector<std::string> cols = GetCrFallbackColumns(pool, bank.main());
  EXPECT_EQ(cols[4], "c.npwp AS slik_npwp");
  // No alias here, because the column already has the name the form's query wants.
  EXPECT_EQ(cols[5], "c.jenis_debitur");
  EXPECT_EQ(cols[6], "b.kode_kelompok_debitur AS kode_kelompok_kredit");
  // The values go by position: the third column is the kode_kelompok_debitur just added, and in
  // the next statement the fourth is nilai_njop_detail.
  bank.Exec("INSERT INTO " + bank.M("kredit") + " VALUES ('R1', 'A1', NULL)");
  bank.Exec("INSERT INTO " + bank.M("kre_agunan") + " VALUES ('A1', '6', 'X', 0)");
  // Looks up several loans at once. A loan without collateral, here R2, is absent from the result
  // and not present with empty fields, so callers must test before they read.
  const auto none = LookupAgunan(conn, pool, bank.main(), "", "", {"R1", "R2"});
  ASSERT_EQ(none.count("R1"), 1u);
  EXPECT_EQ(none.count("R2"), 0u);
  EXPECT_EQ(none.at("R1").nilai, 0.0);
  EXPECT_EQ(ApplyAgunanRule(none.at("R1"), 0, true, false).code, "205");
  bank.Exec("UPDATE " + bank.M("kre_agunan") + " SET nilai_njop_detail = 750.5");
  // The same lookup for one loan, with the rule applied. The loan's value is 0, so the
  // collateral's 750.5 is used and rounds to 751 although it is not preferred.
  EXPECT_EQ(GetAgunan(conn, pool, bank.main(), "", "", "R1", 0, false, false).value, 751);
  // R2 has no collateral, so the loan's own 250.5 is what gets rounded, to 251.
  EXPECT_EQ(GetAgunan(conn, pool, bank.main(), "", "", "R2", 250.5, false, false).value, 251);
}

}  // namespace
}  // namespace rovalt::testing
