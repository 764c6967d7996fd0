// OP001 on a small core of the test's own, in both generations: every office's fourteen days
// against the test's own SQL over the ledger for a table of cash-account mappings, the merge into
// the head office, the rounding edges, and the form left as it was by a stop, a failure or a
// missing daily snapshot.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modules/obox/obox_workers.h"
#include "obox_small_core.h"

namespace rovalt::testing {
namespace {

struct LedgerRow {
  std::string office;
  int day;  // of December 2025
  std::string code, awal, debet, kredit;
};

// Offices 001 and 002 carry accounts 101, 10102 and 102 from the day before the window to its
// last day; office 002 lacks account 101 on the 20th, office 003 has no ledger row at all.
std::vector<LedgerRow> Ledger() {
  std::vector<LedgerRow> out;
  const char* codes[] = {"101", "10102", "102"};
  for (const char* office : {"001", "002"})
    for (int day = 17; day <= 31; ++day)
      for (int c = 0; c < 3; ++c) {
        if (std::string(office) == "002" && day == 20 && c == 0) continue;
        const int base = (office[2] == '1' ? 1000 : 500) + day * 10 + c;
        char awal[32], debet[32], kredit[32];
        // Cents that sum to halves across accounts and days (.15 + .35, .25 + .25).
        std::snprintf(awal, sizeof awal, "%d.%02d", base, (day * 5 + c * 10) % 100);
        std::snprintf(debet, sizeof debet, "%d.%02d", day, (day * 35 + c * 15) % 100);
        std::snprintf(kredit, sizeof kredit, "%d.%02d", c * 3, (day * 15) % 100);
        out.push_back({office, day, codes[c], awal, debet, kredit});
      }
  // The rounding edges on account 101 of office 002.
  for (auto& r : out) {
    if (r.office != "002" || r.code != "101") continue;
    if (r.day == 21) r.awal = "0.40", r.debet = "0.40", r.kredit = "0.00";
    if (r.day == 22) r.awal = "100.50", r.debet = "0.00", r.kredit = "201.00";
  }
  return out;
}

std::string Day(int day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "2025-12-%02d", day);
  return buf;
}

class Op001 : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    core_.bank_.Exec("CREATE TABLE " + M("app_kode_kantor") +
                     " (kode_kantor VARCHAR(3), sandi_cabang VARCHAR(10))");
    core_.bank_.Exec("INSERT INTO " + M("app_kode_kantor") +
                     " VALUES ('001', ' 101 '), ('002', '  '), ('003', NULL)");
    const std::vector<LedgerRow> ledger = Ledger();
    if (Gen2()) {
      core_.Set("LBI_VARIAN_QXB", "qxb gen 2");
      core_.Set("SYS_KODE_VARIAN_QXB", "Gen 1");
      core_.bank_.Exec("CREATE TABLE " + M("acc_history") +
                       " (kode_perk VARCHAR(20), kode_kantor VARCHAR(3), tanggal DATE, saldo_awal "
                       "DECIMAL(20,2), debet DECIMAL(20,2), kredit DECIMAL(20,2), KEY (tanggal))");
      std::string sql = "INSERT INTO " + M("acc_history") + " VALUES ";
      std::vector<db::Value> args;
      for (const LedgerRow& r : ledger) {
        sql += args.empty() ? "(?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?)";
        args.insert(args.end(), {r.code, r.office, Day(r.day), r.awal, r.debet, r.kredit});
      }
      core_.bank_.Exec(sql, args);
    } else {
      // No variant set and no history table: the first generation, snapshots in <main>_re.
      core_.bank_.Exec("CREATE DATABASE " + db::QuoteDatabase(Re()));
      for (int day = 17; day <= 31; ++day) {
        core_.bank_.Exec("CREATE TABLE " + Snapshot(Re(), day) +
                         " (kode_perk VARCHAR(20), kode_kantor VARCHAR(3), saldo_awal "
                         "DECIMAL(20,2), debet DECIMAL(20,2), kredit DECIMAL(20,2))");
        std::string sql = "INSERT INTO " + Snapshot(Re(), day) + " VALUES ";
        std::vector<db::Value> args;
        for (const LedgerRow& r : ledger) {
          if (r.day != day) continue;
          sql += args.empty() ? "(?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?)";
          args.insert(args.end(), {r.code, r.office, r.awal, r.debet, r.kredit});
        }
        core_.bank_.Exec(sql, args);
      }
    }
  }

  bool Gen2() const { return GetParam() == 2; }
  std::string M(const std::string& t) const { return core_.bank_.M(t); }
  std::string Re() const { return core_.bank_.main() + "_re"; }
  static std::string Snapshot(const std::string& schema, int day) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "acc_2512%02d", day);
    return db::QuoteIdent(schema, buf);
  }
  std::string Form() { return core_.bank_.R("20251231_0_obx_op_001"); }
  std::vector<std::string> FormRows() {
    return core_.Rows("SELECT flag_detail, sandi_kantor, tanggal, saldo_awal_hari, debit, kredit, "
                      "saldo_akhir_hari FROM " + Form() + " ORDER BY id");
  }
  std::string Run(const obox::ObxJob& job) { return OboxSmallCore::Run(obox::RunOp001, job); }
  std::string Run() { return Run(core_.Job()); }

  // The ledger as one table (kode_perk, kode_kantor, tanggal and the three amounts).
  std::string LedgerSql() {
    if (Gen2()) return "SELECT kode_perk, kode_kantor, tanggal, saldo_awal, debet, kredit FROM " +
                       M("acc_history");
    std::string sql;
    for (int day = 17; day <= 31; ++day)
      sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT kode_perk, kode_kantor, DATE '" +
             Day(day) + "' AS tanggal, saldo_awal, debet, kredit FROM " + Snapshot(Re(), day);
    return sql;
  }
  // Each office's fourteen days with the ledger weighted by `weight` (an expression of
  // kode_perk: 1 adds the account, -1 subtracts it, 0 leaves it out), summed exactly and then
  // rounded by the server.
  std::vector<std::string> Expected(const std::string& weight) {
    const auto sum = [](const std::string& e) {
      return "CAST(ROUND(IFNULL(SUM(h.w * (" + e + ")), 0)) AS DECIMAL(15,2))";
    };
    return core_.Rows(
        "WITH RECURSIVE d(day) AS (SELECT DATE '2025-12-18' UNION ALL SELECT day + INTERVAL 1 DAY "
        "FROM d WHERE day < DATE '2025-12-31') "
        "SELECT 'D', COALESCE(NULLIF(TRIM(k.sandi_cabang), ''), k.kode_kantor), d.day, " +
        sum("IFNULL(h.saldo_awal, 0)") + ", " + sum("IFNULL(h.debet, 0)") + ", " +
        sum("IFNULL(h.kredit, 0)") + ", " +
        sum("IFNULL(h.saldo_awal, 0) + IFNULL(h.debet, 0) - IFNULL(h.kredit, 0)") + " FROM " +
        M("app_kode_kantor") + " k CROSS JOIN d LEFT JOIN (SELECT l.*, " + weight +
        " AS w FROM (" + LedgerSql() + ") l) h ON h.kode_kantor = k.kode_kantor AND h.tanggal = "
        "d.day AND h.w <> 0 GROUP BY k.kode_kantor, d.day ORDER BY k.kode_kantor, d.day");
  }
  void Map(const std::string& kode_perk) {
    core_.bank_.Exec("UPDATE " + M("obx_mapping") +
                         " SET kode_perk = ? WHERE kode_group = 'OP001' AND kode_sandi = '001'",
                     {kode_perk});
  }

  OboxSmallCore core_{"op001"};
};

TEST_P(Op001, EveryOfficeAndDayFromTheLedgerOfTheMappedAccounts) {
  const struct {
    const char* mapping;
    const char* setting;  // OBX_KODE_PERK_KAS
    const char* weight;
  } cases[] = {
      {"101", "", "kode_perk = '101'"},
      // Several accounts are summed, each with its sign; "," reads as ";".
      {"101;10102", "", "kode_perk IN ('101', '10102')"},
      {" 101, -10102 ", "", "CASE kode_perk WHEN '101' THEN 1 WHEN '10102' THEN -1 ELSE 0 END"},
      // An empty mapping takes the setting, then 101.
      {"", "10102", "kode_perk = '10102'"},
      {"", "", "kode_perk = '101'"},
      // A code is compared whole: 10 is no part of 101 or 10102.
      {"10", "", "0"},
  };
  for (const auto& c : cases) {
    Map(c.mapping);
    core_.Set("OBX_KODE_PERK_KAS", c.setting);
    ASSERT_EQ(Run(), "") << c.mapping;
    const std::vector<std::string> want = Expected(c.weight);
    ASSERT_EQ(want.size(), 42u);
    EXPECT_EQ(FormRows(), want) << "mapping '" << c.mapping << "' setting '" << c.setting << "'";
    EXPECT_EQ(core_.Last(), (std::pair<int, std::string>{100, "✅ Form OP001 selesai."}));
  }

  // The edges as the form stores them, account 101 alone: a day without a row is zeros, the
  // closing from the amounts as read (0.4 + 0.4 gives 1), halves away from zero.
  Map("101");
  ASSERT_EQ(Run(), "");
  const std::vector<std::string> rows = FormRows();
  const auto row = [&](const std::string& office, int day) {
    for (const auto& r : rows)
      if (r.rfind("D|" + office + "|" + Day(day) + "|", 0) == 0) return r;
    return std::string("<none>");
  };
  EXPECT_EQ(row("002", 20), "D|002|2025-12-20|0.00|0.00|0.00|0.00");
  EXPECT_EQ(row("002", 21), "D|002|2025-12-21|0.00|0.00|0.00|1.00");
  EXPECT_EQ(row("002", 22), "D|002|2025-12-22|101.00|0.00|201.00|-101.00");
  EXPECT_EQ(row("003", 31), "D|003|2025-12-31|0.00|0.00|0.00|0.00");
  EXPECT_EQ(row("101", 17), "<none>");
  // Run again over the same data: the same rows.
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(FormRows(), rows);
}

TEST_P(Op001, MergedIntoTheHeadOfficeDayByDay) {
  Map("101;10102");
  ASSERT_EQ(Run(), "");
  const std::vector<std::string> apart = FormRows();
  ASSERT_EQ(apart.size(), 42u);
  core_.Set("OBX_OP001_KANTOR_KAS_GABUNG_KE_KANTOR_UTAMA", " ya ");
  ASSERT_EQ(Run(), "");
  // Fourteen rows of the head office's branch code, each the sum of the offices' rows that day.
  const std::vector<std::string> want = core_.Rows(
      "SELECT 'D', '101', tanggal, SUM(a), SUM(d), SUM(k), SUM(z) FROM (" +
      [&] {
        std::string u;
        for (const std::string& r : apart) {
          std::vector<std::string> f;
          for (size_t s = 0, e; s <= r.size(); s = e + 1) {
            e = r.find('|', s);
            if (e == std::string::npos) e = r.size();
            f.push_back(r.substr(s, e - s));
          }
          u += std::string(u.empty() ? "" : " UNION ALL ") + "SELECT DATE '" + f[2] + "' AS tanggal, " +
               f[3] + " AS a, " + f[4] + " AS d, " + f[5] + " AS k, " + f[6] + " AS z";
        }
        return u;
      }() + ") x GROUP BY tanggal ORDER BY tanggal");
  ASSERT_EQ(want.size(), 14u);
  EXPECT_EQ(FormRows(), want);

  // Without a branch code of its own the head office is "001".
  core_.bank_.Exec("UPDATE " + M("app_kode_kantor") + " SET sandi_cabang = NULL WHERE kode_kantor = '001'");
  ASSERT_EQ(Run(), "");
  const std::vector<std::string> rows = FormRows();
  ASSERT_EQ(rows.size(), 14u);
  for (const auto& r : rows) EXPECT_EQ(r.rfind("D|001|", 0), 0u) << r;

  // No office: nothing to merge, an empty form, and the run succeeds.
  core_.bank_.Exec("DELETE FROM " + M("app_kode_kantor"));
  ASSERT_EQ(Run(), "");
  EXPECT_TRUE(FormRows().empty());
}

TEST_P(Op001, TheWindowIsTheFourteenDaysEndingOnTheReportDate) {
  if (!Gen2()) GTEST_SKIP() << "the first generation would need a snapshot of each of those days";
  obox::ObxJob job = core_.Job();
  job.periode = "202402";
  ASSERT_EQ(Run(job), "");
  EXPECT_EQ(core_.Rows("SELECT COUNT(*), MIN(tanggal), MAX(tanggal), SUM(ABS(saldo_awal_hari)) FROM " +
                       Form() + " WHERE sandi_kantor = '101'"),
            std::vector<std::string>{"14|2024-02-16|2024-02-29|0.00"});
}

TEST_P(Op001, StopFailureAndMissingSnapshotLeaveTheFormAsItWas) {
  ASSERT_EQ(Run(), "");
  const std::string c = core_.Checksum(Form());
  ASSERT_EQ(FormRows().size(), 42u);

  const std::string ledger = Gen2() ? M("acc_history") : Snapshot(Re(), 25);
  EXPECT_EQ(core_.StopWhileWaitingOn(obox::RunOp001, ledger, Gen2() ? "%acc_history%" : "%acc_251225%"),
            "dibatalkan");
  EXPECT_EQ(core_.Checksum(Form()), c);

  const std::string form = Form();
  const struct {
    const char* name;
    std::string breaks, mends, error_begins;
  } cases[] = {
      {"the offices cannot be read",
       "RENAME TABLE " + M("app_kode_kantor") + " TO " + M("app_kode_kantor_x"),
       "RENAME TABLE " + M("app_kode_kantor_x") + " TO " + M("app_kode_kantor"),
       "gagal membaca data kantor: "},
      {"the mapping cannot be read", "RENAME TABLE " + M("obx_mapping") + " TO " + M("obx_mapping_x"),
       "RENAME TABLE " + M("obx_mapping_x") + " TO " + M("obx_mapping"), "gagal membaca obx_mapping: "},
      {"the ledger cannot be read",
       Gen2() ? "ALTER TABLE " + M("acc_history") + " RENAME COLUMN debet TO debet_x"
              : "ALTER TABLE " + Snapshot(Re(), 20) + " RENAME COLUMN debet TO debet_x",
       Gen2() ? "ALTER TABLE " + M("acc_history") + " RENAME COLUMN debet_x TO debet"
              : "ALTER TABLE " + Snapshot(Re(), 20) + " RENAME COLUMN debet_x TO debet",
       Gen2() ? "gagal membaca acc_history: " : "gagal membaca tabel snapshot " + Re() + ": "},
      // The form refuses the rows after its old ones were deleted inside the transaction.
      {"the form refuses the rows", "ALTER TABLE " + form + " ADD COLUMN wajib INT NOT NULL",
       "ALTER TABLE " + form + " DROP COLUMN wajib", "gagal menyimpan Form OP001: "},
  };
  for (const auto& k : cases) {
    core_.bank_.Exec(k.breaks);
    const std::string before = core_.Checksum(Form());
    const std::string ended = Run();
    EXPECT_EQ(ended.rfind(k.error_begins, 0), 0u) << k.name << ": " << ended;
    EXPECT_EQ(core_.Checksum(Form()), before) << k.name;
    core_.bank_.Exec(k.mends);
    EXPECT_EQ(core_.Checksum(Form()), c) << k.name;
  }

  if (!Gen2()) {
    // A day's snapshot missing, wherever the method says the snapshots are.
    core_.bank_.Exec("DROP TABLE " + Snapshot(Re(), 24));
    EXPECT_EQ(Run(), "tabel snapshot " + Re() + ".acc_251224 tidak ditemukan");
    EXPECT_EQ(core_.Checksum(Form()), c);
    core_.Set("LBI_METODE_PERHITUNGAN", "re gabung");
    EXPECT_EQ(Run(), "tabel snapshot " + core_.bank_.main() + ".acc_251218 tidak ditemukan");
    EXPECT_EQ(core_.Checksum(Form()), c);
  }
  // Mended, the next run writes the same rows again.
  const std::vector<std::string> rows = FormRows();
  core_.Set("LBI_METODE_PERHITUNGAN", "");
  if (!Gen2()) core_.bank_.Exec("CREATE TABLE " + Snapshot(Re(), 24) + " LIKE " + Snapshot(Re(), 25));
  ASSERT_EQ(Run(), "");
  if (Gen2()) EXPECT_EQ(FormRows(), rows);
  else EXPECT_EQ(FormRows().size(), rows.size());
}

INSTANTIATE_TEST_SUITE_P(Generations, Op001, ::testing::Values(2, 1),
                         [](const auto& info) { return "Gen" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
