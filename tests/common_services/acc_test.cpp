// The ledger-balance cache on small ledgers of the test's own: exact sums against MariaDB's own
// (rounding, negatives, large amounts), the three sources and the settings that choose them,
// the lookup rules, the bounded cache, reloads, failures and the direct reads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

#include "bank_fixture.h"
#include "log_capture.h"
#include "modules/common/acc_service.h"
#include "modules/common/saldo_amount.h"
#include "modules/common/sysparam_service.h"

namespace rovalt::testing {
namespace {

using service::AccService;
using service::Amount;
using service::SaldoSource;

// Gives each test a bank of its own with just the tables the balance service reads, starting on
// the history source. Offices 03 and 04 have no usable reporting code (NULL and ""), and office 00
// reports as "000", the code that consolidated entries also use.
class AccLedger : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& sql : {
             "CREATE TABLE " + bank_.S("sys_mysysid") +
                 " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KETERANGAN "
                 "VARCHAR(255))",
             "CREATE TABLE " + bank_.M("app_kode_kantor") +
                 " (kode_kantor VARCHAR(5) PRIMARY KEY, nama_kantor VARCHAR(100), sandi_cabang "
                 "VARCHAR(5))",
             "INSERT INTO " + bank_.M("app_kode_kantor") +
                 " VALUES ('01', 'Pusat', '001'), ('02', 'Cabang', '002'), ('03', 'Kas', NULL), "
                 "('04', 'Kas 2', ''), ('00', 'Gabungan', '000')",
             // Six decimals, so that MariaDB's sums need rounding to the fourth.
             "CREATE TABLE " + bank_.M("acc_history") +
                 " (tanggal DATE, kode_kantor VARCHAR(5), kode_perk VARCHAR(20), saldo_akhir "
                 "DECIMAL(24,6))",
             "CREATE TABLE " + bank_.M("perkiraan") +
                 " (kode_perk VARCHAR(20) PRIMARY KEY, type_perk VARCHAR(20), d_or_k CHAR(1))",
             "INSERT INTO " + bank_.M("perkiraan") +
                 " VALUES ('10101', 'NERACA', 'D'), ('20201', 'NERACA', 'K'), ('40201', "
                 "'PENDAPATAN', 'K'), "
                 "('301', 'NERACA', 'K'), ('505', 'BIAYA', 'd')",
             "CREATE TABLE " + bank_.M("transaksi_master") +
                 " (trans_id BIGINT PRIMARY KEY, kode_kantor VARCHAR(5), kode_jurnal VARCHAR(10), "
                 "tgl_trans DATE)",
             "CREATE TABLE " + bank_.M("transaksi_detail") +
                 " (detail_id BIGINT AUTO_INCREMENT PRIMARY KEY, master_id BIGINT, kode_perk "
                 "VARCHAR(20), "
                 "debet DECIMAL(20,2), kredit DECIMAL(20,2))",
         }) {
      bank_.Exec(sql);
    }
    Settings("QXB Gen 2", "");
  }

  // Writes both settings that choose the source. KEYNAME is the primary key, so REPLACE overwrites
  // the earlier pair. Without clearing the parameter cache, a test that switches sources could go
  // on with the old ones. Dates already cached in acc_ are not touched.
  void Settings(const std::string& variant, const std::string& method) {
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") +
                   " (KEYNAME, KEYVALUE) VALUES "
                   "('LBI_VARIAN_QXB', ?), ('LBI_METODE_PERHITUNGAN', ?)",
               {variant, method});
    sysparam_.ClearCache();
  }
  // The amount stays text up to the server, so "0.000050" is stored exactly and not as the nearest
  // double.
  void History(const std::string& day, const std::string& office, const std::string& perk,
               const std::string& amount) {
    bank_.Exec("INSERT INTO " + bank_.M("acc_history") + " VALUES (?, ?, ?, ?)",
               {day, office, perk, amount});
  }
  // Stores one journal with its lines, each given as account, debit and credit. `id` is the
  // primary key, so it must be new within the test. An `office` of nullopt is stored as NULL.
  // Nothing demands that debits and credits balance, and some tests use that.
  void Journal(int64_t id, std::optional<std::string> office, const std::string& kode,
               const std::string& day,
               const std::vector<std::tuple<std::string, std::string, std::string>>& lines) {
    bank_.Exec("INSERT INTO " + bank_.M("transaksi_master") + " VALUES (?, ?, ?, ?)",
               {id, office ? db::Value(*office) : db::Value(db::Null{}), kode, day});
    for (const auto& [perk, d, k] : lines) {
      bank_.Exec("INSERT INTO " + bank_.M("transaksi_detail") +
                     " (master_id, kode_perk, debet, kredit) VALUES (?, ?, ?, ?)",
                 {id, perk, d, k});
    }
  }
  static double Rupiah(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

  // The order matters: sysparam_ and acc_ are built from bank_ and acc_ from sysparam_, and
  // destruction runs the other way round, so the bank outlives both services.
  Bank bank_;
  service::SysParamService sysparam_{bank_.cfg(), bank_.pools()};
  AccService acc_{bank_.cfg(), bank_.pools(), sysparam_};
  Context ctx_;
};

// Compares each balance with the server's own ROUND(SUM(...), 4) and then checks the integers
// behind them. The rows are chosen so that rounding before summing, or summing in doubles, can
// show up as a difference.
TEST_F(AccLedger, HistorySumsAreExactAgainstTheServersOwnRounding) {
  const std::string day = "2025-11-30";
  struct Row {
    const char *office, *perk, *amount;
  };
  const Row rows[] = {
      {"01", "10101", "0.000050"},
      {"01", "10101", "0.000050"},   // 0.0001 once summed
      {"01", "20201", "-0.000050"},  // rounds away from zero
      {"02", "20201", "1.234565"},
      {"02", "20201", "-0.000010"},
      {"01", "301", "450000000000000.12"},
      {"02", "301", "449999999999999.87"},
      {"02", "505", "-0.01"},
      {"02", "505", "-0.02"},
      {"03", "10101", "999.99"},  // an office without a reporting code: left out
      {"00", "10101", "5.00"},    // office "000" adds to "000_" once
  };
  for (const Row& r : rows) History(day, r.office, r.perk, r.amount);
  // Ten thousand cents, which a sum of doubles would not meet exactly.
  bank_.Exec("INSERT INTO " + bank_.M("acc_history") +
             " SELECT '2025-11-30', '02', '40201', 0.01 FROM " + bank_.M("seq_1_to_10000"));
  // Another day's row, which must not leak into the balances of the 30th.
  History("2025-11-29", "01", "10101", "1000");

  auto per_office = bank_.Query(
      "SELECT k.sandi_cabang, h.kode_perk, CAST(ROUND(SUM(h.saldo_akhir), 4) AS CHAR) FROM " +
          bank_.M("acc_history") + " h JOIN " + bank_.M("app_kode_kantor") +
          " k ON k.kode_kantor = h.kode_kantor WHERE h.tanggal = ? AND k.sandi_cabang <> '' AND "
          "k.sandi_cabang <> '000' GROUP BY k.sandi_cabang, h.kode_perk",
      {day});
  // Three accounts in office 001 (10101, 20201, 301) and four in 002 (20201, 301, 505, 40201).
  // Office 03 drops out because comparing its NULL code gives NULL, not true.
  ASSERT_EQ(per_office.rows.size(), 7u);
  for (const auto& r : per_office.rows) {
    EXPECT_EQ(acc_.GetSaldo(ctx_, *r[1], "20251130", *r[0]), Rupiah(*r[2]))
        << *r[0] << "_" << *r[1];
  }
  // Unlike the query above, this one keeps office "000", whose 5.00 belongs in the consolidated
  // balance.
  auto consolidated =
      bank_.Query("SELECT h.kode_perk, CAST(ROUND(SUM(h.saldo_akhir), 4) AS CHAR) FROM " +
                      bank_.M("acc_history") + " h JOIN " + bank_.M("app_kode_kantor") +
                      " k ON k.kode_kantor = h.kode_kantor WHERE "
                      "h.tanggal = ? AND k.sandi_cabang <> '' GROUP BY h.kode_perk",
                  {day});
  for (const auto& r : consolidated.rows) {
    EXPECT_EQ(acc_.GetSaldo(ctx_, *r[0], "2025-11-30", ""), Rupiah(*r[1])) << *r[0];
  }
  // The exact integers behind them.
  const service::SaldoMap map = acc_.GetSaldoMap(ctx_, "20251130");
  EXPECT_EQ(map.source, SaldoSource::kHistory);
  // Amounts count ten-thousandths: twice 0.000050 is 0.0001, so 1. Rounding each row on its own
  // would have given 2.
  EXPECT_EQ(map.saldo.at("001_10101"), 1);
  EXPECT_EQ(map.saldo.at("001_20201"), -1);
  EXPECT_EQ(map.saldo.at("002_20201"), 12346);  // 1.234555 rounds half away from zero
  // 450000000000000.12 + 449999999999999.87 = 899999999999999.99, times 10000. A double cannot
  // hold all of these digits.
  EXPECT_EQ(map.saldo.at("_301"), Amount{8999999999999999900});
  // Ten thousand rows of 0.01 make 100.00, which is 1000000 units.
  EXPECT_EQ(map.saldo.at("002_40201"), 1000000);
  // 5.00 from office "000" is 50000 units, plus the 1 from office 001. The 999.99 of office 03 is
  // in neither consolidated entry.
  EXPECT_EQ(map.saldo.at("000_10101"), 50000 + 1);
  EXPECT_EQ(map.saldo.at("_10101"), 50000 + 1);
  EXPECT_EQ(map.saldo.at("002_505"), -300);
  EXPECT_EQ(acc_.GetSaldo(ctx_, "505", "2025-11-30", "002"), -0.03);
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-30", "03"), 0) << "left out with its office";
}

// Each office holds 9e14 and only the consolidated entry reaches 1.8e15, yet the day fails as a
// whole: even the lookup for office 001 answers 0 and not that office's own sum.
TEST_F(AccLedger, SumsBeyondTheRangeFailTheLoad) {
  History("2025-11-30", "01", "301", "900000000000000.00");
  History("2025-11-30", "02", "301", "900000000000000.00");
  LogCapture log;
  try {
    acc_.PreloadSaldo(ctx_, "2025-11-30");
    FAIL() << "no throw";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Gagal preload saldo perkiraan tanggal 2025-11-30: "),
              std::string::npos)
        << e.what();
    EXPECT_NE(std::string(e.what()).find("di luar jangkauan"), std::string::npos) << e.what();
  }
  // Counted before the lookup, which finds nothing cached and tries the failing load again.
  EXPECT_EQ(log.Starting("⚠️ [ACC] Gagal preload saldo perkiraan tanggal 2025-11-30: ").size(),
            1u);
  EXPECT_EQ(acc_.GetSaldo(ctx_, "301", "2025-11-30", "001"), 0);
}

// Stores a different amount for the same account and day in each place: 1 in the history, 2 in the
// "_re" database, 3 in the core snapshot and 4 in the journal. The balance alone then tells which
// one was read.
TEST_F(AccLedger, TheSettingsChooseTheSource) {
  History("2025-01-31", "01", "10101", "1");
  bank_.Exec("CREATE DATABASE " + bank_.main() + "_re");
  for (const auto& [db, amount] :
       {std::pair{bank_.main() + "_re", "2"}, std::pair{bank_.main(), "3"}}) {
    bank_.Exec("CREATE TABLE " + db::QuoteIdent(db, "acc_250131") +
               " (kode_kantor VARCHAR(5), kode_perk VARCHAR(20), saldo_akhir DECIMAL(20,2))");
    bank_.Exec("INSERT INTO " + db::QuoteIdent(db, "acc_250131") + " VALUES ('01', '10101', ?)",
               {std::string(amount)});
  }
  Journal(1, "01", "UMM", "2025-01-15", {{"10101", "4.00", "0"}, {"20201", "0", "4.00"}});
  struct Case {
    const char *variant, *method;
    double balance;
    SaldoSource source;
  };
  // The variant is matched whole, ignoring case and outer blanks, and wins over the method: the
  // first row reads the history despite "RE Folder". "QXB Gen 2x" is no match, so its method
  // decides. An empty or unknown method falls back to the journal.
  const Case cases[] = {
      {"QXB Gen 2", "RE Folder", 1, SaldoSource::kHistory},
      {"  qxb GEN 2 ", "", 1, SaldoSource::kHistory},
      {"QXB Gen 2x", "RE Folder", 2, SaldoSource::kSnapshot},
      {"QXB Umum", " re folder ", 2, SaldoSource::kSnapshot},
      {"QXB Umum", "RE Gabung", 3, SaldoSource::kSnapshot},
      {"QXB 07", "", 4, SaldoSource::kJournal},
      {"", "RE Lain", 4, SaldoSource::kJournal},
  };
  for (const Case& c : cases) {
    Settings(c.variant, c.method);
    // A new service for each case, because a cached 2025-01-31 would answer with the previous
    // case's source.
    AccService acc(bank_.cfg(), bank_.pools(), sysparam_);
    // Journal balances are keyed by kode_kantor ("01"), those of the history and the snapshots by
    // reporting code ("001").
    EXPECT_EQ(
        acc.GetSaldo(ctx_, "10101", "20250131", c.source == SaldoSource::kJournal ? "01" : "001"),
        c.balance)
        << c.variant << " / " << c.method;
    EXPECT_EQ(acc.SumberSaldo(ctx_, "2025-01-31"), c.source) << c.variant << " / " << c.method;
  }
}

// Traces account 10101: office 01 has 100.10 - 0.05 = 100.05, and the journal without an office
// adds 7.00, which makes 107.05 consolidated. Journal 4 is dated a day later and stays out.
// Account 505 is marked with a small d and still counts as a debit account: 2.50 - 1.00 = 1.50.
TEST_F(AccLedger, TheJournalSumsEveryLineUpToTheDay) {
  Settings("QXB 07", "");
  Journal(1, "01", "SA", "2024-12-31", {{"10101", "100.10", "0"}, {"301", "0", "100.10"}});
  Journal(2, "01", "UMM", "2025-11-30", {{"10101", "0", "0.05"}, {"40201", "0.05", "0"}});
  Journal(3, std::nullopt, "KOR", "2025-11-30", {{"10101", "7.00", "0"}, {"20201", "0", "7.00"}});
  Journal(4, "02", "UMM", "2025-12-01", {{"10101", "50", "0"}, {"301", "0", "50"}});
  Journal(5, "02", "UMM", "2025-11-02", {{"99999", "1", "0"}, {"505", "2.50", "1.00"}});
  Journal(6, "02", "UMM", "2025-11-03", {{"10101", "0", "0"}});  // NULL amounts add nothing
  // Set afterwards, because Journal takes its amounts as text and cannot store NULL. No "02_10101"
  // entry may come of it.
  bank_.Exec("UPDATE " + bank_.M("transaksi_detail") +
             " SET debet = NULL, kredit = NULL WHERE master_id = 6");

  const service::SaldoMap m = acc_.GetSaldoMap(ctx_, "202511");
  EXPECT_EQ(m.source, SaldoSource::kJournal);
  EXPECT_EQ(m.tanggal, "2025-11-30");
  const std::map<std::string, double> expected = {
      {"01_10101", 100.05}, {"000_10101", 107.05}, {"_10101", 107.05},  {"01_301", 100.10},
      {"000_301", 100.10},  {"_301", 100.10},      {"01_40201", -0.05}, {"000_40201", -0.05},
      {"_40201", -0.05},    {"000_20201", 7.00},   {"_20201", 7.00},  // the office-less journal
                                                                      // under "000"
      {"02_505", 1.50},     {"000_505", 1.50},     {"_505", 1.50},
  };
  std::map<std::string, double> got;
  for (const auto& [k, v] : m.saldo) got[k] = service::AmountToDouble(v);
  EXPECT_EQ(got, expected) << "99999 is not in perkiraan; the line with NULL amounts sums to NULL";
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-30", "000"), 107.05);
  // A day later journal 4 is included. It is the only one that gives office 02 anything on this
  // account.
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-12-01", "02"), 50);
}

// The cache sums the journal's lines itself; on journals whose codes the server compares other
// than by their spelling (case, trailing blanks, accents), with amounts finer than its units or
// lines beyond its range, its table must still be the server's grouped sums, keyed as loads key.
TEST_F(AccLedger, TheJournalsTableIsTheServersGroupedSums) {
  // The extra accounts differ from how the journals below write them: capitals, a trailing blank,
  // an unaccented e. Account 880 has a NULL d_or_k, which falls to the ELSE branch, so a credit of
  // 2.25 counts as +2.25.
  Settings("QXB 07", "");
  bank_.Exec("INSERT INTO " + bank_.M("perkiraan") +
             " VALUES ('AB1', 'NERACA', 'D'), ('771 ', 'NERACA', 'K'), ('e1', 'NERACA', 'K'), "
             "('880', 'NERACA', NULL)");
  struct Case {
    const char* what;
    // A function and not data, since the rows can only be written once the loop has emptied the
    // tables for this case.
    std::function<void()> journal;
    bool fails = false;  // a sum beyond the range
  };
  // Ordinary lines that most cases put beside their odd ones, so that both kinds are summed in one
  // load. It uses ids 1 and 2, so additions start at 3.
  auto plain = [&] {
    Journal(1, "01", "UMM", "2025-11-03", {{"10101", "10.00", "0"}, {"20201", "0", "10.00"}});
    Journal(2, "02", "UMM", "2025-11-04", {{"505", "2.25", "0"}, {"880", "0", "2.25"}});
  };
  const Case cases[] = {
      {"spelled as perkiraan spells it", plain},
      {"an account in other case and one with perkiraan's trailing blank",
       [&] {
         plain();
         Journal(3, "01", "UMM", "2025-11-05", {{"ab1", "5.00", "0"}, {"771", "0", "5.00"}});
       }},
      {"one account with and without a trailing blank",
       [&] {
         plain();
         // For the server "10101 " and "10101" are one group: 10.00 + 5.00 = 15.00 under the
         // single spelling it returns. Summing by exact text would give two entries.
         Journal(3, "01", "UMM", "2025-11-05", {{"10101 ", "5.00", "0"}, {"20201", "0", "5.00"}});
       }},
      {"one account in two cases",
       [&] {
         plain();
         // Both spellings find the debit account AB1 and fall into one group: 1.00 - 3.00 = -2.00.
         Journal(3, "02", "UMM", "2025-11-05", {{"Ab1", "1.00", "0"}, {"aB1", "0", "3.00"}});
       }},
      {"one office in two cases",
       [&] {
         Journal(1, "k1", "UMM", "2025-11-03", {{"10101", "10.00", "0"}});
         Journal(2, "K1", "UMM", "2025-11-04", {{"10101", "4.00", "0"}});
       }},
      {"an accented account the server takes for perkiraan's",
       [&] {
         plain();
         // The two escaped bytes are an accented e in UTF-8. The literal is split because a hex
         // escape takes every hex digit after it and would swallow the 1.
         Journal(3, "01", "UMM", "2025-11-05", {{"\xc3\xa9" "1", "0", "7.00"}});
       }},
      {"amounts finer than the cache's units",
       [&] {
         // The columns must be widened before the insert, or the server would round these amounts
         // to 0.00.
         bank_.Exec("ALTER TABLE " + bank_.M("transaksi_detail") +
                    " MODIFY debet DECIMAL(24,6), MODIFY kredit DECIMAL(24,6)");
         // The sum is 0.000150, or 1.5 units, which rounds to 2. Rounding each line first would
         // give 1 + 1 + 1 = 3.
         Journal(1, "01", "UMM", "2025-11-03",
                 {{"10101", "0.000050", "0"}, {"10101", "0.000050", "0"}, {"10101", "0.000050", "0"}});
       }},
      {"lines beyond the range whose sum is within it",
       [&] {
         // The first line alone is too large for an amount, but the sum, 50000000000000.00, is
         // not. The load must succeed and not fail on the single line.
         Journal(1, "01", "UMM", "2025-11-03",
                 {{"10101", "950000000000000.00", "0"}, {"10101", "0", "900000000000000.00"}});
       }},
      {"a sum beyond the range",
       [&] {
         // The reverse: each line fits, but together they make 1200000000000000.00, so the load
         // must throw.
         Journal(1, "01", "UMM", "2025-11-03",
                 {{"10101", "600000000000000.00", "0"}, {"10101", "600000000000000.00", "0"}});
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse the same journal ids, and trans_id is a primary key, so the tables have to
    // be empty again.
    bank_.Exec("DELETE FROM " + bank_.M("transaksi_detail"));
    bank_.Exec("DELETE FROM " + bank_.M("transaksi_master"));
    // Undoes the six decimals that one of the cases sets, so each case starts from the same
    // columns.
    bank_.Exec("ALTER TABLE " + bank_.M("transaksi_detail") +
               " MODIFY debet DECIMAL(20,2), MODIFY kredit DECIMAL(20,2)");
    c.journal();
    // Each case asks for the same day, so a service kept from the case before would answer from
    // its cache.
    AccService acc(bank_.cfg(), bank_.pools(), sysparam_);
    if (c.fails) {
      EXPECT_THROW(acc.GetSaldoMap(ctx_, "2025-11-30"), Error);
      continue;
    }
    // Builds the whole table from the server's grouped sums. Comparing complete maps also checks
    // the spelling of each key and that there is no entry too many.
    std::map<std::string, Amount> expected;
    for (const db::Row& r :
         bank_
             .Query("SELECT IFNULL(m.kode_kantor, '000'), d.kode_perk, SUM(CASE WHEN p.d_or_k = "
                    "'D' THEN d.debet - d.kredit ELSE d.kredit - d.debet END) FROM " +
                        bank_.M("transaksi_detail") + " d JOIN " + bank_.M("transaksi_master") +
                        " m ON m.trans_id = d.master_id JOIN " + bank_.M("perkiraan") +
                        " p ON p.kode_perk = d.kode_perk WHERE m.tgl_trans < '2025-12-01' GROUP "
                        "BY IFNULL(m.kode_kantor, '000'), d.kode_perk")
             .rows) {
      if (!r[2]) continue;
      Amount v = 0;
      ASSERT_EQ(service::ParseAmount(*r[2], v), service::AmountParse::kOk) << *r[2];
      // A row of office "000" skips this line, or its sum would be added to the "000_" key twice.
      if (*r[0] != "000") expected[*r[0] + "_" + *r[1]] += v;
      expected["000_" + *r[1]] += v;
      expected["_" + *r[1]] += v;
    }
    const service::SaldoMap m = acc.GetSaldoMap(ctx_, "2025-11-30");
    const std::map<std::string, Amount> got(m.saldo.begin(), m.saldo.end());
    EXPECT_EQ(got, expected);
  }
}

// Checks how a lookup reads its code, date and office. A leading minus negates, blanks around code
// and sign are ignored, and a trailing "*" or "%*" is dropped and does not act as a wildcard. The
// day is the last of a leap February, so the month form "202402" must come out as the 29th.
TEST_F(AccLedger, LookupRules) {
  const std::string day = "2024-02-29";
  History(day, "01", "2101", "10.25");
  History(day, "02", "2101", "4.75");
  History(day, "01", "21", "1000");
  History(day, "01", "101", "10");
  History(day, "01", "102", "4");
  History(day, "02", "103", "1");
  struct Case {
    const char *code, *date, *office;
    double expected;
  };
  const Case cases[] = {
      {"2101", "202402", "001", 10.25},
      {" -2101 ", "2024-02", "001", -10.25},
      {"- 2101", "20240229", "", -15},
      {"2101*", "2024-02-29", "002", 4.75},
      {"2101%*", "2024/02/29", "", 15},
      {"21*", "202402", "", 1000},   // exact: not the sum of the accounts beginning 21
      {"2101", "202402", "009", 0},  // a named office without an entry
      {"2101", "202402", "000", 15},
      {"", "202402", "", 0},
      {" - ", "202402", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(acc_.GetSaldo(ctx_, c.code, c.date, c.office), c.expected)
        << c.code << " " << c.date << " " << c.office;
  }
  // 10 - 4 + 1 = 7. The next call gets the same from line breaks as separators, blanks, empty
  // pieces and a trailing star.
  EXPECT_EQ(acc_.HitungSaldoMulti(ctx_, "101,-102;103", "202402"), 7);
  EXPECT_EQ(acc_.HitungSaldoMulti(ctx_, " 101 \r\n - 102\n;;103*", "2024-02-29"), 7);
  EXPECT_EQ(acc_.HitungSaldoMulti(ctx_, "", "2024-02-29"), 0);
  EXPECT_EQ(acc_.CachedDates(), (std::vector<std::string>{"2024-02-29"}))
      << "one load for all forms";
}

TEST_F(AccLedger, TheCacheKeepsItsBoundsDroppingTheLeastRecentlyUsedDate) {
  for (const char* day : {"2025-11-01", "2025-11-02", "2025-11-03", "2025-11-04"}) {
    History(day, "01", "10101", "1");
    History(day, "02", "10101", "2");
  }
  // At most two dates and a hundred entries. Each day here makes four entries: 001_10101,
  // 002_10101, 000_10101 and _10101.
  AccService acc(bank_.cfg(), bank_.pools(), sysparam_, AccService::Options{2, 100});
  acc.PreloadSaldo(ctx_, "2025-11-01");
  acc.PreloadSaldo(ctx_, "2025-11-02");
  EXPECT_EQ(acc.GetSaldo(ctx_, "10101", "2025-11-01", ""), 3);  // 01 used again after 02 loaded
  // The lookup just before made the 1st the more recently used date, so the third load drops the
  // 2nd. Dropping by load order would have removed the 1st.
  acc.PreloadSaldo(ctx_, "2025-11-03");
  EXPECT_EQ(acc.CachedDates(), (std::vector<std::string>{"2025-11-01", "2025-11-03"}));
  EXPECT_EQ(acc.CachedEntries(), 8u);

  // A single date over the entry bound is kept alone.
  AccService small(bank_.cfg(), bank_.pools(), sysparam_, AccService::Options{6, 5});
  // Six dates would be allowed, but only five entries. Two days would need 4 + 4 = 8, so the
  // second load pushes out the first.
  small.PreloadSaldo(ctx_, "2025-11-01");
  small.PreloadSaldo(ctx_, "2025-11-02");
  EXPECT_EQ(small.CachedDates(), (std::vector<std::string>{"2025-11-02"}));
  EXPECT_EQ(small.GetSaldo(ctx_, "10101", "2025-11-01", "002"), 2) << "loaded again on its lookup";
  EXPECT_EQ(small.CachedDates(), (std::vector<std::string>{"2025-11-01"}));
}

// Follows one date through a changing ledger: PreloadSaldo leaves a cached date alone, ReloadSaldo
// reads it anew, and a map handed out earlier keeps its figures either way.
TEST_F(AccLedger, ACachedDateStaysUntilAReloadAndCopiesNeverChange) {
  Settings("QXB 07", "");
  Journal(1, "01", "UMM", "2025-11-10", {{"10101", "5", "0"}, {"301", "0", "5"}});
  acc_.PreloadSaldo(ctx_, "2025-11-30");
  const service::SaldoMap before = acc_.GetSaldoMap(ctx_, "2025-11-30");
  Journal(2, "01", "KOR", "2025-11-20", {{"10101", "0.10", "0"}, {"301", "0", "0.10"}});
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-30", "01"), 5) << "the cache is not reloaded";
  acc_.PreloadSaldo(ctx_, "2025-11-30");
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-30", "01"), 5);
  acc_.ReloadSaldo(ctx_, "2025-11-30");
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-30", "01"), 5.10)
      << "a job's start reads today's ledger";
  EXPECT_EQ(before.Get("01_10101"), 5);
  // No journal is dated up to the 9th, so the load succeeds with an empty table. It still counts
  // as the last load, which GetSaldoMap without arguments answers from.
  acc_.PreloadSaldo(ctx_, "2025-11-09");
  EXPECT_EQ(acc_.GetSaldoMap().tanggal, "2025-11-09");
  EXPECT_EQ(acc_.GetSaldoMap().saldo.size(), 0u) << "the 9th has no balances: nothing cached";
  EXPECT_EQ(acc_.GetSaldoMap(ctx_, "20251130").Get("01_10101"), 5.10);
  EXPECT_EQ(acc_.GetSaldoMap().tanggal, "2025-11-09") << "the last load, not the last lookup";
}

// A failed load must leave nothing behind that later lookups would take for an answer. The first
// failure comes from a snapshot database that exists but lacks the day's table.
TEST_F(AccLedger, FailedAndSkippedLoadsAreRedoneByTheNextLookup) {
  Settings("QXB Umum", "RE Folder");
  bank_.Exec("CREATE DATABASE " + bank_.main() + "_re");
  LogCapture log;
  EXPECT_THROW(acc_.PreloadSaldo(ctx_, "2025-11-15"), Error);
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-15", ""), 0);
  // Two lines: one from the explicit load and one from the lookup, which tried again and answered
  // 0 in place of throwing.
  EXPECT_EQ(log.Starting("⚠️ [ACC] Gagal preload saldo perkiraan tanggal 2025-11-15: ").size(),
            2u);
  bank_.Exec("CREATE TABLE " + db::QuoteIdent(bank_.main() + "_re", "acc_251115") +
             " (kode_kantor VARCHAR(5), kode_perk VARCHAR(20), saldo_akhir DECIMAL(20,2))");
  bank_.Exec("INSERT INTO " + db::QuoteIdent(bank_.main() + "_re", "acc_251115") +
             " VALUES ('01', '10101', 9.99)");
  // The same lookup succeeds once the table exists, with no reload asked for. The earlier 0 was
  // not cached.
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-15", "001"), 9.99);

  // A short date under the snapshot methods loads nothing and is no error.
  EXPECT_NO_THROW(acc_.PreloadSaldo(ctx_, "2025"));
  EXPECT_EQ(acc_.SumberSaldo(ctx_, "2025"), SaldoSource::kSnapshot);
  EXPECT_EQ(log.Starting("📊 [ACC] PreloadSaldo selesai untuk tanggal 2025:").size(), 0u);

  // Takes the core pool away but keeps the one for the settings, so the load fails for want of the
  // core database and its message can be checked in full.
  bank_.pools().SetPools(nullptr, bank_.pools().GetSys(), nullptr);
  try {
    acc_.PreloadSaldo(ctx_, "2025-11-16");
    FAIL() << "no throw";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "Gagal preload saldo perkiraan tanggal 2025-11-16: database Main tidak tersedia");
  }
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-16", ""), 0);
  EXPECT_EQ(acc_.GetSaldo(ctx_, "10101", "2025-11-15", "001"), 9.99) << "cached dates still answer";
}

// Covers the two lookups that sum journals directly. The cash movement takes a whole month of
// journals that touch an account beginning 101; the closing figure takes the CLS journals of a
// single day.
TEST_F(AccLedger, DirectReadsOfCashMovementAndClosingJournals) {
  Journal(1, "01", "UMM", "2025-12-05", {{"10101", "100.00", "0"}, {"20201", "0", "100.00"}});
  Journal(2, "02", "UMM", "2025-12-31", {{"10101", "0", "30.50"}, {"20201", "30.50", "0"}});
  Journal(3, "01", "UMM", "2025-12-10", {{"20201", "7", "0"}, {"505", "0", "7"}});  // no cash line
  Journal(4, "01", "UMM", "2025-11-30", {{"10101", "1", "0"}, {"20201", "0", "1"}});
  Journal(5, "01", "CLS", "2025-12-31",
          {{"40201", "120.25", "0"}, {"505", "0", "20.00"}, {"301", "0", "100.25"}});
  Journal(6, "02", "CLS", "2025-12-31", {{"40201", "10", "0.75"}, {"301", "5", "15"}});
  Journal(7, "02", "CLS", "2025-12-30", {{"40201", "99", "0"}});
  // Kas: journals with a line on an account beginning 101.
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "20201", "202512", ""), 100.00 - 30.50);
  // The day within the month does not matter: journal 2, dated the 31st, still counts. "*" means
  // all offices, like "". Journal 3 has no cash line, so its 7 does not reduce the 69.5.
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "20201", "2025-12-15", "*"), 69.5);
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "20201", "20251201", "01"), 100);
  // The cash account itself is a debit account: 100.00 - 30.50 = 69.50.
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "10101", "202512", ""), 69.5);
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "505", "202512", ""), 0) << "journal 3 touches no cash account";
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "20201", "2025", ""), 0);
  EXPECT_EQ(acc_.GetSaldoKas(ctx_, "99999", "202512", ""), 0);
  // CLS: income → debit total, 3… → debit − credit, else credit total.
  EXPECT_EQ(acc_.GetSaldoCLS(ctx_, "40201", "20251231", ""), 130.25);
  // The 0.75 credited to this income account is ignored, so the answer is 10 and not 9.25. Over
  // both offices it is 120.25 + 10 = 130.25, without journal 7, which closes a day earlier.
  EXPECT_EQ(acc_.GetSaldoCLS(ctx_, "40201", "20251231", "02"), 10);
  // Debit 5 less the credits of both offices, 100.25 + 15 = 115.25, so -110.25.
  EXPECT_EQ(acc_.GetSaldoCLS(ctx_, "301", "2025-12-31", ""), 5 - 115.25);
  EXPECT_EQ(acc_.GetSaldoCLS(ctx_, "505", "20251231", "*"), 20);
  EXPECT_EQ(acc_.GetSaldoCLS(ctx_, "505", "20251230", ""), 0);
  EXPECT_EQ(acc_.GetSaldoCLS(ctx_, "40201", "202512", ""), 0) << "a period is used as passed";
}

// Works on the bank's own module and not on acc_, because OnReconnect has to reach the balance
// cache and the parameter cache together.
TEST_F(AccLedger, AReconnectToAnotherBankEmptiesBothCaches) {
  History("2025-11-30", "01", "10101", "1");
  http::CommonModule& module = bank_.Module();
  bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") +
             " (KEYNAME, KEYVALUE) VALUES ('APP_NAMA_LEMBAGA', 'BPR A')");
  EXPECT_EQ(module.acc.GetSaldo(ctx_, "10101", "2025-11-30", ""), 1);
  EXPECT_EQ(module.sysparam.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "BPR A");
  // Changing the tables after both caches are filled makes the two apart: a cached answer is 1 and
  // "BPR A", a fresh read 2 and "BPR B".
  bank_.Exec("UPDATE " + bank_.M("acc_history") + " SET saldo_akhir = 2");
  bank_.Exec("UPDATE " + bank_.S("sys_mysysid") +
             " SET KEYVALUE = 'BPR B' WHERE KEYNAME = 'APP_NAMA_LEMBAGA'");

  // The same database again: the caches stay.
  module.OnReconnect(db::Pool::Create(TestDatabase(bank_.main())), bank_.main());
  // Still 1 although the table now says 2, so nothing was read again.
  EXPECT_EQ(module.acc.GetSaldo(ctx_, "10101", "2025-11-30", ""), 1);
  EXPECT_EQ(module.sysparam.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "BPR A");
  // Another database (by name): both are emptied.
  DatabaseConfig other = TestDatabase(bank_.sys());
  // The settings database stands in for another bank. It has none of the ledger tables, so below
  // only the emptiness of the balance cache is checked, not a balance.
  module.OnReconnect(db::Pool::Create(other), bank_.sys());
  EXPECT_EQ(module.sysparam.GetVal(ctx_, "APP_NAMA_LEMBAGA"), "BPR B");
  EXPECT_TRUE(module.acc.CachedDates().empty());
  // The reporting database's name must follow the new core database.
  EXPECT_EQ(module.audit.ReportingDb(), bank_.sys() + "_pelaporan");
}

}  // namespace
}  // namespace rovalt::testing
