// OP002 on a small core of the test's own: every placement staged with the test's own sums of
// its movements, the three largest closing balances among the accounts a table of mapping cases
// allows, the account number rules, and the form left as it was by a stop or a failure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/obox/obox_workers.h"
#include "obox_small_core.h"

namespace rovalt::testing {
namespace {

class Op002 : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& sql : {
             "CREATE TABLE " + M("aba") +
                 " (no_rekening VARCHAR(30), sandi_bank VARCHAR(10), sandi_bpr VARCHAR(10), "
                 "lokasi_bank VARCHAR(4), jenis VARCHAR(2), no_alternatif VARCHAR(40))",
             // A1 current account, A2 savings of a rural bank (code from sandi_bpr), A3 a deposit
             // whose bank code is too short, A4 a kind without amounts, A5 no placement (50),
             // A6 savings, A7 a deposit.
             "INSERT INTO " + M("aba") + " VALUES "
             "('A1', '008', NULL, '0391', '10', '123-456.789/0'),"
             "('A2', '', '6001234', '0392', '25', 'ALT-2'),"
             "('A3', NULL, '60012', '0393', '30', '123456789012345678901234567890'),"
             "('A4', '009', NULL, '0394', '45', 'A4.ALT'),"
             "('A5', '010', NULL, '0395', '50', 'A5.ALT'),"
             "('A6', '011', NULL, '0396', '20', 'A6.ALT'),"
             "('A7', '012', NULL, '0397', '40', 'A7/ALT')",
             "CREATE TABLE " + M("abatrans") +
                 " (no_rekening VARCHAR(30), tgl_trans DATE, my_kode_trans INT, giro_pokok "
                 "DECIMAL(20,2), tab_pokok DECIMAL(20,2), dep_pokok DECIMAL(20,2), KEY (no_rekening))",
             // The window of 2025-12-31 starts on 2025-12-18; class 1 adds, class 2 takes, class
             // 3 is no movement; only the kind's own amount column counts.
             "INSERT INTO " + M("abatrans") + " VALUES "
             "('A1', '2025-12-01', 100, 1000.40, 5000, 0),"
             "('A1', '2025-12-10', 200, 100, 0, 0),"
             "('A1', '2025-12-18', 150, 500.50, 0, 0),"
             "('A1', '2025-12-20', 350, 777, 0, 0),"
             "('A1', '2025-12-31', 250, 200, 0, 0),"
             "('A1', '2026-01-01', 100, 9999, 0, 0),"
             "('A2', '2025-12-17', 100, 0, 3000, 0),"
             "('A2', '2025-12-25', 200, 0, 500, 0),"
             "('A3', '2025-12-19', 100, 0, 0, 10000),"
             "('A4', '2025-12-19', 100, 50000, 50000, 50000),"
             "('A5', '2025-12-19', 100, 99999, 99999, 99999),"
             "('A6', '2025-12-01', 100, 0, 800, 0),"
             "('A7', '2025-12-02', 100, 0, 0, 1500.50)",
             "CREATE TABLE " + M("lbi_antarbank") +
                 " (no_rekening_bank VARCHAR(100), kode_perk VARCHAR(20), jenis INT)",
             // Booked under the seeded codes 10501;10502;10503: only A1 (105 is no whole code,
             // kind 60 is no placement, an empty number names nothing).
             "INSERT INTO " + M("lbi_antarbank") + " VALUES "
             "('A1', '10501', 10), ('A3', '105', 10), ('A6', '10502', 60), ('', '10503', 10)",
         })
      core_.bank_.Exec(sql);
  }

  std::string M(const std::string& t) const { return core_.bank_.M(t); }
  std::string Form() { return core_.bank_.R("20251231_0_obx_op_002"); }
  std::string Staged() { return core_.bank_.R("20251231_0_obx_op_002_temp"); }
  std::string Run(const obox::ObxJob& job) { return OboxSmallCore::Run(obox::RunOp002, job); }
  std::string Run() { return Run(core_.Job()); }
  static std::string Cols() {
    return "flag_detail, no_cif, sandi_bank, lokasi_bank, no_rekening, jenis, saldo_awal, debit, "
           "kredit, saldo_akhir";
  }
  std::vector<std::string> FormRows() {
    return core_.Rows("SELECT " + Cols() + " FROM " + Form() + " ORDER BY id");
  }
  void MapModul(const std::string& kode_perk) {
    core_.bank_.Exec("UPDATE " + M("obx_mapping") + " SET kode_perk = ? WHERE id = 28", {kode_perk});
  }

  OboxSmallCore core_{"op002"};
};

TEST_F(Op002, EveryPlacementStagedWithItsFortnight) {
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(core_.Last(), (std::pair<int, std::string>{100, "✅ Form OP002 selesai."}));
  // The test's own sums over the movements of each account below kind 50.
  const auto amounts = [](const std::string& when) {
    return "IFNULL(SUM(CASE WHEN " + when + " THEN CASE WHEN TRIM(a.jenis) = '10' THEN t.giro_pokok "
           "WHEN TRIM(a.jenis) IN ('20', '25') THEN t.tab_pokok WHEN TRIM(a.jenis) IN ('30', "
           "'35', '40') THEN t.dep_pokok ELSE 0 END ELSE 0 END), 0)";
  };
  const std::string k = "FLOOR(t.my_kode_trans / 100)";
  const std::vector<std::string> want = core_.Rows(
      "SELECT 'D', b, b, lokasi_bank, no_alternatif, jenis, CAST(ROUND(o) AS DECIMAL(15,2)), "
      "CAST(ROUND(dr) AS DECIMAL(15,2)), CAST(ROUND(cr) AS DECIMAL(15,2)), CAST(ROUND(z) AS "
      "DECIMAL(15,2)) FROM (SELECT a.no_rekening, a.lokasi_bank, a.no_alternatif, a.jenis, "
      "IF(IFNULL(a.sandi_bank, '') <> '', a.sandi_bank, IF(LENGTH(a.sandi_bpr) >= 6, "
      "LEFT(a.sandi_bpr, 6), '')) AS b, " +
      amounts(k + " = 1 AND t.tgl_trans < '2025-12-18'") + " - " +
      amounts(k + " = 2 AND t.tgl_trans < '2025-12-18'") + " AS o, " +
      amounts(k + " = 1 AND t.tgl_trans BETWEEN '2025-12-18' AND '2025-12-31'") + " AS dr, " +
      amounts(k + " = 2 AND t.tgl_trans BETWEEN '2025-12-18' AND '2025-12-31'") + " AS cr, " +
      amounts(k + " = 1 AND t.tgl_trans <= '2025-12-31'") + " - " +
      amounts(k + " = 2 AND t.tgl_trans <= '2025-12-31'") + " AS z FROM " + M("aba") +
      " a LEFT JOIN " + M("abatrans") + " t ON t.no_rekening = a.no_rekening WHERE a.jenis < 50 "
      "GROUP BY a.no_rekening) x ORDER BY no_rekening");
  ASSERT_EQ(want.size(), 6u);
  const std::vector<std::string> staged = core_.Rows(
      "SELECT " + Cols() + " FROM " + Staged() + " s ORDER BY (SELECT a.no_rekening FROM " +
      M("aba") + " a WHERE a.no_alternatif = s.no_rekening)");
  // The staged number keeps its 30 characters until the form cleans it.
  EXPECT_EQ(staged, want);
  // The rules as the rows show them.
  EXPECT_EQ(staged[0], "D|008|008|0391|123-456.789/0|10|900.00|501.00|200.00|1201.00");
  EXPECT_EQ(staged[1], "D|600123|600123|0392|ALT-2|25|3000.00|0.00|500.00|2500.00");
  EXPECT_EQ(staged[2].substr(0, 12), "D|||0393|123");
  EXPECT_EQ(staged[3], "D|009|009|0394|A4.ALT|45|0.00|0.00|0.00|0.00");
}

TEST_F(Op002, TheThreeLargestAmongTheAllowedAccounts) {
  const struct {
    const char* name;
    const char* quib;      // OBX_SETTING_NO_REKENING_ABA_QUIB
    const char* non_modul; // OBX_SETTING_ABA_ABP_NON_MODUL
    const char* modul;     // kode_perk of the "Lain Modul" mapping row
    const char* non_modul_codes;  // kode_perk of the "Lain Non Modul" row
    std::vector<std::string> numbers;  // no_rekening of the form, largest closing first
  } cases[] = {
      {"nothing named: all compete", "", "", "", "10501;10502;10503",
       {"1234567890123456789012345", "ALT2", "A7ALT"}},
      {"core numbers named", "", "", "A1;A6", "10501;10502;10503", {"1234567890", "A6ALT"}},
      {"the bank's own numbers named, with ','", "", "", " ALT-2, A7/ALT ", "10501;10502;10503",
       {"ALT2", "A7ALT"}},
      // A part of a number names no account.
      {"a part of a number", "", "", "A", "10501;10502;10503", {}},
      {"core numbers reported", "ya", "", "", "10501;10502;10503", {"A3", "A2", "A7"}},
      {"ledger codes through the interbank rows", "", " YA", "A3", "10501;10502;10503",
       {"1234567890"}},
      {"ledger codes, none mapped: all compete", "", "YA", "A3", "", {"1234567890123456789012345", "ALT2", "A7ALT"}},
  };
  for (const auto& c : cases) {
    core_.Set("OBX_SETTING_NO_REKENING_ABA_QUIB", c.quib);
    core_.Set("OBX_SETTING_ABA_ABP_NON_MODUL", c.non_modul);
    MapModul(c.modul);
    core_.bank_.Exec("UPDATE " + M("obx_mapping") + " SET kode_perk = ? WHERE id = 27",
                     {std::string(c.non_modul_codes)});
    ASSERT_EQ(Run(), "") << c.name;
    // Ids are the staged ones, so the form's id order is the staging order.
    EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + Form() + " ORDER BY saldo_akhir DESC"),
              c.numbers)
        << c.name;
    // The form's rows are staged rows, id and all, the number cleaned.
    EXPECT_EQ(core_.Rows("SELECT COUNT(*) FROM " + Form() + " f JOIN " + Staged() +
                         " s ON s.id = f.id AND s.saldo_akhir = f.saldo_akhir AND s.no_cif <=> "
                         "f.no_cif AND s.jenis = f.jenis"),
              std::vector<std::string>{std::to_string(c.numbers.size())})
        << c.name;
  }
}

TEST_F(Op002, WithoutTheBanksOwnNumbersTheCoreNumbersServe) {
  // Before any run asks whether the column is there.
  core_.bank_.Exec("ALTER TABLE " + M("aba") + " DROP COLUMN no_alternatif");
  const struct {
    const char* modul;
    std::vector<std::string> numbers;  // largest closing first
  } cases[] = {{"", {"A3", "A2", "A7"}}, {"A1;A6", {"A1", "A6"}}, {"ALT-2", {}}};
  for (const auto& c : cases) {
    MapModul(c.modul);
    ASSERT_EQ(Run(), "") << c.modul;
    EXPECT_EQ(core_.Rows("SELECT no_rekening FROM " + Form() + " ORDER BY saldo_akhir DESC"),
              c.numbers)
        << c.modul;
  }
}

TEST_F(Op002, NoPlacementsEmptiesBothTables) {
  ASSERT_EQ(Run(), "");
  ASSERT_EQ(FormRows().size(), 3u);
  core_.bank_.Exec("DELETE FROM " + M("aba") + " WHERE jenis < 50");
  ASSERT_EQ(Run(), "");
  EXPECT_TRUE(FormRows().empty());
  EXPECT_EQ(core_.Rows("SELECT COUNT(*) FROM " + Staged()), std::vector<std::string>{"0"});
}

TEST_F(Op002, StopOrFailureLeavesTheFormAsItWas) {
  ASSERT_EQ(Run(), "");
  const std::string c = core_.Checksum(Form());
  const std::vector<std::string> rows = FormRows();
  ASSERT_EQ(rows.size(), 3u);

  EXPECT_EQ(core_.StopWhileWaitingOn(obox::RunOp002, M("abatrans"), "%abatrans%"), "dibatalkan");
  EXPECT_EQ(core_.Checksum(Form()), c);

  const std::string form = Form();
  const struct {
    const char* name;
    std::string breaks, mends, error_begins, error_names;
    const char* non_modul;
  } cases[] = {
      {"the placements cannot be read", "RENAME TABLE " + M("aba") + " TO " + M("aba_x"),
       "RENAME TABLE " + M("aba_x") + " TO " + M("aba"), "query op_002 failed: ", "aba", ""},
      {"the movements cannot be read", "RENAME TABLE " + M("abatrans") + " TO " + M("abatrans_x"),
       "RENAME TABLE " + M("abatrans_x") + " TO " + M("abatrans"), "gagal query mutasi abatrans: ",
       "abatrans", ""},
      {"the interbank rows cannot be read",
       "RENAME TABLE " + M("lbi_antarbank") + " TO " + M("lbi_antarbank_x"),
       "RENAME TABLE " + M("lbi_antarbank_x") + " TO " + M("lbi_antarbank"),
       "gagal membaca lbi_antarbank: ", "lbi_antarbank", "YA"},
      {"the mapping cannot be read", "RENAME TABLE " + M("obx_mapping") + " TO " + M("obx_mapping_x"),
       "RENAME TABLE " + M("obx_mapping_x") + " TO " + M("obx_mapping"), "gagal membaca obx_mapping: ",
       "obx_mapping", ""},
      {"the form refuses the rows", "ALTER TABLE " + form + " ADD COLUMN wajib INT NOT NULL",
       "ALTER TABLE " + form + " DROP COLUMN wajib", "gagal menyimpan Form OP002: ", "wajib", ""},
  };
  for (const auto& k : cases) {
    core_.Set("OBX_SETTING_ABA_ABP_NON_MODUL", k.non_modul);
    core_.bank_.Exec(k.breaks);
    const std::string before = core_.Checksum(Form());
    const std::string ended = Run();
    EXPECT_EQ(ended.rfind(k.error_begins, 0), 0u) << k.name << ": " << ended;
    EXPECT_NE(ended.find(k.error_names, k.error_begins.size()), std::string::npos)
        << k.name << ": " << ended;
    EXPECT_EQ(core_.Checksum(Form()), before) << k.name;
    core_.bank_.Exec(k.mends);
    EXPECT_EQ(core_.Checksum(Form()), c) << k.name;
  }
  core_.Set("OBX_SETTING_ABA_ABP_NON_MODUL", "");
  ASSERT_EQ(Run(), "");
  EXPECT_EQ(FormRows(), rows);
}

}  // namespace
}  // namespace rovalt::testing
