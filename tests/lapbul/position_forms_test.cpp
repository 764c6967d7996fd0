// Forms 09, 10 and 14 with their details, 00_8 and 00_18 on a generated demo bank of thirteen
// months (the history source): every amount against SQL of its own over the ledger, the kept
// head-office rows and the numbering of the added ones, the ratio history under a work paper,
// both dates of the cash flow statement, one lock for a form and its detail, and a failed
// rewrite that leaves its table as it was.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "config/config.h"
#include "lapbul_demo_fixture.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/forms_position.h"
#include "modules/lapbul/forms_tks.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

TEST(LapbulPositionText, NamesAreCutAtThirtyCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"Aset lain-lain - Uang jaminan dan setoran lainnya", "Aset lain-lain - Uang jaminan "},
      {"Pendek", "Pendek"},
      {"", ""},
      // 29 letters and then two of two bytes: the first of them still fits, whole.
      {std::string(29, 'a') + "\xC3\xA9\xC3\xA9", std::string(29, 'a') + "\xC3\xA9"},
      {std::string(30, 'x') + "yz", std::string(30, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(lapbul::CutCharacters(c.in, 30), c.out) << c.in;
}

TEST(LapbulPositionText, WorkPaperGivesEveryRatioItHolds) {
  auto r = lapbul::WorkpaperRatios(
      R"({"kpmm":{"rasioKpmm":14.2},"rentabilitas":{"roa":-1.5,"bopo":0,"nim":"9"},"ldr":{},"x":1})");
  EXPECT_EQ(r, (std::map<std::string, std::string>{{"0101", "14.2"}, {"0401", "-1.5"}, {"0402", "0"}}));
  EXPECT_TRUE(lapbul::WorkpaperRatios("{}").empty());
  EXPECT_THROW(lapbul::WorkpaperRatios("{tidak json"), Error);
  EXPECT_THROW(lapbul::WorkpaperRatios("[1,2]"), Error);
}

// A demo bank of 13 months (2024-12 to 2025-12) with its register, the settings and ledger
// caches over it, the engine and its routes.
class PositionForms : public LapbulDemoBank {
 protected:
  void SetUp() override {
    OpenBank("--scale small --months 13 " + shape_);
    if (HasFatalFailure()) return;
    OpenLedger(db::Pool::Create(TestDatabase(main_)));

    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    ASSERT_GT(CreateReport("2025", "11", "0"), 0);
  }
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    LapbulDemoBank::TearDown();
  }

  LReply Start(const std::string& code, const std::string& prefix = "202511_0",
               const std::string& periode = "202511") {
    return Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=" + periode +
                            "&prefixTable=" + prefix);
  }
  // Runs a code to its end; its final entry.
  progress::ProgressState Run(const std::string& code, const std::string& prefix = "202511_0",
                              const std::string& periode = "202511") {
    EXPECT_EQ(Start(code, prefix, periode).raw,
              "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    return WaitFinal(code);
  }
  progress::ProgressState WaitFinal(const std::string& code) {
    const auto until = std::chrono::steady_clock::now() + 300s;
    progress::ProgressState p;
    while (std::chrono::steady_clock::now() < until) {
      p = worker_->GetProgress(code);
      if ((p.status == "done" || p.status == "error" || p.status == "stopped") &&
          !worker_->IsRunning(code))
        return p;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no final state for " << code << ": " << p.message;
    return p;
  }

  std::string F(const std::string& form) { return rep_ + ".`202511_0_lbi_2018_" + form + "`"; }
  std::string M(const std::string& table) { return main_ + ".`" + table + "`"; }
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : pool_->Query(sql).rows) {
      std::vector<std::string> r;
      for (const auto& v : row) r.push_back(v.value_or("<null>"));
      out.push_back(std::move(r));
    }
    return out;
  }
  std::string Checksum(const std::string& table) {
    return pool_->Query("CHECKSUM TABLE " + table).rows.at(0).at(1).value_or("<null>");
  }
  // The whole-rupiah history balance of a list of plain codes (";"-joined) for one report office
  // at a day, straight from acc_history.
  std::string Ledger(const std::string& office, const std::string& list, const std::string& day) {
    return Scalar("SELECT CAST(ROUND(IFNULL(SUM(h.saldo_akhir), 0)) AS SIGNED) FROM " +
                  M("acc_history") + " h JOIN " + M("app_kode_kantor") +
                  " k ON k.kode_kantor = h.kode_kantor WHERE h.tanggal = '" + day +
                  "' AND k.sandi_cabang = '" + office + "' AND FIND_IN_SET(h.kode_perk, REPLACE('" +
                  list + "', ';', ',')) > 0");
  }
  // The whole bank's balance of one account at a day from the journal, the closing journal of
  // that very day left out (the balance before the year-end closing).
  std::string BeforeClosing(const std::string& account, const std::string& day) {
    return Scalar("SELECT CAST(ROUND(IFNULL(SUM(IF(p.d_or_k = 'D', d.debet - d.kredit, d.kredit - "
                  "d.debet)), 0)) AS SIGNED) FROM " + M("transaksi_detail") + " d JOIN " +
                  M("transaksi_master") + " m ON m.trans_id = d.master_id JOIN " + M("perkiraan") +
                  " p ON p.kode_perk = d.kode_perk WHERE d.kode_perk = '" + account +
                  "' AND m.tgl_trans <= '" + day + "' AND NOT (m.kode_jurnal = 'CLS' AND m.tgl_trans = '" +
                  day + "')");
  }
  std::vector<std::string> Offices() {
    std::vector<std::string> out;
    for (const auto& r : Rows("SELECT DISTINCT sandi_kantor FROM " + F("00_4") +
                              " WHERE sandi_kantor <> '' ORDER BY 1"))
      out.push_back(r[0]);
    return out;
  }

  std::string shape_ = "--generation 2";
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

TEST_F(PositionForms, FormsNineTenFourteenFromTheLedgerWithTheirDetails) {
  const std::vector<std::string> offices = Offices();
  ASSERT_GE(offices.size(), 2u);
  ASSERT_EQ(offices.front(), "001");
  // A kept head-office row that a run must zero and recompute, and a stray row it must drop.
  Exec("UPDATE " + F("09") + " SET selisih = 5, penyesuaian = 6, saldo_temp = 7 WHERE sandi_kantor = '001'");
  Exec("INSERT INTO " + F("09") + " (id, flag_detail, sandi_kantor, sandi_pos, jumlah) VALUES "
       "(40, 'D01', '009', '1299990000', 1)");
  // A list edited in the report's head-office row: Form 09 uses it, Form 14 its template's.
  Exec("UPDATE " + F("09") + " SET kode_perk = '11910' WHERE sandi_kantor = '001' AND sandi_pos = '1299010000'");
  Exec("UPDATE " + F("14") + " SET kode_perk = '210' WHERE sandi_kantor = '001' AND sandi_pos = '2299010000'");
  // Form 10 keeps its own lists: a deduction position whose list gives a negative amount.
  Exec("UPDATE " + F("10") + " SET kode_perk = '-201', deskripsi = 'Kewajiban segera lainnya -/-' "
       "WHERE sandi_kantor = '001' AND sandi_pos = '2101030000'");

  const struct {
    const char* code;
    const char* done;
  } forms[] = {{"09", "✅ Form 09 & 09.1 selesai dihitung dan disimpan."},
               {"10", "✅ Form 10 selesai dihitung dan disimpan."},
               {"14", "✅ Form 14 & 14.1 selesai dihitung."}};
  for (const auto& f : forms) {
    const auto p = Run(f.code);
    EXPECT_EQ(p.status, "done") << f.code << ": " << p.message;
    EXPECT_EQ(p.message, f.done);
  }

  for (const char* form : {"09", "10", "14"}) {
    const auto tpl = Rows("SELECT id, sandi_pos, kode_perk FROM " + M(std::string("lbi_2018_") + form) +
                          " WHERE sandi_kantor = '001' ORDER BY id");
    ASSERT_FALSE(tpl.empty()) << form;
    // Every office holds every position, with the ledger's amount in both columns.
    const auto rows = Rows("SELECT id, sandi_kantor, sandi_pos, kode_perk, CAST(jumlah AS SIGNED), "
                           "CAST(saldo_nomin AS SIGNED), flag_detail, IFNULL(selisih, 0) + "
                           "IFNULL(penyesuaian, 0) + IFNULL(saldo_temp, 0) FROM " + F(form) +
                           " ORDER BY id");
    ASSERT_EQ(rows.size(), tpl.size() * offices.size()) << form;
    size_t nonzero = 0;
    for (const auto& r : rows) {
      if (r[3] == "-201") {
        EXPECT_EQ(r[4], Ledger(r[1], "201", "2025-11-30")) << "a deduction holds the amount unsigned";
        EXPECT_NE(r[4], "0");
      } else {
        EXPECT_EQ(r[4], Ledger(r[1], r[3], "2025-11-30")) << form << " " << r[1] << " " << r[2];
      }
      EXPECT_EQ(r[5], r[4]) << form;
      EXPECT_EQ(r[6], "D01") << form;
      EXPECT_EQ(r[7], "0.00") << form;
      nonzero += r[4] != "0";
    }
    EXPECT_GT(nonzero, 0u) << form << ": the demo ledger books each form";
    // The head office keeps its template ids; the others follow.
    for (size_t i = 0; i < tpl.size(); ++i) {
      EXPECT_EQ(rows[i][0], tpl[i][0]) << form;
      EXPECT_EQ(rows[i][1], "001") << form;
    }
    for (size_t i = tpl.size(); i < rows.size(); ++i) EXPECT_NE(rows[i][1], "001") << form;
  }
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(DISTINCT kode_perk) FROM " + F("09") + " WHERE sandi_pos = '1299010000'"),
            "11910");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(DISTINCT kode_perk) FROM " + F("14") + " WHERE sandi_pos = '2299010000'"),
            "20801");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + F("10") + " WHERE kode_perk = '-201'"), std::to_string(offices.size()));
  // Form 09 numbers the added rows from 14 with no_urut the same; Form 14 right after its kept rows.
  const auto added09 = Rows("SELECT id, no_urut FROM " + F("09") + " WHERE sandi_kantor <> '001' ORDER BY id");
  ASSERT_FALSE(added09.empty());
  for (size_t i = 0; i < added09.size(); ++i) {
    EXPECT_EQ(added09[i][0], std::to_string(14 + i));
    EXPECT_EQ(added09[i][1], added09[i][0]);
  }
  const std::string kept14 = Scalar("SELECT MAX(id) FROM " + F("14") + " WHERE sandi_kantor = '001'");
  EXPECT_EQ(Scalar("SELECT MIN(id) FROM " + F("14") + " WHERE sandi_kantor <> '001'"),
            std::to_string(std::stoi(kept14) + 1));

  // 09_1: listing by account is on, and the others position (11910) holds most of Form 09, so
  // each office lists that account by its name (30 characters) and balance.
  const std::string name = Scalar("SELECT nama_perk FROM " + M("perkiraan") + " WHERE kode_perk = '11910'");
  ASSERT_GT(name.size(), 30u);
  std::vector<std::string> detailed;  // offices whose others are at least a quarter of their sum
  for (const std::string& o : offices) {
    const int64_t others = std::stoll(Scalar("SELECT CAST(jumlah AS SIGNED) FROM " + F("09") +
                                             " WHERE sandi_kantor = '" + o + "' AND sandi_pos = '1299990000'"));
    const int64_t sum = std::stoll(Scalar("SELECT CAST(SUM(jumlah) AS SIGNED) FROM " + F("09") +
                                          " WHERE sandi_kantor = '" + o + "'"));
    if (others > 0 && 4 * others >= sum) detailed.push_back(o);
  }
  ASSERT_FALSE(detailed.empty());
  const auto d09 = Rows("SELECT sandi_kantor, uraian, CAST(jumlah AS SIGNED), flag_detail FROM " +
                        F("09_1") + " ORDER BY id");
  ASSERT_EQ(d09.size(), detailed.size());
  for (size_t i = 0; i < d09.size(); ++i) {
    EXPECT_EQ(d09[i][0], detailed[i]);
    EXPECT_EQ(d09[i][1], name.substr(0, 30));
    EXPECT_EQ(d09[i][2], Ledger(detailed[i], "11910", "2025-11-30"));
    EXPECT_NE(d09[i][2], "0");
    EXPECT_EQ(d09[i][3], "D01");
  }
  // 14_1: listing is off ("TIDAK"): one "Lainnya" row per office whose others (210) are at least
  // a quarter of its Form 14.
  const auto d14 = Rows("SELECT d.sandi_kantor, d.uraian, CAST(d.jumlah AS SIGNED), CAST(f.jumlah AS SIGNED) FROM " +
                        F("14_1") + " d JOIN " + F("14") +
                        " f ON f.sandi_kantor = d.sandi_kantor AND f.sandi_pos = '2299990000' ORDER BY d.id");
  ASSERT_FALSE(d14.empty());
  for (const auto& r : d14) {
    EXPECT_EQ(r[1], "Lainnya");
    EXPECT_EQ(r[2], r[3]);
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + F("14_1") + " d WHERE 4 * (SELECT f.jumlah FROM " + F("14") +
                   " f WHERE f.sandi_kantor = d.sandi_kantor AND f.sandi_pos = '2299990000') < (SELECT "
                   "SUM(g.jumlah) FROM " + F("14") + " g WHERE g.sandi_kantor = d.sandi_kantor)"),
            "0");

  // The detail code runs the form's own calculator: the same tables again (the detail's running
  // numbers move on: a DELETE, not a TRUNCATE, empties it).
  const std::string detail_sql = "SELECT GROUP_CONCAT(CONCAT_WS('|', flag_detail, sandi_kantor, uraian, "
                                 "jumlah) ORDER BY id SEPARATOR ';') FROM " + F("09_1");
  const std::string c09 = Checksum(F("09")), c091 = Scalar(detail_sql);
  const auto p = Run("09_1");
  EXPECT_EQ(p.status, "done");
  EXPECT_EQ(p.message, "✅ Form 09_1 selesai");
  EXPECT_EQ(worker_->GetProgress("09").message, "✅ Form 09 & 09.1 selesai dihitung dan disimpan.");
  EXPECT_EQ(Checksum(F("09")), c09);
  EXPECT_EQ(Scalar(detail_sql), c091);
}

TEST_F(PositionForms, RatiosFromTheHistoryUnderTheWorkPaper) {
  Exec("UPDATE " + F("00_8") + " SET nilai_rasio = 99");
  auto p = Run("0008");
  EXPECT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.message, "✅ Form 0008 (TKS 2024) selesai dihitung.");
  // No tks_laporan in this bank: that source is passed over with a warning.
  bool warned = false;
  for (const auto& l : p.logs) warned |= l.find("⚠️") != std::string::npos && l.find("tks_laporan") != std::string::npos;
  EXPECT_TRUE(warned);
  const std::string history_sql =
      "SELECT f.sandi_pos, CAST(f.nilai_rasio AS CHAR), CAST(ROUND(h.nilai_ratio, 2) AS CHAR) FROM " + F("00_8") +
      " f LEFT JOIN " + M("ratio_history") + " h ON h.kode_ratio = f.sandi_pos AND h.tanggal = '2025-11-30' "
      "ORDER BY f.sandi_pos";
  auto rows = Rows(history_sql);
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& r : rows) EXPECT_EQ(r[1], r[2]) << r[0];

  // A work paper of the period: its ratios win, a negative one included; what it lacks keeps
  // the history's value.
  Exec("CREATE TABLE " + M("tks_laporan") + " (periode VARCHAR(8) PRIMARY KEY, rasio_workpaper LONGTEXT)");
  Exec("INSERT INTO " + M("tks_laporan") + " VALUES ('202511', '{\"kpmm\":{\"rasioKpmm\":14.2},"
       "\"rentabilitas\":{\"roa\":-1.5},\"catatan\":\"x\"}'), ('202510', '{\"kpmm\":{\"rasioKpmm\":1}}')");
  p = Run("0008");
  EXPECT_EQ(p.status, "done") << p.message;
  rows = Rows(history_sql);
  for (const auto& r : rows) {
    if (r[0] == "0101") EXPECT_EQ(r[1], "14.20");
    else if (r[0] == "0401") EXPECT_EQ(r[1], "-1.50");
    else EXPECT_EQ(r[1], r[2]) << r[0];
  }
}

TEST_F(PositionForms, CashFlowAtTheMonthEndAndTheYearEndBefore) {
  // The list grammar of this form: only ";" separates; a comma list is one code.
  Exec("INSERT INTO " + F("00_18") + " (id, flag_detail, sandi_kantor, sandi_pos, kode_perk, "
       "saldo_tahun_berjalan, saldo_tahun_lalu) VALUES (901, 'D01', '001', '0901', ' 40201 ; - 50401;;10101', 1, 1), "
       "(902, 'D01', '001', '0902', '10101,10601', 1, 1), (903, 'D01', '001', '0903', ' ;; ', 1, 1), "
       "(904, 'D01', '001', '0904', NULL, 1, 1)");
  const auto p = Run("0018");
  EXPECT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(p.message, "✅ Form 0018 (Arus Kas) selesai dihitung.");
  // 2024-12-31 carries the year-end closing: the previous year's column shows the year's income
  // and expense as they stood before it.
  ASSERT_NE(Scalar("SELECT COUNT(*) FROM " + M("transaksi_master") +
                   " WHERE kode_jurnal = 'CLS' AND tgl_trans = '2024-12-31'"),
            "0");
  auto sum = [&](const std::string& list, const std::string& day) {
    int64_t total = 0;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(';', start);
      if (end == std::string::npos) end = list.size();
      std::string code = list.substr(start, end - start);
      start = end + 1;
      code.erase(0, code.find_first_not_of(' '));
      code.erase(code.find_last_not_of(' ') + 1);
      if (code.empty()) continue;
      int sign = 1;
      if (code[0] == '-') {
        sign = -1;
        code.erase(0, 1);
        code.erase(0, code.find_first_not_of(' '));
      }
      total += sign * std::stoll(BeforeClosing(code, day));
    }
    return std::to_string(total);
  };
  const auto rows = Rows("SELECT id, IFNULL(kode_perk, ''), CAST(saldo_tahun_berjalan AS SIGNED), "
                         "CAST(saldo_tahun_lalu AS SIGNED) FROM " + F("00_18") + " ORDER BY id");
  ASSERT_EQ(rows.size(), 9u);
  bool income_last_year = false;
  for (const auto& r : rows) {
    if (r[0] == "902" || r[0] == "903" || r[0] == "904") {
      EXPECT_EQ(r[2], "0") << r[0];
      EXPECT_EQ(r[3], "0") << r[0];
      continue;
    }
    EXPECT_EQ(r[2], sum(r[1], "2025-11-30")) << r[0] << " " << r[1];
    EXPECT_EQ(r[3], sum(r[1], "2024-12-31")) << r[0] << " " << r[1];
    if (r[1] == "40201") income_last_year = r[3] != "0";
  }
  EXPECT_TRUE(income_last_year) << "the closing of 2024-12-31 was not undone";
}

TEST_F(PositionForms, OneLockForAFormAndItsDetailAndAFailedRewriteChangesNothing) {
  // The ledger load waits on the lock, so Form 09 is still running when 09_1 asks.
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + M("acc_history") + " WRITE");
  ASSERT_EQ(Start("09").raw, "{\"message\":\"Worker Form 09 dimulai.\",\"success\":true}\n");
  EXPECT_EQ(Start("09_1").raw, "{\"message\":\"⚠️ Form 09_1 sedang berjalan.\",\"success\":false}\n");
  EXPECT_EQ(Start("form0900").raw, "{\"message\":\"⚠️ Form 09 sedang berjalan.\",\"success\":false}\n");
  EXPECT_EQ(Start("14_1").raw, "{\"message\":\"Worker Form 14_1 dimulai.\",\"success\":true}\n");
  locker.Exec("UNLOCK TABLES");
  EXPECT_EQ(WaitFinal("09").status, "done");
  EXPECT_EQ(WaitFinal("14_1").status, "done");

  // A rewrite whose inserts fail is rolled back whole: the head office's rows are not zeroed.
  Exec("UPDATE " + F("10") + " SET jumlah = 777, selisih = 3");
  Exec("ALTER TABLE " + F("10") + " ADD CONSTRAINT hanya_pusat CHECK (sandi_kantor = '001')");
  const std::string before = Checksum(F("10"));
  const auto p = Run("10");
  EXPECT_EQ(p.status, "error");
  EXPECT_NE(p.message.find("❌ Error: Gagal menyimpan Form 10: "), std::string::npos) << p.message;
  EXPECT_EQ(Checksum(F("10")), before);

  // A month end without any ledger balance is an error, and the form stays as it was; the cash
  // flow statement only warns when the year end before has none.
  ASSERT_GT(CreateReport("2023", "01", "0"), 0);
  const std::string t09 = rep_ + ".`202301_0_lbi_2018_09`";
  const std::string c09 = Checksum(t09);
  auto q = Run("09", "202301_0", "202301");
  EXPECT_EQ(q.status, "error");
  EXPECT_EQ(q.message, "❌ Error: saldo buku besar tanggal 2023-01-31 kosong");
  EXPECT_EQ(Checksum(t09), c09);
  ASSERT_GT(CreateReport("2024", "12", "0"), 0);
  q = Run("0018", "202412_0", "202412");
  EXPECT_EQ(q.status, "done") << q.message;
  EXPECT_EQ(Scalar("SELECT CONCAT(COUNT(*), '/', SUM(saldo_tahun_lalu = 0), '/', SUM(saldo_tahun_berjalan <> 0) > 0) "
                   "FROM " + rep_ + ".`202412_0_lbi_2018_00_18`"),
            "5/5/1");
}

TEST_F(PositionForms, AFailedDetailLeavesItsFormAsItWas) {
  ASSERT_EQ(Run("14").status, "done");
  // Rows a rewrite would change, and a detail table the run cannot write.
  Exec("UPDATE " + F("14") + " SET jumlah = 777, selisih = 3");
  Exec("DROP TABLE " + F("14_1"));
  const std::string before = Checksum(F("14"));
  const auto p = Run("14");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.message.rfind("❌ Error: Error rincian Form 14.1: ", 0), 0u) << p.message;
  EXPECT_EQ(Checksum(F("14")), before);
}

// The journal source keys offices by the core's own code: an office whose code differs from its
// report code ("K02" for "002") still gets its own balances.
class PositionFormsJournal : public PositionForms {
 protected:
  void SetUp() override {
    shape_ = "--generation 1 --variant jurnal";
    PositionForms::SetUp();
  }
};

TEST_F(PositionFormsJournal, OfficeCodesAreTranslatedForTheJournal) {
  Exec("UPDATE " + M("app_kode_kantor") + " SET kode_kantor = 'K02' WHERE sandi_cabang = '002'");
  Exec("UPDATE " + M("transaksi_master") + " SET kode_kantor = 'K02' WHERE kode_kantor = '002'");
  const auto p = Run("10");
  ASSERT_EQ(p.status, "done") << p.message;
  const auto rows = Rows("SELECT sandi_kantor, kode_perk, CAST(jumlah AS SIGNED) FROM " + F("10") + " ORDER BY id");
  size_t branch = 0;
  for (const auto& r : rows) {
    const std::string office = r[0] == "002" ? "K02" : r[0];
    EXPECT_EQ(r[2], Scalar("SELECT CAST(ROUND(IFNULL(SUM(IF(p.d_or_k = 'D', d.debet - d.kredit, d.kredit - "
                           "d.debet)), 0)) AS SIGNED) FROM " + M("transaksi_detail") + " d JOIN " +
                           M("transaksi_master") + " m ON m.trans_id = d.master_id JOIN " + M("perkiraan") +
                           " p ON p.kode_perk = d.kode_perk WHERE m.kode_kantor = '" + office +
                           "' AND m.tgl_trans <= '2025-11-30' AND FIND_IN_SET(d.kode_perk, REPLACE('" + r[1] +
                           "', ';', ',')) > 0"))
        << r[0] << " " << r[1];
    if (r[0] == "002" && r[2] != "0") ++branch;
  }
  EXPECT_GT(branch, 0u);
}

}  // namespace
}  // namespace rovalt::testing
