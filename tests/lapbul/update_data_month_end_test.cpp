// Update data as the reporting staff run it at a month end: the filled demo month with its ledger
// forms computed, the pipeline started through its route. A clean month closes with every office
// balanced and no correction; a manual adjustment is applied once and closed by the balance
// booking at its office and the combined office; a second run changes no form; a run stopped
// midway on a locked form and started again leaves the forms an uninterrupted run leaves.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_service.h"
#include "update_data_fixture.h"

namespace rovalt::testing {
namespace {

class UpdateDataMonthEnd : public UpdateDataMonth {
 protected:
  void SetUp() override {
    UpdateDataMonth::SetUp();
    if (HasFatalFailure()) return;
    OpenLedger(db::Pool::Create(TestDatabase(main_)));
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    worker_->SetAuditService(audit_.get());
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    for (const char* code : {"01", "02", "011"}) {
      const progress::ProgressState p = Run(code);
      ASSERT_EQ(p.status, "done") << code << ": " << p.message;
    }
  }
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    UpdateDataMonth::TearDown();
  }

  // Starts `code` on 202512_0 through its route and waits for its final state.
  progress::ProgressState Run(const std::string& code = "updateData") {
    const LReply r = Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=202512&prefixTable=202512_0");
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_NE(r.raw.find("dimulai"), std::string::npos) << r.raw;
    return WaitFinal(code);
  }
  progress::ProgressState WaitFinal(const std::string& code) { return FinalState(*worker_, code); }

  // The offices (and "000") whose assets differ from their liabilities plus equity.
  std::vector<std::string> Unbalanced() {
    return Column("SELECT sandi_kantor FROM " + F("01") +
                  " WHERE sandi_kantor <> '' GROUP BY sandi_kantor HAVING "
                  "SUM(CASE WHEN sandi_pos = '1000000000' THEN jumlah ELSE 0 END) <> "
                  "SUM(CASE WHEN sandi_pos IN ('2000000000', '3000000000') THEN jumlah ELSE 0 END)");
  }
  std::vector<std::string> Entries(const std::string& where) {
    return Column("SELECT CONCAT_WS('|', form_code, record_id, field_name, nilai_awal, nilai_baru, keterangan) "
                  "FROM " + rep_ + ".sys_audit_adjustment WHERE " + where + " ORDER BY id");
  }
  // The report's form tables.
  std::vector<std::string> FormTables() {
    return Column("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ +
                  "' AND TABLE_NAME LIKE '202512\\_0\\_lbi\\_%' ORDER BY 1");
  }
  // CHECKSUM TABLE of every form table.
  std::map<std::string, std::string> Sums() {
    std::map<std::string, std::string> out;
    for (const std::string& t : FormTables())
      out[t] = pool_->Query("CHECKSUM TABLE " + rep_ + ".`" + t + "`").rows.at(0).at(1).value_or("");
    return out;
  }
  // Keeps a copy of every form table beside it, with its next id, and puts it back on Restore.
  void Snapshot() {
    for (const std::string& t : FormTables()) {
      Exec("CREATE TABLE " + rep_ + ".`k_" + t + "` LIKE " + rep_ + ".`" + t + "`");
      Exec("INSERT INTO " + rep_ + ".`k_" + t + "` SELECT * FROM " + rep_ + ".`" + t + "`");
      next_id_[t] = Scalar("SELECT IFNULL(AUTO_INCREMENT, 1) FROM information_schema.TABLES WHERE "
                           "TABLE_SCHEMA = '" + rep_ + "' AND TABLE_NAME = '" + t + "'");
    }
  }
  void Restore() {
    for (const auto& [t, next] : next_id_) {
      Exec("TRUNCATE TABLE " + rep_ + ".`" + t + "`");
      Exec("INSERT INTO " + rep_ + ".`" + t + "` SELECT * FROM " + rep_ + ".`k_" + t + "`");
      // Rows a run adds take the ids they took the first time.
      if (next != "<null>") Exec("ALTER TABLE " + rep_ + ".`" + t + "` AUTO_INCREMENT = " + next);
    }
  }

  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
  std::map<std::string, std::string> next_id_;
};

TEST_F(UpdateDataMonthEnd, ACleanMonthClosesBalancedWithoutAnyCorrection) {
  const progress::ProgressState p = Run();
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message, "✅ Update Data Lapbul Selesai");
  std::vector<std::string> steps;
  for (const std::string& t : Texts(p))
    if (t.rfind("⏳ Start [", 0) == 0 || t.rfind("✅ Done [", 0) == 0) steps.push_back(t);
  ASSERT_EQ(steps.size(), 60u) << ::testing::PrintToString(p.logs);
  EXPECT_EQ(steps.front(), "⏳ Start [Update saldo nomin lbi_2018_01_1 (Multi Kantor Optimized)] 3% (1/30)");
  EXPECT_EQ(steps.back(), "✅ Done [Final Rollup Aset & Liabilitas Neraca (Form 01)] 100% (30/30)");

  // Not vacuous: several offices hold assets, savings, deposits and loans.
  ASSERT_GT(Count("SELECT COUNT(DISTINCT sandi_kantor) FROM " + F("01") + " WHERE sandi_pos = '1000000000' "
                  "AND jumlah <> 0 AND sandi_kantor NOT IN ('', '000')"),
            1);
  for (const char* pos : {"2102010100", "2102020100", "1104010100"})
    ASSERT_GT(Count("SELECT COUNT(*) FROM " + F("01") + " WHERE sandi_pos = '" + pos + "' AND jumlah <> 0 AND "
                    "sandi_kantor NOT IN ('', '000')"),
              0)
        << pos;
  EXPECT_EQ(Unbalanced(), std::vector<std::string>{});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("01") + " WHERE sandi_pos = '1000000000' AND sandi_kantor = '000'"), 1);
  EXPECT_EQ(Column("SELECT CONCAT(sandi_pos, ':', jumlah) FROM " + F("01") + " WHERE sandi_kantor = '000' AND "
                   "sandi_pos IN ('1204000000', '2203000000') AND jumlah <> 0"),
            std::vector<std::string>{});
  EXPECT_EQ(Column("SELECT CONCAT_WS(':', sandi_kantor, sandi_pos, selisih) FROM " + F("01") + " WHERE "
                   "sandi_pos IN ('2102010100', '2102020100', '1104010100') AND sandi_kantor <> '' AND "
                   "IFNULL(selisih, 0) <> 0"),
            std::vector<std::string>{});
  EXPECT_EQ(Column("SELECT CONCAT_WS(':', sandi_kantor, sandi_pos, jumlah, saldo_temp) FROM " + F("01") +
                   " WHERE sandi_kantor <> '' AND NOT saldo_temp <=> jumlah"),
            std::vector<std::string>{});
  EXPECT_EQ(Entries("form_code IN ('form0200', 'form1100', 'form1200') OR (form_code = 'form0600' AND "
                    "field_name = 'baki_debet')"),
            std::vector<std::string>{});
}

TEST_F(UpdateDataMonthEnd, AnAdjustmentIsBookedOnceAndASecondRunChangesNoForm) {
  // The demo bank's template books its cash on 1101010000.
  const std::string row = " WHERE sandi_pos = '1101010000' AND sandi_kantor = '002'";
  ASSERT_EQ(Count("SELECT COUNT(*) FROM " + F("01") + row), 1);
  const std::string id = Scalar("SELECT id FROM " + F("01") + row);
  const double jumlah = Num("SELECT jumlah FROM " + F("01") + row);
  const double real = Num("SELECT saldo_real FROM " + F("01") + row);
  Exec("UPDATE " + F("01") + " SET penyesuaian = -250" + row);

  ASSERT_EQ(Run().status, "done");
  EXPECT_DOUBLE_EQ(Num("SELECT jumlah FROM " + F("01") + row), jumlah - 250);
  EXPECT_DOUBLE_EQ(Num("SELECT saldo_real FROM " + F("01") + row), real - 250);
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', penyesuaian_temp, penyesuaian) FROM " + F("01") + row), "-250.00|0.00");
  const std::string applied = "tipe_penyesuaian = 'APPLY_PENYESUAIAN' AND form_code = '0100' AND record_id = 'id:" +
                              id + ", pos:1101010000, ktr:002'";
  EXPECT_EQ(Entries(applied).size(), 1u);
  const std::string booked = "tipe_penyesuaian = 'PENYESUAIAN_SELISIH' AND form_code = 'form0200'";
  const std::vector<std::string> bookings = Entries(booked);
  ASSERT_EQ(bookings.size(), 2u) << ::testing::PrintToString(bookings);
  const std::string text = "Penyesuaian Selisih Pembulatan Neraca Aset vs (Liabilitas+Ekuitas) pada Laba Rugi Pos "
                           "4102990000 (-250.00)";
  // The offices in turn, "000" first.
  EXPECT_EQ(bookings, (std::vector<std::string>{"form0200|pos:4102990000, ktr:000|jumlah|0.00|-250.00|" + text,
                                                "form0200|pos:4102990000, ktr:002|jumlah|0.00|-250.00|" + text}));
  EXPECT_EQ(Unbalanced(), std::vector<std::string>{});
  const std::vector<std::string> first_ids =
      Column("SELECT id FROM " + rep_ + ".sys_audit_adjustment WHERE " + booked);

  const std::map<std::string, std::string> first = Sums();
  ASSERT_GT(first.size(), 30u);
  ASSERT_EQ(Run().status, "done");
  EXPECT_EQ(Sums(), first);
  EXPECT_EQ(Entries(applied).size(), 1u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".sys_audit_adjustment WHERE id IN (" + first_ids[0] + ", " +
                  first_ids[1] + ")"),
            0);
}

TEST_F(UpdateDataMonthEnd, ARunStoppedMidwayAndStartedAgainLeavesTheFormsOfAnUninterruptedRun) {
  // A manual adjustment gives the run work to do in its early steps.
  Exec("UPDATE " + F("01") + " SET penyesuaian = -250 WHERE sandi_pos = '1101010000' AND sandi_kantor = '002'");
  Snapshot();
  ASSERT_EQ(Run().status, "done");
  const std::map<std::string, std::string> uninterrupted = Sums();

  // Form 08, write-locked by another session, is first read by the reconciliation (step 3): the
  // run stops there with the clean-ups, the adjustment and part of the reconciliation done. (A
  // lock on Form 06 holds the run in the preamble, before any change.)
  Restore();
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + F("08") + " WRITE");
  ASSERT_EQ(Call("POST", "/api/lapbul/hitung/updateData/hitung?periode=202512&prefixTable=202512_0").status, 200);
  ASSERT_TRUE(WaitFor([&] {
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE '%metadata lock%' AND "
                 "INFO LIKE '%202512\\_0\\_lbi\\_2018\\_08`%'") > 0;
  }));
  ASSERT_EQ(Call("POST", "/api/lapbul/hitung/updateData/stop").status, 200);
  const progress::ProgressState p = WaitFinal("updateData");
  locker.Exec("UNLOCK TABLES");
  EXPECT_EQ(p.status, "stopped") << p.message;
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message.rfind("🛑 Proses dihentikan", 0), 0u) << p.message;
  std::string last;
  for (const std::string& t : Texts(p))
    if (t.rfind("⏳ Start [", 0) == 0) last = t;
  EXPECT_EQ(last.rfind("⏳ Start [Perbaikan Data Selisih] ", 0), 0u) << ::testing::PrintToString(p.logs);
  EXPECT_EQ(Scalar("SELECT penyesuaian FROM " + F("01") + " WHERE sandi_pos = '1101010000' AND sandi_kantor = '002'"),
            "0.00");

  ASSERT_EQ(Run().status, "done");
  EXPECT_EQ(Sums(), uninterrupted);
}

}  // namespace
}  // namespace rovalt::testing
