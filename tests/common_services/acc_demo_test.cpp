// The ledger-balance cache on generated demo banks: every office and account of 2025-11-30 to
// the cent for the history (generation 2) and each generation-1 method, the journal against the
// history, the dated map, the closing journal; and concurrent jobs on several days.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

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

// office → account → exact amount, as the server sums them.
using Figures = std::map<std::pair<std::string, std::string>, Amount>;

// Reads rows of office, account and sum into exact amounts. A row with NULL in any of the three is
// skipped, such as an office with a NULL reporting code; an amount that does not parse fails the
// test without stopping it.
Figures Read(Bank& bank, const std::string& sql, const std::vector<db::Value>& args = {}) {
  Figures out;
  for (const auto& r : bank.Query(sql, args).rows) {
    if (!r[0] || !r[1] || !r[2]) continue;
    Amount a = 0;
    EXPECT_EQ(service::ParseAmount(*r[2], a), service::AmountParse::kOk) << *r[2];
    out[{*r[0], *r[1]}] += a;
  }
  return out;
}

// The history or snapshot figures of a day per reporting office code.
Figures LedgerOf(Bank& bank, const std::string& from, const std::string& where,
                 const std::vector<db::Value>& args) {
  // `from` and `where` become part of the SQL text, so table names must arrive quoted and values
  // go through `args`. `where` may be empty, as for a snapshot table, which holds one day only.
  return Read(bank,
              "SELECT k.sandi_cabang, h.kode_perk, SUM(h.saldo_akhir) FROM " + from + " h JOIN " +
                  bank.M("app_kode_kantor") + " k ON k.kode_kantor = h.kode_kantor " + where +
                  " GROUP BY k.sandi_cabang, h.kode_perk",
              args);
}

// Sums every journal line up to and including `day`. Accounts marked D count debit minus credit,
// the others credit minus debit: a K account credited 7.00 stands at 7.00. A journal without an
// office goes under "000", and lines whose account is not in perkiraan drop out of the join.
// Offices here are kode_kantor values, while LedgerOf gives reporting codes.
Figures JournalOf(Bank& bank, const std::string& day) {
  return Read(bank,
              "SELECT IFNULL(m.kode_kantor, '000'), d.kode_perk, SUM(IF(p.d_or_k = 'D', d.debet - "
              "d.kredit, d.kredit - d.debet)) FROM " +
                  bank.M("transaksi_detail") + " d JOIN " + bank.M("transaksi_master") +
                  " m ON m.trans_id = d.master_id JOIN " + bank.M("perkiraan") +
                  " p ON p.kode_perk = d.kode_perk WHERE m.tgl_trans <= ? "
                  "GROUP BY 1, 2",
              {day});
}

// One run of the suite: the demo bank to load and the source the service must then pick by itself.
struct Shape {
  int generation;
  const char* metode;  // "" for generation 2
  SaldoSource source;
};

class AccDemoBank : public ::testing::TestWithParam<Shape> {};

TEST_P(AccDemoBank, EveryOfficeAndAccountToTheCent) {
  const Shape shape = GetParam();
  Bank bank;
  bank.LoadDemo(shape.generation, shape.generation == 1 ? std::vector<std::string>{shape.metode}
                                                        : std::vector<std::string>{});
  service::SysParamService sysparam(bank.cfg(), bank.pools());
  AccService acc(bank.cfg(), bank.pools(), sysparam);
  Context ctx;
  const std::string day = "2025-11-30";

  Figures expected;
  // The expected figures come straight from the tables through SQL of the test's own, never from
  // the service, so an error in the service cannot hide in both sides of the comparison.
  if (shape.source == SaldoSource::kHistory) {
    expected = LedgerOf(bank, bank.M("acc_history"), "WHERE h.tanggal = ?", {day});
  } else if (shape.source == SaldoSource::kSnapshot) {
    // The two snapshot methods read tables of the same name from different databases: re_folder
    // from "<main>_re", re_gabung from the core one. The name ends in the day as YYMMDD, so
    // 2025-11-30 gives acc_251130.
    const std::string db =
        std::string(shape.metode) == "re_folder" ? bank.main() + "_re" : bank.main();
    expected = LedgerOf(bank, db::QuoteIdent(db, "acc_251130"), "", {});
  } else {
    expected = JournalOf(bank, day);
  }
  // Stops the test when the demo bank has hardly any figures; the loops below would otherwise pass
  // without comparing anything.
  ASSERT_GT(expected.size(), 8u);

  // Cold: the dated map loads the day, names its source and holds the pairs and two
  // consolidated keys per account.
  const service::SaldoMap map = acc.GetSaldoMap(ctx, "20251130");
  EXPECT_EQ(map.source, shape.source);
  EXPECT_EQ(map.tanggal, day);
  std::map<std::string, Amount> totals;
  size_t pairs = 0;
  for (const auto& [key, amount] : expected) {
    totals[key.second] += amount;
    if (key.first != "000") ++pairs;
  }
  // Every account has an "_account" and a "000_account" entry beside its office pairs. Account A
  // in offices 001 and 002 and account B in 001 would make 3 + 2 * 2 = 7 entries. Office "000" is
  // not counted as a pair, because its key is already one of the two consolidated ones.
  EXPECT_EQ(map.saldo.size(), pairs + 2 * totals.size());

  for (const auto& [key, amount] : expected) {
    const auto& [office, account] = key;
    if (office == "000") continue;  // the office-less postings live in the consolidated entry
    // "202511" must lead to the month's last day, the one loaded above. Exact equality of doubles
    // holds because both sides convert the same integer amount.
    EXPECT_EQ(acc.GetSaldo(ctx, account, "202511", office), service::AmountToDouble(amount))
        << office << "_" << account;
    EXPECT_EQ(map.saldo.at(office + "_" + account), amount) << office << "_" << account;
  }
  for (const auto& [account, total] : totals) {
    EXPECT_EQ(acc.GetSaldo(ctx, account, "2025-11-30", ""), service::AmountToDouble(total))
        << account;
    EXPECT_EQ(map.saldo.at("_" + account), total);
  }
  // The first, second and last account in key order. The expression adds the first, subtracts the
  // second and adds the last, with both a comma and a semicolon as separator: balances of 10, 4
  // and 1 would give 7.
  const std::string a = totals.begin()->first, b = std::next(totals.begin())->first,
                    c = std::prev(totals.end())->first;
  EXPECT_EQ(acc.HitungSaldoMulti(ctx, a + ",-" + b + ";" + c, "20251130"),
            service::AmountToDouble(totals[a] - totals[b] + totals[c]));

  // The closing journal of the year: an income account answers its debit total.
  const std::string cls = bank.One("SELECT SUM(d.debet) FROM " + bank.M("transaksi_detail") +
                                   " d JOIN " + bank.M("transaksi_master") +
                                   " m ON m.trans_id = d.master_id WHERE m.kode_jurnal = 'CLS' AND "
                                   "m.tgl_trans = '2025-12-31' AND "
                                   "d.kode_perk = '40201'");
  // SUM over no rows is NULL. Stopping here keeps a bank without this closing journal from being
  // compared with a number parsed out of that word.
  ASSERT_NE(cls, "NULL");
  EXPECT_EQ(acc.GetSaldoCLS(ctx, "40201", "20251231", ""), std::strtod(cls.c_str(), nullptr));
  // Rules out that the equality above held only because both sides were 0.
  EXPECT_GT(acc.GetSaldoCLS(ctx, "40201", "20251231", ""), 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, AccDemoBank,
                         ::testing::Values(Shape{2, "", SaldoSource::kHistory},
                                           Shape{1, "re_folder", SaldoSource::kSnapshot},
                                           Shape{1, "re_gabung", SaldoSource::kSnapshot},
                                           Shape{1, "jurnal", SaldoSource::kJournal}),
                         [](const auto& info) {
                           // The names must be non-empty and unique within the suite, and
                           // generation 2 has an empty metode, hence the name of its own.
                           return info.param.generation == 2 ? std::string("history")
                                                             : std::string(info.param.metode);
                         });

// Loads a bank that has both a history and a journal, switches the service to the journal and
// expects the history's balances from it, per office and consolidated.
TEST(AccDemoBankJournal, TheJournalGivesTheHistorysFigures) {
  Bank bank;
  bank.LoadDemo(2);
  // Done before the SysParamService exists, so its cache cannot hold the former variant.
  bank.Exec("UPDATE " + bank.S("sys_mysysid") +
            " SET KEYVALUE = 'QXB 07' WHERE KEYNAME = 'LBI_VARIAN_QXB'");
  service::SysParamService sysparam(bank.cfg(), bank.pools());
  AccService acc(bank.cfg(), bank.pools(), sysparam);
  Context ctx;
  // Proves that the switch took effect; without it the test could compare the history with itself.
  EXPECT_EQ(acc.SumberSaldo(ctx, "202511"), SaldoSource::kJournal);
  // The journal keys offices by kode_kantor: translated through app_kode_kantor.
  std::map<std::string, std::string> office_of;
  for (const auto& r :
       bank.Query("SELECT sandi_cabang, kode_kantor FROM " + bank.M("app_kode_kantor")).rows) {
    office_of[*r[0]] = *r[1];
  }
  for (const char* day : {"2025-10-31", "2025-11-30", "2025-12-15"}) {
    const Figures history =
        LedgerOf(bank, bank.M("acc_history"), "WHERE h.tanggal = ?", {std::string(day)});
    ASSERT_FALSE(history.empty()) << day;
    std::map<std::string, Amount> totals;
    for (const auto& [key, amount] : history) {
      totals[key.second] += amount;
      EXPECT_EQ(acc.GetSaldo(ctx, key.second, day, office_of.at(key.first)),
                service::AmountToDouble(amount))
          << day << " " << key.first << "_" << key.second;
    }
    for (const auto& [account, total] : totals) {
      EXPECT_EQ(acc.GetSaldo(ctx, account, day, ""), service::AmountToDouble(total))
          << day << " " << account;
    }
  }
}

// Eight jobs read a day each, three rounds over, while a watcher samples how many dates the cache
// holds. With more days than the cache keeps, dates are dropped and loaded again while other jobs
// read, and each answer must still be right.
TEST(AccDemoBankConcurrency, JobsOnSeveralDaysAndSimultaneousFirstLookups) {
  Bank bank;
  bank.LoadDemo(2);
  service::SysParamService sysparam(bank.cfg(), bank.pools());
  AccService acc(bank.cfg(), bank.pools(), sysparam);
  Context ctx;

  std::vector<std::string> days;
  std::vector<Figures> expected;
  for (int d = 1; d <= 8; ++d) {
    days.push_back("2025-11-0" + std::to_string(d));
    expected.push_back(LedgerOf(bank, bank.M("acc_history"), "WHERE h.tanggal = ?", {days.back()}));
    ASSERT_FALSE(expected.back().empty());
  }
  std::atomic<bool> done{false};
  std::atomic<size_t> most_dates{0};
  std::thread watcher([&] {
    while (!done) {
      const size_t n = acc.CachedDates().size();
      size_t seen = most_dates.load();
      // Raises the maximum to n and never lowers it. A failed exchange stores the current maximum
      // in `seen`, so the loop ends as soon as n is no longer larger.
      while (n > seen && !most_dates.compare_exchange_weak(seen, n)) {
      }
      std::this_thread::yield();
    }
  });
  std::vector<std::thread> jobs;
  // One counter per job: the threads write to different elements and need no lock. A day with many
  // mismatches is reported once, with its count.
  std::vector<int> wrong(days.size(), 0);
  for (size_t j = 0; j < days.size(); ++j) {
    jobs.emplace_back([&, j] {
      for (int round = 0; round < 3; ++round) {
        for (const auto& [key, amount] : expected[j]) {
          if (acc.GetSaldo(ctx, key.second, days[j], key.first) != service::AmountToDouble(amount))
            ++wrong[j];
        }
      }
    });
  }
  for (auto& t : jobs) t.join();
  // Set only after the jobs are joined, so the watcher samples for as long as they run. It must be
  // joined before the maximum is checked.
  done = true;
  watcher.join();
  for (size_t j = 0; j < days.size(); ++j) EXPECT_EQ(wrong[j], 0) << days[j];
  EXPECT_LE(most_dates.load(), 6u);
  EXPECT_LE(acc.CachedDates().size(), 6u);

  // Sixteen jobs asking for a day nobody loaded yet share one load.
  LogCapture log;
  std::vector<std::thread> first;
  // A starting gate: each thread counts itself in and spins until all sixteen have arrived, so
  // that the first lookups of 2025-11-30 fall together. The jobs above touched only the first
  // eight days of November, so this day is not cached yet.
  std::atomic<int> ready{0};
  std::vector<double> got(16);
  for (int i = 0; i < 16; ++i) {
    first.emplace_back([&, i] {
      ++ready;
      while (ready < 16) std::this_thread::yield();
      got[i] = acc.GetSaldo(ctx, "10101", "2025-11-30", "");
    });
  }
  for (auto& t : first) t.join();
  EXPECT_EQ(log.Starting("📊 [ACC] PreloadSaldo selesai untuk tanggal 2025-11-30: ").size(), 1u);
  const std::string kas = bank.One("SELECT SUM(saldo_akhir) FROM " + bank.M("acc_history") +
                                   " WHERE tanggal = '2025-11-30' AND kode_perk = '10101'");
  for (double v : got) EXPECT_EQ(v, std::strtod(kas.c_str(), nullptr));
}

TEST(AccDemoBankSnapshot, ADayWithoutASnapshotFailsAndAnswersZero) {
  Bank bank;
  bank.LoadDemo(1, {"re_folder"});
  service::SysParamService sysparam(bank.cfg(), bank.pools());
  AccService acc(bank.cfg(), bank.pools(), sysparam);
  Context ctx;
  LogCapture log;
  EXPECT_THROW(acc.PreloadSaldo(ctx, "20251115"), Error);
  // Counted before the lookup below, which tries the load again and may log the same line a second
  // time.
  EXPECT_EQ(log.Starting("⚠️ [ACC] Gagal preload saldo perkiraan tanggal 2025-11-15: ").size(),
            1u);
  EXPECT_EQ(acc.GetSaldo(ctx, "10101", "2025-11-15", ""), 0);
  EXPECT_NE(acc.GetSaldo(ctx, "10101", "2025-11-30", ""), 0) << "a month end has its snapshot";
}

}  // namespace
}  // namespace rovalt::testing
