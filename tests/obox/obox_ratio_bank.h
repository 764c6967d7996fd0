/*
 * Gives tests of the ratio workers one set of figures in two storage layouts, and runs the workers
 * over it. SetUp builds the schema, sets the matching settings and fills the tables; Ledger,
 * Balance, BalanceSource and LedgerRounded choose the layout through gen2(), so a test body can
 * stay the same for both parameters. Job packs the period, target and services for a worker, and
 * RunOf turns the way the worker ends into a string. The break and stop helpers build on those
 * two, checking error texts, unchanged forms and cancellation. Progress reports come back through
 * a callback that holds mu_.
 */
#pragma once
// A small core of the test's own for the weekly ratio forms, in either generation (the test's
// parameter, 2 or 1): the OBOX tables as the patcher makes them (the mapping with its seed
// rows), two offices, a ledger, savings, deposits and loans of 2025-12-31, 2025-12-24 and a day
// between (daily history tables, or dated snapshots in <main>_re with the ledger read as "RE
// Folder"), and the interbank module's accounts and transactions. The settings, ledger-balance
// and job records are the production ones over it.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/acc_service.h"
#include "modules/common/report_target.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_job.h"

namespace rovalt::testing {

// GoogleTest constructs a new fixture object for each test and parameter value, so the tables,
// settings and recorded messages of one test don't carry over into the next.
class RatioBank : public ::testing::TestWithParam<int> {
 protected:
  // The position of a day is part of the data: FillCore uses the index in its amounts, so
  // reordering this list changes the balances. The first entry must stay the period that Job()
  // sets, 20251231.
  static constexpr const char* kDays[] = {"2025-12-31", "2025-12-24", "2025-12-30"};

  void SetUp() override {
    main_ = bank_.pools().GetMain();
    // The patcher's list covers more than OBOX, so the normalized text is searched for the prefix
    // with a space before it. A statement for which PrepareMasterQuery returns nothing is skipped.
    for (const std::string& q : service::patch::BuildMasterQueries(bank_.main(), false, false)) {
      if (service::patch::NormalizeQuery(q).find(" OBX_") == std::string::npos) continue;
      if (const auto sql = service::patch::PrepareMasterQuery(q)) main_->Exec(*sql);
    }
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(bank_.main() + "_pelaporan"));
    bank_.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(bank_.main() + "_re"));
    // These tables have the same shape in both generations. The settings table must exist before
    // the first Setting() call further down, which writes to it.
    for (const std::string& sql : {
             "CREATE TABLE " + bank_.S("sys_mysysid") +
                 " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255), KETERANGAN "
                 "VARCHAR(255))",
             "CREATE TABLE " + bank_.M("app_kode_kantor") +
                 " (kode_kantor VARCHAR(5) PRIMARY KEY, sandi_cabang VARCHAR(5))",
             "INSERT INTO " + bank_.M("app_kode_kantor") + " VALUES ('01', '001'), ('02', '002')",
             "CREATE TABLE " + bank_.M("abp") +
                 " (no_rekening VARCHAR(20), jenis_bank VARCHAR(3), jenis INT, jkw INT)",
             "CREATE TABLE " + bank_.M("abptrans") +
                 " (no_rekening VARCHAR(20), my_kode_trans INT, tgl_trans DATE, tab_pokok "
                 "DECIMAL(20,2), dep_pokok DECIMAL(20,2), kre_pokok DECIMAL(20,2))",
             "CREATE TABLE " + bank_.M("aba") + " (no_rekening VARCHAR(20), jenis INT, jkw INT)",
             "CREATE TABLE " + bank_.M("abatrans") +
                 " (no_rekening VARCHAR(20), my_kode_trans INT, tgl_trans DATE, kre_pokok "
                 "DECIMAL(20,2))",
             "CREATE TABLE " + bank_.M("lbi_antarbank") +
                 " (aba_or_abp VARCHAR(3), jenis INT, jkw INT, kode_perk VARCHAR(20))",
             "CREATE TABLE " + bank_.M("kretrans") +
                 " (no_rekening VARCHAR(20), my_kode_trans INT, tgl_trans DATE, pokok "
                 "DECIMAL(20,2))",
         })
      bank_.Exec(sql);
    // The inserts in Ledger() and Balance() name no columns, so the column order here and in the
    // other branch must match the order of the values they pass. Here one table holds all days and
    // starts with the date.
    if (gen2()) {
      bank_.Exec("CREATE TABLE " + bank_.M("acc_history") +
                 " (tanggal DATE, kode_kantor VARCHAR(5), kode_perk VARCHAR(20), saldo_akhir "
                 "DECIMAL(20,2))");
      for (const char* b : {"tabung", "deposito"})
        bank_.Exec("CREATE TABLE " + bank_.M(std::string(b) + "_history") +
                   " (tanggal DATE, no_rekening VARCHAR(20), saldo_akhir DECIMAL(20,2))");
      bank_.Exec("CREATE TABLE " + bank_.M("kredit_history") +
                 " (tanggal DATE, no_rekening VARCHAR(20), saldo_bank DECIMAL(20,2))");
      Setting("LBI_VARIAN_QXB", "QXB Gen 2");
    } else {
      // The day is in the table name and not in a column: 2025-12-31 gives acc_251231,
      // tabung_251231, deposito_251231 and kredit_251231. A day outside kDays has no table, so
      // Ledger() or Balance() for it fails.
      for (const char* day : kDays) {
        const std::string y = Yymmdd(day);
        bank_.Exec("CREATE TABLE " + Re("acc_" + y) +
                   " (kode_kantor VARCHAR(5), kode_perk VARCHAR(20), saldo_akhir DECIMAL(20,2))");
        for (const char* b : {"tabung", "deposito"})
          bank_.Exec("CREATE TABLE " + Re(std::string(b) + "_" + y) +
                     " (no_rekening VARCHAR(20), saldo_akhir DECIMAL(20,2))");
        bank_.Exec("CREATE TABLE " + Re("kredit_" + y) +
                   " (no_rekening VARCHAR(20), saldo_bank DECIMAL(20,2))");
      }
      Setting("LBI_VARIAN_QXB", "QXB Umum");
      Setting("LBI_METODE_PERHITUNGAN", "RE Folder");
    }
    // Must come after the branch above, since it inserts through Ledger() and Balance() into the
    // tables made there.
    FillCore();
    target_ = std::make_shared<service::ReportTarget>();
    target_->pool = main_;
    target_->main_name = bank_.main();
    target_->reporting_name = bank_.main() + "_pelaporan";
  }

  // Any parameter other than 2 selects the dated snapshot tables.
  bool gen2() const { return GetParam() == 2; }
  // Cuts by fixed positions and so needs the form YYYY-MM-DD: "2025-12-24" gives "25" + "12" +
  // "24" = "251224".
  static std::string Yymmdd(const std::string& iso) {
    return iso.substr(2, 2) + iso.substr(5, 2) + iso.substr(8, 2);
  }
  std::string Re(const std::string& table) const {
    return db::QuoteIdent(bank_.main() + "_re", table);
  }

  void Setting(const std::string& key, const std::string& value) {
    // REPLACE overwrites an earlier value of the same key, so a test can change what SetUp chose.
    // It also clears the columns not named here, which leaves KETERANGAN NULL.
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") + " (KEYNAME, KEYVALUE) VALUES (?, ?)",
               {key, value});
    // Without this the service could go on answering from values it read before the change.
    sysparam_.ClearCache();
  }

  // One ledger row of an office on a day.
  void Ledger(const std::string& day, const std::string& office, const std::string& perk,
              const std::string& amount) {
    if (gen2())
      bank_.Exec("INSERT INTO " + bank_.M("acc_history") + " VALUES (?, ?, ?, ?)",
                 {day, office, perk, amount});
    else
      bank_.Exec("INSERT INTO " + Re("acc_" + Yymmdd(day)) + " VALUES (?, ?, ?)",
                 {office, perk, amount});
  }
  // One balance of `base` ("tabung", "deposito", "kredit") on a day.
  void Balance(const std::string& base, const std::string& day, const std::string& account,
               const std::string& amount) {
    if (gen2())
      bank_.Exec("INSERT INTO " + bank_.M(base + "_history") + " VALUES (?, ?, ?)",
                 {day, account, amount});
    else
      bank_.Exec("INSERT INTO " + Re(base + "_" + Yymmdd(day)) + " VALUES (?, ?)",
                 {account, amount});
  }
  // The table (and its day condition) holding `base`'s balances of a day, for the test's SQL.
  std::string BalanceSource(const std::string& base, const std::string& day) const {
    // Both forms end in a WHERE clause, so a caller can append " AND ..." without knowing the
    // generation; that is why the dated table gets the otherwise needless "WHERE 1".
    return gen2() ? bank_.M(base + "_history") + " WHERE tanggal = '" + day + "'"
                  : Re(base + "_" + Yymmdd(day)) + " WHERE 1";
  }
  // The test's own consolidated ledger balance of one account on a day, rounded.
  std::string LedgerRounded(const std::string& perk, const std::string& day) {
    const std::string src =
        gen2() ? bank_.M("acc_history") + " h" : Re("acc_" + Yymmdd(day)) + " h";
    // Adds the offices first and rounds once. Account 9001 holds 1000.25 and 234.25, which gives
    // 1234.50 and so 1235, while rounding each office first would give 1234. The join leaves out
    // offices with a blank or NULL sandi_cabang, and an account without rows gives 0.
    return bank_.One("SELECT IFNULL(ROUND(SUM(h.saldo_akhir)), 0) FROM " + src + " JOIN " +
                         bank_.M("app_kode_kantor") +
                         " k ON k.kode_kantor = h.kode_kantor WHERE k.sandi_cabang <> '' AND "
                         "h.kode_perk = ?" +
                         (gen2() ? " AND h.tanggal = '" + day + "'" : std::string()),
                     {perk});
  }

  // Every account of the ledger on every day, in two offices whose quarters make halves.
  void FillCore() {
    // The position in this list sets the amount, so add new accounts at the end; one put in the
    // middle shifts the balances of all that follow.
    const char* perks[] = {"101",   "10501", "10502", "201",   "20701", "20703", "210",
                           "301",   "30103", "30107", "30105", "30301", "30302", "3040102",
                           "30303", "30402", "10601", "10609", "21001", "21002", "21003"};
    for (size_t di = 0; di < std::size(kDays); ++di) {
      for (size_t pi = 0; pi < std::size(perks); ++pi) {
        // The account gives the millions and the day a small offset, so no two days or accounts
        // share a balance. For "10502" (pi 2) on 2025-12-24 (di 1) base is 3012345: office 01 gets
        // 3012345.25 and office 02 gets 1506172 + 2 = 1506174.25. Together that is 4518519.50,
        // which rounds to 4518520.
        const int64_t base = static_cast<int64_t>((pi + 1) * 1000000 + di * 12345);
        Ledger(kDays[di], "01", perks[pi], std::to_string(base) + ".25");
        Ledger(kDays[di], "02", perks[pi], std::to_string(base / 2 + pi) + ".25");
      }
      // Two accounts with small sums that are easy to check by hand: 9001 comes to 1234.50 and
      // 9002 to exactly 100.00, the same on each day.
      Ledger(kDays[di], "01", "9001", "1000.25");
      Ledger(kDays[di], "02", "9001", "234.25");
      Ledger(kDays[di], "01", "9002", "60.00");
      Ledger(kDays[di], "02", "9002", "40.00");
      // The day index again moves each balance a little, so reading the wrong day shows up: T1 has
      // 750000.25 on 2025-12-31 and 751000.25 on 2025-12-24.
      for (int a = 1; a <= 5; ++a) {
        Balance("tabung", kDays[di], "T" + std::to_string(a),
                std::to_string(a * 750000 + di * 1000) + ".25");
        Balance("kredit", kDays[di], "K" + std::to_string(a),
                std::to_string(a * 9100000 + di * 700) + ".50");
      }
      for (int a = 1; a <= 3; ++a)
        Balance("deposito", kDays[di], "D" + std::to_string(a),
                std::to_string(a * 2000000 + di * 300) + ".25");
    }
    bank_.Exec("INSERT INTO " + bank_.M("abp") +
               " VALUES ('P1', '700', 20, 12), ('P2', '700', 25, 6), ('P3', '600', 20, 3), "
               "('P4', '999', 30, 12), ('P5', '600', 35, 2), ('P6', '700', 50, 12), "
               "('P7', '700', 55, 3), ('P8', '700', 59, 24), ('P9', '700', 10, 12)");
    std::string sql = "INSERT INTO " + bank_.M("abptrans") + " VALUES ";
    const char* codes[] = {"100", "150", "200", "250", "300"};
    // One date lies after the period of Job(), and the others lie before, on and between the two
    // week ends, so a wrong date limit changes a sum.
    const char* dates[] = {"2025-12-01", "2025-12-24", "2025-12-28", "2025-12-31", "2026-01-02"};
    int k = 0;
    for (int a = 1; a <= 9; ++a)
      for (const char* c : codes)
        for (const char* d : dates) {
          // Numbers the rows from 1 to 225 (9 accounts, 5 codes, 5 dates) and scales the amounts,
          // so each row differs. Row 1 is P1, code 100, 2025-12-01 with 1000.25, 700.50 and
          // 300.50.
          ++k;
          sql += std::string(k > 1 ? ", " : "") + "('P" + std::to_string(a) + "', " + c + ", '" +
                 d + "', " + std::to_string(k * 1000) + ".25, " + std::to_string(k * 700) +
                 ".50, " + std::to_string(k * 300) + ".50)";
        }
    bank_.Exec(sql);
    bank_.Exec("INSERT INTO " + bank_.M("aba") +
               " VALUES ('B1', 50, 12), ('B2', 55, 6), ('B3', 50, 3), ('B4', 10, 12)");
    sql = "INSERT INTO " + bank_.M("abatrans") + " VALUES ";
    // Starts again at 0 because the k > 1 test decides on the comma; a running count would put a
    // comma before the first row and break the statement.
    k = 0;
    for (int a = 1; a <= 4; ++a)
      for (const char* c : codes)
        for (const char* d : dates) {
          ++k;
          sql += std::string(k > 1 ? ", " : "") + "('B" + std::to_string(a) + "', " + c + ", '" +
                 d + "', " + std::to_string(k * 4100) + ".50)";
        }
    bank_.Exec(sql);
    // Holds edge cases on purpose: jenis 59 with jkw 12 appears three times, with an account, a
    // blank and a NULL. Some accounts have no row with their own jenis and jkw, such as P8 (59,
    // 24) and B4 (10, 12).
    bank_.Exec(
        "INSERT INTO " + bank_.M("lbi_antarbank") +
        " VALUES ('ABA', 50, 12, '10601'), ('ABA', 55, 6, '10601'), ('ABA', 50, 3, '10609'), "
        "('ABP', 30, 12, '21001'), ('ABP', 50, 12, '21002'), ('ABP', 59, 12, '21003'), "
        "('ABP', 59, 12, ' '), ('ABP', 59, 12, NULL), ('ABP', 10, 12, '101')");
  }

  // The default token has no stop source behind it, so such a run can't be cancelled. The job
  // holds raw pointers to this fixture's services and a callback that captures the fixture, so it
  // must not outlive the test.
  obox::ObxJob Job(const std::string& code, std::stop_token stop = {}) {
    obox::ObxJob job;
    job.code = code;
    job.periode = "20251231";
    // Form() builds its table names from the same literal; change both together, or the checks
    // read other tables than the job names.
    job.prefix = "20251231_0";
    job.target = target_;
    job.ctx = Context(std::move(stop));
    job.sysparam = &sysparam_;
    job.acc = &acc_;
    job.report = [this](int pct, const std::string& msg) {
      std::lock_guard lk(mu_);
      messages_.push_back(msg);
      percents_.push_back(pct);
      // Runs with mu_ held, so the hook must not lock mu_ itself: the mutex is not recursive and
      // the run would hang.
      if (on_report_) on_report_(msg);
    };
    return job;
  }

  // The error the run ended with, "" for success.
  static std::string RunOf(const std::function<void(const obox::ObxJob&)>& worker,
                           const obox::ObxJob& job) {
    try {
      worker(job);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  std::string Form(const std::string& table) const { return bank_.R("20251231_0_" + table); }
  std::string Checksum(const std::string& table) {
    // CHECKSUM TABLE returns the table name and then the checksum, which is NULL for a table that
    // doesn't exist; that becomes "<null>".
    return bank_.Query("CHECKSUM TABLE " + Form(table)).rows.at(0).at(1).value_or("<null>");
  }
  // CONCAT_WS skips NULL columns and leaves no empty place for them: 1, NULL, 3 comes out as
  // "1|3". Wrap a column in IFNULL within `cols` where a NULL has to be seen.
  std::vector<std::string> Rows(const std::string& table, const std::string& cols) {
    std::vector<std::string> out;
    for (const auto& r :
         bank_.Query("SELECT CONCAT_WS('|', " + cols + ") FROM " + Form(table) + " ORDER BY id")
             .rows)
      out.push_back(r[0].value_or("<null>"));
    return out;
  }
  void Mapping(int id, const std::string& kode_perk) {
    bank_.Exec("UPDATE " + bank_.M("obx_mapping") + " SET kode_perk = ? WHERE id = ?",
               {kode_perk, id});
  }

  // A statement that breaks what the run reads or writes, the one that mends it, and how the
  // run's error begins.
  struct Break {
    std::string name, breaks, mends, error_begins;
  };

  // `table` (qualified) renamed away, or its DECIMAL column `column` renamed.
  static Break TableGone(const std::string& name, const std::string& table,
                         const std::string& error_begins) {
    // Cuts off the closing backquote to add the suffix inside the quotes, so `table` must be a
    // quoted name, as M() or Re() gives it.
    return {name, "RENAME TABLE " + table + " TO " + table.substr(0, table.size() - 1) + "_x`",
            "RENAME TABLE " + table.substr(0, table.size() - 1) + "_x` TO " + table, error_begins};
  }
  static Break ColumnGone(const std::string& name, const std::string& table,
                          const std::string& column, const std::string& type,
                          const std::string& error_begins) {
    // CHANGE defines the column anew, so `type` must be its full present type; another one would
    // leave the column altered after the mend.
    return {name, "ALTER TABLE " + table + " CHANGE " + column + " " + column + "_x " + type,
            "ALTER TABLE " + table + " CHANGE " + column + "_x " + column + " " + type,
            error_begins};
  }

  // Each of the first generation's dated tables renamed away in turn makes the run end with
  // "tabel snapshot <schema>.<table> tidak ditemukan".
  std::vector<Break> MissingSnapshots(const std::vector<std::string>& tables) const {
    std::vector<Break> out;
    for (const std::string& t : tables)
      out.push_back(
          TableGone(t, Re(t), "tabel snapshot " + bank_.main() + "_re." + t + " tidak ditemukan"));
    return out;
  }

  // The run is stopped when it reports `message`; gives how it ended.
  std::string StopAt(const std::function<void(const obox::ObxJob&)>& worker,
                     const std::string& code, const std::string& message) {
    std::stop_source stop;
    // The hook refers to the local stop source, so it is set before the run and removed before
    // this returns. If the message is never reported, the run goes to its normal end and the
    // result shows that.
    on_report_ = [&](const std::string& m) {
      if (m == message) stop.request_stop();
    };
    const std::string ended = RunOf(worker, Job(code, stop.get_token()));
    on_report_ = nullptr;
    return ended;
  }

  // Each break made in turn: the run fails with its error and the form's checksum stays.
  void ExpectBreaks(const std::function<void(const obox::ObxJob&)>& worker, const std::string& code,
                    const std::string& form, const std::vector<Break>& breaks) {
    for (const Break& k : breaks) {
      bank_.Exec(k.breaks);
      // Taken after the break, because the break may touch the form itself; only what the run
      // changes can then make a difference.
      const std::string before = Checksum(form);
      const std::string err = RunOf(worker, Job(code));
      // EXPECT lets the loop go on after a mismatch, so the mend below still runs and the next
      // break starts from whole tables.
      EXPECT_EQ(err.substr(0, k.error_begins.size()), k.error_begins) << k.name;
      EXPECT_EQ(Checksum(form), before) << k.name;
      bank_.Exec(k.mends);
    }
  }

  // The run is stopped while it waits on `table`, write-locked by the test; gives how it ended.
  std::string StopWhileLocked(const std::function<void(const obox::ObxJob&)>& worker,
                              const std::string& code, const std::string& table) {
    // A table lock belongs to its connection, so this one is kept out of the pool until it has
    // unlocked.
    db::Conn locker = main_->Acquire();
    locker.Exec("LOCK TABLES " + bank_.M(table) + " WRITE");
    std::stop_source stop;
    std::string ended = "<running>";
    std::thread run([&] { ended = RunOf(worker, Job(code, stop.get_token())); });
    bool waiting = false;
    // Polls for about ten seconds at most, 400 times 25 ms plus the queries. The stop must come
    // while a statement is blocked, otherwise the test would only show a stop between statements.
    for (int i = 0; i < 400 && !waiting; ++i) {
      waiting = bank_.Count(
                    "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                    "'%`" +
                    table + "`%' AND STATE LIKE '%lock%'") > 0;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(waiting) << "the run never waited on " << table;
    stop.request_stop();
    // Joined while the lock is still held, so the run can't end by getting the table. The join
    // also makes it valid to read `ended`, which the other thread writes.
    run.join();
    locker.Exec("UNLOCK TABLES");
    return ended;
  }

  // Declared first because sysparam_ and acc_ are built from its config and pools. Members are
  // destroyed in reverse order, so it also outlives them.
  Bank bank_;
  db::PoolPtr main_;
  service::SysParamService sysparam_{bank_.cfg(), bank_.pools()};
  service::AccService acc_{bank_.cfg(), bank_.pools(), sysparam_};
  std::shared_ptr<service::ReportTarget> target_;
  std::mutex mu_;
  std::vector<std::string> messages_;
  std::vector<int> percents_;
  std::function<void(const std::string&)> on_report_;
};

}  // namespace rovalt::testing
