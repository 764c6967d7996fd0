// The table preparation step: its row rules as a table, the write-off, paid-off and
// restructuring rules on a small scratch bank, and the whole step on demo banks of both
// generations, each figure against an independent query.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "demo_bank_fixture.h"
#include "modules/slik/pipeline/tableprep_rows.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "modules/slik/pipeline/worker_service.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::ExclusionSet;
using slik::pipeline::StepArgs;
using slik::pipeline::TablePrepWorker;
using slik::pipeline::WorkerService;
namespace tp = slik::pipeline::tableprep;

// Gives one text for each kind of value, so expected figures can be written as plain strings. %g
// drops trailing zeros, which makes 100.5 and 0 come out as written in the tables; a kind not
// handled here shows as "?".
std::string Show(const db::Value& v) {
  if (std::holds_alternative<db::Null>(v)) return "NULL";
  if (auto s = std::get_if<std::string>(&v)) return *s;
  if (auto i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&v)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", *d);
    return buf;
  }
  return "?";
}

// --- Row rules --------------------------------------------------------------------------------

TEST(TablePrepRows, NominativeRowRules) {
  // The cells of each row built below follow this order.
  const std::vector<db::Column> cols = {
      {"no_rekening", db::ColumnKind::kText},     {"no_rekening_slik", db::ColumnKind::kText},
      {"saldo_nomin", db::ColumnKind::kDecimal},  {"type_kredit", db::ColumnKind::kText},
      {"flag_pelunasan", db::ColumnKind::kInteger}, {"kolektibilitas", db::ColumnKind::kText},
      {"my_kolek_number", db::ColumnKind::kInteger}, {"hari_menunggak_pokok", db::ColumnKind::kInteger},
      {"hari_menunggak_bunga", db::ColumnKind::kInteger}, {"jml_hari_pokok", db::ColumnKind::kInteger},
      {"jml_hari_bunga", db::ColumnKind::kInteger}, {"tgl_mulai_macet", db::ColumnKind::kDate},
      {"denda", db::ColumnKind::kDecimal}};
  // 001.234-5 without its dot and dash is 0012345, which is in this set, so that account is found
  // although it is written otherwise. SLIK77 can only match through the second number column.
  const ExclusionSet excl = {"001-234.5", "0012345", "SLIK77"};
  // The exclusion set matters only to rows without a positive balance: 0012345 is listed, yet with
  // 50 it is kept. It is asked before the balance rule, so SLIK77 at 0 counts as excluded and not
  // as not above zero. For kept rows the days in arrears are the larger of the two figures, 10 and
  // 45 giving 45, and the interest days stay apart, 3 and 2 giving 3 and 2. Negative days become
  // 0.
  struct Case {
    const char* what;
    // True reads the day counts from the hari_menunggak columns and keeps the penalty and the
    // balance 0 of an unpaid 5xx loan. False reads the jml_hari columns, writes 0 as penalty and
    // drops balance 0.
    bool history;
    const char* rek;
    const char* slik;
    const char* saldo;
    const char* type;
    const char* flag;
    // DP is rewritten to DPK and its number 9 to 2. A known code gets its number whatever its
    // letters, so kl becomes 3 but stays kl, while the unknown X keeps the 7 it came with.
    const char* kolek;
    const char* my;
    const char* days_p;
    const char* days_b;
    // nullptr stands for SQL NULL. A date survives only next to the code M, and the zero date
    // becomes NULL even there.
    const char* macet;
    const char* denda;
    // Expected: "" skipped as excluded, "-" skipped as not above zero, else
    // "baki|kolek|my|lama|lama_bunga|macet|denda".
    const char* want;
  } cases[] = {
      {"positive", true, "1", "", "100.5", "100", "0", "L", "1", "3", "2", nullptr, "7.25",
       "100.5|L|1|3|2|NULL|7.25"},
      {"Gen 2 balance 0 of type 510 not paid", true, "2", "", "0", "510", "0", "L", "1", "0", "0",
       nullptr, "0", "0|L|1|0|0|NULL|0"},
      {"Gen 2 balance 0 flagged paid", true, "3", "", "0", "510", "1", "L", "1", "0", "0", nullptr,
       "0", "-"},
      {"Gen 2 balance 0 of type 410", true, "4", "", "0", "410", "0", "L", "1", "0", "0", nullptr,
       "0", "-"},
      {"snapshot never keeps balance 0", false, "5", "", "0", "510", "0", "L", "1", "0", "0",
       nullptr, "0", "-"},
      {"negative balance", true, "6", "", "-3", "510", "0", "L", "1", "0", "0", nullptr, "0", "-"},
      {"excluded at 0 by number, cleaned", true, "001.234-5", "", "0", "510", "0", "L", "1", "0",
       "0", nullptr, "0", ""},
      {"excluded at 0 by SLIK number", true, "8", "SLIK77", "0", "100", "1", "L", "1", "0", "0",
       nullptr, "0", ""},
      {"in the set but positive", true, "0012345", "", "50", "100", "0", "L", "1", "0", "0",
       nullptr, "0", "50|L|1|0|0|NULL|0"},
      {"DP becomes DPK", true, "10", "", "1", "100", "0", "DP", "9", "10", "45", nullptr, "0",
       "1|DPK|2|45|45|NULL|0"},
      {"unknown code keeps its number", true, "11", "", "1", "100", "0", "X", "7", "0", "0",
       nullptr, "0", "1|X|7|0|0|NULL|0"},
      {"lower-case code gets its number", true, "12", "", "1", "100", "0", "kl", "0", "0", "0",
       nullptr, "0", "1|kl|3|0|0|NULL|0"},
      {"negative days end as 0", true, "13", "", "1", "100", "0", "L", "1", "-5", "-3", nullptr,
       "0", "1|L|1|0|0|NULL|0"},
      {"M with a date", true, "14", "", "1", "100", "0", "M", "5", "200", "190", "2025-03-04",
       "0", "1|M|5|200|190|2025-03-04|0"},
      {"M with the zero date", true, "15", "", "1", "100", "0", "M", "5", "0", "0", "0000-00-00",
       "0", "1|M|5|0|0|NULL|0"},
      {"KL with a date", true, "16", "", "1", "100", "0", "KL", "3", "0", "0", "2025-03-04", "0",
       "1|KL|3|0|0|NULL|0"},
      {"snapshot days and no penalty", false, "17", "", "9", "100", "0", "L", "1", "4", "6",
       nullptr, "5", "9|L|1|6|6|NULL|0"},
  };
  for (const Case& c : cases) {
    // Both day pairs are present; each source must pick its own, so the other pair carries
    // other numbers.
    const std::string other_p = std::to_string(std::stoi(c.days_p) + 1000);
    const std::string other_b = std::to_string(std::stoi(c.days_b) + 1000);
    auto cell = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    // The pair a source must not read is 1000 higher. Had the first case taken the wrong one, it
    // would show 1003 and 1002 instead of 3 and 2.
    const db::Row row = {cell(c.rek),   cell(c.slik), cell(c.saldo), cell(c.type),
                         cell(c.flag),  cell(c.kolek), cell(c.my),
                         c.history ? cell(c.days_p) : other_p,
                         c.history ? cell(c.days_b) : other_b,
                         c.history ? other_p : cell(c.days_p),
                         c.history ? other_b : cell(c.days_b),
                         cell(c.macet), cell(c.denda)};
    const auto index = tp::SourceRow::IndexOf(cols);
    // Fresh counters for each case, so every expected count is 0 or 1.
    tp::RowCounters n;
    std::vector<db::Value> out;
    const bool kept =
        tp::NominativeRules(c.history, excl).Convert(tp::SourceRow(cols, row, index), out, n);
    EXPECT_EQ(n.read, 1) << c.what;
    if (std::string(c.want).empty()) {
      EXPECT_FALSE(kept) << c.what;
      EXPECT_EQ(n.excluded, 1) << c.what;
      continue;
    }
    if (std::string(c.want) == "-") {
      EXPECT_FALSE(kept) << c.what;
      EXPECT_EQ(n.not_positive, 1) << c.what;
      // Keeps the two reasons for a skip apart: a row dropped for its balance must not also be
      // counted as excluded.
      EXPECT_EQ(n.excluded, 0) << c.what;
      continue;
    }
    ASSERT_TRUE(kept) << c.what;
    ASSERT_EQ(out.size(), 17u) << c.what;
    EXPECT_EQ(n.inserted, 1) << c.what;
    EXPECT_EQ(Show(out[0]), c.rek) << c.what;
    // Picks from the 17 values those that the rules work on, in the order of the want text:
    // balance, quality code, its number, days in arrears, interest days, bad-status date and
    // penalty. The positions are those of the output row, not of cols.
    const std::string got = Show(out[2]) + "|" + Show(out[9]) + "|" + Show(out[10]) + "|" +
                            Show(out[12]) + "|" + Show(out[13]) + "|" + Show(out[15]) + "|" +
                            Show(out[16]);
    EXPECT_EQ(got, c.want) << c.what;
  }
}

TEST(TablePrepRows, SnapshotNameAndBadStatusDate) {
  // The name ends in the two-digit year, the month and the last day, so February of the leap year
  // 2024 gives 240229.
  EXPECT_EQ(tp::SnapshotNameOf("202501", utils::EndOfMonth("202501")).wanted, "kredit_250131");
  EXPECT_EQ(tp::SnapshotNameOf("202402", utils::EndOfMonth("202402")).wanted, "kredit_240229");
  // A period too short to have a month end still yields a name instead of an error.
  EXPECT_EQ(tp::SnapshotNameOf("2025", std::nullopt).wanted, "kredit_250001");
  using K = utils::DbValue;
  // The time part is cut off. The next cases give NULL: a month or day of one digit, the zero
  // date, a number instead of text, and a lower-case m.
  EXPECT_EQ(Show(tp::MacetDate("M", K::Text("2025-01-02 10:00:00"))), "2025-01-02");
  EXPECT_EQ(Show(tp::MacetDate("M", K::Text("2025-1-2"))), "NULL");
  EXPECT_EQ(Show(tp::MacetDate("M", K::Text("0000-00-00"))), "NULL");
  EXPECT_EQ(Show(tp::MacetDate("M", K::Int(20250102))), "NULL");
  EXPECT_EQ(Show(tp::MacetDate("m", K::Text("2025-01-02"))), "NULL");
}

// --- A small scratch bank ---------------------------------------------------------------------

class TablePrepBank : public ::testing::Test {
 protected:
  // pool opens the database that bank has made, so bank must be declared before it. Members are
  // built in the order of their declaration, not in that of this list.
  TablePrepBank() : pool(db::Pool::Create(TestDatabase(bank.core()))), store(progress::NewStore()) {
    // Drops what schema probes remembered from another test's bank before this one gets its
    // tables.
    utils::ClearSchemaProbeCaches();
    bank.Exec("DROP TABLE app_kode_kantor");
    bank.Exec("CREATE TABLE app_kode_kantor (kode_kantor VARCHAR(5), sandi_cabang VARCHAR(5))");
    bank.Exec("INSERT INTO app_kode_kantor VALUES ('01', '101')");
    bank.Exec("CREATE TABLE kredit (no_rekening VARCHAR(25) PRIMARY KEY, no_rekening_slik "
              "VARCHAR(25), nasabah_id VARCHAR(20), jml_pinjaman DECIMAL(20,2), type_kredit "
              "VARCHAR(5), flag_pelunasan INT, kode_kantor VARCHAR(5), kode_chanelling VARCHAR(5))");
    bank.Exec("CREATE TABLE kretrans (kretrans_id INT PRIMARY KEY, no_rekening VARCHAR(25), "
              "tgl_trans DATE, my_kode_trans INT, kode_trans VARCHAR(5), pokok DECIMAL(20,2), "
              "keterangan VARCHAR(100))");
  }
  // The worker receives pointers to the fixture's settings and store, so it must not outlive the
  // fixture. The tests read the progress from the same store after a direct Run.
  TablePrepWorker Worker(const std::string& periode, const std::string& prefix) {
    StepArgs a;
    a.pool = pool;
    a.db_pelaporan = bank.Reporting();
    a.periode = periode;
    a.prefix_table = prefix;
    a.hitung_debius = "YA";
    a.sys_param = &bank.sysparam;
    a.store = store.get();
    return TablePrepWorker(a);
  }
  void Loan(const std::string& rek, const std::string& kantor = "01",
            const std::string& chanelling = "") {
    // Each loan has no SLIK number, a principal of 9000, type 100 and the flag 0. The 9000 comes
    // back as plafond in the paid-off test.
    bank.Exec("INSERT INTO kredit VALUES ('" + rek + "', NULL, 'C" + rek +
              "', 9000, '100', 0, '" + kantor + "', '" + chanelling + "')");
  }
  void Trans(int id, const std::string& rek, const std::string& day, int code,
             const std::string& kode, int pokok, const std::string& ket = "") {
    bank.Exec("INSERT INTO kretrans VALUES (" + std::to_string(id) + ", '" + rek + "', '" + day +
              "', " + std::to_string(code) + ", '" + kode + "', " + std::to_string(pokok) +
              ", '" + ket + "')");
  }
  // Takes the first column only. Being a set, it hides order and repeats, so a single expected
  // entry says that every row holds the same text.
  std::set<std::string> Column(const std::string& sql) {
    std::set<std::string> out;
    for (const auto& r : bank.Query(sql).rows) out.insert(r[0].value_or("NULL"));
    return out;
  }

  SlikBank bank;
  db::PoolPtr pool;
  std::unique_ptr<progress::Store> store;
};

TEST_F(TablePrepBank, WriteOffBalancesCountOnlyTheirCodes) {
  // Write-offs are counted from this day on. D, written off a month earlier, stays out because of
  // it.
  bank.sysparam.values["SYS_SETTING_PERHITUNGAN_SLIK_DEBIUS_DARI_TANGGAL"] = "2020-01-01";
  for (const char* rek : {"A", "B", "C", "D", "E"}) Loan(rek);
  // Of A's four transactions only 81 and 905 count: 1000 written off less 400 collected leaves
  // 600. The codes 80 and 90 look close but belong to neither side.
  Trans(1, "A", "2025-03-01", 81, "081", 1000);
  Trans(2, "A", "2025-04-01", 905, "905", 400);
  Trans(3, "A", "2025-05-01", 80, "080", 500);  // neither code counts, nor its date
  Trans(4, "A", "2025-05-02", 90, "090", 300);
  Trans(5, "B", "2025-03-01", 810, "810", 200);  // fully collected: no row
  Trans(6, "B", "2025-03-02", 910, "910", 200);
  Trans(7, "C", "2026-01-01", 850, "850", 300);  // after the date
  Trans(8, "D", "2019-12-01", 820, "820", 100);  // before the setting's first day
  Trans(9, "E", "2025-03-01", 899, "899", 100);  // excluded by number
  TablePrepWorker w = Worker("202512", "202512_0");
  const Context ctx;
  // insertDebiusData fills a table that this call sets up, so the two go in this order, before the
  // first fill and again before the second.
  w.prepareTempTables(ctx, "202512_0");
  const ExclusionSet excl = {"E"};
  w.insertDebiusData(ctx, "202512_0", "2025-12-31", &excl);
  auto rs = bank.Query("SELECT no_rekening, tgl_debius, saldo_debius, jml_debius, angs_debius, "
                       "kode_kantor_temp FROM " + bank.Q("202512_0_slik_debius"));
  // Only A is left: B's 200 less 200 is nothing, C and D lie outside the dates and E is in the
  // exclusion set.
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(*rs.rows[0][0], "A");
  // The date is that of the last transaction counted, here the collection in April, and not that
  // of the write-off in March.
  EXPECT_EQ(*rs.rows[0][1], "2025-04-01");
  EXPECT_EQ(*rs.rows[0][2], "600.00");
  EXPECT_EQ(*rs.rows[0][3], "1000.00");
  EXPECT_EQ(*rs.rows[0][4], "400.00");
  EXPECT_EQ(*rs.rows[0][5], "101");  // the regulator's branch code
  // Without an exclusion set E comes in as well.
  w.prepareTempTables(ctx, "202512_0");
  w.insertDebiusData(ctx, "202512_0", "2025-12-31", nullptr);
  EXPECT_EQ(Column("SELECT no_rekening FROM " + bank.Q("202512_0_slik_debius")),
            (std::set<std::string>{"A", "E"}));
}

// A row takes its office's reported code whenever that changes its bytes, however few rows
// would change: the mapping pass is left out only where it would write what every row holds.
TEST_F(TablePrepBank, OfficeCodesTakeTheReportedCodeWheneverItDiffersByAByte) {
  Loan("A", "01");
  Loan("B", "ab");
  Trans(1, "A", "2025-03-01", 81, "081", 1000);
  Trans(2, "B", "2025-03-01", 81, "081", 1000);
  // A holds office 01 and B office ab. The list's AB matches ab whatever its letters, so the
  // question is only whether the reported code would change what the row holds. In the third case
  // it turns ab into AB, in the second it leaves both as they are. An office missing from the list
  // keeps its code, but one listed with NULL takes the NULL.
  struct Case {
    const char* what;
    const char* offices;  // the list's rows
    const char* want;     // A's and B's codes
  } cases[] = {
      {"another reported code", "('01', '101')", "101|ab"},
      {"every reported code its own", "('01', '01'), ('AB', 'ab')", "01|ab"},
      {"the same code in other letters", "('01', '01'), ('AB', 'AB')", "01|AB"},
      {"a reported code with a trailing blank", "('01', '01 ')", "01 |ab"},
      {"no reported code", "('01', NULL)", "NULL|ab"},
      {"offices the list lacks", "('02', '202')", "01|ab"},
  };
  const Context ctx;
  for (const Case& c : cases) {
    // The whole list is replaced, so a case does not see the offices of the one before.
    bank.Exec("DELETE FROM app_kode_kantor");
    bank.Exec(std::string("INSERT INTO app_kode_kantor VALUES ") + c.offices);
    TablePrepWorker w = Worker("202512", "202512_0");
    w.prepareTempTables(ctx, "202512_0");
    w.insertDebiusData(ctx, "202512_0", "2025-12-31", nullptr);
    // GROUP_CONCAT leaves NULLs out, so COALESCE spells them as text. Without it the case without
    // a reported code would show just ab.
    EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(COALESCE(kode_kantor_temp, 'NULL') ORDER BY "
                          "no_rekening SEPARATOR '|') FROM " + bank.Q("202512_0_slik_debius")),
              c.want)
        << c.what;
  }
}

// The write-offs are read through an index of their codes carrying what the sums read, made by
// the first read where none is (a bank's few hundred write-offs among all its transactions).
TEST_F(TablePrepBank, WriteOffsAreReadThroughTheirCodeIndex) {
  Loan("A");
  Trans(1, "A", "2025-03-01", 81, "081", 1000);
  const std::string columns =
      "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM information_schema.STATISTICS "
      "WHERE TABLE_SCHEMA = '" + bank.core() + "' AND TABLE_NAME = 'kretrans' AND INDEX_NAME = "
      "'idx_kuvo_trans_kode_tgl'";
  // GROUP_CONCAT over no rows gives one row holding NULL, so an empty cell means that the index is
  // not there yet.
  ASSERT_FALSE(bank.Query(columns).rows.at(0).at(0).has_value());
  TablePrepWorker w = Worker("202512", "202512_0");
  const Context ctx;
  w.prepareTempTables(ctx, "202512_0");
  w.insertDebiusData(ctx, "202512_0", "2025-12-31", nullptr);
  // Code and date come first because the read selects by them. The account and the amount follow
  // so that the sums need nothing outside the index.
  EXPECT_EQ(bank.Query(columns).rows.at(0).at(0).value_or(""),
            "my_kode_trans,tgl_trans,no_rekening,pokok");
  EXPECT_EQ(Column("SELECT no_rekening FROM " + bank.Q("202512_0_slik_debius")),
            (std::set<std::string>{"A"}));
}

TEST_F(TablePrepBank, RestructuringTableFollowsItsSettings) {
  Loan("R");
  // By the cases below, code 61 counts without a setting, 85 only when top-ups are let in, 35 only
  // with the RK 30 setting, and 100 not at all. Code 69 counts when relaxations are kept or the
  // month lies before the regulation date. The fifth row, of 15 July, tests the cut at the
  // period's end.
  Trans(1, "R", "2025-05-01", 61, "061", 0);
  Trans(2, "R", "2025-05-01", 85, "085", 0);
  Trans(3, "R", "2025-05-01", 69, "069", 0);
  Trans(4, "R", "2025-05-01", 35, "035", 0);
  Trans(5, "R", "2025-07-15", 61, "061", 0);
  Trans(6, "R", "2025-05-01", 100, "100", 0);
  Trans(7, "R", "2021-01-10", 69, "069", 0);
  // The settings are not read alike: " tidak " works in spite of its blanks and small letters,
  // while "ya" is not taken for YA. In the case of 01/06/2025 the period is May 2025. Read day
  // first, the regulation starts on 1 June, so May lies before it and the 69 rows count; read
  // month first it would start on 6 January and only row 1 would be left.
  struct Case {
    const char* what;
    const char* periode;
    std::map<std::string, std::string> settings;
    std::set<std::string> want;
  } cases[] = {
      {"defaults", "202506", {}, {"1"}},
      {"top-up counted (any case)", "202506",
       {{"KRE_SETTING_SLIK_TOP_UP_TIDAK_MASUK_RESTRUK", " tidak "}}, {"1", "2"}},
      {"top-up never for that variant", "202506",
       {{"KRE_SETTING_SLIK_TOP_UP_TIDAK_MASUK_RESTRUK", "TIDAK"},
        {"SYS_KODE_VARIAN_QXB", "BPR_ZEMOTARUX"}}, {"1"}},
      {"RK 30 exactly YA", "202506", {{"KRE_SETTING_SLIK_DENGAN_PERPANJANGAN_RK_30", "YA"}},
       {"1", "4"}},
      {"RK 30 ya is not YA", "202506", {{"KRE_SETTING_SLIK_DENGAN_PERPANJANGAN_RK_30", "ya"}},
       {"1"}},
      {"relaxation kept", "202506", {{"KRE_SETTING_SLIK_RELAKSASI_MASUK_RESTRUK", "YA"}},
       {"1", "3", "7"}},
      {"before the regulation", "202102", {}, {"7"}},
      {"regulation date day first", "202505", {{"KRE_SETTING_TGL_BERLAKU_POJK_34_11", "01/06/2025"}},
       {"1", "3", "7"}},
      {"a later month", "202507", {}, {"1", "5"}},
  };
  for (const Case& c : cases) {
    // Replaces every setting, so none is carried over from the case before.
    bank.sysparam.values = c.settings;
    const std::string prefix = std::string(c.periode) + "_0";
    // Six cases share the prefix 202506_0, so each run also has to clear the rows of the last. Row
    // 4 of the case with YA would otherwise turn up again in the one with ya.
    Worker(c.periode, prefix).processRestrukturisasi(Context());
    EXPECT_EQ(Column("SELECT kretrans_id FROM " + bank.Q(prefix + "_slik_rest")), c.want)
        << c.what;
  }
  // The table carries the transaction's own day and not the end of the period.
  EXPECT_EQ(bank.Scalar("SELECT tgl_trans FROM " + bank.Q("202507_0_slik_rest") +
                        " WHERE kretrans_id = 5"),
            "2025-07-15");
}

TEST_F(TablePrepBank, PaidOffNominativeTakesTheLoansPaidInTheRange) {
  bank.sysparam.values = {{"LBI_VARIAN_QXB", "QXB Umum"},
                          {"APP_SLIK_SETTING_KREDIT_CHANELLING_DILAPORKAN", "tidak"}};
  // L1 is the plain case, 5000 lent and 5000 repaid within November. L2 repays 5000 of 6000 and
  // stays out because 1000 is still owed.
  for (const char* rek : {"L1", "L2", "L3", "0005"}) Loan(rek);
  Loan("L6", "01", "012");  // channelling, left out by the setting
  Loan("L7", "01", "000");
  int id = 0;
  Trans(++id, "L1", "2025-01-01", 100, "100", 5000);
  Trans(++id, "L1", "2025-11-10", 300, "300", 5000);
  Trans(++id, "L2", "2025-01-01", 100, "100", 6000);  // still 1,000 out
  Trans(++id, "L2", "2025-11-10", 300, "300", 5000);
  Trans(++id, "L3", "2025-01-01", 100, "100", 5000);
  Trans(++id, "L3", "2025-10-01", 300, "300", 5000);
  // L3 was repaid in October, before the range. It comes in through this row, whose code is no
  // repayment but whose text says Pelunasan, while the principal is already at nothing.
  Trans(++id, "L3", "2025-11-12", 250, "250", 10, "Pelunasan dipercepat");
  // 9000 less 5000 less the 4000 booked under " 005" is 0. The two spellings meet once blanks and
  // leading zeros are taken off; without that the loan would seem to owe 4000.
  Trans(++id, "0005", "2025-01-01", 100, "100", 9000);
  Trans(++id, "0005", "2025-11-20", 910, "910", 5000);
  Trans(++id, " 005", "2025-10-20", 300, "300", 4000);  // the same account, written otherwise
  Trans(++id, "L6", "2025-01-01", 100, "100", 5000);
  Trans(++id, "L6", "2025-11-10", 300, "300", 5000);
  Trans(++id, "L7", "2025-01-01", 100, "100", 5000);
  // Paid on the last day of the range, which still belongs to it. Were the 7000 of the next day
  // counted, the loan would look unpaid.
  Trans(++id, "L7", "2025-11-30", 300, "300", 5000);
  Trans(++id, "L7", "2025-12-01", 100, "100", 7000);  // after the range's end: not counted
  const std::string prefix = "20251101_20251130_LUNAS";
  Worker("202511", prefix).processPeriodeLunasSaja(Context(), "202511", prefix, "2025-11-01",
                                                   "2025-11-30");
  const std::string nomi = bank.Q(prefix + "_slik_nomi");
  EXPECT_EQ(Column("SELECT no_rekening FROM " + nomi),
            (std::set<std::string>{"L1", "L3", "0005", "L7"}));
  // One entry for four loans, so all of them share these figures: balance 0, the best quality with
  // its number 1, no bad-status date and no arrears. The plafond is the 9000 of the loan itself,
  // and 101 is the reported code of office 01.
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', baki_debet, plafond, kolektibilitas, my_kolek_number, "
                   "IFNULL(tgl_mulai_macet, 'NULL'), kode_kantor_temp, lama_tunggakan) FROM " +
                   nomi),
            (std::set<std::string>{"0.00|9000.00|L|1|NULL|101|0"}));

  // A snapshot of the last day that still shows a balance keeps the loan out.
  bank.Exec("CREATE TABLE kredit_251130 (no_rekening VARCHAR(25), baki_debet DECIMAL(20,2))");
  // L1 goes because of its 10. L3 is listed with 0 and stays, and so do 0005 and L7, which the
  // snapshot does not list at all.
  bank.Exec("INSERT INTO kredit_251130 VALUES ('L1', 10), ('L3', 0)");
  Worker("202511", prefix).processPeriodeLunasSaja(Context(), "202511", prefix, "2025-11-01",
                                                   "2025-11-30");
  // The run used the same prefix, so L1's absence also shows that its row from the first run was
  // removed.
  EXPECT_EQ(Column("SELECT no_rekening FROM " + nomi),
            (std::set<std::string>{"L3", "0005", "L7"}));
}

// A month without its own snapshot falls back only to an earlier one of the same shape: a name
// with the year in full (here a later month) or any other name the pattern lets through sorts
// below it as text, and would give another month's balances.
TEST_F(TablePrepBank, FirstGenerationFallsBackOnlyToAnEarlierMonthEndSnapshot) {
  bank.sysparam.values = {{"LBI_VARIAN_QXB", "QXB Umum"}};
  Loan("G1");
  const std::string nomi = "SELECT CONCAT(no_rekening, '=', baki_debet) FROM " + bank.Q("202511_0_slik_nomi");
  // Makes a snapshot table holding the one loan G1. Each gets its own balance, so the figure found
  // in the result tells which table was read.
  auto snapshot = [&](const std::string& name, int balance) {
    bank.Exec("CREATE TABLE " + name + " (no_rekening VARCHAR(25), baki_debet DECIMAL(20,2), "
              "tunggakan_pokok DECIMAL(20,2), tunggakan_bunga DECIMAL(20,2), ft_pokok INT, ft_bunga INT, "
              "ft_jt INT, kolektibilitas VARCHAR(3), my_kolek_number INT)");
    bank.Exec("INSERT INTO " + name + " VALUES ('G1', " + std::to_string(balance) + ", 0, 0, 0, 0, 0, 'L', 1)");
  };
  // Both names sort below kredit_251130 as text: in the first, 20 comes before 25 after the
  // underscore, and in the second the digit 2 comes before the underscore. A plain comparison of
  // names would therefore accept them.
  snapshot("kredit_20260131", 777);
  snapshot("kredit2025", 888);
  Worker("202511", "202511_0").processPeriode(Context(), "202511", "202511_0");
  // A month without a usable snapshot still gets its table, only an empty one. The query would
  // fail if the table were missing.
  EXPECT_EQ(Column(nomi), std::set<std::string>{});  // no snapshot of or before the month
  // Nearly six years older than the period, yet taken: the name has the right shape and an earlier
  // date, and there is no limit on how far back the step goes.
  snapshot("kredit_191231", 555);
  Worker("202511", "202511_0").processPeriode(Context(), "202511", "202511_0");
  EXPECT_EQ(Column(nomi), std::set<std::string>{"G1=555.00"});
}

TEST_F(TablePrepBank, AStoppedRunWritesNothingMore) {
  Loan("S1");
  std::stop_source stop;
  // The stop is requested before the step begins, so Run has to notice it ahead of its first
  // write.
  stop.request_stop();
  const Context ctx(stop.get_token());
  TablePrepWorker w = Worker("202512", "202512_0");
  try {
    w.Run(ctx);
    FAIL() << "a stopped run must not end as done";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "proses dibatalkan");
  }
  // A cancelled step leaves its state alone: the caller gets the exception, but the store shows no
  // error. A real failure is written there, as the next test shows.
  EXPECT_EQ(store->Get("TablePrep").status, "idle");
  EXPECT_FALSE(bank.TableExists("202512_0_slik_nomi"));
}

TEST_F(TablePrepBank, PaidOffReportWithoutRangeEndsWithItsMessage) {
  // The row leaves both range columns NULL, and the prefix LUNASX_1 holds no dates either, so
  // there is nothing to take a range from.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
            "VALUES ('SLIK_LUNAS', 'x', '202511', 'LUNASX_1')");
  TablePrepWorker w = Worker("202511", "LUNASX_1");
  try {
    w.Run(Context());
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "rentang tanggal lunas tidak valid untuk prefix 'LUNASX_1'. Pastikan "
                           "tanggal awal dan akhir terisi");
  }
  const auto st = store->Get("TablePrep");
  // An error also ends at 100 percent, and its message is the exception's own text behind the
  // cross. The status has to be read to tell a failure from a finished run.
  EXPECT_EQ(st.status, "error");
  EXPECT_EQ(st.progress, 100);
  EXPECT_EQ(st.message, "❌ rentang tanggal lunas tidak valid untuk prefix 'LUNASX_1'. Pastikan "
                        "tanggal awal dan akhir terisi");
}

TEST_F(TablePrepBank, AStopCutsTheRowQueryInFlight) {
  // With this variant the step reads kredit_history rather than a dated snapshot table, so that is
  // the table made here.
  bank.sysparam.values = {{"LBI_VARIAN_QXB", "QXB Gen 2"}};
  bank.Exec("CREATE TABLE kredit_history (no_rekening VARCHAR(25), tanggal DATE, baki_debet "
            "DECIMAL(20,2), tunggakan_pokok DECIMAL(20,2), tunggakan_bunga DECIMAL(20,2), ft_pokok "
            "INT, ft_bunga INT, ft_jt INT, kolektibilitas CHAR(3), my_kolek_number INT, "
            "hari_menunggak_pokok INT, hari_menunggak_bunga INT, tgl_mulai_macet DATE)");
  bank.Exec("INSERT INTO kredit_history (no_rekening, tanggal, baki_debet) VALUES "
            "('S1', '2025-12-31', 10)");
  // The loan table answers only after five minutes: the row query is in flight until cut.
  Loan("S1");
  // The step reads the loans under the name kredit, so the real table has to give that name up to
  // the view.
  bank.Exec("RENAME TABLE kredit TO kredit_base");
  bank.Exec("CREATE VIEW kredit AS SELECT * FROM kredit_base WHERE SLEEP(300) = 0");
  WorkerService worker(pool, bank.sysparam, bank.core());
  worker.AddStep("TablePrep", slik::pipeline::NewTablePrepWorker, true);
  worker.Start("TablePrep", "202512", "202512_0", "YA", {});
  auto wait = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
  };
  // Counts this bank's sessions that are inside SLEEP. The filter on DB keeps other banks on the
  // same server out of the figure.
  const std::string sleeping = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                               bank.core() + "' AND STATE = 'User sleep'";
  // Only now is the query known to be in flight. A stop sent earlier could end the step between
  // two queries and would not show that one is cut.
  ASSERT_TRUE(wait([&] { return bank.Scalar(sleeping) != "0"; }));
  worker.Stop("TablePrep");
  // The user's stop is written at once; the step's own end replaces it.
  ASSERT_TRUE(wait([&] {
    return worker.store().Get("TablePrep").message == "🛑 Proses TablePrep dihentikan.";
  }));
  const auto st = worker.store().Get("TablePrep");
  EXPECT_EQ(st.status, "stopped");
  // The server's side has to end too, not just the step's thread. The two waits after the stop
  // last at most 240 seconds together, less than the 300 of the sleep, so the query cannot simply
  // have run out.
  EXPECT_TRUE(wait([&] { return bank.Scalar(sleeping) == "0"; }));
  // The table that was being filled stays empty, and nothing after it was made.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Q("202512_0_slik_nomi")), "0");
  EXPECT_FALSE(bank.TableExists("202512_0_slik_rest"));
  // The log must not mention the stage after the one that was cut.
  for (const auto& line : st.logs) EXPECT_EQ(line.find("Restrukturisasi"), std::string::npos);
}

// --- Demo banks -------------------------------------------------------------------------------

// The step run through the runner on a demo bank, with the bank's own settings.
class DemoRun {
 public:
  // pool_ is declared before worker_, which takes it. The settings are read from the bank's own
  // table afterwards, through the bank's connection and not through the pool.
  explicit DemoRun(DemoBank& bank)
      : bank_(bank), pool_(db::Pool::Create(TestDatabase(bank.main()))),
        worker_(pool_, bank.sysparam, bank.main()) {
    utils::ClearSchemaProbeCaches();
    for (const auto& row :
         bank.Query("SELECT keyname, keyvalue FROM `" + bank.main() + "_sys`.sys_mysysid").rows)
      if (row[0]) bank.sysparam.values[*row[0]] = row[1].value_or("");
    worker_.AddStep("TablePrep", slik::pipeline::NewTablePrepWorker, true);
  }
  // Without dates a paid-off report takes its range from the register. After five minutes the
  // state is returned as it stands, which may still be running, so callers check the status before
  // they look at any table.
  progress::ProgressState Run(const std::string& periode, const std::string& prefix,
                              const std::vector<std::string>& dates = {}) {
    worker_.Start("TablePrep", periode, prefix, "YA", dates);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (worker_.IsRunning("TablePrep") && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return worker_.store().Get("TablePrep");
  }
  // The log's texts without their times; the two kinds of counting lines left out.
  static std::vector<std::string> Messages(const progress::ProgressState& st) {
    std::vector<std::string> out;
    for (const auto& line : st.logs) {
      // A log line has its time in brackets before the text. Cutting behind the first "] " leaves
      // a text that does not depend on the clock.
      const std::string text = line.substr(line.find("] ") + 2);
      // rfind from position 0 only tests whether the text starts with the mark.
      if (text.rfind("ℹ️", 0) != 0 && text.rfind("📊", 0) != 0) out.push_back(text);
    }
    return out;
  }
  static std::string CountLine(const progress::ProgressState& st, const std::string& prefix) {
    for (const auto& line : st.logs)
      if (line.find("📊 [" + prefix + "]") != std::string::npos) return line;
    return "<none>";
  }
  // Q names a table of the reporting database, where the step writes its results. M names one of
  // the core database, which the independent queries read.
  std::string Q(const std::string& table) const {
    return "`" + bank_.main() + "_pelaporan`.`" + table + "`";
  }
  std::string M(const std::string& table) const { return "`" + bank_.main() + "`.`" + table + "`"; }
  // Joins each row into one text, with NULL spelled out, so that two queries can be compared as
  // sets whatever order their rows come in. Equal rows fall together, so how many there are has to
  // be counted in the SQL.
  std::set<std::string> Rows(const std::string& sql) {
    std::set<std::string> out;
    for (const auto& r : bank_.Query(sql).rows) {
      std::string line;
      for (const auto& c : r) line += utils::Cat({line.empty() ? "" : "|", c.value_or("NULL")});
      out.insert(line);
    }
    return out;
  }

 private:
  DemoBank& bank_;
  db::PoolPtr pool_;
  WorkerService worker_;
};

// Gives one row for the whole table and one for each quality code, with count and sum of balances.
// COALESCE keeps the first row's sum at 0 for an empty table, where SUM alone is NULL.
const char* kNomiFigures =
    "SELECT 'all', COUNT(*), COALESCE(SUM(baki_debet), 0) FROM %T UNION ALL "
    "SELECT kolektibilitas, COUNT(*), SUM(baki_debet) FROM %T GROUP BY kolektibilitas";

// The search starts again from the front after each replacement, so the text put in must not
// contain %T itself or the loop would not end. It may be a table name or a bracketed query with
// its alias.
std::string Fill(std::string sql, const std::string& table) {
  for (size_t at; (at = sql.find("%T")) != std::string::npos;) sql.replace(at, 2, table);
  return sql;
}

TEST(TablePrepDemoBank, SecondGenerationMatchesTheHistoryOfTheMonthEnd) {
  DemoBank bank;
  DemoRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan, R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  const auto st = run.Run("202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(st.message, "✅ Selesai. Proses TablePrep selesai diproses.");
  // The month before is prepared first and the reported month after it. The restructuring stage
  // comes once, after both.
  EXPECT_EQ(DemoRun::Messages(st),
            (std::vector<std::string>{"🚀 Memulai proses TablePrep...",
                                      "🔄 Memulai proses Table Preparation SLIK...",
                                      "⏳ Memproses periode sebelumnya 202511...",
                                      "⏳ Streaming Data Nominatif (202511)...",
                                      "⏳ Memproses periode 202512...",
                                      "⏳ Streaming Data Nominatif (202512)...",
                                      "⏳ Memproses Data Restrukturisasi...",
                                      "✅ Selesai memproses Table Preparation.",
                                      "✅ Selesai. Proses TablePrep selesai diproses."}));
  // Both months get a nominative and a write-off table. The restructuring table is looked for
  // under the reported month only.
  for (const char* t : {"202511_0_slik_nomi", "202512_0_slik_nomi", "202511_0_slik_debius",
                        "202512_0_slik_debius", "202512_0_slik_rest"})
    EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                          bank.main() + "_pelaporan' AND TABLE_NAME = '" + t + "'"),
              "1")
        << t;
  // The month ends' positions were read through the history's index by date that carries them.
  EXPECT_EQ(bank.Scalar("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM "
                        "information_schema.STATISTICS WHERE TABLE_SCHEMA = '" + bank.main() +
                        "' AND TABLE_NAME = 'kredit_history' AND INDEX_NAME = "
                        "'idx_kuvo_kre_hist_tgl_posisi'"),
            "tanggal,no_rekening,baki_debet,plafond,tunggakan_pokok,tunggakan_bunga,ft_pokok,"
            "ft_bunga,ft_jt,kolektibilitas,my_kolek_number,reschedulling,hari_menunggak_pokok,"
            "hari_menunggak_bunga,tgl_mulai_macet,denda,saldo_debius,jenis_agunan,saldo_bank");

  // The same checks run for both months, each against the history of its own month end.
  for (const auto& [periode, day] : {std::pair{"202512", "2025-12-31"}, {"202511", "2025-11-30"}}) {
    // States the row rules again in SQL: the latest history day up to the month end, no channelled
    // loans, and a balance above 0 or an unpaid 5xx loan at exactly 0. DP is renamed before the
    // grouping, since the step stores it as DPK.
    const std::string source =
        "(SELECT CASE WHEN h.kolektibilitas = 'DP' THEN 'DPK' ELSE h.kolektibilitas END AS "
        "kolektibilitas, h.baki_debet FROM " + run.M("kredit") + " k JOIN " +
        run.M("kredit_history") + " h ON h.no_rekening = k.no_rekening WHERE h.tanggal = "
        "(SELECT MAX(tanggal) FROM " + run.M("kredit_history") + " WHERE tanggal <= '" + day +
        "') AND k.no_rekening <> '' AND (k.kode_chanelling IS NULL OR TRIM(k.kode_chanelling) "
        "IN ('', '000')) AND (h.baki_debet > 0 OR (h.baki_debet = 0 AND k.type_kredit BETWEEN "
        "500 AND 599 AND k.flag_pelunasan = 0))) x";
    const auto want = run.Rows(Fill(kNomiFigures, source));
    const std::string nomi = run.Q(std::string(periode) + "_0_slik_nomi");
    EXPECT_EQ(run.Rows(Fill(kNomiFigures, nomi)), want) << periode;
    // Holds when there is the total row and at least two quality codes. Without it two nearly
    // empty results could agree and prove nothing.
    ASSERT_GT(want.size(), 2u);
    // Counts the rows that break a rule, so 0 is right. FIELD gives the position in the list, L
    // being 1 and M 5, which is the number the code must carry.
    EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + nomi + " WHERE my_kolek_number <> "
                          "FIELD(kolektibilitas, 'L', 'DPK', 'KL', 'D', 'M') OR (tgl_mulai_macet "
                          "IS NOT NULL AND kolektibilitas <> 'M') OR lama_tunggakan < "
                          "lama_tunggakan_bunga"),
              "0");
    // The bad-status dates of the M loans are the history's.
    EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + nomi + " n JOIN " + run.M("kredit_history") +
                          " h ON h.no_rekening = n.no_rekening AND h.tanggal = '" + day +
                          "' WHERE n.kolektibilitas = 'M' AND NOT (n.tgl_mulai_macet <=> "
                          "h.tgl_mulai_macet)"),
              "0");
  }
  const std::string count = bank.Scalar("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_nomi"));
  const std::string line = DemoRun::CountLine(st, "202512_0");
  // The comma belongs to the text looked for: without it a count of 12 would also be found in 123.
  EXPECT_NE(line.find("Masuk slik_nomi=" + count + ","), std::string::npos) << line;
  EXPECT_NE(line.find("Excluded(SLIK_LUNAS)=0,"), std::string::npos) << line;

  // Write-offs: what was written off up to the day, less what came back, when some is left.
  const std::string writeoffs =
      "SELECT t.no_rekening, SUM(CASE WHEN t.my_kode_trans DIV 100 = 8 THEN t.pokok ELSE "
      "-t.pokok END) FROM " + run.M("kretrans") + " t WHERE t.tgl_trans <= '2025-12-31' AND "
      "t.tgl_trans >= '2020-01-01' AND t.my_kode_trans DIV 100 IN (8, 9) GROUP BY t.no_rekening "
      "HAVING SUM(CASE WHEN t.my_kode_trans DIV 100 = 8 THEN t.pokok ELSE -t.pokok END) > 0";
  // The query takes three-digit codes only, 8xx less 9xx. The step also counts 81, as the scratch
  // bank shows, so the two agree for a bank whose write-offs carry the three-digit codes.
  EXPECT_EQ(run.Rows("SELECT no_rekening, saldo_debius FROM " + run.Q("202512_0_slik_debius")),
            run.Rows(writeoffs));
  // Restructuring: the bank counts top-ups out and relaxations in.
  EXPECT_EQ(run.Rows("SELECT kretrans_id FROM " + run.Q("202512_0_slik_rest")),
            run.Rows("SELECT kretrans_id FROM " + run.M("kretrans") +
                     " WHERE my_kode_trans DIV 10 = 6 AND tgl_trans <= '2025-12-31'"));
}

TEST(TablePrepDemoBank, FirstGenerationReadsTheDatedSnapshot) {
  DemoBank bank("--scale small --generation 1");
  DemoRun run(bank);
  // Makes sure the demo bank really came up with the setting of the first generation, whose
  // snapshots lie in the database ending in _re.
  ASSERT_EQ(bank.sysparam.values["LBI_METODE_PERHITUNGAN"], "RE Folder");
  // Takes balances above 0 only. The exception for unpaid loans at 0 belongs to the history and
  // not to snapshots.
  auto snapshot = [&](const std::string& table) {
    return run.Rows(Fill(kNomiFigures,
                         "(SELECT s.kolektibilitas, s.baki_debet FROM " + run.M("kredit") +
                             " k JOIN `" + bank.main() + "_re`.`" + table +
                             "` s ON s.no_rekening = k.no_rekening WHERE s.baki_debet > 0) x"));
  };
  auto st = run.Run("202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  const auto dec = snapshot("kredit_251231");
  ASSERT_GT(dec.size(), 2u);
  EXPECT_EQ(run.Rows(Fill(kNomiFigures, run.Q("202512_0_slik_nomi"))), dec);
  EXPECT_EQ(run.Rows(Fill(kNomiFigures, run.Q("202511_0_slik_nomi"))), snapshot("kredit_251130"));
  // Both kinds of skipped rows must be 0, so here every snapshot row that was read is expected in
  // the table.
  EXPECT_NE(DemoRun::CountLine(st, "202512_0").find("Excluded(SLIK_LUNAS)=0, Saldo<=0=0,"),
            std::string::npos);

  // Without the month end's snapshot the latest one before it is read (the core keeps one a day
  // in the last weeks).
  bank.Exec("DROP TABLE `" + bank.main() + "_re`.kredit_251231");
  // The same runner and prefix as before, so the step has to notice that the table is gone and
  // replace the rows of the first run. The result must be that of 30 December and not that of the
  // November month end.
  st = run.Run("202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  EXPECT_EQ(run.Rows(Fill(kNomiFigures, run.Q("202512_0_slik_nomi"))), snapshot("kredit_251230"));
}

TEST(TablePrepDemoBank, PaidOffReportAndTheExclusionOfItsAccounts) {
  DemoBank bank;
  DemoRun run(bank);
  auto r = Call(bank.handler(), &slik::SlikHandler::CreateLaporan,
                R"({"kode_laporan":"SLIK_LUNAS","tahun":2025,"bulan":11,)"
                R"("tgl_lunas_mulai":"2025-11-01","tgl_lunas_selesai":"2025-11-30"})");
  ASSERT_EQ(r.json["responseCode"], "00") << r.body;
  const std::string prefix = "20251101_20251130_LUNAS";
  // One loan settled in the range by a second payment that brings its principal to nothing.
  const std::string settled = "00101000023";
  // The payment is what was lent under 100 less what was repaid under 300: with 5000 lent and 1000
  // repaid it would be 4000. The principal then stands at nothing on 20 November, inside the
  // range.
  bank.Exec("INSERT INTO " + run.M("kretrans") + " (kretrans_id, no_rekening, tgl_trans, "
            "my_kode_trans, kode_trans, pokok, bunga, denda, keterangan) SELECT MAX(kretrans_id) "
            "+ 1, '" + settled + "', '2025-11-20', 300, '300', (SELECT SUM(CASE WHEN "
            "my_kode_trans = 100 THEN pokok ELSE -pokok END) FROM " + run.M("kretrans") +
            " WHERE no_rekening = '" + settled + "' AND my_kode_trans IN (100, 300)), 0, 0, "
            "'ANGSURAN' FROM " + run.M("kretrans"));

  // The range comes from the register.
  auto st = run.Run("202511", prefix);
  ASSERT_EQ(st.status, "done") << st.message;
  // Unlike the routine report there is no stage for the month before and no streaming of
  // nominative data, just the paid-off preparation and the restructuring.
  EXPECT_EQ(DemoRun::Messages(st),
            (std::vector<std::string>{"🚀 Memulai proses TablePrep...",
                                      "🔄 Memulai proses Table Preparation SLIK...",
                                      "⏳ Memproses Persiapan Data Lunas (2025-11-01 sd 2025-11-30)...",
                                      "⏳ Memproses Data Restrukturisasi...",
                                      "✅ Selesai memproses Table Preparation.",
                                      "✅ Selesai. Proses TablePrep selesai diproses."}));
  const std::string nomi = run.Q(prefix + "_slik_nomi");
  // Counts the rows that differ from the fixed picture of a settled loan, so 0 means that all of
  // them fit it.
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + nomi + " WHERE NOT (baki_debet = 0 AND "
                        "kolektibilitas = 'L' AND my_kolek_number = 1 AND tgl_mulai_macet IS "
                        "NULL)"),
            "0");
  // The independent rule: in the range the loan has a transaction with principal that is a
  // repayment by its code or by its text, what was lent less what came back is not above 0 at the
  // range's end, and the history of that day shows no balance. Accounts are matched without blanks
  // and leading zeros when the principal is summed.
  const auto want = run.Rows(
      "SELECT k.no_rekening FROM " + run.M("kredit") + " k WHERE k.no_rekening <> '' AND "
      "(k.kode_chanelling IS NULL OR TRIM(k.kode_chanelling) IN ('', '000')) AND EXISTS (SELECT 1 "
      "FROM " + run.M("kretrans") + " t WHERE t.no_rekening = k.no_rekening AND DATE(t.tgl_trans) "
      "BETWEEN '2025-11-01' AND '2025-11-30' AND t.pokok > 0 AND (t.my_kode_trans DIV 100 IN "
      "(3, 9) OR UPPER(t.keterangan) LIKE '%LUNAS%' OR UPPER(t.keterangan) LIKE '%PLNS%') AND "
      "(SELECT COALESCE(SUM(CASE WHEN p.my_kode_trans DIV 100 = 1 THEN p.pokok WHEN "
      "p.my_kode_trans DIV 100 IN (3, 9) THEN -p.pokok ELSE 0 END), 0) FROM " + run.M("kretrans") +
      " p WHERE (TRIM(p.no_rekening) = TRIM(t.no_rekening) OR TRIM(LEADING '0' FROM "
      "TRIM(p.no_rekening)) = TRIM(LEADING '0' FROM TRIM(t.no_rekening))) AND DATE(p.tgl_trans) "
      "<= '2025-11-30') <= 0) AND NOT EXISTS (SELECT 1 FROM " + run.M("kredit_history") +
      " h WHERE h.tanggal = '2025-11-30' AND TRIM(h.no_rekening) = TRIM(k.no_rekening) AND "
      "(COALESCE(h.pokok_saldo_akhir, 0) > 0 OR COALESCE(h.baki_debet, 0) > 0))");
  // Shows that the payment added above qualifies by the independent query too, so the comparison
  // that follows is not one of two empty sets.
  EXPECT_TRUE(want.count(settled));
  EXPECT_EQ(run.Rows("SELECT no_rekening FROM " + nomi), want);

  // Two accounts reported by the paid-off report: one without balance at the end of December
  // (written with dashes) and one still owing.
  const std::string zero = bank.Scalar(
      "SELECT h.no_rekening FROM " + run.M("kredit_history") + " h JOIN " + run.M("kredit") +
      " k ON k.no_rekening = h.no_rekening WHERE h.tanggal = '2025-12-31' AND h.baki_debet = 0 "
      "ORDER BY h.no_rekening LIMIT 1");
  const std::string owing = bank.Scalar(
      "SELECT h.no_rekening FROM " + run.M("kredit_history") + " h JOIN " + run.M("kredit") +
      " k ON k.no_rekening = h.no_rekening WHERE h.tanggal = '2025-12-31' AND h.baki_debet > 0 "
      "AND (k.kode_chanelling IS NULL OR k.kode_chanelling IN ('', '000')) ORDER BY "
      "h.no_rekening LIMIT 1");
  // Scalar gives this text when there is no value. Without the check the text itself would be cut
  // up and inserted as an account.
  ASSERT_NE(zero, "<null>");
  ASSERT_NE(owing, "<null>");
  // An account such as 00101000023 becomes 001-0100-0023, so the exclusion has to clean the number
  // before it compares.
  const std::string dashed = zero.substr(0, 3) + "-" + zero.substr(3, 4) + "-" + zero.substr(7);
  bank.Exec("INSERT INTO " + run.Q(prefix + "_slik_f01") + " (no_rekening) VALUES ('" + dashed +
            "'), ('" + owing + "')");
  st = run.Run("202512", "202512_0");
  ASSERT_EQ(st.status, "done") << st.message;
  const std::string line = DemoRun::CountLine(st, "202512_0");
  // One and not two: both accounts are in the paid-off report, but only the one at 0 is left out
  // for it. The loan still owing stays in December's report.
  EXPECT_NE(line.find("Excluded(SLIK_LUNAS)=1,"), std::string::npos) << line;
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + run.Q("202512_0_slik_nomi") +
                        " WHERE no_rekening IN ('" + zero + "', '" + owing + "')"),
            "1");
  // The count before says that one of the two is there; this says which.
  EXPECT_EQ(bank.Scalar("SELECT no_rekening FROM " + run.Q("202512_0_slik_nomi") +
                        " WHERE no_rekening = '" + owing + "'"),
            owing);
}

}  // namespace
}  // namespace rovalt::testing
