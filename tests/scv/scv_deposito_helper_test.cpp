// The deposit helper over small core tables of the test's own on the real MariaDB: date texts,
// the guarantee-rate periods, the accrual rule of each core generation, the rollovers around the
// report date, failed loads, and a second run seeing the data as it is then.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_deposito_helper.h"

namespace rovalt::scv {
namespace {

using testing::Bank;

constexpr const char* kDate = "2025-12-31";

TEST(ScvDepositoDate, ParsesEightDigitsAndIsoDaysOnly) {
  struct Case {
    const char* text;
    const char* want;  // YYYY-MM-DD, or the error
  };
  const Case cases[] = {
      {"20240131", "2024-01-31"},
      {"2024-01-31", "2024-01-31"},
      {"  2024-02-29\t", "2024-02-29"},
      {"", "tanggal kosong"},
      {"   ", "tanggal kosong"},
      {"2024/01/31", "format tanggal tidak valid: 2024/01/31"},
      {"20240230", "format tanggal tidak valid: 20240230"},
      {"2023-02-29", "format tanggal tidak valid: 2023-02-29"},
      {"2024-1-31", "format tanggal tidak valid: 2024-1-31"},
      {"2024-01-3x", "format tanggal tidak valid: 2024-01-3x"},
      {"31-01-2024", "format tanggal tidak valid: 31-01-2024"},
      {"202401310", "format tanggal tidak valid: 202401310"},
      {"2024-13-01", "format tanggal tidak valid: 2024-13-01"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      const auto d = parseTanggalFlexible(c.text);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()),
                    static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
      got = buf;
    } catch (const Error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.want) << "'" << c.text << "'";
  }
}

// A core of the test's own with the tables the helper reads, a settings table and the real
// settings service.
class ScvDepositoCore : public ::testing::Test {
 protected:
  void SetUp() override {
    bank_.Exec("CREATE TABLE " + bank_.S("sys_mysysid") +
               " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255))");
    sysparam_ = std::make_unique<service::SysParamService>(bank_.cfg(), bank_.pools());
    bank_.Exec("CREATE TABLE " + bank_.M("scv_ref_tingkat_bunga_lps") +
               " (id INT(11) NOT NULL PRIMARY KEY, periode_awal DATE, periode_akhir DATE, "
               "umum DECIMAL(5,2), bpr DECIMAL(5,2))");
    bank_.Exec("INSERT INTO " + bank_.M("scv_ref_tingkat_bunga_lps") +
               " VALUES (1, '2025-06-01', '2025-09-30', 4.25, 6.50)");
    bank_.Exec("CREATE TABLE " + bank_.M("deptrans") +
               " (deptrans_id BIGINT AUTO_INCREMENT PRIMARY KEY, no_rekening VARCHAR(25), "
               "tgl_trans DATE, my_kode_trans INT, bunga_trans DECIMAL(20,2), "
               "BUNGA_TRANS_BMHD DECIMAL(20,2))");
    bank_.Exec("CREATE TABLE " + bank_.M("deposito") + " (no_rekening VARCHAR(25) PRIMARY KEY)");
    bank_.Exec("CREATE TABLE " + bank_.M("deposito_history") +
               " (no_rekening VARCHAR(25), tanggal DATE, saldo_akhir DECIMAL(20,2), "
               "PRIMARY KEY (no_rekening, tanggal))");
    bank_.Exec("CREATE TABLE " + bank_.M("dep_history_perpanjangan") +
               " (no_rekening VARCHAR(25), tgl_perpanjangan DATE, suku_bunga_lama DECIMAL(7,4), "
               "tgl_registrasi_baru DATE, tgl_jt_baru DATE, tgl_registrasi_lama DATE, "
               "tgl_jt_lama DATE)");
    Setting("LBI_VARIAN_QXB", "QXB Gen 2");
    helper_ = std::make_unique<DepositoHelper>(bank_.pools().GetMain(), sysparam_.get(),
                                               bank_.main());
  }

  void Setting(const std::string& key, const std::string& value) {
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") + " (KEYNAME, KEYVALUE) VALUES (?, ?)",
               {key, value});
    sysparam_->ClearCache();
  }

  void AddRollover(const std::string& account, const std::string& date, const std::string& rate) {
    bank_.Exec("INSERT INTO " + bank_.M("dep_history_perpanjangan") +
                   " (no_rekening, tgl_perpanjangan, suku_bunga_lama, tgl_registrasi_baru) "
                   "VALUES (?, ?, ?, ?)",
               {account, date, rate, date});
  }

  // The rollover's stored rate, or "-" for none.
  static std::string RateOf(const Rollover& r) {
    if (!r) return "-";
    const auto it = r->find("suku_bunga_lama");
    return it == r->end() ? "<absent>" : it->second.str;
  }

  // Preload's message, "" when it succeeds.
  std::string PreloadError(const Context& ctx = {}, const std::string& date = kDate) {
    try {
      helper_->Preload(ctx, date);
      return "";
    } catch (const Error& e) {
      return e.what();
    }
  }

  // Whether the helper's accrual query is on the server now (`state` "" for any state).
  bool AccrualQueryRunning(const std::string& state = "") {
    return bank_.Count("SELECT COUNT(*) FROM information_schema.processlist WHERE id <> "
                       "CONNECTION_ID() AND info LIKE CONCAT('%', ?, '`.`deptrans` WHERE%') AND "
                       "(? = '' OR state = ?)",
                       {bank_.main(), state, state}) > 0;
  }
  // Polls `cond` for at most 30 s.
  template <typename F>
  static bool WaitFor(F&& cond) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }

  Bank bank_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::unique_ptr<DepositoHelper> helper_;
};

TEST_F(ScvDepositoCore, RatesFollowPeriodsInLoadOrder) {
  const std::string t = bank_.M("scv_ref_tingkat_bunga_lps");
  struct Case {
    const char* date;
    double want;
  };
  struct Phase {
    std::vector<std::string> rows;  // VALUES groups added before the phase's Preload
    std::vector<Case> cases;
  };
  const Phase phases[] = {
      {{"(2, '2025-10-01', '2026-01-31', 4.25, 6.00)", "(3, '2028-01-01', '2030-12-31', 4.25, 6.25)"},
       {{"2025-09-30", 6.50},     // end inclusive
        {"2025-10-01", 6.00},     // start inclusive
        {"20251001", 6.00},       // either text form
        {"2025-06-01", 6.50},
        {"2023-12-31", 6.25},     // before every period: the latest start's rate
        {"2027-03-01", 6.25},     // between periods
        {"2024/01/31", 6.25},     // unparseable: the same fallback
        {"", 6.25}}},
      {{"(4, '2025-08-01', '2025-12-31', 4.00, 5.75)",  // overlaps period 1, starts later
        "(5, '2031-01-01', NULL, 3.00, 4.00)",          // open end, now the latest start
        "(6, NULL, '2020-12-31', 3.00, 3.00)",          // open start
        "(7, NULL, NULL, 9.00, 9.99)",                  // covers nothing
        "(8, '2027-01-01', '2027-06-30', 1.00, 1.11)",  // equal starts: the higher id first
        "(9, '2027-01-01', '2027-06-30', 2.00, 2.22)"},
       {{"2025-09-15", 5.75},
        {"2025-07-01", 6.50},
        {"2045-01-01", 4.00},
        {"2019-05-05", 3.00},
        {"2027-03-01", 2.22},
        {"2027-12-31", 4.00},  // fallback is now the open-ended period's rate
        {"2020-12-31", 3.00},
        {"2021-01-01", 4.00}}},
  };
  for (const Phase& p : phases) {
    for (const std::string& r : p.rows) bank_.Exec("INSERT INTO " + t + " VALUES " + r);
    ASSERT_EQ(PreloadError(), "");
    for (const Case& c : p.cases) {
      EXPECT_DOUBLE_EQ(helper_->GetSukuBungaLPS(c.date), c.want) << c.date;
    }
  }
}

TEST_F(ScvDepositoCore, AccrualFollowsTheGenerationsAmountColumn) {
  const std::string t = bank_.M("deptrans");
  bank_.Exec("INSERT INTO " + t +
             " (no_rekening, tgl_trans, my_kode_trans, bunga_trans, BUNGA_TRANS_BMHD) VALUES "
             "('A', '2025-11-30', 110, 150, 100), ('A', '2025-12-31', 210, 40, 30), "
             "('A', '2025-12-15', 310, 50, 50), ('A', '2026-01-31', 110, 1000, 1000), "
             "('C', '2025-12-31', 199, 21.00, 10.50), ('D', '2025-12-31', 215, 5.00, 2.50), "
             "('E', '2025-12-31', 99, 8, 8), (NULL, '2025-12-31', 110, 9, 9)");
  // The first generation's rollovers read the month's snapshot.
  bank_.Exec("CREATE DATABASE " + bank_.main() + "_re");
  bank_.Exec("CREATE TABLE " + db::QuoteIdent(bank_.main() + "_re", "deposito_251231") +
             " (no_rekening VARCHAR(25) PRIMARY KEY, saldo_akhir DECIMAL(20,2))");
  struct Case {
    const char* variant;  // LBI_VARIAN_QXB
    bool history;         // the core holds tabung_history (the second generation by schema)
    int64_t a;            // A's accrual
  };
  const Case cases[] = {
      {"QXB 07", false, 70},     // exactly this text: the accrual column alone
      {"qxb 07", false, 40},     // another text: a first-generation hint
      {"QXB Gen 2", false, 70},  // second generation
      {"QXB Umum", true, 40},    // the hint decides before the schema
      {"", true, 70},            // no hint: the schema decides
      {"", false, 40},
  };
  for (const Case& c : cases) {
    Setting("LBI_VARIAN_QXB", c.variant);
    bank_.Exec(c.history ? "CREATE TABLE IF NOT EXISTS " + bank_.M("tabung_history") + " (x INT)"
                         : "DROP TABLE IF EXISTS " + bank_.M("tabung_history"));
    ASSERT_EQ(PreloadError(), "") << c.variant;
    EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", kDate), c.a) << c.variant << c.history;
    EXPECT_EQ(helper_->HitungSaldoBungaAccrual("C", kDate), 11) << c.variant;  // halves up
    EXPECT_EQ(helper_->HitungSaldoBungaAccrual("D", kDate), -3) << c.variant;  // and down
    EXPECT_EQ(helper_->HitungSaldoBungaAccrual("E", kDate), 0) << c.variant;
    EXPECT_EQ(helper_->HitungSaldoBungaAccrual("X", kDate), 0) << c.variant;
    EXPECT_EQ(helper_->HitungSaldoBungaAccrual("", kDate), 0) << c.variant;
  }
  // A date the caches were not preloaded for is loaded on the lookup; one that names no day has
  // no accruals.
  EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", "20251130"), 50);
  EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", "2025/12/31"), 0);
}

// The same rollovers reached through each generation's live deposits.
TEST_F(ScvDepositoCore, RolloversAroundTheDateOfLiveDeposits) {
  for (const char* a : {"D1", "D2", "D3", "D4", "D5"}) {
    bank_.Exec("INSERT INTO " + bank_.M("deposito") + " VALUES (?)", {std::string(a)});
  }
  AddRollover("D1", "2025-06-30", "6.0000");
  AddRollover("D1", "2025-11-30", "7.0000");
  AddRollover("D1", "2026-01-31", "5.0000");
  AddRollover("D2", "2026-02-15", "6.7500");  // only after the date
  AddRollover("D3", "2025-12-31", "6.1000");  // two on the key date: the later row is kept
  AddRollover("D3", "2025-12-31", "6.2000");
  AddRollover("D4", "2025-10-01", "8.0000");  // not live at the date
  AddRollover("D5", "2025-12-01", "5.5000");
  AddRollover("D9", "2025-12-01", "5.5000");  // no deposit

  const std::string live = "('D1', 10), ('D2', 20), ('D3', 30), ('D4', 0), ('D5', 50), ('D9', 9)";
  const std::string re = bank_.main() + "_re";
  bank_.Exec("CREATE DATABASE " + re);
  struct Layout {
    const char* variant;
    std::string balances;  // the table of the live balances; "" for the history
    std::string loans;     // the month's loan snapshot that places the snapshots; "" for none
  };
  const Layout layouts[] = {
      {"QXB Gen 2", "", ""},
      {"QXB Umum", db::QuoteIdent(re, "deposito_251231"), db::QuoteIdent(re, "kredit_251231")},
      {"QXB Umum", db::QuoteIdent(re, "deposito_2025"), ""},  // the year's table
      {"QXB Umum", bank_.M("deposito_251231"), bank_.M("kredit_251231")},
  };
  struct Case {
    const char* account;
    const char* last;
    const char* next;
  };
  const Case cases[] = {
      {"D1", "7.0000", "5.0000"}, {"D2", "-", "6.7500"}, {"D3", "6.2000", "6.2000"},
      {"D4", "-", "-"},           {"D5", "5.5000", "-"}, {"D9", "-", "-"},
      {"", "-", "-"},
  };
  for (const Layout& l : layouts) {
    const std::string name = l.balances.empty() ? "history" : l.balances;
    for (const Layout& other : layouts) {
      for (const std::string& t : {other.balances, other.loans}) {
        if (!t.empty()) bank_.Exec("DROP TABLE IF EXISTS " + t);
      }
    }
    bank_.Exec("DELETE FROM " + bank_.M("deposito_history"));
    if (l.balances.empty()) {
      bank_.Exec("INSERT INTO " + bank_.M("deposito_history") +
                 " (no_rekening, saldo_akhir, tanggal) VALUES ('D1', 10, ?), ('D2', 20, ?), "
                 "('D3', 30, ?), ('D4', 0, ?), ('D5', 50, ?), ('D9', 9, ?), "
                 "('D4', 5, '2025-12-30')",  // another day's balance makes nothing live
                 {kDate, kDate, kDate, kDate, kDate, kDate});
    } else {
      bank_.Exec("CREATE TABLE " + l.balances +
                 " (no_rekening VARCHAR(25) PRIMARY KEY, saldo_akhir DECIMAL(20,2))");
      bank_.Exec("INSERT INTO " + l.balances + " VALUES " + live);
      if (!l.loans.empty()) bank_.Exec("CREATE TABLE " + l.loans + " (x INT)");
    }
    Setting("LBI_VARIAN_QXB", l.variant);
    ASSERT_EQ(PreloadError(), "") << name;
    for (const Case& c : cases) {
      EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhir(c.account, kDate)), c.last)
          << name << " " << c.account;
      EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhirBerikut(c.account, kDate)), c.next)
          << name << " " << c.account;
    }
    // The record holds the row's columns normalised, NULLs left out.
    const Rollover d1 = helper_->AmbilPerpanjanganTerakhir("D1", kDate);
    ASSERT_TRUE(d1);
    EXPECT_EQ(utils::GetString(*d1, "tgl_registrasi_baru"), "2025-11-30") << name;
    EXPECT_EQ(d1->count("tgl_jt_baru"), 0u) << name;
    // A date that names no day has no rollovers.
    EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhir("D1", "31/12/2025")), "-") << name;
  }
}

TEST_F(ScvDepositoCore, FailedLoadsAreErrorsAndAreNotKept) {
  struct Case {
    const char* name;
    std::string breaks, mends;
    const char* want;  // Preload's message starts with it
    const char* kind;  // the lookup that must fail until mended
  };
  const std::string rates = bank_.M("scv_ref_tingkat_bunga_lps");
  const Case cases[] = {
      {"rates missing", "RENAME TABLE " + rates + " TO " + bank_.M("x_rates"),
       "RENAME TABLE " + bank_.M("x_rates") + " TO " + rates,
       "Gagal memuat data pendukung simpanan (rates): ", "rates"},
      {"rates empty", "CREATE TABLE " + bank_.M("x_rates") + " AS SELECT * FROM " + rates +
                          "; DELETE FROM " + rates,
       "INSERT INTO " + rates + " SELECT * FROM " + bank_.M("x_rates") + "; DROP TABLE " +
           bank_.M("x_rates"),
       "Tabel scv_ref_tingkat_bunga_lps kosong", "rates"},
      {"accruals missing", "RENAME TABLE " + bank_.M("deptrans") + " TO " + bank_.M("x_dt"),
       "RENAME TABLE " + bank_.M("x_dt") + " TO " + bank_.M("deptrans"),
       "Gagal memuat data pendukung simpanan (accrual): ", "accrual"},
      {"rollovers missing",
       "RENAME TABLE " + bank_.M("dep_history_perpanjangan") + " TO " + bank_.M("x_dh"),
       "RENAME TABLE " + bank_.M("x_dh") + " TO " + bank_.M("dep_history_perpanjangan"),
       "Gagal memuat data pendukung simpanan (rollover terakhir): ", "rollover"},
      {"balances missing",
       "RENAME TABLE " + bank_.M("deposito_history") + " TO " + bank_.M("x_hist"),
       "RENAME TABLE " + bank_.M("x_hist") + " TO " + bank_.M("deposito_history"),
       "Gagal memuat data pendukung simpanan (rollover terakhir): ", "rollover"},
  };
  bank_.Exec("INSERT INTO " + bank_.M("deptrans") +
             " (no_rekening, tgl_trans, my_kode_trans, bunga_trans, BUNGA_TRANS_BMHD) VALUES "
             "('A', '2025-12-31', 110, 70, 70)");
  bank_.Exec("INSERT INTO " + bank_.M("deposito") + " VALUES ('A')");
  bank_.Exec("INSERT INTO " + bank_.M("deposito_history") + " VALUES ('A', '2025-12-31', 10)");
  AddRollover("A", "2025-12-01", "7.0000");
  auto run = [&](const std::string& statements) {
    size_t start = 0;
    while (start < statements.size()) {
      const size_t semi = statements.find(';', start);
      bank_.Exec(statements.substr(start, semi - start));
      if (semi == std::string::npos) break;
      start = semi + 1;
    }
  };
  // What each lookup answers, "!" and the message when it throws.
  auto lookup = [&](const std::string& kind) -> std::string {
    try {
      if (kind == "rates") return std::to_string(helper_->GetSukuBungaLPS(kDate));
      if (kind == "accrual") return std::to_string(helper_->HitungSaldoBungaAccrual("A", kDate));
      return RateOf(helper_->AmbilPerpanjanganTerakhir("A", kDate));
    } catch (const Error& e) {
      return std::string("!") + e.what();
    }
  };
  const std::vector<std::string> good = {std::to_string(6.5), "70", "7.0000"};
  const std::vector<std::string> kinds = {"rates", "accrual", "rollover"};
  for (const Case& c : cases) {
    ASSERT_EQ(PreloadError(), "") << c.name;
    run(c.breaks);
    const std::string got = PreloadError();
    EXPECT_EQ(got.rfind(c.want, 0), 0u) << c.name << ": " << got;
    for (size_t k = 0; k < kinds.size(); ++k) {
      const std::string answer = lookup(kinds[k]);
      if (kinds[k] == c.kind) {
        // Still failing: the failed load was not kept as an empty cache (nor the last run's).
        EXPECT_EQ(answer.rfind(std::string("!") + c.want, 0), 0u) << c.name << ": " << answer;
      } else {
        EXPECT_EQ(answer, good[k]) << c.name << " " << kinds[k];
      }
    }
    run(c.mends);
    // Mended, the lookup loads it itself.
    for (size_t k = 0; k < kinds.size(); ++k) EXPECT_EQ(lookup(kinds[k]), good[k]) << c.name;
  }
}

TEST_F(ScvDepositoCore, EveryPreloadReadsTheDataAnew) {
  bank_.Exec("INSERT INTO " + bank_.M("deposito") + " VALUES ('A')");
  bank_.Exec("INSERT INTO " + bank_.M("deposito_history") + " VALUES ('A', '2025-12-31', 10)");
  bank_.Exec("INSERT INTO " + bank_.M("deptrans") +
             " (no_rekening, tgl_trans, my_kode_trans, bunga_trans, BUNGA_TRANS_BMHD) VALUES "
             "('A', '2025-12-31', 110, 70, 70)");
  AddRollover("A", "2025-12-01", "7.0000");
  ASSERT_EQ(PreloadError(), "");
  EXPECT_DOUBLE_EQ(helper_->GetSukuBungaLPS("2025-07-01"), 6.50);
  EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", kDate), 70);
  EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhir("A", kDate)), "7.0000");
  EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhirBerikut("A", kDate)), "-");

  // The rates screen's edit and a core correction, then the next run of the same date.
  bank_.Exec("UPDATE " + bank_.M("scv_ref_tingkat_bunga_lps") + " SET bpr = 5.25 WHERE id = 1");
  bank_.Exec("INSERT INTO " + bank_.M("deptrans") +
             " (no_rekening, tgl_trans, my_kode_trans, bunga_trans, BUNGA_TRANS_BMHD) VALUES "
             "('A', '2025-12-31', 210, 20, 20)");
  AddRollover("A", "2025-12-20", "6.5000");
  AddRollover("A", "2026-03-01", "6.0000");
  // Between runs the lookups keep serving what the last run loaded.
  EXPECT_DOUBLE_EQ(helper_->GetSukuBungaLPS("2025-07-01"), 6.50);
  EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", kDate), 70);
  ASSERT_EQ(PreloadError(), "");
  EXPECT_DOUBLE_EQ(helper_->GetSukuBungaLPS("2025-07-01"), 5.25);
  EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", kDate), 50);
  EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhir("A", kDate)), "6.5000");
  EXPECT_EQ(RateOf(helper_->AmbilPerpanjanganTerakhirBerikut("A", kDate)), "6.0000");

  // The reconnect drops everything: the lookups load from the pool they are given.
  bank_.Exec("UPDATE " + bank_.M("scv_ref_tingkat_bunga_lps") + " SET bpr = 4.75 WHERE id = 1");
  helper_->SetDB(db::Pool::Create(testing::TestDatabase(bank_.main())));
  EXPECT_DOUBLE_EQ(helper_->GetSukuBungaLPS("2025-07-01"), 4.75);
  EXPECT_EQ(helper_->HitungSaldoBungaAccrual("A", kDate), 50);
}

TEST_F(ScvDepositoCore, AStopCutsTheLoadsAndIsReportedAsSuch) {
  std::stop_source before;
  before.request_stop();
  EXPECT_EQ(PreloadError(Context(before.get_token())), "dibatalkan");

  // The accrual table becomes a view that takes a minute: the stop must end it at once.
  bank_.Exec("RENAME TABLE " + bank_.M("deptrans") + " TO " + bank_.M("deptrans_data"));
  bank_.Exec("CREATE VIEW " + bank_.M("deptrans") +
             " AS SELECT d.* FROM " + bank_.M("deptrans_data") +
             " d RIGHT JOIN (SELECT SLEEP(60) AS s) w ON 1 = 1");
  std::stop_source stop;
  std::string got;
  std::atomic<bool> ended = false;
  std::thread run([&] {
    got = PreloadError(Context(stop.get_token()));
    ended = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const bool seen = WaitFor([&] { return AccrualQueryRunning(); });
  EXPECT_TRUE(seen);
  EXPECT_FALSE(ended);  // still waiting on the slow load when the stop comes
  stop.request_stop();
  run.join();
  EXPECT_EQ(got, "dibatalkan");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// A load holds its own cache only: a lookup of that cache waits for the fresh data, the other
// caches answer meanwhile.
TEST_F(ScvDepositoCore, ALookupWaitsForItsOwnLoadOnly) {
  bank_.Exec("INSERT INTO " + bank_.M("deptrans") +
             " (no_rekening, tgl_trans, my_kode_trans, bunga_trans, BUNGA_TRANS_BMHD) VALUES "
             "('A', '2025-12-31', 110, 70, 70)");
  ASSERT_EQ(PreloadError(), "");
  ASSERT_EQ(helper_->HitungSaldoBungaAccrual("A", kDate), 70);
  bank_.Exec("INSERT INTO " + bank_.M("deptrans") +
             " (no_rekening, tgl_trans, my_kode_trans, bunga_trans, BUNGA_TRANS_BMHD) VALUES "
             "('A', '2025-12-31', 210, 20, 20)");

  // The accrual load is held by a table lock of the test's until released.
  const db::PoolPtr gate_pool = db::Pool::Create(testing::TestDatabase(bank_.main()));
  db::Conn gate = gate_pool->Acquire();
  gate.Exec("LOCK TABLES deptrans WRITE");
  std::atomic<bool> preloaded = false;
  std::string preload_error = "<none>";
  std::thread preload([&] {
    preload_error = PreloadError();
    preloaded = true;
  });
  ASSERT_TRUE(WaitFor([&] { return AccrualQueryRunning("Waiting for table metadata lock"); }));
  std::atomic<int64_t> accrual = -1;
  std::thread lookup([&] { accrual = helper_->HitungSaldoBungaAccrual("A", kDate); });
  EXPECT_DOUBLE_EQ(helper_->GetSukuBungaLPS("2025-07-01"), 6.50);
  EXPECT_FALSE(preloaded);
  EXPECT_EQ(accrual, -1);  // neither the last run's 70 nor anything else yet
  gate.Exec("UNLOCK TABLES");
  preload.join();
  lookup.join();
  EXPECT_EQ(preload_error, "");
  EXPECT_EQ(accrual, 50);
}

}  // namespace
}  // namespace rovalt::scv
