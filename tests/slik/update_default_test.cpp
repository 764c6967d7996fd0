// The default normalisation step on a demo bank of its own: every key a fallback changes is
// audited (beyond 500), a run after a full one changes nothing, a stop between statements or in
// the middle of one ends the step with nothing written after it, and the guards of single
// statements decide as their settings say.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "http/router.h"
#include "log_capture.h"
#include "modules/common/audit_service.h"
#include "modules/slik/pipeline/update_default_statements.h"
#include "modules/slik/pipeline/update_default_worker.h"
#include "modules/slik/slik_module.h"
#include "pkg/response/json.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::DefaultAudits;
using slik::pipeline::DefaultGroups;
using slik::pipeline::DefaultInput;
using slik::pipeline::DefaultStatement;
using slik::pipeline::DefaultStatements;
using slik::pipeline::PlanDefaultPasses;
using slik::pipeline::StepArgs;
using slik::pipeline::UpdateDefaultWorker;

template <class Pred>
bool WaitFor(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// A small demo bank with its reporting database, the audit log and the SLIK module's routes.
class UdBank {
 public:
  UdBank() : main_(ScratchName()) {
    Drop();
    const DatabaseConfig c = TestDatabase();
    const std::string cmd = "cd " + dir_.str() + " && " + std::string(ROVALT_DEMO_BANK) +
                            " --scale small --rebuild --host " + c.host + " --port " +
                            std::to_string(c.port) + " --user " + c.user + " --password '" +
                            c.password + "' --main-db " + main_ + " --sys-db " + main_ +
                            "_sys >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "demo-bank";
    pool_ = db::Pool::Create(TestDatabase(main_));
    pool_->Exec("CREATE DATABASE `" + main_ + "_pelaporan`");
    // The report the steps are started on, as the register holds it.
    pool_->Exec("CREATE TABLE IF NOT EXISTS status_pelaporan" + std::string(kRegisterDdl));
    pool_->Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table)"
                " VALUES ('SLIK', 'PELAPORAN SLIK DESEMBER 2025', '202512', '202512_0')");
    audit_ = std::make_unique<service::AuditService>(pool_, main_ + "_pelaporan");
    audit_->EnsureTable(Context());
    module_ = std::make_unique<slik::SlikModule>(pool_, sysparam, main_,
                                                 [](const http::Request&) { return "Uji"; });
    module_->worker.SetAuditService(audit_.get());
    // The demo's column is narrower than the six-digit bank code statement 43 writes into it.
    pool_->Exec("ALTER TABLE kredit MODIFY sumber_dana VARCHAR(10)");
    root_.Group("/api", [&](http::Router& api) { module_->RegisterRoutes(api); });
  }
  ~UdBank() {
    module_.reset();
    audit_.reset();
    pool_.reset();
    Drop();
  }

  json::Json Call(const std::string& method, const std::string& path,
                  const std::multimap<std::string, std::string>& query = {}) {
    const http::Response s = ServeQuery(root_, method, path, query, last_body);
    return json::Json::parse(s.body());
  }
  json::Json Start() {
    return Call("POST", "/api/slik/hitung/UpdateDefault/hitung",
                {{"periode", "202512"}, {"prefixTable", "202512_0"}});
  }
  json::Json Progress() { return Call("GET", "/api/slik/hitung/UpdateDefault/progress"); }
  // Starts the step and waits for its end state.
  json::Json RunToEnd() {
    const json::Json started = Start();
    EXPECT_EQ(started["success"], true) << last_body;
    EXPECT_TRUE(WaitFor([&] { return !worker().IsRunning("UpdateDefault"); }));
    return Progress();
  }

  StepArgs Args(progress::Store& store, bool with_audit) {
    StepArgs a;
    a.pool = pool_;
    a.db_pelaporan = main_ + "_pelaporan";
    a.periode = "202512";
    a.prefix_table = "202512_0";
    a.hitung_debius = "YA";
    a.sys_param = &sysparam;
    a.audit = with_audit ? audit_.get() : nullptr;
    a.store = &store;
    return a;
  }

  void Exec(const std::string& sql) { pool_->Exec(sql); }
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  int64_t Count(const std::string& sql) { return std::stoll(Scalar(sql)); }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& r : pool_->Query(sql).rows) out.push_back(r[0].value_or("<null>"));
    return out;
  }
  // A checksum over every core table the step writes: equal means no row changed.
  std::string CoreChecksum() {
    std::string sum;
    for (const auto& r : pool_->Query("CHECKSUM TABLE nasabah, kredit, kre_agunan, "
                                      "kre_kode_jenis_agunan, sid_ref_sektor_ekonomi EXTENDED")
                             .rows)
      sum += r[0].value_or("") + "=" + r[1].value_or("<null>") + ";";
    return sum;
  }
  std::string Audit() const { return "`" + main_ + "_pelaporan`.sys_audit_adjustment"; }
  slik::pipeline::WorkerService& worker() { return module_->worker; }
  const db::PoolPtr& pool() const { return pool_; }
  const std::string& main() const { return main_; }

  FixedSysParam sysparam;
  std::string last_body;

 private:
  void Drop() {
    for (const char* suffix : {"", "_sys", "_re", "_pelaporan"})
      AdminExec("DROP DATABASE IF EXISTS `" + main_ + suffix + "`");
  }
  TempDir dir_;
  std::string main_;
  db::PoolPtr pool_;
  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<slik::SlikModule> module_;
  http::Router root_;
};

// The log lines of a progress entry without their time stamps.
std::vector<std::string> LogTexts(const json::Json& progress) {
  std::vector<std::string> out;
  if (!progress.contains("logs")) return out;
  for (const auto& line : progress["logs"]) {
    const std::string s = line.get<std::string>();
    const size_t sep = s.find("] ");
    out.push_back(sep == std::string::npos ? s : s.substr(sep + 2));
  }
  return out;
}

// Customers beyond the small bank's 200, so that more than one audit chunk is needed.
void AddCustomers(UdBank& bank, int n) {
  std::string sql = "INSERT INTO nasabah (nasabah_id, nama_nasabah, jenis_kelamin, status_marital) VALUES ";
  for (int i = 1; i <= n; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "UD%05d", i);
    sql += std::string(i > 1 ? "," : "") + "('" + id + "', 'Nasabah Uji " + std::to_string(i) +
           "', 'P', 'Single')";
  }
  bank.Exec(sql);
}

TEST(SlikUpdateDefaultTable, StatementsGroupsAndAuditsAreWhole) {
  const auto statements = DefaultStatements();
  ASSERT_EQ(statements.size(), 92u);
  std::vector<std::string> numbers;
  int audited = 0, last_group = 0;
  std::set<int> groups_used;
  for (const DefaultStatement& s : statements) {
    numbers.emplace_back(s.number);
    EXPECT_GE(s.group, last_group) << s.number;  // groups run in rising order
    last_group = s.group;
    groups_used.insert(s.group);
    if (s.audit) ++audited;
    const std::string sql = slik::pipeline::ExpandDefaultSql(
        std::string(s.join) + " " + std::string(s.assignment) + " " + std::string(s.condition),
        "`core`", "kota_kab");
    EXPECT_EQ(sql.find('{'), std::string::npos) << s.number << ": " << sql;
    const bool binds = s.input == DefaultInput::kKtpCode ||
                       s.input == DefaultInput::kPenjaminDefault ||
                       s.input == DefaultInput::kBankCode || s.input == DefaultInput::kKabDefault;
    EXPECT_EQ(std::count(sql.begin(), sql.end(), '?'), binds ? 1 : 0) << s.number;
  }
  std::vector<std::string> expected;
  for (int i = 1; i <= 90; ++i) {
    if (i == 18) expected.push_back("18m");
    if (i == 19) expected.push_back("19m");
    if (i == 57) continue;
    expected.push_back(std::to_string(i));
    // The binding date reads the code 60 and 61 fill and the loan number 81 fills.
    if (i == 81) expected.push_back("57");
  }
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(audited, 10);
  std::set<int> groups;
  for (const auto& g : DefaultGroups()) groups.insert(g.percent);
  EXPECT_EQ(groups, groups_used);
  EXPECT_EQ(DefaultGroups().size(), 19u);
  EXPECT_EQ(DefaultAudits().size(), 10u);
  EXPECT_EQ(slik::pipeline::ExpandDefaultSql("t.a = {clean t.b} AND {empty t.c}", "`x`"),
            "t.a = REPLACE(REPLACE(REPLACE(REPLACE(t.b, '.', ''), '-', ''), '/', ''), ' ', '') "
            "AND (t.c IS NULL OR t.c = '')");
}

// The snapshot takes the rows whose audited field differs from the new value: that holds only
// while each audited statement writes exactly that value into exactly that field.
TEST(SlikUpdateDefaultTable, AuditedStatementsWriteTheirAuditsValue) {
  for (const DefaultStatement& s : DefaultStatements()) {
    if (s.audit == 0) continue;
    const slik::pipeline::DefaultAudit* a = slik::pipeline::FindDefaultAudit(s.audit);
    ASSERT_NE(a, nullptr) << s.number;
    EXPECT_EQ(s.assignment, "t." + std::string(a->field) + " = '" + std::string(a->nilai_baru) + "'")
        << s.number;
    EXPECT_TRUE(s.join.empty()) << s.number;
  }
}

// A statement without a join leaves out the rows already holding what it writes, compared byte
// for byte and NULL-safe, its bound value taken once more; one with a join is left as it is.
TEST(SlikUpdateDefaultTable, ChangeClauseLeavesOutRowsHoldingTheNewValue) {
  const auto statements = DefaultStatements();
  auto of = [&](std::string_view number) {
    const auto it = std::find_if(statements.begin(), statements.end(),
                                 [&](const DefaultStatement& s) { return s.number == number; });
    EXPECT_NE(it, statements.end()) << number;
    return slik::pipeline::DefaultChangeClause(*it, "`core`", "kota_kab");
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"8", "(NOT (CAST(t.jenis_kelamin AS BINARY) <=> CAST('L' AS BINARY)))"},
      {"6", "(NOT (CAST(t.slik_jenis_id AS BINARY) <=> CAST(IF(t.jenis_id = ?, '1', '2') AS BINARY)))"},
      {"28", "(NOT (CAST(t.slik_kode_kota_kab AS BINARY) <=> CAST(t.kota_kab AS BINARY)))"},
      {"75", "(NOT (CAST(t.slik_nama_penilai_independen AS BINARY) <=> CAST('' AS BINARY)) OR "
             "NOT (CAST(t.slik_tgl_penilaian_independen AS BINARY) <=> CAST(NULL AS BINARY)))"},
      {"1", "(NOT (CAST(t.no_cif_slik AS BINARY) <=> CAST(REPLACE(REPLACE(REPLACE(REPLACE("
            "t.nasabah_id, '.', ''), '-', ''), '/', ''), ' ', '') AS BINARY)))"},
      {"5", ""},
      {"88", ""},
  };
  for (const auto& [number, want] : cases) EXPECT_EQ(of(number), want) << number;
  // Every assignment of a statement without a join is taken apart (none runs without it).
  for (const DefaultStatement& s : statements)
    if (s.join.empty()) { EXPECT_FALSE(slik::pipeline::DefaultChangeClause(s, "`core`").empty()) << s.number; }
}

// Acceptance: 800 customers lose their gender, a run gives all of them "L" and each one audit
// entry (more than one LogBatch chunk), and the run after that changes nothing.
TEST(SlikUpdateDefault, EveryChangedKeyIsAuditedAndARepeatChangesNothing) {
  UdBank bank;
  AddCustomers(bank, 700);
  LogCapture log;
  json::Json p = bank.RunToEnd();
  ASSERT_EQ(p["status"], "done") << p.dump();
  // No statement of the table fails on the demo bank's core tables.
  for (const std::string& line : log.Lines()) {
    if (line.find("[SLIK UpdateDefault]") != std::string::npos) {
      EXPECT_EQ(line.find("gagal"), std::string::npos) << line;
    }
  }

  const std::vector<std::string> ids =
      bank.Column("SELECT nasabah_id FROM nasabah ORDER BY nasabah_id LIMIT 800");
  ASSERT_EQ(ids.size(), 800u);
  bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL WHERE nasabah_id IN "
            "(SELECT nasabah_id FROM (SELECT nasabah_id FROM nasabah ORDER BY nasabah_id LIMIT 800) x)");
  const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());

  p = bank.RunToEnd();
  EXPECT_EQ(p["status"], "done");
  EXPECT_EQ(p["progress"], 100);
  EXPECT_EQ(p["message"], "✅ Selesai. Proses UpdateDefault selesai diproses.");
  std::vector<std::string> want = {"🚀 Memulai proses UpdateDefault..."};
  for (const auto& g : DefaultGroups()) want.emplace_back(g.message);
  want.emplace_back("✅ Selesai memproses Update Data Default.");
  want.emplace_back("✅ Selesai. Proses UpdateDefault selesai diproses.");
  EXPECT_EQ(LogTexts(p), want);

  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin = 'L' AND nasabah_id IN "
                       "(SELECT nasabah_id FROM (SELECT nasabah_id FROM nasabah ORDER BY nasabah_id "
                       "LIMIT 800) x)"),
            800);
  const std::string fresh = " FROM " + bank.Audit() + " WHERE id > " + before;
  EXPECT_EQ(bank.Count("SELECT COUNT(*)" + fresh), 800);
  EXPECT_EQ(bank.Count("SELECT COUNT(*)" + fresh +
                       " AND modul = 'SLIK' AND periode = '202512' AND prefix_table = '202512_0'"
                       " AND form_code = 'D01' AND table_name = 'nasabah' AND field_name = 'jenis_kelamin'"
                       " AND tipe_penyesuaian = 'KODE_DEFAULT' AND nilai_awal = '' AND nilai_baru = 'L'"
                       " AND keterangan = CONCAT('Fallback default jenis kelamin ''L'' (Laki-laki) "
                       "nasabah CIF ', record_id)"),
            800);
  std::vector<std::string> audited = bank.Column("SELECT record_id" + fresh + " ORDER BY record_id");
  EXPECT_EQ(audited, ids);

  const std::string sum = bank.CoreChecksum();
  const std::string entries = bank.Scalar("SELECT COUNT(*) FROM " + bank.Audit());
  LogCapture third;
  p = bank.RunToEnd();
  EXPECT_EQ(p["status"], "done");
  EXPECT_EQ(bank.CoreChecksum(), sum);
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Audit()), entries);
  // Not only the same data: no statement rewrites a row (two that undo each other would).
  int statements = 0;
  for (const std::string& line : third.Lines()) {
    const auto at = line.find("✅ [SLIK UpdateDefault] #");
    if (at == std::string::npos) continue;
    ++statements;
    EXPECT_NE(line.find(": 0 baris"), std::string::npos) << line;
  }
  EXPECT_GT(statements, 80);
}

// A hook that holds the step before one statement until the run is stopped, and records every
// statement the step reached.
struct Pause {
  std::mutex mu;
  std::condition_variable_any cv;
  std::string at;
  bool paused = false;
  bool released = false;  // the step goes on only once the test has read the stop's own entry
  std::vector<std::string> reached;

  UpdateDefaultWorker::StatementHook Hook() {
    return [this](std::string_view number, const Context& ctx) {
      std::unique_lock lk(mu);
      reached.emplace_back(number);
      if (number != at) return;
      paused = true;
      cv.notify_all();
      cv.wait_for(lk, ctx.stop_token(), std::chrono::seconds(120), [] { return false; });
      cv.wait_for(lk, std::chrono::seconds(120), [this] { return released; });
    };
  }
  void Release() {
    std::lock_guard lk(mu);
    released = true;
    cv.notify_all();
  }
  bool WaitPaused() {
    return WaitFor([&] {
      std::lock_guard lk(mu);
      return paused;
    });
  }
};

void HoldBefore(UdBank& bank, Pause& pause) {
  bank.worker().AddStep("UpdateDefault", [&pause](const StepArgs& a) {
    auto w = std::make_unique<UpdateDefaultWorker>(a);
    w->SetStatementHook(pause.Hook());
    return std::unique_ptr<slik::pipeline::SlikStep>(std::move(w));
  }, false);
}

// Acceptance: a stop while the step waits between statements 8 and 9.
TEST(SlikUpdateDefault, StopBetweenStatementsEndsTheStepThere) {
  UdBank bank;
  bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL, jumlah_tanggungan = NULL, "
            "tempat_bekerja = NULL ORDER BY nasabah_id LIMIT 5");
  const int64_t no_tanggungan = bank.Count("SELECT COUNT(*) FROM nasabah WHERE jumlah_tanggungan IS NULL");
  const int64_t no_tempat = bank.Count("SELECT COUNT(*) FROM nasabah WHERE tempat_bekerja IS NULL");
  ASSERT_GE(no_tanggungan, 5);
  Pause pause;
  pause.at = "9";
  HoldBefore(bank, pause);
  ASSERT_EQ(bank.Start()["success"], true) << bank.last_body;
  ASSERT_TRUE(pause.WaitPaused());

  bank.Call("POST", "/api/slik/hitung/UpdateDefault/stop");
  EXPECT_EQ(bank.last_body, R"({"success":true,"message":"Proses Form UpdateDefault dihentikan."})");
  json::Json p = bank.Progress();
  EXPECT_EQ(p["status"], "stopped");
  EXPECT_EQ(p["progress"], 100);
  EXPECT_EQ(p["message"], "🛑 Proses UpdateDefault dihentikan pengguna.");
  pause.Release();
  ASSERT_TRUE(WaitFor([&] { return bank.Progress()["message"] == "🛑 Proses UpdateDefault dihentikan."; }));
  p = bank.Progress();
  EXPECT_EQ(p["status"], "stopped");
  EXPECT_EQ(p["progress"], 100);
  EXPECT_EQ(p["message"], "🛑 Proses UpdateDefault dihentikan.");
  const std::vector<std::string> logs = LogTexts(p);
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(logs[logs.size() - 2], "🛑 Proses UpdateDefault dihentikan pengguna.");
  EXPECT_EQ(logs.back(), "🛑 Proses UpdateDefault dihentikan.");
  for (const std::string& l : logs) EXPECT_EQ(l.find("Memproses data pekerjaan"), std::string::npos);

  {
    std::lock_guard lk(pause.mu);
    EXPECT_EQ(pause.reached.back(), "9");
    EXPECT_EQ(pause.reached.size(), 9u);
  }
  // Statement 8 ran; 9 and 10 did not.
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL"), 0);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE jumlah_tanggungan IS NULL"), no_tanggungan);
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE tempat_bekerja IS NULL"), no_tempat);

  bank.Call("POST", "/api/slik/hitung/UpdateDefault/stop");
  EXPECT_EQ(bank.last_body,
            R"({"success":false,"message":"❌ Tidak ada proses berjalan untuk Form UpdateDefault."})");
  EXPECT_EQ(bank.Progress()["message"], "🛑 Proses UpdateDefault dihentikan.");
}

// A stop while a statement waits for a row lock cuts that statement: it is not left to run on
// (or to wait out the server's lock time-out), and its change is not kept. The stop answers
// promptly also when every connection of the step's pool is taken meanwhile.
TEST(SlikUpdateDefault, StopCutsTheStatementInFlight) {
  for (const bool pool_full : {false, true}) {
    SCOPED_TRACE(pool_full ? "every connection of the pool taken" : "connections to spare");
    UdBank bank;
    bank.Exec("UPDATE nasabah SET no_cif_slik = NULL ORDER BY nasabah_id LIMIT 3");
    const std::string locked = bank.Scalar(
        "SELECT nasabah_id FROM nasabah WHERE no_cif_slik IS NULL ORDER BY nasabah_id LIMIT 1");
    const int64_t no_cif = bank.Count("SELECT COUNT(*) FROM nasabah WHERE no_cif_slik IS NULL");
    db::Conn holder = bank.pool()->Acquire();
    holder.Begin();
    holder.Query("SELECT nasabah_id FROM nasabah WHERE nasabah_id = ? FOR UPDATE", {locked});

    Pause pause;  // records only
    pause.released = true;
    HoldBefore(bank, pause);
    LogCapture log;
    ASSERT_EQ(bank.Start()["success"], true) << bank.last_body;
    const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                "'UPDATE `" + bank.main() + "`.`nasabah` AS t SET t.no_cif_slik%'";
    ASSERT_TRUE(WaitFor([&] { return bank.Scalar(waiting) == "1"; }));
    std::vector<db::Conn> taken;
    if (pool_full) {
      const int max_open = db::PoolOptions{}.max_open;
      while (bank.pool()->OpenCount() - bank.pool()->IdleCount() < max_open)
        taken.push_back(bank.pool()->Acquire());
    }

    auto reply = std::async(std::launch::async, [&] {
      bank.Call("POST", "/api/slik/hitung/UpdateDefault/stop");
      return bank.last_body;
    });
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(15)), std::future_status::ready)
        << "the stop did not answer within 15 s";
    EXPECT_EQ(reply.get(), R"({"success":true,"message":"Proses Form UpdateDefault dihentikan."})");
    // The step's own end is written through the pool.
    taken.clear();
    // The lock is still held while the step ends: the statement was cut, it did not wait out
    // the server's lock time-out.
    const bool ended = WaitFor([&] { return bank.Progress()["message"] == "🛑 Proses UpdateDefault dihentikan."; });
    EXPECT_EQ(bank.Scalar(waiting), "0");
    holder.Rollback();
    ASSERT_TRUE(ended);
    // Statement 1 shares its UPDATE with the nasabah statements that may run beside it.
    const std::string cut =
        "🛑 [SLIK UpdateDefault] #1+4+6+7 nasabah dihentikan: Query execution was interrupted";
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), cut), lines.end());
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE no_cif_slik IS NULL"), no_cif);
    std::lock_guard lk(pause.mu);
    EXPECT_EQ(pause.reached, (std::vector<std::string>{"1", "4", "6", "7"}));
  }
}

// The snapshot audits only the rows its default really changes: a row already holding the new
// value has no entry, a NULL one has (the comparison is NULL-safe), an empty key none.
TEST(SlikUpdateDefault, SnapshotAuditsOnlyRowsThatChange) {
  UdBank bank;
  const std::vector<std::string> n =
      bank.Column("SELECT nasabah_id FROM nasabah ORDER BY nasabah_id LIMIT 3");
  ASSERT_EQ(n.size(), 3u);
  bank.Exec("UPDATE nasabah SET jenis_kelamin = 'L' WHERE nasabah_id = '" + n[0] + "'");
  bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL WHERE nasabah_id = '" + n[1] + "'");
  bank.Exec("UPDATE nasabah SET jenis_kelamin = 'P' WHERE nasabah_id = '" + n[2] + "'");
  bank.Exec("INSERT INTO nasabah (nasabah_id, nama_nasabah, jenis_kelamin) VALUES ('', 'Tanpa CIF', 'P')");
  auto store = progress::NewStore();
  UpdateDefaultWorker worker(bank.Args(*store, true));
  const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());
  const std::string all = "t.nasabah_id IN ('', '" + n[0] + "', '" + n[1] + "', '" + n[2] + "')";
  EXPECT_EQ(worker.logDefaultBatchPerRecord(Context(), DefaultAudits()[0], "nasabah", all), 2u);
  EXPECT_EQ(bank.Column("SELECT record_id FROM " + bank.Audit() + " WHERE id > " + before +
                        " ORDER BY record_id"),
            (std::vector<std::string>{n[1], n[2]}));
}

// An audited default whose snapshot finds nothing to change runs no UPDATE: with a row of its
// table locked by another session, statement 8 ends at once with no change instead of waiting
// for the lock (and failing on the server's lock time-out), and writes no entry of its own.
TEST(SlikUpdateDefault, AuditedDefaultWithNothingToChangeRunsNoUpdate) {
  UdBank bank;
  bank.Exec("UPDATE nasabah SET jenis_kelamin = 'P' WHERE jenis_kelamin IS NULL OR jenis_kelamin = ''");
  const std::string locked = bank.Scalar("SELECT nasabah_id FROM nasabah ORDER BY nasabah_id LIMIT 1");
  const std::string gender = "SELECT COUNT(*) FROM " + bank.Audit() + " WHERE field_name = 'jenis_kelamin'";
  const std::string entries = bank.Scalar(gender);
  db::Conn holder = bank.pool()->Acquire();
  bool held_at_9 = false;
  auto store = progress::NewStore();
  UpdateDefaultWorker worker(bank.Args(*store, true));
  worker.SetStatementHook([&](std::string_view number, const Context&) {
    if (number == "8") {
      holder.Begin();
      holder.Query("SELECT nasabah_id FROM nasabah WHERE nasabah_id = ? FOR UPDATE", {locked});
    } else if (number == "9") {
      held_at_9 = true;
      holder.Rollback();
    }
  });
  LogCapture log;
  worker.Run(Context());
  ASSERT_TRUE(held_at_9);
  const auto lines = log.Lines();
  bool done8 = false;
  for (const std::string& line : lines) {
    if (line.find("#8 nasabah") == std::string::npos) continue;
    EXPECT_EQ(line.find("gagal"), std::string::npos) << line;
    if (line.find("✅ [SLIK UpdateDefault] #8 nasabah: 0 baris") == 0) done8 = true;
  }
  EXPECT_TRUE(done8);
  EXPECT_EQ(bank.Scalar(gender), entries);
  EXPECT_EQ(store->Get("UpdateDefault").message, "✅ Selesai memproses Update Data Default.");
}

// A hook locking one row (FOR UPDATE on `holder`, another session) before statement `from` and
// letting it go before `until`; `held` says whether it is still held.
UpdateDefaultWorker::StatementHook HoldRow(db::Conn& holder, bool& held, std::string from,
                                           std::string until, std::string table,
                                           std::string key, std::string value) {
  return [&holder, &held, from, until, table, key, value](std::string_view number, const Context&) {
    if (number == from) {
      holder.Begin();
      holder.Query("SELECT " + key + " FROM " + table + " WHERE " + key + " = ? FOR UPDATE", {value});
      held = true;
    } else if (held && number == until) {
      holder.Rollback();
      held = false;
    }
  };
}

// A statement whose condition still takes rows that already hold its value (12 takes every
// filled spouse number) changes none of them and runs no UPDATE: with a loan locked by another
// session it ends at once instead of waiting for the lock (an UPDATE that changes nothing still
// locks every row it scans). A row that does change is still written.
TEST(SlikUpdateDefault, StatementWithNothingToChangeRunsNoUpdate) {
  UdBank bank;
  const std::vector<std::string> k =
      bank.Column("SELECT no_rekening FROM kredit ORDER BY no_rekening LIMIT 2");
  ASSERT_EQ(k.size(), 2u);
  bank.Exec("UPDATE kredit SET no_id_pasangan = '3201.0102-03' WHERE no_rekening = '" + k[1] + "'");
  auto run = [&](bool lock) {
    db::Conn holder = bank.pool()->Acquire();
    bool held = false;
    auto store = progress::NewStore();
    UpdateDefaultWorker worker(bank.Args(*store, false));
    if (lock) worker.SetStatementHook(HoldRow(holder, held, "12", "13", "kredit", "no_rekening", k[0]));
    LogCapture log;
    worker.Run(Context());
    std::string line12;
    for (const std::string& line : log.Lines())
      if (line.find("#12 kredit") != std::string::npos) line12 += line;
    return line12;
  };
  const std::string first = run(false);
  EXPECT_EQ(first.find("tidak ada yang berubah"), std::string::npos) << first;
  EXPECT_EQ(bank.Scalar("SELECT no_id_pasangan FROM kredit WHERE no_rekening = '" + k[1] + "'"),
            "3201010203");
  const std::string again = run(true);
  EXPECT_EQ(again.find("✅ [SLIK UpdateDefault] #12 kredit: 0 baris ("), 0u) << again;
  EXPECT_NE(again.find("tidak ada yang berubah"), std::string::npos) << again;
  EXPECT_EQ(again.find("gagal"), std::string::npos) << again;
}

// An audited default that changes few rows reads their keys once and writes through them: the
// same rows and entries as when its table is scanned for both (keys past the limit, or none
// read that way at all), a row with an empty key changed but not audited; and a locked row that
// does not change is neither read nor waited for.
TEST(SlikUpdateDefault, KeyedDefaultsWriteWhatTheScansWrite) {
  UdBank bank;
  AddCustomers(bank, 300);
  bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL, tempat_bekerja = '' WHERE nasabah_id LIKE "
            "'UD%' AND MOD(CAST(SUBSTRING(nasabah_id, 3) AS UNSIGNED), 3) = 0");
  bank.Exec("INSERT INTO nasabah (nasabah_id, nama_nasabah) VALUES ('', 'Tanpa CIF')");
  bank.Exec("UPDATE kredit SET slik_kode_kondisi = NULL ORDER BY no_rekening LIMIT 7");
  const std::string unchanged = "UD00001";  // jenis_kelamin 'P': #8 leaves it
  const std::vector<std::string> tables = {"nasabah", "kredit", "kre_agunan",
                                           "kre_kode_jenis_agunan", "sid_ref_sektor_ekonomi"};
  for (const std::string& t : tables) {
    bank.Exec("CREATE TABLE awal_" + t + " LIKE " + t);
    bank.Exec("INSERT INTO awal_" + t + " SELECT * FROM " + t);
  }
  struct Case {
    const char* name;
    size_t keyed_rows;
    bool lock_unchanged;  // a row #8 does not change is locked while #8 runs
  };
  const std::vector<Case> cases = {{"keyed", UpdateDefaultWorker::kKeyedRows, true},
                                   {"keys past the limit", 1, true},
                                   {"scans", 0, false}};
  std::string first_sum, first_entries;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& t : tables) {
      bank.Exec("DELETE FROM " + t);
      bank.Exec("INSERT INTO " + t + " SELECT * FROM awal_" + t);
    }
    const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());
    db::Conn holder = bank.pool()->Acquire();
    bool held = false;
    auto store = progress::NewStore();
    UpdateDefaultWorker worker(bank.Args(*store, true));
    worker.SetKeyedRows(c.keyed_rows);
    if (c.lock_unchanged)
      worker.SetStatementHook(HoldRow(holder, held, "8", "9", "nasabah", "nasabah_id", unchanged));
    LogCapture log;
    worker.Run(Context());
    if (held) holder.Rollback();
    for (const std::string& line : log.Lines())
      if (line.find("[SLIK UpdateDefault]") != std::string::npos) {
        EXPECT_EQ(line.find("gagal"), std::string::npos) << line;
        EXPECT_EQ(line.find("⚠️"), std::string::npos) << line;
      }
    EXPECT_EQ(bank.Scalar("SELECT jenis_kelamin FROM nasabah WHERE nasabah_id = ''"), "L");
    EXPECT_EQ(bank.Scalar("SELECT jenis_kelamin FROM nasabah WHERE nasabah_id = '" + unchanged + "'"),
              "P");
    const std::string fresh = " FROM " + bank.Audit() + " WHERE id > " + before;
    EXPECT_EQ(bank.Count("SELECT COUNT(*)" + fresh + " AND record_id = ''"), 0);
    // The demo bank brings rows of its own without these codes.
    EXPECT_GE(bank.Count("SELECT COUNT(*)" + fresh + " AND field_name = 'jenis_kelamin'"), 100);
    EXPECT_GE(bank.Count("SELECT COUNT(*)" + fresh + " AND field_name = 'slik_kode_kondisi'"), 7);
    std::string entries;
    for (const std::string& e :
         bank.Column("SELECT CONCAT_WS('|', modul, periode, prefix_table, form_code, table_name, "
                     "record_id, field_name, tipe_penyesuaian, nilai_awal, nilai_baru, keterangan)" +
                     fresh + " ORDER BY id"))
      entries += e + "\n";
    const std::string sum = bank.CoreChecksum();
    if (first_sum.empty()) {
      first_sum = sum;
      first_entries = entries;
    } else {
      EXPECT_EQ(sum, first_sum);
      EXPECT_EQ(entries, first_entries);
    }
  }
}

// The audit entries of the gender default written after entry `before`.
int64_t GenderEntriesAfter(UdBank& bank, const std::string& before) {
  return bank.Count("SELECT COUNT(*) FROM " + bank.Audit() + " WHERE id > " + before +
                    " AND field_name = 'jenis_kelamin'");
}

// Whether a line holding `text` was logged.
bool Logged(const LogCapture& log, std::string_view text) {
  for (const std::string& line : log.Lines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// How many of the pool's idle connections still hold the statement's key table.
int IdleConnsHoldingKeys(UdBank& bank) {
  std::vector<db::Conn> taken;
  int found = 0;
  while (bank.pool()->IdleCount() > 0) {
    taken.push_back(bank.pool()->Acquire());
    try {
      taken.back().Query("SELECT COUNT(*) FROM rovalt_ud_keys");
      ++found;
    } catch (const std::exception&) {
    }
  }
  return found;
}

// An audited default past the keyed limit makes its entries while its UPDATE runs beside them:
// a stop while that UPDATE waits for a row another session holds cuts it, and neither the
// entries nor any change of that default is kept (nor anything after it).
TEST(SlikUpdateDefault, StopDuringEntriesBesideTheUpdateKeepsNeither) {
  UdBank bank;
  AddCustomers(bank, 40);
  bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL WHERE nasabah_id LIKE 'UD%'");
  const std::string locked = "UD00007";
  const int64_t empty = bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL");
  ASSERT_GE(empty, 40);
  const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());
  db::Conn holder = bank.pool()->Acquire();
  bool held = false;
  auto store = progress::NewStore();
  UpdateDefaultWorker worker(bank.Args(*store, true));
  worker.SetKeyedRows(1);
  std::vector<std::string> reached;
  const auto hold = HoldRow(holder, held, "8", "9", "nasabah", "nasabah_id", locked);
  worker.SetStatementHook([&](std::string_view number, const Context& ctx) {
    reached.emplace_back(number);
    hold(number, ctx);
  });
  std::stop_source stop;
  LogCapture log;
  std::string thrown;
  std::thread run([&] {
    try {
      worker.Run(Context(stop.get_token()));
    } catch (const std::exception& e) {
      thrown = e.what();
    }
  });
  const std::string waiting = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                              "'UPDATE %`" + bank.main() + "`.`nasabah` AS t %SET t.jenis_kelamin%'";
  const bool seen = WaitFor([&] { return bank.Scalar(waiting) == "1"; });
  stop.request_stop();
  run.join();
  if (held) holder.Rollback();
  ASSERT_TRUE(seen);
  EXPECT_EQ(thrown, "proses dibatalkan");
  EXPECT_EQ(reached.back(), "8");
  EXPECT_TRUE(Logged(log, "🛑 [SLIK UpdateDefault] #8 nasabah dihentikan"));
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL"), empty);
  EXPECT_EQ(GenderEntriesAfter(bank, before), 0);
  // Nor does the connection that held the keys go back to the pool with them.
  EXPECT_EQ(IdleConnsHoldingKeys(bank), 0);
}

// Guards and bound inputs of single statements, each case one run of the whole step (no audit
// service: the statements run and nothing is audited).
TEST(SlikUpdateDefault, GuardsDecideAsTheirSettingsSay) {
  UdBank bank;
  const std::vector<std::string> k =
      bank.Column("SELECT no_rekening FROM kredit ORDER BY no_rekening LIMIT 3");
  const std::vector<std::string> n =
      bank.Column("SELECT nasabah_id FROM nasabah ORDER BY nasabah_id LIMIT 2");
  const std::string a1 = bank.Scalar("SELECT agunan_id FROM kre_agunan ORDER BY agunan_id LIMIT 1");
  ASSERT_EQ(k.size(), 3u);
  ASSERT_EQ(n.size(), 2u);
  auto fill = [&](std::string s) {
    const std::map<std::string, std::string> keys = {{"{K1}", k[0]}, {"{K2}", k[1]}, {"{K3}", k[2]},
                                                     {"{N1}", n[0]}, {"{N2}", n[1]}, {"{A1}", a1}};
    for (const auto& [token, value] : keys)
      for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    return s;
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> settings;
    std::vector<std::string> setup;
    std::vector<std::pair<std::string, std::string>> checks;  // query, expected value
  };
  const std::string kredit_k1 = " FROM kredit WHERE no_rekening = '{K1}'";
  const std::vector<Case> cases = {
      {"variant spelled exactly skips 35-37", {{"SYS_KODE_VARIAN_QXB", "BPR_OKLUVENDARIMOS"}},
       {"UPDATE kredit SET slik_kode_kategori_debitur = NULL, slik_kode_orientasi_penggunaan = '' "
        "WHERE no_rekening = '{K1}'"},
       {{"SELECT slik_kode_kategori_debitur" + kredit_k1, "<null>"},
        {"SELECT slik_kode_orientasi_penggunaan" + kredit_k1, ""}}},
      {"variant in another letter case runs 35-37", {{"SYS_KODE_VARIAN_QXB", "bpr_okluvendarimos"}},
       {"UPDATE kredit SET slik_kode_kategori_debitur = NULL, slik_kode_orientasi_penggunaan = '' "
        "WHERE no_rekening = '{K1}'"},
       {{"SELECT slik_kode_kategori_debitur" + kredit_k1, "NU"},
        {"SELECT slik_kode_orientasi_penggunaan" + kredit_k1, "3"}}},
      {"15 binds its setting even when empty", {},
       {"UPDATE kredit SET slik_kode_identitas_penjamin = NULL WHERE no_rekening = '{K1}'"},
       {{"SELECT slik_kode_identitas_penjamin" + kredit_k1, ""}}},
      {"15 binds its setting", {{"CSS_KODE_IDENTITAS_PENJAMIN_DEFAULT", "9"}},
       {"UPDATE kredit SET slik_kode_identitas_penjamin = NULL WHERE no_rekening = '{K1}'"},
       {{"SELECT slik_kode_identitas_penjamin" + kredit_k1, "9"}}},
      {"43 without any bank code leaves sumber_dana", {},
       {"UPDATE app_kode_kantor SET sandi_bank = NULL",
        "UPDATE kredit SET sumber_dana = '01' WHERE no_rekening = '{K1}'",
        "UPDATE kredit SET sumber_dana = NULL WHERE no_rekening = '{K2}'"},
       {{"SELECT sumber_dana" + kredit_k1, "01"},
        {"SELECT sumber_dana FROM kredit WHERE no_rekening = '{K2}'", "<null>"}}},
      {"43 takes LBI_SANDI_BANK", {{"LBI_SANDI_BANK", "600123"}},
       {"UPDATE kredit SET sumber_dana = '01' WHERE no_rekening = '{K1}'",
        "UPDATE kredit SET sumber_dana = NULL WHERE no_rekening = '{K2}'"},
       {{"SELECT sumber_dana" + kredit_k1, "600123"},
        {"SELECT sumber_dana FROM kredit WHERE no_rekening = '{K2}'", "600123"}}},
      {"43 falls back to the first office's bank code", {},
       {"UPDATE app_kode_kantor SET sandi_bank = '600999'",
        "UPDATE app_kode_kantor SET sandi_bank = '600777' ORDER BY kode_kantor LIMIT 1",
        "UPDATE kredit SET sumber_dana = '' WHERE no_rekening = '{K1}'"},
       {{"SELECT sumber_dana" + kredit_k1, "600777"}}},
      {"34 sets every row that is not 000", {},
       {"UPDATE kredit SET slik_kode_akad_pembiayaan = NULL WHERE no_rekening = '{K1}'",
        "UPDATE kredit SET slik_kode_akad_pembiayaan = '123' WHERE no_rekening = '{K2}'",
        "UPDATE kredit SET slik_kode_akad_pembiayaan = '' WHERE no_rekening = '{K3}'"},
       {{"SELECT COUNT(*) FROM kredit WHERE COALESCE(slik_kode_akad_pembiayaan, '') <> '000'", "0"}}},
      {"init setting empty: 60-64 do not run, 87 does", {},
       {"UPDATE kre_agunan SET slik_kode_jenis_pengikatan = NULL, jenis_pengikatan = NULL, "
        "ikatan_agunan_detail = 'c' WHERE agunan_id = '{A1}'",
        "UPDATE nasabah SET slik_kode_pekerjaan = NULL, sandi_pekerjaan = 'PETANI' WHERE nasabah_id = '{N1}'"},
       {{"SELECT slik_kode_jenis_pengikatan FROM kre_agunan WHERE agunan_id = '{A1}'", "<null>"},
        {"SELECT slik_kode_pekerjaan FROM nasabah WHERE nasabah_id = '{N1}'", "005"}}},
      {"init setting YA (trimmed, any case): 61 maps c to 01",
       {{"SLK_SETTING_INISIALISASI_UPDATE_DATA", " ya "}},
       {"UPDATE kre_agunan SET slik_kode_jenis_pengikatan = NULL, jenis_pengikatan = NULL, "
        "ikatan_agunan_detail = 'c' WHERE agunan_id = '{A1}'"},
       {{"SELECT slik_kode_jenis_pengikatan FROM kre_agunan WHERE agunan_id = '{A1}'", "01"}}},
      {"init setting TIDAK: 87 does not run", {{"SLK_SETTING_INISIALISASI_UPDATE_DATA", "tidak"}},
       {"UPDATE nasabah SET slik_kode_pekerjaan = NULL, sandi_pekerjaan = 'PETANI' WHERE nasabah_id = '{N1}'"},
       {{"SELECT slik_kode_pekerjaan FROM nasabah WHERE nasabah_id = '{N1}'", "<null>"}}},
      {"28 takes kota_kab when its setting is YA",
       {{"SLIK_D01_KOTA_KAB_MENGACU_KE_KOTA_KAB_USAHA", "Ya"}},
       {"UPDATE nasabah SET kota_kab = '0391', kota_kab_usaha = '0392', slik_kode_kota_kab = NULL "
        "WHERE nasabah_id = '{N1}'"},
       {{"SELECT slik_kode_kota_kab FROM nasabah WHERE nasabah_id = '{N1}'", "0391"}}},
      {"28 takes kota_kab_usaha otherwise", {{"SLIK_D01_KOTA_KAB_MENGACU_KE_KOTA_KAB_USAHA", "TIDAK"}},
       {"UPDATE nasabah SET kota_kab = '0391', kota_kab_usaha = '0392', slik_kode_kota_kab = NULL "
        "WHERE nasabah_id = '{N1}'"},
       {{"SELECT slik_kode_kota_kab FROM nasabah WHERE nasabah_id = '{N1}'", "0392"}}},
      {"6 without a KTP row: jenis_id 2 is the KTP code", {},
       {"DELETE FROM css_kode_jenis_identitas WHERE nama_identitas = 'KTP'",
        "UPDATE nasabah SET jenis_id = '1', slik_jenis_id = NULL WHERE nasabah_id = '{N1}'",
        "UPDATE nasabah SET jenis_id = '2', slik_jenis_id = '' WHERE nasabah_id = '{N2}'"},
       {{"SELECT slik_jenis_id FROM nasabah WHERE nasabah_id = '{N1}'", "2"},
        {"SELECT slik_jenis_id FROM nasabah WHERE nasabah_id = '{N2}'", "1"}}},
  };
  const std::string entries = bank.Scalar("SELECT COUNT(*) FROM " + bank.Audit());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bank.sysparam.values = c.settings;
    for (const std::string& sql : c.setup) bank.Exec(fill(sql));
    auto store = progress::NewStore();
    UpdateDefaultWorker worker(bank.Args(*store, false));
    worker.Run(Context());
    EXPECT_EQ(store->Get("UpdateDefault").message, "✅ Selesai memproses Update Data Default.");
    for (const auto& [sql, want] : c.checks) EXPECT_EQ(bank.Scalar(fill(sql)), want) << sql;
  }
  EXPECT_EQ(bank.Scalar("SELECT COUNT(*) FROM " + bank.Audit()), entries);
}

// An UPDATE the server refuses (a constraint one row breaks) changes nothing, so it keeps no
// entry either, whether its keys were held beside it, made its entries or were scanned.
TEST(SlikUpdateDefault, FailedUpdateKeepsNoEntryOnEveryPath) {
  for (const size_t keyed : {size_t{1}, UpdateDefaultWorker::kKeyedRows, size_t{0}}) {
    SCOPED_TRACE(keyed);
    UdBank bank;
    AddCustomers(bank, 40);
    bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL WHERE nasabah_id LIKE 'UD%'");
    bank.Exec("ALTER TABLE nasabah ADD CONSTRAINT one_refused CHECK (nasabah_id <> 'UD00007' OR "
              "jenis_kelamin IS NULL OR jenis_kelamin <> 'L')");
    const int64_t empty = bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL");
    ASSERT_GT(empty, 1);
    const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());
    auto store = progress::NewStore();
    UpdateDefaultWorker worker(bank.Args(*store, true));
    worker.SetKeyedRows(keyed);
    LogCapture log;
    worker.Run(Context());
    EXPECT_TRUE(Logged(log, "#8 nasabah gagal"));
    EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL"), empty);
    EXPECT_EQ(GenderEntriesAfter(bank, before), 0);
    EXPECT_EQ(IdleConnsHoldingKeys(bank), 0);
  }
}

// Keys too wide for the key table's memory: the scans take over, every row changed and audited.
TEST(SlikUpdateDefault, HeldKeysPastTheirMemoryFallBackToTheScans) {
  UdBank bank;
  bank.Exec("ALTER TABLE nasabah MODIFY nasabah_id VARCHAR(768) CHARACTER SET utf8mb4 NOT NULL");
  AddCustomers(bank, 50000);
  bank.Exec("UPDATE nasabah SET jenis_kelamin = NULL WHERE nasabah_id LIKE 'UD%'");
  const int64_t empty = bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL");
  const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());
  auto store = progress::NewStore();
  UpdateDefaultWorker worker(bank.Args(*store, true));
  worker.SetKeyedRows(1);
  LogCapture log;
  worker.Run(Context());
  EXPECT_TRUE(Logged(log, "Kunci nasabah jenis_kelamin tidak terbaca"));
  EXPECT_EQ(bank.Count("SELECT COUNT(*) FROM nasabah WHERE jenis_kelamin IS NULL"), 0);
  EXPECT_EQ(GenderEntriesAfter(bank, before), empty);
}

// Which statements share a pass: a statement moves to the latest pass of its table only past
// statements that neither read nor write what it touches, and never past an audited default.
TEST(SlikUpdateDefaultTable, PassesTakeOnlyStatementsThatMayMove) {
  using G = slik::pipeline::DefaultGuard;
  using I = DefaultInput;
  auto st = [](std::string_view number, std::string_view table, std::string_view join,
               std::string_view assignment, std::string_view condition, int audit = 0) {
    return DefaultStatement{number, 5, table, join, assignment, condition, G::kAlways, I::kNone, audit};
  };
  const DefaultStatement a = st("a", "nasabah", "", "t.x = 'A'", "{empty t.x}");
  const DefaultStatement b = st("b", "nasabah", "", "t.y = t.x", "{empty t.y}");
  const DefaultStatement other = st("o", "kredit", "", "t.z = '1'", "{empty t.z}");
  const DefaultStatement reads_y = st("r", "kredit", "JOIN {db}.nasabah AS n ON n.nasabah_id = t.nasabah_id",
                                      "t.z = n.y", "{empty t.z}");
  const DefaultStatement reads_w = st("w", "kredit", "JOIN {db}.nasabah AS n ON n.nasabah_id = t.nasabah_id",
                                      "t.z = n.w", "{empty t.z}");
  const DefaultStatement writes_x = st("x", "nasabah", "", "t.x = 'B'", "t.x = 'C'", 1);
  const DefaultStatement audited = st("d", "nasabah", "", "t.jenis_kelamin = 'L'", "{empty t.jenis_kelamin}", 1);
  const DefaultStatement reader = st("e", "nasabah", "JOIN {db}.kredit AS k ON k.nasabah_id = t.nasabah_id",
                                     "t.v = k.z", "{empty t.v}");
  const DefaultStatement two = st("2", "nasabah", "", "t.p = '', t.q = NULL", "{empty t.q}");
  struct Case {
    const char* name;
    std::vector<const DefaultStatement*> run;
    std::vector<std::vector<size_t>> passes;
  };
  const std::vector<Case> cases = {
      {"another table between", {&a, &other, &b}, {{0, 2}, {1}}},
      {"a join reading what it writes", {&a, &reads_y, &b}, {{0}, {1}, {2}}},
      {"a join reading another column", {&a, &reads_w, &b}, {{0, 2}, {1}}},
      {"an audited default between", {&a, &audited, &b}, {{0}, {1}, {2}}},
      {"a statement writing what it reads", {&a, &reader, &b}, {{0, 2}, {1}}},
      {"an earlier one of its table writes what it reads", {&b, &writes_x, &a}, {{0}, {1}, {2}}},
      {"a join waits for what it reads", {&other, &reader, &other}, {{0}, {1}, {2}}},
      {"two columns set at once run alone", {&a, &two, &b}, {{0, 2}, {1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanDefaultPasses(c.run), c.passes);
  }
  // The step's own table: whatever it merges, every audited default and every statement with a
  // join runs alone, and statement 9 waits for the audited 8 before it.
  std::vector<const DefaultStatement*> all;
  for (const DefaultStatement& s : DefaultStatements()) all.push_back(&s);
  const auto passes = PlanDefaultPasses(all);
  EXPECT_LT(passes.size(), all.size() * 2 / 3);
  size_t eight = 0, nine = 0;
  for (size_t u = 0; u < passes.size(); ++u)
    for (const size_t i : passes[u]) {
      if (passes[u].size() > 1) {
        EXPECT_EQ(all[i]->audit, 0) << all[i]->number;
        EXPECT_TRUE(all[i]->join.empty()) << all[i]->number;
        EXPECT_EQ(all[i]->table, all[passes[u].front()]->table) << all[i]->number;
      }
      if (all[i]->number == "8") eight = u;
      if (all[i]->number == "9") nine = u;
    }
  EXPECT_LT(eight, nine);
}

// The same core tables and audit entries whether the statements run one by one or in passes,
// on a fresh demo bank with chains inside one pass (an empty address that 50, 67, 68 and 86 each
// take from the one before, a value 51 fills before 70 copies it, marital codes 24 to 27).
TEST(SlikUpdateDefault, PassesWriteWhatTheStatementsOneByOneWrite) {
  UdBank bank;
  AddCustomers(bank, 50);
  bank.Exec("UPDATE kre_agunan SET slik_alamat_agunan = NULL, alamat_agunan = '' ORDER BY agunan_id LIMIT 5");
  bank.Exec("UPDATE kre_agunan SET slik_nilai_agunan_pelapor = NULL, nilai_agunan_bank = NULL "
            "ORDER BY agunan_id DESC LIMIT 5");
  bank.Exec("UPDATE nasabah SET slik_kode_status_perkawinan = NULL ORDER BY nasabah_id LIMIT 40");
  const std::vector<std::string> tables = {"nasabah", "kredit", "kre_agunan",
                                           "kre_kode_jenis_agunan", "sid_ref_sektor_ekonomi"};
  for (const std::string& t : tables) {
    bank.Exec("CREATE TABLE awal_" + t + " LIKE " + t);
    bank.Exec("INSERT INTO awal_" + t + " SELECT * FROM " + t);
  }
  std::string sums[2], entries[2];
  int updates[2] = {0, 0};
  for (const bool passes : {false, true}) {
    SCOPED_TRACE(passes ? "passes" : "one by one");
    for (const std::string& t : tables) {
      bank.Exec("DELETE FROM " + t);
      bank.Exec("INSERT INTO " + t + " SELECT * FROM awal_" + t);
    }
    const std::string before = bank.Scalar("SELECT COALESCE(MAX(id), 0) FROM " + bank.Audit());
    auto store = progress::NewStore();
    UpdateDefaultWorker worker(bank.Args(*store, true));
    worker.SetPasses(passes);
    LogCapture log;
    worker.Run(Context());
    bool merged = false;
    for (const std::string& line : log.Lines()) {
      if (line.find("[SLIK UpdateDefault]") == std::string::npos) continue;
      EXPECT_EQ(line.find("gagal"), std::string::npos) << line;
      const size_t at = line.find("✅ [SLIK UpdateDefault] #");
      if (at == std::string::npos || line.find("tidak ada yang berubah") != std::string::npos) continue;
      ++updates[passes];
      const std::string label = line.substr(at, line.find(' ', line.find('#')) - at);
      merged = merged || label.find('+') != std::string::npos;
    }
    EXPECT_EQ(merged, passes);
    for (const std::string& e :
         bank.Column("SELECT CONCAT_WS('|', modul, periode, prefix_table, form_code, table_name, "
                     "record_id, field_name, tipe_penyesuaian, nilai_awal, nilai_baru, keterangan) FROM " +
                     bank.Audit() + " WHERE id > " + before + " ORDER BY id"))
      entries[passes] += e + "\n";
    sums[passes] = bank.CoreChecksum();
  }
  EXPECT_EQ(sums[1], sums[0]);
  EXPECT_EQ(entries[1], entries[0]);
  EXPECT_GT(entries[0].size(), 0u);
  // Fewer UPDATEs wrote the same rows.
  EXPECT_LT(updates[1] * 3, updates[0] * 2) << updates[1] << " / " << updates[0];
}

// The statements that look a code up in a small reference table read the core table first, once,
// and take from the reference table the row the plain join took: the first in its own order, also
// when the reference table has no key and holds a second row for the same code.
TEST(SlikUpdateDefault, LookupsReadTheCoreTableOnceAndTakeThePlainJoinsRow) {
  UdBank bank;
  struct Case {
    const char* number;
    const char* table;
    const char* emptied;  // the column the lookup fills, emptied so that rows qualify ("" none)
    const char* source;   // the column of t matched with the reference table's key
    const char* ref;
    const char* ref_key;
    const char* ref_value;  // what the lookup takes from it
  };
  const std::vector<Case> cases = {
      {"18m", "nasabah", "slik_kode_bidang_usaha", "bidang_usaha", "sid_ref_sektor_ekonomi", "desc1", "kode_slik"},
      {"19m", "kredit", "slik_kode_sektor_ekonomi", "sektor_ekonomi", "sid_ref_sektor_ekonomi", "desc1", "kode_slik"},
      {"83", "kre_agunan", "slik_kode_jenis_agunan", "jenis_agunan_detail", "kre_kode_jenis_agunan",
       "kode_jenis_agunan", "kode_slik"},
      {"87", "nasabah", "slik_kode_pekerjaan", "sandi_pekerjaan", "sid_ref_pekerjaan", "desc1", "kode_slik"},
      {"88", "nasabah", "", "slik_kode_bidang_usaha", "slik_ref21_sektor_ekonomi", "kode_sektor_ekonomi_lama",
       "kode_sektor_ekonomi"},
  };
  const std::string db = "`" + bank.main() + "`";
  for (const Case& c : cases) {
    const DefaultStatement* st = nullptr;
    for (const DefaultStatement& s : DefaultStatements())
      if (s.number == c.number) st = &s;
    ASSERT_NE(st, nullptr) << c.number;
    ASSERT_EQ(st->table, c.table);
    const std::string set = slik::pipeline::ExpandDefaultSql(st->assignment, db);
    const std::string where = slik::pipeline::ExpandDefaultSql(st->condition, db);
    const std::string join = slik::pipeline::ExpandDefaultSql(st->join, db);
    std::string plain = join;
    ASSERT_EQ(plain.rfind("STRAIGHT_JOIN ", 0), 0u) << c.number;
    plain.replace(0, 14, "JOIN ");
    const std::string table = db + "." + c.table;
    auto update = [&](const std::string& j) {
      return "UPDATE " + table + " AS t " + j + " SET " + set + " WHERE " + where;
    };
    for (const bool keyless : {false, true}) {
      SCOPED_TRACE(std::string(c.number) + (keyless ? ", reference without key, a second row a code" : ""));
      if (keyless) {
        // The same rows without any key, then each code once more with another value after them.
        bank.Exec(std::string("CREATE TABLE ref_tanpa_kunci SELECT * FROM ") + c.ref);
        bank.Exec(std::string("CREATE TABLE ref_kedua SELECT * FROM ") + c.ref);
        bank.Exec(std::string("UPDATE ref_kedua SET ") + c.ref_value + " = REVERSE(" + c.ref_value + ")");
        bank.Exec(std::string("DROP TABLE ") + c.ref);
        bank.Exec(std::string("RENAME TABLE ref_tanpa_kunci TO ") + c.ref);
        bank.Exec(std::string("INSERT INTO ") + c.ref + " SELECT * FROM ref_kedua");
        bank.Exec("DROP TABLE ref_kedua");
      }
      // Rows that qualify, with a code the reference table knows.
      const std::string code = bank.Scalar(std::string("SELECT ") + c.ref_key + " FROM " + c.ref +
                                           " WHERE " + c.ref_key + " <> '' ORDER BY " + c.ref_key + " LIMIT 1");
      ASSERT_NE(code, "<null>");
      bank.Exec(std::string("UPDATE ") + c.table + " SET " + c.source + " = '" + code + "'" +
                (*c.emptied ? std::string(", ") + c.emptied + " = NULL" : std::string()) + " LIMIT 30");
      bank.Exec(std::string("CREATE TABLE awal SELECT * FROM ") + c.table);
      std::string sums[2];
      for (const bool lookup : {false, true}) {
        bank.Exec(std::string("DELETE FROM ") + c.table);
        bank.Exec(std::string("INSERT INTO ") + c.table + " SELECT * FROM awal");
        if (lookup && !keyless) {
          // The core table comes first in the plan, read once.
          const db::ResultSet plan = bank.pool()->Query("EXPLAIN " + update(join));
          ASSERT_FALSE(plan.rows.empty());
          size_t col = 0;
          for (; col < plan.columns.size() && plan.columns[col].name != "table"; ++col) {
          }
          ASSERT_LT(col, plan.columns.size());
          EXPECT_EQ(plan.rows[0][col].value_or(""), "t");
        }
        const db::ExecResult r = bank.pool()->Exec(update(lookup ? join : plain));
        EXPECT_GT(r.affected_rows, 0u) << (lookup ? "lookup" : "plain join");
        sums[lookup] = bank.pool()->Query(std::string("CHECKSUM TABLE ") + c.table + " EXTENDED")
                           .rows.at(0).at(1).value_or("<null>");
      }
      EXPECT_EQ(sums[1], sums[0]);
      bank.Exec(std::string("DELETE FROM ") + c.table);
      bank.Exec(std::string("INSERT INTO ") + c.table + " SELECT * FROM awal");
      bank.Exec("DROP TABLE awal");
    }
  }
}

}  // namespace
}  // namespace rovalt::testing
