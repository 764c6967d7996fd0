// The deposit, interbank, borrowing, asset and transaction forms on the second-generation small
// demo bank: each ends "done" with rows, a few figures equal SQL over the core the generator
// wrote, and the update-data run after the ledger forms ends "done" with every office balanced.
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "lapbul_demo_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/lapbul/calc/form0016.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

// A form's rows as DemoDetailForms::RowsDigest gives them.
struct PinnedRows {
  const char* code;
  const char* form;
  const char* digest;
};

class DemoDetailForms : public LapbulDemoBank {
 protected:
  virtual std::string BankArgs() const { return "--scale small --months 13 --generation 2"; }
  void SetUp() override {
    OpenBank(BankArgs());
    if (HasFatalFailure()) return;
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) { handler_->RegisterRoutes(api); });
    ASSERT_GT(CreateReport("2025", "12", "0"), 0);
    OpenLedger(db::Pool::Create(TestDatabase(main_)));
    audit_ = std::make_unique<service::AuditService>(pool_, rep_);
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    worker_->SetAuditService(audit_.get());
  }
  void TearDown() override {
    worker_.reset();
    audit_.reset();
    LapbulDemoBank::TearDown();
  }
  // Starts `code` on 202512_0 and waits for its final state.
  progress::ProgressState Run(const std::string& code) {
    EXPECT_TRUE(worker_->Start(code, "202512", "202512_0")) << code;
    const auto until = std::chrono::steady_clock::now() + 300s;
    progress::ProgressState p;
    while (std::chrono::steady_clock::now() < until) {
      p = worker_->GetProgress(code);
      if (progress::IsFinal(p.status) && !worker_->IsRunning(code)) return p;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << code << ": no final state: " << p.message;
    return p;
  }
  // A setting of the bank's system database, read afresh by the next job.
  void Set(const std::string& key, const std::string& value) {
    Exec("DELETE FROM " + sys_ + ".sys_mysysid WHERE KEYNAME = '" + key + "'");
    Exec("INSERT INTO " + sys_ + ".sys_mysysid (KEYNAME, KEYVALUE) VALUES ('" + key + "', '" +
         value + "')");
    sysparam_->ClearCache(Context::Background());
  }
  // Gives the forms a pool of `n` connections that all run with `session` (a SET list), and
  // returns their server thread ids. The pool never opens another connection: it may hold only
  // `n`, all of them opened here and kept past the test's length.
  std::set<std::string> SessionPool(const std::string& session, int n = 16) {
    db::PoolOptions o;
    o.max_open = n;
    o.max_idle = n;
    o.max_lifetime = std::chrono::hours(2);
    o.max_idle_time = std::chrono::hours(2);
    forms_pool_ = db::Pool::Create(TestDatabase(main_), o);
    std::set<std::string> ids;
    {
      std::vector<db::Conn> conns;
      for (int i = 0; i < n; ++i) {
        conns.push_back(forms_pool_->Acquire());
        conns.back().Exec("SET SESSION " + session);
        ids.insert(conns.back().Query("SELECT CONNECTION_ID()").rows.at(0).at(0).value_or(""));
      }
    }
    target_->SetPool(forms_pool_);
    return ids;
  }
  // Per office of the core: the accounts of `master` with a positive balance in `history` at the
  // month end, and their whole-rupiah total.
  std::vector<std::string> PerOffice(const std::string& history, const std::string& master) {
    const std::string m = main_ + ".";
    return Column("SELECT CONCAT_WS('|', d.sandi_cabang, COUNT(*), CAST(SUM(ROUND(h.saldo_akhir)) AS "
                  "DECIMAL(30,0))) FROM " + m + history + " h JOIN " + m + master +
                  " b ON b.no_rekening = h.no_rekening JOIN " + m + "app_kode_kantor d ON d.kode_kantor "
                  "= b.kode_kantor WHERE h.tanggal = '2025-12-31' AND h.saldo_akhir > 0 GROUP BY "
                  "d.sandi_cabang ORDER BY d.sandi_cabang");
  }
  // The same of a form's rows.
  std::vector<std::string> FormPerOffice(const std::string& form) {
    return Column("SELECT CONCAT_WS('|', sandi_kantor, COUNT(*), CAST(SUM(nominal) AS DECIMAL(30,0))) "
                  "FROM " + F(form) + " GROUP BY sandi_kantor ORDER BY sandi_kantor");
  }

  // The forms of the registers and of Form 01, then Update Data: the registers' totals per
  // office (Form 00_7 bank-wide) are the Form 01 positions and are left as they were.
  void ExpectRegistersEqualTheLedgerThroughUpdateData() {
    for (const char* code : {"01", "02", "011", "05", "0007", "06", "07"}) {
      const progress::ProgressState p = Run(code);
      ASSERT_EQ(p.status, "done") << code << ": " << p.message;
    }
    struct Position {
      const char* pos;
      const char* form;
      const char* column;
      bool per_office;  // else bank-wide, against the combined office
    };
    const Position kPositions[] = {
        {"1103010000", "05", "jumlah", true},
        {"1201000000", "07", "jumlah", true},
        {"1104020000", "06", "cad_kerugian_penurunan", true},
        {"2201010000", "00_7", "baki_debet", false},
    };
    auto details = [&](const Position& p) {
      const std::string sum = "CAST(SUM(" + std::string(p.column) + ") AS DECIMAL(30,0))";
      return p.per_office ? Column("SELECT CONCAT_WS('|', sandi_kantor, " + sum + ") FROM " + F(p.form) +
                                   " GROUP BY sandi_kantor HAVING SUM(" + p.column + ") <> 0 ORDER BY 1")
                          : Column("SELECT CONCAT_WS('|', '000', " + sum + ") FROM " + F(p.form));
    };
    auto positions = [&](const Position& p) {
      return Column("SELECT CONCAT_WS('|', sandi_kantor, CAST(SUM(jumlah) AS DECIMAL(30,0))) FROM " + F("01") +
                    " WHERE sandi_pos = '" + p.pos + "' AND " +
                    (p.per_office ? "sandi_kantor NOT IN ('', '000')" : "sandi_kantor = '000'") +
                    " GROUP BY sandi_kantor HAVING SUM(jumlah) <> 0 ORDER BY 1");
    };
    std::map<std::string, std::vector<std::string>> before;
    for (const Position& p : kPositions) {
      before[p.pos] = details(p);
      EXPECT_FALSE(before[p.pos].empty()) << p.pos;
    }
    const progress::ProgressState p = Run("updateData");
    ASSERT_EQ(p.status, "done") << p.message;
    for (const std::string& line : p.logs) EXPECT_EQ(line.find("tidak diterapkan"), std::string::npos) << line;
    for (const Position& pos : kPositions) {
      EXPECT_EQ(details(pos), before[pos.pos]) << pos.pos << ": corrected";
      EXPECT_EQ(positions(pos), before[pos.pos]) << pos.pos;
    }
  }

  // The rows of a form, whatever their order: their count and a sum of one hash per row over
  // every column (NULL told apart from any text), so two tables agree only row for row.
  std::string RowsDigest(const std::string& form) {
    const std::string name = "202512_0_lbi_2018_" + form;
    std::string cells;
    for (const std::string& c :
         Column("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + rep_ +
                "' AND TABLE_NAME = '" + name + "' ORDER BY ORDINAL_POSITION"))
      cells += (cells.empty() ? "" : ", ") + std::string("IFNULL(CONCAT('v', `") + c + "`), 'n')";
    if (cells.empty()) return "<no table>";
    return Scalar("SELECT CONCAT_WS('|', COUNT(*), CAST(SUM(CAST(CONV(LEFT(MD5(CONCAT_WS(0x1F, " + cells +
                  ")), 15), 16, 10) AS DECIMAL(30,0))) AS DECIMAL(40,0))) FROM " + F(form));
  }
  // Runs each form and compares its rows with the pinned digest.
  void ExpectRows(const std::vector<PinnedRows>& cases) {
    for (const PinnedRows& c : cases) {
      const progress::ProgressState p = Run(c.code);
      ASSERT_EQ(p.status, "done") << c.code << ": " << p.message;
      EXPECT_EQ(RowsDigest(c.form), c.digest) << c.code;
    }
  }

  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  db::PoolPtr forms_pool_;
};

struct DetailForm {
  const char* code;
  const char* form;
};
const DetailForm kDetailForms[] = {{"05", "05"},     {"13", "13"}, {"11", "11"},
                                   {"12", "12"},     {"0007", "00_7"}, {"08", "08"},
                                   {"17", "17"},     {"0015", "00_15"}, {"0016", "00_16"}};

// And a second run gives the same table, offices finishing in whatever order.
TEST_F(DemoDetailForms, EveryDetailFormEndsDoneWithRows) {
  auto checksum = [&](const DetailForm& f) {
    return pool_->Query("CHECKSUM TABLE " + F(f.form)).rows.at(0).at(1).value_or("<null>");
  };
  std::map<std::string, std::string> first;
  for (const DetailForm& f : kDetailForms) {
    const progress::ProgressState p = Run(f.code);
    EXPECT_EQ(p.status, "done") << f.code << ": " << p.message;
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f.form)), 0) << f.code;
    first[f.code] = checksum(f);
  }
  for (const DetailForm& f : kDetailForms) {
    ASSERT_EQ(Run(f.code).status, "done") << f.code;
    EXPECT_EQ(checksum(f), first[f.code]) << f.code;
  }
}

// The demo bank's Form 06 master lacks the core account column (as older cores do) and the
// report was made from it: Forms 06 and 06_1 add the column to the report and end "done".
TEST_F(DemoDetailForms, LoanFormsOnAReportFromOlderMastersEndDone) {
  const std::string has = "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                          rep_ + "' AND TABLE_NAME = '202512_0_lbi_2018_06' AND COLUMN_NAME = "
                          "'no_rekening_cbs'";
  ASSERT_EQ(Count(has), 0) << "the report already has the column";
  for (const char* code : {"06", "061"}) {
    const progress::ProgressState p = Run(code);
    EXPECT_EQ(p.status, "done") << code << ": " << p.message;
  }
  EXPECT_EQ(Count(has), 1);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("06") + " WHERE no_rekening_cbs <> ''"), 0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("06_1")), 0);
}

TEST_F(DemoDetailForms, SavingsDepositsAndAssetsEqualTheCore) {
  const std::string m = main_ + ".";
  ASSERT_EQ(Run("11").status, "done");
  const std::vector<std::string> want11 = PerOffice("tabung_history", "tabung");
  EXPECT_FALSE(want11.empty());
  EXPECT_EQ(FormPerOffice("11"), want11);

  ASSERT_EQ(Run("12").status, "done");
  const std::vector<std::string> want12 = PerOffice("deposito_history", "deposito");
  EXPECT_FALSE(want12.empty());
  EXPECT_EQ(FormPerOffice("12"), want12);
  // A deposit the bank holds whole (status 3) is reported blocked in full.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("12") + " f JOIN " + m +
                  "deposito b ON b.no_rekening = f.no_rekening WHERE b.status_aktif = 3"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("12") + " f JOIN " + m +
                  "deposito b ON b.no_rekening = f.no_rekening WHERE b.status_aktif = 3 AND "
                  "(f.alasan_diblokir <> '99' OR f.nominal_yg_diblokir <> f.nominal)"),
            0);

  ASSERT_EQ(Run("08").status, "done");
  // Carrying amounts per office and kind: acquisitions less depreciation to the month end, of
  // the assets still held (status not 3, no disposal) with a reporting code.
  const std::vector<std::string> want08 = Column(
      "SELECT CONCAT_WS('|', d.sandi_cabang, c.sandi_ojk, CAST(SUM(x.saldo) AS DECIMAL(30,0))) FROM (SELECT "
      "inventaris_id, SUM(IF(my_kode_trans BETWEEN 100 AND 199, pokok, 0)) - SUM(IF(my_kode_trans "
      "BETWEEN 200 AND 299, pokok, 0)) AS saldo, SUM(my_kode_trans BETWEEN 300 AND 399) AS gone FROM " +
      m + "invtrans WHERE tgl_trans <= '2025-12-31' GROUP BY inventaris_id) x JOIN " + m +
      "inventaris b ON b.inventaris_id = x.inventaris_id JOIN " + m +
      "inv_kode_jenis c ON c.kode_jenis = b.kode_jenis JOIN " + m +
      "app_kode_kantor d ON d.kode_kantor = b.kode_kantor WHERE b.status <> 3 AND x.gone = 0 AND "
      "x.saldo > 0 AND c.sandi_ojk <> '' GROUP BY d.sandi_cabang, c.sandi_ojk ORDER BY 1");
  EXPECT_FALSE(want08.empty());
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', sandi_kantor, jenis_aset, CAST(SUM(nilai_tercatat) AS "
                   "DECIMAL(30,0))) FROM " + F("08") + " GROUP BY sandi_kantor, jenis_aset HAVING "
                   "SUM(nilai_tercatat) <> 0 ORDER BY 1"),
            want08);

  ASSERT_EQ(Run("17").status, "done");
  // One row per property acquisition; each plot carries its whole depreciation once.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("17")),
            Count("SELECT COUNT(*) FROM " + m + "invtrans WHERE my_kode_trans = 400 AND tgl_trans <= "
                  "'2025-12-31'"));
  EXPECT_EQ(Scalar("SELECT CAST(SUM(akumulasi_penyusutan) AS DECIMAL(30,0)) FROM " + F("17")),
            Scalar("SELECT CAST(SUM(pokok) AS DECIMAL(30,0)) FROM " + m + "invtrans WHERE my_kode_trans "
                   "= 500 AND tgl_trans <= '2025-12-31'"));

  ASSERT_EQ(Run("0007").status, "done");
  // The borrowings ("50", "55", "59") at their principal drawn less repaid.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', COUNT(*), CAST(SUM(baki_debet) AS DECIMAL(30,0))) FROM " + F("00_7")),
            Scalar("SELECT CONCAT_WS('|', COUNT(*), CAST(SUM(x.s) AS DECIMAL(30,0))) FROM (SELECT t.no_rekening, "
                 "SUM(IF(t.my_kode_trans BETWEEN 100 AND 199, t.kre_pokok, 0)) - SUM(IF(t.my_kode_trans "
                 "BETWEEN 200 AND 299, t.kre_pokok, 0)) AS s FROM " + m + "abptrans t JOIN " + m +
                 "abp a ON a.no_rekening = t.no_rekening WHERE a.jenis IN ('50', '55', '59') AND "
                 "t.tgl_trans <= '2025-12-31' GROUP BY t.no_rekening) x"));
}

// The first generation keeps month-end balances in snapshot tables of its own database.
class DemoDetailFormsGen1 : public DemoDetailForms {
 protected:
  std::string BankArgs() const override { return "--scale small --months 13 --generation 1"; }
  // Per office of the core: the accounts of `master` with a positive balance in the month-end
  // snapshot `snapshot`, and their whole-rupiah total.
  std::vector<std::string> PerOfficeAtMonthEnd(const std::string& snapshot, const std::string& master) {
    const std::string m = main_ + ".";
    return Column("SELECT CONCAT_WS('|', d.sandi_cabang, COUNT(*), CAST(SUM(ROUND(h.saldo_akhir)) AS "
                  "DECIMAL(30,0))) FROM " + main_ + "_re." + snapshot + " h JOIN " + m + master +
                  " b ON b.no_rekening = h.no_rekening JOIN " + m + "app_kode_kantor d ON d.kode_kantor "
                  "= b.kode_kantor WHERE h.saldo_akhir > 0 GROUP BY d.sandi_cabang ORDER BY d.sandi_cabang");
  }
};

TEST_F(DemoDetailFormsGen1, UpdateDataFindsTheRegistersEqualToTheLedgerOnTheDemoBank) {
  ExpectRegistersEqualTheLedgerThroughUpdateData();
}

// A medium bank of one month: its placements, borrowings and foreclosed collateral predate the
// history and stand in the opening balances.
class DemoDetailFormsMedium : public DemoDetailForms {
 protected:
  std::string BankArgs() const override { return "--scale medium --months 1 --generation 2"; }
};

TEST_F(DemoDetailFormsMedium, UpdateDataFindsTheRegistersEqualToTheLedgerOnTheDemoBank) {
  ExpectRegistersEqualTheLedgerThroughUpdateData();
}

TEST_F(DemoDetailFormsGen1, SavingsAndDepositsEqualTheMonthEndSnapshots) {
  const std::string m = main_ + ".";
  ASSERT_EQ(Run("11").status, "done");
  const std::vector<std::string> want11 = PerOfficeAtMonthEnd("tabung_251231", "tabung");
  EXPECT_FALSE(want11.empty());
  EXPECT_EQ(FormPerOffice("11"), want11);

  ASSERT_EQ(Run("12").status, "done");
  const std::vector<std::string> want12 = PerOfficeAtMonthEnd("deposito_251231", "deposito");
  EXPECT_FALSE(want12.empty());
  EXPECT_EQ(FormPerOffice("12"), want12);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("12") + " f JOIN " + m +
                  "deposito b ON b.no_rekening = f.no_rekening WHERE b.status_aktif = 3 AND "
                  "(f.alasan_diblokir <> '99' OR f.nominal_yg_diblokir <> f.nominal)"),
            0);
}

TEST_F(DemoDetailForms, UpdateDataAfterTheLedgerFormsBalancesEveryOffice) {
  for (const char* code : {"01", "02", "011"}) {
    const progress::ProgressState p = Run(code);
    ASSERT_EQ(p.status, "done") << code << ": " << p.message;
  }
  const std::string where = " WHERE sandi_pos = '1101010000' AND sandi_kantor NOT IN ('', '000', '001')";
  const std::string id = Scalar("SELECT MIN(id) FROM " + F("01") + where);
  ASSERT_NE(id, "<null>");
  const double before = Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + id);
  Exec("UPDATE " + F("01") + " SET penyesuaian = -250 WHERE id = " + id);
  const std::string office = Scalar("SELECT sandi_kantor FROM " + F("01") + " WHERE id = " + id);
  const progress::ProgressState p = Run("updateData");
  ASSERT_EQ(p.status, "done") << p.message;
  // The adjustment unbalanced the office and the bank: booked, and named at the end.
  EXPECT_EQ(p.message, "⚠️ Update Data Lapbul selesai dengan peringatan: selisih neraca kantor 000: "
                       "-250.00; selisih neraca kantor " + office + ": -250.00");
  EXPECT_DOUBLE_EQ(Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + id), before - 250);
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', penyesuaian_temp, penyesuaian) FROM " + F("01") + " WHERE id = " + id),
            "-250.00|0.00");
  // Assets = liabilities + equity at every office and at "000".
  EXPECT_EQ(Column("SELECT a.sandi_kantor FROM " + F("01") + " a JOIN " + F("01") + " l ON l.sandi_kantor = "
                   "a.sandi_kantor AND l.sandi_pos = '2000000000' JOIN " + F("01") + " e ON e.sandi_kantor = "
                   "a.sandi_kantor AND e.sandi_pos = '3000000000' WHERE a.sandi_pos = '1000000000' AND "
                   "a.sandi_kantor <> '' AND a.jumlah <> l.jumlah + e.jumlah ORDER BY 1"),
            std::vector<std::string>{});
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("01") + " WHERE sandi_pos = '1000000000' AND sandi_kantor = '000'"), 0);
  // The working copies hold the figures the run started from.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("01") + " WHERE sandi_kantor NOT IN ('', '000') AND "
                  "saldo_temp IS NULL"),
            0);
}

// Where the month's ledger and the registers disagree by more than a row holds, the
// reconciliation leaves the plug out with a warning naming the form instead of writing a
// negative row; whatever Update Data does on the demo bank, no detail form goes below zero.
TEST_F(DemoDetailForms, UpdateDataWritesNoNegativeAmountIntoTheDetailForms) {
  for (const char* code : {"01", "02", "011", "05", "0007"}) {
    const progress::ProgressState p = Run(code);
    ASSERT_EQ(p.status, "done") << code << ": " << p.message;
  }
  const progress::ProgressState p = Run("updateData");
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("05") + " WHERE jumlah < 0 OR cad_kerugian_penurunan < 0"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("00_7") + " WHERE baki_debet < 0 OR "
                  "biaya_trans_belum_diamort < 0"),
            0);
  std::vector<std::string> left;
  for (const std::string& line : p.logs)
    if (line.find("tidak diterapkan") != std::string::npos) left.push_back(line);
  for (const std::string& line : left)
    EXPECT_TRUE(line.find("Form 05:") != std::string::npos || line.find("Form 00_7:") != std::string::npos)
        << line;
}

// The demo bank's month agrees with itself: the placements, borrowings, foreclosed collateral
// and loans' allowance of the detail forms equal their Form 01 positions as the forms compute
// them from the ledger, so Update Data corrects none of them and leaves no correction out. In
// both generations, and on a medium bank whose history opens with those balances already held.
TEST_F(DemoDetailForms, UpdateDataFindsTheRegistersEqualToTheLedgerOnTheDemoBank) {
  ExpectRegistersEqualTheLedgerThroughUpdateData();
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

// The interbank register's balances come from the ledger, the first row of a shared funds
// account speaks for it, and the placements form reports the register's placements at those
// balances; in module mode the placements equal their transactions, with the loss allowance of
// the dated history and one rate row per account.
TEST_F(DemoDetailForms, InterbankRegisterAgreesWithTheLedgerAndPlacementsWithTheirTransactions) {
  const std::string m = main_ + ".";
  Set("LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", "YA");
  progress::ProgressState p = Run("13");
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.message, "✅ Form 13 (ABP) selesai dihitung dan disimpan.");
  const std::string ledger = "IFNULL((SELECT SUM(h.saldo_akhir) FROM " + m + "acc_history h WHERE h.tanggal = "
                             "'2025-12-31' AND h.kode_perk = l.kode_perk), 0)";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + m + "lbi_antarbank l WHERE l.saldo_satuan <> " + ledger), 0);
  // Both the booked accounts and the one the journals never move are there.
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + m + "lbi_antarbank WHERE saldo_satuan > 0 AND aba_or_abp = 'ABP'"), 1);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + m + "lbi_antarbank WHERE saldo_satuan = 0"), 0);
  // One row per funds account with a positive balance, from its first register row.
  const std::string first_abp =
      "SELECT CONCAT_WS('|', COALESCE(NULLIF(l.sandi_bank, ''), LEFT(l.sandi_bpr, 6)), "
      "CAST(ROUND(l.saldo_satuan) AS DECIMAL(30,0))) FROM " + m +
      "lbi_antarbank l WHERE l.aba_or_abp = '%K%' AND l.saldo_satuan > 0 AND l.no_rekening = (SELECT "
      "MIN(x.no_rekening) FROM " + m + "lbi_antarbank x WHERE x.aba_or_abp = l.aba_or_abp AND x.kode_perk = "
      "l.kode_perk) ORDER BY 1";
  auto kind = [&](const std::string& k) {
    std::string sql = first_abp;
    sql.replace(sql.find("%K%"), 3, k);
    return sql;
  };
  const std::vector<std::string> want13 = Column(kind("ABP"));
  EXPECT_EQ(want13.size(), 2u);
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', sandi_bank, CAST(nominal AS DECIMAL(30,0))) FROM " + F("13") +
                   " ORDER BY 1"),
            want13);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + m + "lbi_antarbank WHERE aba_or_abp = 'ABP' AND saldo_satuan > 0"), 3)
      << "two funds rows share an account";

  p = Run("05");
  ASSERT_EQ(p.status, "done") << p.message;
  const std::vector<std::string> want05 = Column(kind("ABA"));
  EXPECT_FALSE(want05.empty());
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', sandi_bank, CAST(jumlah AS DECIMAL(30,0))) FROM " + F("05") +
                   " ORDER BY 1"),
            want05);

  Set("LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", "TIDAK");
  p = Run("05");
  ASSERT_EQ(p.status, "done") << p.message;
  // The bank's own account with another bank's module is not a placement.
  const std::string own = sysparam_->Get("LBI_SANDI_BANK");
  ASSERT_FALSE(own.empty());
  const std::string others = " AND COALESCE(a.sandi_bank, '') <> '" + own + "' AND COALESCE(a.sandi_bpr, '') <> '" + own + "'";
  const std::string principal =
      "(SELECT t.no_rekening, SUM(CASE FLOOR(t.my_kode_trans / 100) WHEN 1 THEN t.giro_pokok + t.tab_pokok + "
      "t.dep_pokok WHEN 2 THEN -(t.giro_pokok + t.tab_pokok + t.dep_pokok) ELSE 0 END) AS s FROM " + m +
      "abatrans t WHERE t.tgl_trans <= '2025-12-31' GROUP BY t.no_rekening)";
  const std::vector<std::string> want_jenis = Column(
      "SELECT CONCAT_WS('|', a.jenis, CAST(SUM(x.s) AS DECIMAL(30,0))) FROM " + principal + " x JOIN " + m +
      "aba a ON a.no_rekening = x.no_rekening WHERE x.s > 0" + others + " GROUP BY a.jenis ORDER BY 1");
  EXPECT_GE(want_jenis.size(), 3u);
  EXPECT_EQ(Column("SELECT CONCAT_WS('|', jenis, CAST(SUM(jumlah) AS DECIMAL(30,0))) FROM " + F("05") +
                   " GROUP BY jenis ORDER BY 1"),
            want_jenis);
  // The allowance of each placement is the dated history's at the month end.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("05") + " f LEFT JOIN " + m + "aba_history h ON h.no_rekening = "
                  "f.no_rekening_internal AND h.tanggal = '2025-12-31' WHERE f.cad_kerugian_penurunan <> "
                  "ROUND(IFNULL(h.nilai_ckpn, -1))"),
            0);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("05") + " WHERE cad_kerugian_penurunan > 0"), 0);
  const std::string own_account = Scalar("SELECT MIN(a.no_rekening) FROM " + principal + " x JOIN " + m +
                                         "aba a ON a.no_rekening = x.no_rekening WHERE x.s > 0 AND a.sandi_bank = '" +
                                         own + "'");
  ASSERT_NE(own_account, "<null>");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("05") + " WHERE no_rekening_internal = '" + own_account + "'"), 0);
  EXPECT_EQ(Column("SELECT no_rekening FROM " + rep_ + ".`202512_0_aba_lps` ORDER BY 1"),
            Column("SELECT no_rekening_internal FROM " + F("05") + " ORDER BY 1"));
}

// A deposit pledged for a loan still open is blocked for the pledge ("02"); one pledged for a
// loan paid off is not; a deposit the core renewed after the month end reports the term in
// force at the month end, from the rollover history.
TEST_F(DemoDetailForms, DepositPledgesAndARolloverAfterTheMonthEnd) {
  const std::string m = main_ + ".";
  // The form writes account numbers without their separators.
  auto clean = [](const std::string& col) { return "REGEXP_REPLACE(" + col + ", '[^A-Za-z0-9]', '')"; };
  ASSERT_EQ(Run("12").status, "done");
  const std::string pledged = "SELECT a.norek_dep_agunan FROM " + m + "kre_agunan a JOIN " + m +
                              "deposito d ON d.no_rekening = a.norek_dep_agunan WHERE a.saldo_blokir_dep_agunan > 0 AND ";
  const std::string live_loan = "EXISTS (SELECT 1 FROM " + m + "kredit_history h WHERE h.no_rekening = "
                                "a.no_rekening_agunan AND h.tanggal = '2025-12-31' AND h.baki_debet > 0)";
  const std::vector<std::string> live = Column(pledged + live_loan);
  const std::vector<std::string> paid = Column(pledged + "NOT " + live_loan);
  ASSERT_EQ(live.size(), 1u);
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', f.alasan_diblokir, f.nominal_yg_diblokir = LEAST(f.nominal, "
                   "ROUND(a.saldo_blokir_dep_agunan))) FROM " + F("12") + " f JOIN " + m +
                   "kre_agunan a ON " + clean("a.norek_dep_agunan") + " = f.no_rekening WHERE a.norek_dep_agunan = '" +
                   live[0] + "'"),
            "02|1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("12") + " WHERE no_rekening = " + clean("'" + paid[0] + "'")), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("12") + " WHERE no_rekening = " + clean("'" + paid[0] + "'") +
                  " AND alasan_diblokir = '02'"),
            0);

  // Renewed in January: the master holds the new term, the report the one the month end saw.
  const std::string renewed = " FROM " + F("12") + " f JOIN " + m + "deposito d ON " + clean("d.no_rekening") +
                              " = f.no_rekening JOIN " + m + "dep_history_perpanjangan p ON p.no_rekening = d.no_rekening AND "
                              "p.tgl_registrasi_baru = d.tgl_mulai WHERE d.tgl_mulai > '2025-12-31'";
  EXPECT_GT(Count("SELECT COUNT(*)" + renewed), 0);
  EXPECT_EQ(Count("SELECT COUNT(*)" + renewed + " AND (f.tgl_mulai <> p.tgl_registrasi_lama OR "
                  "f.tgl_jatuh_tempo <> p.tgl_jt_lama OR f.tgl_mulai > '2025-12-31')"),
            0);
}

// Row 5111 mapped to two savings codes counts December's savings transactions of exactly those
// codes (the old code "10" not among them), the products kept out aside; the totals roll up.
TEST_F(DemoDetailForms, TransactionTotalsCountTheMappedCodesAndRollUp) {
  const std::string m = main_ + ".";
  LReply r = Call("POST", "/api/lapbul/mapping",
                  R"({"tab":"00_15","rows":[{"sandi":"5111","kode_trans_tab":"100,101","kode_trans_dep":""}]})");
  ASSERT_EQ(r.code(), "00") << r.raw;
  // The report was made from the template before the mapping: emptied, it is seeded anew.
  Exec("DELETE FROM " + F("00_15"));
  const progress::ProgressState p = Run("0015");
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.message, "✅ Form 0015 selesai dihitung.");
  EXPECT_EQ(Column("SELECT sandi FROM " + F("00_15") + " WHERE sandi >= '5000' ORDER BY sandi"),
            (std::vector<std::string>{"5000", "5100", "5110", "5111", "5112", "5120", "5200", "5210", "5211",
                                      "5212", "5220"}));
  auto of = [&](const std::string& sandi) {
    return Scalar("SELECT CONCAT_WS('|', jml_transaksi, CAST(nominal AS DECIMAL(30,2))) FROM " + F("00_15") +
                  " WHERE sandi = '" + sandi + "'");
  };
  const std::string want = Scalar(
      "SELECT CONCAT_WS('|', COUNT(*), CAST(SUM(t.pokok) AS DECIMAL(30,2))) FROM " + m + "tabtrans t WHERE "
      "t.tgl_trans BETWEEN '2025-12-01' AND '2025-12-31' AND t.kode_trans IN ('100', '101') AND NOT EXISTS "
      "(SELECT 1 FROM " + m + "tabung b WHERE b.no_rekening = t.no_rekening AND b.kode_produk IN ('AKP', 'KPE'))");
  EXPECT_NE(want.substr(0, 2), "0|");
  EXPECT_EQ(of("5111"), want);
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + m + "tabtrans WHERE kode_trans = '10' AND tgl_trans BETWEEN "
                  "'2025-12-01' AND '2025-12-31'"),
            0)
      << "the month has transactions of the code the list must not match";
  // Each parent is its two children's sum, rounded; counts add.
  static const char* const kParents[][3] = {{"5110", "5111", "5112"}, {"5210", "5211", "5212"},
                                            {"5200", "5210", "5220"}, {"5100", "5110", "5120"},
                                            {"5000", "5100", "5200"}};
  for (const auto& parent : kParents)
    EXPECT_EQ(of(parent[0]),
              Scalar("SELECT CONCAT_WS('|', SUM(jml_transaksi), CAST(ROUND(SUM(nominal)) AS DECIMAL(30,2))) FROM " +
                     F("00_15") + " WHERE sandi IN ('" + parent[1] + "', '" + parent[2] + "')"))
        << parent[0];
  EXPECT_GT(Count("SELECT jml_transaksi FROM " + F("00_15") + " WHERE sandi = '5000'"), 0);
}

// With ONLY_FULL_GROUP_BY on every session the forms use, each form still ends done with rows
// (no query leaves a column outside its GROUP BY to the server).
TEST_F(DemoDetailForms, EveryDetailFormRunsUnderOnlyFullGroupBy) {
  SessionPool("sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')");
  // The mode bites on the forms' pool.
  try {
    forms_pool_->Query("SELECT kode_kantor, no_rekening FROM " + main_ + ".aba GROUP BY kode_kantor");
    ADD_FAILURE() << "ONLY_FULL_GROUP_BY is not in force";
  } catch (const db::DbError& e) {
    EXPECT_EQ(e.code(), 1055u) << e.what();
  }
  for (const bool register_mode : {false, true}) {
    Set("LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", register_mode ? "YA" : "TIDAK");
    for (const DetailForm& f : kDetailForms) {
      if (register_mode && std::string(f.code) != "05" && std::string(f.code) != "13") continue;
      const progress::ProgressState p = Run(f.code);
      EXPECT_EQ(p.status, "done") << f.code << (register_mode ? " (register)" : "") << ": " << p.message;
      EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f.form)), 0) << f.code;
    }
  }
  // Every connection the forms could have used still runs in the mode: the pool holds no other.
  std::vector<db::Conn> conns;
  for (int i = 0; i < 16; ++i) {
    conns.push_back(forms_pool_->Acquire());
    EXPECT_NE(conns.back().Query("SELECT @@SESSION.sql_mode").rows.at(0).at(0).value_or("").find("ONLY_FULL_GROUP_BY"),
              std::string::npos);
  }
}

// A counterparty batch that meets a row lock is sent again: it goes through once the lock is
// let go, and after three retries under a lock that stays it fails with the lock's error.
TEST_F(DemoDetailForms, CounterpartyBatchIsRetriedOnALockAndGivesUpAfterThreeRetries) {
  ASSERT_EQ(Run("0016").status, "done");
  const std::set<std::string> forms_threads = SessionPool("innodb_lock_wait_timeout = 1");
  std::string in_threads;
  for (const std::string& id : forms_threads) in_threads += (in_threads.empty() ? "" : ", ") + id;
  const std::string table = F("00_16");
  const std::string key = Scalar("SELECT MIN(id_pihak_lawan) FROM " + table);
  ASSERT_NE(key, "<null>");
  const std::vector<std::string>& cols = lapbul::calc::Form0016ColumnNames();
  std::string list;
  for (const std::string& c : cols) list += (list.empty() ? "`" : ", `") + c + "`";
  std::vector<db::Value> row;
  {
    const auto rs = pool_->Query("SELECT " + list + " FROM " + table + " WHERE id_pihak_lawan = ?", {key});
    ASSERT_EQ(rs.rows.size(), 1u);
    for (size_t i = 0; i < cols.size(); ++i)
      row.push_back(cols[i] == "nama" ? db::Value(std::string("DIKIRIM ULANG"))
                    : rs.rows[0][i]   ? db::Value(*rs.rows[0][i])
                                      : db::Value(db::Null{}));
  }
  lapbul::Job job;
  job.target = target_->Get();
  job.ctx = Context::Background();
  job.conns = std::make_shared<lapbul::JobConns>();
  // The batch's statement while it runs on the forms' connections, by the server's query id.
  auto waiting = [&] {
    return Column("SELECT QUERY_ID FROM information_schema.PROCESSLIST WHERE COMMAND = 'Query' AND "
                  "INFO LIKE 'INSERT INTO%' AND ID IN (" + in_threads + ")");
  };
  auto wait_until = [&](const std::function<bool()>& cond) {
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < until) {
      if (cond()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  };

  for (const bool let_go : {true, false}) {
    db::Conn holder = pool_->Acquire();
    holder.Exec("START TRANSACTION");
    holder.Exec("UPDATE " + table + " SET nama = CONCAT(nama, '') WHERE id_pihak_lawan = ?", {key});
    std::string failure = "<none>";
    std::thread batch([&] {
      try {
        lapbul::calc::FlushBatchForm0016(job, table, {row});
      } catch (const std::exception& e) {
        failure = e.what();
      }
    });
    std::string first;
    EXPECT_TRUE(wait_until([&] {
      const auto w = waiting();
      if (!w.empty()) first = w.front();
      return !first.empty();
    }));
    if (let_go) {
      // A second statement waiting means the first one timed out and the batch was sent again.
      EXPECT_TRUE(wait_until([&] {
        const auto w = waiting();
        return !w.empty() && w.front() != first;
      }));
      holder.Exec("COMMIT");
      batch.join();
      EXPECT_EQ(failure, "<none>");
      EXPECT_EQ(Scalar("SELECT nama FROM " + table + " WHERE id_pihak_lawan = '" + key + "'"), "DIKIRIM ULANG");
      Exec("UPDATE " + table + " SET nama = 'LAMA' WHERE id_pihak_lawan = '" + key + "'");
    } else {
      batch.join();
      holder.Exec("ROLLBACK");
      EXPECT_NE(failure.find("flushBatchForm0016 error: "), std::string::npos) << failure;
      EXPECT_NE(failure.find("Lock wait timeout"), std::string::npos) << failure;
      EXPECT_EQ(Scalar("SELECT nama FROM " + table + " WHERE id_pihak_lawan = '" + key + "'"), "LAMA");
    }
  }
}

// The counterparties and the savings as they were written when every office read the core for
// itself: however the calculation reads its sources, each demo bank's rows stay the same, row
// for row (the digests follow the demo generator: a change there gives them anew).
TEST_F(DemoDetailForms, CounterpartiesAndSavingsAreTheRowsTheyWere) {
  ExpectRows({{"0016", "00_16", "178|104730163958306023299"}, {"11", "11", "300|165121694959989289185"}});
}

TEST_F(DemoDetailFormsMedium, CounterpartiesAndSavingsAreTheRowsTheyWere) {
  ExpectRows({{"0016", "00_16", "16984|9776738940533643241872"}, {"11", "11", "30000|17252877066356082882852"}});
}

TEST_F(DemoDetailFormsGen1, CounterpartiesAndSavingsAreTheRowsTheyWere) {
  ExpectRows({{"0016", "00_16", "178|104730163958306023299"}, {"11", "11", "300|165121694959989289185"}});
}

}  // namespace
}  // namespace rovalt::testing
