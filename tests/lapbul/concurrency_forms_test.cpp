// The ledger forms started all at once on one report, on a generated demo bank of thirteen
// months, for the history and the journal source: every job ends "done", every table of the
// report ends as the same forms run one after the other leave it (bar Form 01's current-year
// profit, which Form 02's recap writes and Form 01 itself computes), each reporting date is
// loaded from the ledger once for all of them, and a start of a form whose calculator is busy
// is refused under the code it was asked by.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "../common/log_capture.h"
#include "config/config.h"
#include "lapbul_fixture.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

// The forms a month-end run computes from the ledger and the ratios, in the order a user
// running them one by one takes (Form 02's recap after Form 01).
const std::vector<std::string> kCodes = {"01", "011", "02", "09", "10", "14", "0008", "0018"};

struct Source {
  const char* name;
  const char* shape;   // demo-bank options
  const char* ledger;  // the core table the month-end load reads and a lock can hold up
};
void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }

class ConcurrentForms : public LapbulBank, public ::testing::WithParamInterface<Source> {
 protected:
  void SetUp() override {
    main_ = ScratchName();
    sys_ = main_ + "_s";
    rep_ = main_ + "_pelaporan";
    const DatabaseConfig c = TestDatabase();
    const std::string cmd = "cd " + dir_.str() + " && " + std::string(ROVALT_DEMO_BANK) +
                            " --scale small --months 13 " + GetParam().shape + " --host " + c.host +
                            " --port " + std::to_string(c.port) + " --user " + c.user +
                            " --password '" + c.password + "' --main-db " + main_ + " --sys-db " +
                            sys_ + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "demo-bank failed";
    AdminExec("CREATE DATABASE IF NOT EXISTS " + rep_);
    pool_ = db::Pool::Create(TestDatabase(main_));
    Exec("CREATE TABLE IF NOT EXISTS " + main_ + ".status_pelaporan " + kRegister);
    Exec("CREATE TABLE IF NOT EXISTS " + rep_ + ".status_pelaporan " + kRegister);

    auto dbj = [](const std::string& name) {
      const DatabaseConfig d = TestDatabase(name);
      return json::Json{{"host", d.host}, {"port", d.port}, {"name", name}, {"user", d.user},
                        {"password", d.password}};
    };
    const std::string path = (dir_.path() / "config.json").string();
    std::ofstream(path) << json::Json{{"server", {{"port", 44593}}},
                                      {"database_main", dbj(main_)},
                                      {"database_sys", dbj(sys_)}}
                               .dump();
    cfg_ = std::make_unique<Manager>(path);
    pools_.SetPools(db::Pool::Create(TestDatabase(main_)), db::Pool::Create(TestDatabase(sys_)),
                    nullptr);
    sysparam_ = std::make_unique<service::SysParamService>(*cfg_, pools_);
    acc_ = std::make_unique<service::AccService>(*cfg_, pools_, *sysparam_);

    target_ = std::make_shared<lapbul::TargetHolder>(pool_, main_);
    service_ = std::make_unique<lapbul::LapbulService>(target_);
    handler_ = std::make_unique<lapbul::LapbulHandler>(
        target_, *service_, [](const http::Request&) { return std::string("Administrator"); });
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    ASSERT_GT(CreateReport("2025", "12", "0"), 0);
  }
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    acc_.reset();
    sysparam_.reset();
    pools_.Close();
    LapbulBank::TearDown();
    AdminExec("DROP DATABASE IF EXISTS " + sys_);
    AdminExec("DROP DATABASE IF EXISTS " + main_ + "_re");
  }

  LReply Start(const std::string& code) {
    return Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=202512&prefixTable=202512_0");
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

  // The report's own tables, by the part of their name after the prefix.
  std::vector<std::string> ReportTables() {
    std::vector<std::string> out;
    for (const auto& r : pool_->Query("SELECT SUBSTRING(TABLE_NAME, 10) FROM information_schema.TABLES "
                                      "WHERE TABLE_SCHEMA = ? AND TABLE_NAME LIKE '202512\\_0\\_%' "
                                      "ORDER BY 1",
                                      {rep_})
                             .rows)
      out.push_back(*r[0]);
    return out;
  }
  std::string T(const std::string& stem) { return db::QuoteIdent(rep_, "202512_0_" + stem); }
  std::string Copy(const std::string& tag, const std::string& stem) {
    return db::QuoteIdent(rep_, tag + "_" + stem);
  }
  // Keeps every report table as it is now under `tag`, beside the report, with the next
  // running number of each.
  void Keep(const std::string& tag) {
    for (const std::string& s : ReportTables()) {
      Exec("DROP TABLE IF EXISTS " + Copy(tag, s));
      Exec("CREATE TABLE " + Copy(tag, s) + " LIKE " + T(s));
      Exec("INSERT INTO " + Copy(tag, s) + " SELECT * FROM " + T(s));
      next_id_[tag + "/" + s] = Scalar(
          "SELECT IFNULL(AUTO_INCREMENT, 1) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
          rep_ + "' AND TABLE_NAME = '202512_0_" + s + "'");
    }
  }
  // Puts every report table back as it was kept under `tag`. The details take new rows' ids
  // from the running number, so it is put back too.
  void Restore(const std::string& tag) {
    for (const std::string& s : ReportTables()) {
      Exec("TRUNCATE TABLE " + T(s));
      Exec("INSERT INTO " + T(s) + " SELECT * FROM " + Copy(tag, s));
      Exec("ALTER TABLE " + T(s) + " AUTO_INCREMENT = " + next_id_.at(tag + "/" + s));
    }
  }
  // Every row of a table in id order, each value as text; `where` narrows it.
  std::vector<std::vector<std::string>> Rows(const std::string& table, const std::string& where = "") {
    std::vector<std::vector<std::string>> out;
    for (const auto& row :
         pool_->Query("SELECT * FROM " + table + (where.empty() ? "" : " WHERE " + where) + " ORDER BY id")
             .rows) {
      std::vector<std::string> r;
      for (const auto& v : row) r.push_back(v.value_or("<null>"));
      out.push_back(std::move(r));
    }
    return out;
  }
  // Row by row, naming the first row that differs.
  void ExpectSameRows(const std::string& stem, const std::string& a, const std::string& b,
                      const std::string& where = "") {
    const auto ra = Rows(a, where), rb = Rows(b, where);
    EXPECT_EQ(ra.size(), rb.size()) << stem;
    for (size_t i = 0; i < std::min(ra.size(), rb.size()); ++i) {
      if (ra[i] != rb[i]) {
        std::string x, y;
        for (const auto& v : ra[i]) x += v + "|";
        for (const auto& v : rb[i]) y += v + "|";
        ADD_FAILURE() << stem << " row " << i + 1 << "\n at once:  " << x << "\n in turn:  " << y;
        return;
      }
    }
  }

  std::string sys_;
  std::map<std::string, std::string> next_id_;  // "<tag>/<table>" → AUTO_INCREMENT
  TempDir dir_;
  std::unique_ptr<Manager> cfg_;
  db::DBPool pools_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::unique_ptr<service::AccService> acc_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

TEST_P(ConcurrentForms, AtOnceAsInTurnWithEachDateLoadedOnce) {
  Keep("c_awal");

  // One by one: the reference.
  for (const std::string& code : kCodes) {
    ASSERT_EQ(Start(code).raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    const auto p = WaitFinal(code);
    ASSERT_EQ(p.status, "done") << code << ": " << p.message;
  }
  Keep("c_urut");
  // The forms wrote something: the comparison below is not one of untouched tables.
  EXPECT_NE(Rows(T("lbi_2018_01")), Rows(Copy("c_awal", "lbi_2018_01")));
  EXPECT_NE(Rows(T("lbi_2018_00_18")), Rows(Copy("c_awal", "lbi_2018_00_18")));

  // All at once on the report as it was, the ledger cold. The ledger table is write-locked
  // until every form has started, so that no job ends before the others begin and the busy
  // starts below meet running jobs.
  Restore("c_awal");
  acc_->Clear();
  LogCapture log;
  {
    db::Conn locker = pool_->Acquire();
    locker.Exec("LOCK TABLES " + db::QuoteIdent(main_, GetParam().ledger) + " WRITE");
    // Expectations only while the lock is held: a failure must still reach the UNLOCK.
    for (const std::string& code : kCodes)
      EXPECT_EQ(Start(code).raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");

    // A calculator busy: the start is refused under the code it was asked by.
    const struct {
      const char* code;
      const char* answer;
    } busy[] = {
        {"01", "⚠️ Form 01 sedang berjalan."},
        {"09_1", "⚠️ Form 09_1 sedang berjalan."},
        {"14_1", "⚠️ Form 14_1 sedang berjalan."},
        {"01_1", "⚠️ Form 01_1 sedang berjalan."},
        {"form0100", "⚠️ Form 01 sedang berjalan."},
    };
    for (const auto& b : busy)
      EXPECT_EQ(Start(b.code).raw, std::string("{\"message\":\"") + b.answer + "\",\"success\":false}\n")
          << b.code;
    locker.Exec("UNLOCK TABLES");
  }
  for (const std::string& code : kCodes) {
    const auto p = WaitFinal(code);
    EXPECT_EQ(p.status, "done") << code << ": " << p.message;
  }

  // Each date once for all eight: the month end, and the year end before it for the cash flow.
  std::map<std::string, int> loads;
  const std::string head = "📊 [ACC] PreloadSaldo selesai untuk tanggal ";
  for (const std::string& l : log.Starting(head)) ++loads[l.substr(head.size(), 10)];
  EXPECT_EQ(loads, (std::map<std::string, int>{{"2024-12-31", 1}, {"2025-12-31", 1}}));

  // Every table as in turn. Form 01's current-year profit alone may differ: Form 02's recap
  // writes it, and Form 01 may rewrite its table after that recap when both run at once.
  for (const std::string& s : ReportTables()) {
    if (s == "lbi_2018_01") {
      const std::string others = "NOT (sandi_pos <=> '3105020000')";
      ExpectSameRows(s, T(s), Copy("c_urut", s), others);
      const std::string keys = "SELECT id, sandi_kantor, sandi_pos FROM ";
      EXPECT_EQ(pool_->Query(keys + T(s) + " WHERE sandi_pos = '3105020000' ORDER BY id").rows,
                pool_->Query(keys + Copy("c_urut", s) + " WHERE sandi_pos = '3105020000' ORDER BY id").rows);
      continue;
    }
    ExpectSameRows(s, T(s), Copy("c_urut", s));
  }
}

INSTANTIATE_TEST_SUITE_P(LedgerSources, ConcurrentForms,
                         ::testing::Values(Source{"history", "--generation 2", "acc_history"},
                                           Source{"journal", "--generation 1 --variant jurnal",
                                                  "transaksi_detail"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rovalt::testing
