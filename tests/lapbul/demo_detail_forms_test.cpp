// The deposit, interbank, borrowing, asset and transaction forms on the second-generation small
// demo bank: each ends "done" with rows, a few figures equal SQL over the core the generator
// wrote, and the update-data run after the ledger forms ends "done" with every office balanced.
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "lapbul_demo_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

class DemoDetailForms : public LapbulDemoBank {
 protected:
  void SetUp() override {
    OpenBank("--scale small --months 13 --generation 2");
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

  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<lapbul::WorkerService> worker_;
};

struct DetailForm {
  const char* code;
  const char* form;
};
const DetailForm kDetailForms[] = {{"05", "05"},     {"13", "13"}, {"11", "11"},
                                   {"12", "12"},     {"0007", "00_7"}, {"08", "08"},
                                   {"17", "17"},     {"0015", "00_15"}, {"0016", "00_16"}};

TEST_F(DemoDetailForms, EveryDetailFormEndsDoneWithRows) {
  for (const DetailForm& f : kDetailForms) {
    const progress::ProgressState p = Run(f.code);
    EXPECT_EQ(p.status, "done") << f.code << ": " << p.message;
    EXPECT_GT(Count("SELECT COUNT(*) FROM " + F(f.form)), 0) << f.code;
  }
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

TEST_F(DemoDetailForms, UpdateDataAfterTheLedgerFormsBalancesEveryOffice) {
  for (const char* code : {"01", "02", "011"}) {
    const progress::ProgressState p = Run(code);
    ASSERT_EQ(p.status, "done") << code << ": " << p.message;
  }
  const std::string where = " WHERE sandi_pos = '1101000000' AND sandi_kantor NOT IN ('', '000', '001')";
  const std::string id = Scalar("SELECT MIN(id) FROM " + F("01") + where);
  ASSERT_NE(id, "<null>");
  const double before = Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + id);
  Exec("UPDATE " + F("01") + " SET penyesuaian = -250 WHERE id = " + id);
  const progress::ProgressState p = Run("updateData");
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.message, "✅ Update Data Lapbul Selesai");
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

}  // namespace
}  // namespace rovalt::testing
