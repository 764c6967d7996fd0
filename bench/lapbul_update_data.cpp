// LAPBUL update-data benchmark (driven by lapbul_update_data.sh): the thirty steps of the
// pipeline on report 202512_0 of a generated bank after its ledger forms, next to the bare
// grouped scans of the detail forms it reconciles. Each mode runs in a process of its own so
// that its peak memory is its own:
//   setup       register + report 202512_0 of the bench bank (made anew)
//   ledger      Forms 01, 02 and 011 computed from the ledger, one after the other
//   reference   one grouped scan per detail form summing per office every column the pipeline
//               sums, one warm-up then the median of 3 of the scans together
//   disturb     1 % of the rows of Forms 06, 06_1, 11 and 12 changed, so that the plugs run
//   run LABEL   the pipeline through the engine: wall time, time per step, peak memory growth
//   snapshot    a copy of the report's tables and audit entries in the database <bank>_udsnap
//               (ROVALT_BENCH_SNAPSHOT names another, so that several states can be kept)
//   restore     the report's tables and audit entries put back from that copy
//   checksum    CHECKSUM TABLE of every table of the report and a digest of its audit entries
//               (in order, without id and time), so that two builds' runs from one snapshot
//               can be compared
// Lines "key=value" carry the figures for the script; the others are for the reader.
// The bank comes from ROVALT_BENCH_DB (and its _sys, _pelaporan), the server account from
// ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD.
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_env.h"
#include "lapbul_bench.h"
#include "modules/common/acc_service.h"
#include "modules/common/audit_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/update_data/update_data.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;
using namespace std::chrono_literals;

const std::string kMain = Env("ROVALT_BENCH_DB", "rovalt_bench_lapbul_ud");
const std::string kSys = kMain + "_sys";
const std::string kRep = kMain + "_pelaporan";

std::string T(const std::string& form) {
  return db::QuoteIdent(kRep, "202512_0_lbi_2018_" + form);
}

// The detail forms the pipeline reads, with the office column and every sum it takes of them.
struct Scan {
  const char* form;
  const char* office;
  const char* sums;
};
const Scan kScans[] = {
    {"05", "sandi_kantor",
     "SUM(jumlah), SUM(cad_kerugian_penurunan), SUM(pend_bunga_dlm_penyelesaian), SUM(pbyad)"},
    {"06", "sandi_kantor",
     "SUM(baki_debet), SUM(provisi_belum_diamor), SUM(biaya_trans_blm_diamor), "
     "SUM(pend_bunga_ditguhkan), SUM(cad_kerugian_restruk), SUM(cad_kerugian_penurunan), "
     "SUM(pbyad), SUM(longgar_tarik), SUM(pend_bunga_dlm_p)"},
    {"06_1", "sandi_kantor", "SUM(nilai_yg_diperhtngkan_liq), SUM(nilai_yg_dperhtngkan_non_liq)"},
    {"07", "sandi_kantor", "SUM(jumlah)"},
    {"08", "sandi_kantor",
     "SUM(biaya_perolehan), SUM(akum_penyusutan), SUM(akum_kerugian_penurunan_nilai)"},
    {"09", "sandi_kantor", "SUM(jumlah)"},
    {"10", "sandi_kantor", "SUM(jumlah)"},
    {"11", "sandi_kantor", "SUM(nominal), SUM(biaya_transaksi)"},
    {"12", "sandi_kantor", "SUM(nominal), SUM(biaya_transaksi)"},
    {"13", "sandi_kantor", "SUM(nominal), SUM(biaya_transaksi)"},
    {"14", "sandi_kantor", "SUM(jumlah)"},
    {"15", "sandi_kantor", "SUM(saldo_pokok), SUM(tgk_bunga)"},
    {"17", "sandi_kantor", "SUM(jumlah)"},
    {"00_7", "kode_kantor",
     "SUM(baki_debet), SUM(biaya_trans_belum_diamort), SUM(diskonto_belum_diamortisasi)"},
};
// The forms whose rows the pipeline's work grows with (the per-row figures divide by these).
const char* const kCounted[] = {"06", "06_1", "11", "12"};

int64_t Count(db::Pool& pool, const std::string& form) {
  return std::stoll(pool.Query("SELECT COUNT(*) FROM " + T(form)).rows.at(0).at(0).value_or("0"));
}

int64_t CountedRows(db::Pool& pool) {
  int64_t rows = 0;
  for (const char* f : kCounted) rows += Count(pool, f);
  return rows;
}

int Reference() {
  auto pool = db::Pool::Create(Account(kMain));
  std::vector<double> runs;
  for (int round = 0; round < 4; ++round) {  // the first warms the server up, untimed
    db::Conn conn = pool->Acquire();
    const auto start = Clock::now();
    for (const Scan& s : kScans)
      conn.Stream(
          std::string("SELECT ") + s.office + ", " + s.sums + " FROM " + T(s.form) +
              " GROUP BY " + s.office,
          {}, [](const std::vector<db::Column>&) {}, [](const db::Row&) { return true; });
    if (round > 0) runs.push_back(Seconds(start));
  }
  std::sort(runs.begin(), runs.end());
  std::printf("acuan: %zu pindaian berkelompok, median %.3f s (%.3f/%.3f/%.3f)\n",
              std::size(kScans), runs[1], runs[0], runs[1], runs[2]);
  std::string counts;
  for (const char* f : kCounted)
    counts += std::string(counts.empty() ? "" : ", ") + "Form " + f + " " +
              std::to_string(Count(*pool, f));
  std::printf("baris: %s\n", counts.c_str());
  std::printf("reference_s=%.3f\nrows=%lld\n", runs[1],
              static_cast<long long>(CountedRows(*pool)));
  return 0;
}

// The bench bank's configuration and the engine over it.
struct Engine : BankConfig {
  Engine() : BankConfig(kMain, kSys, "ud", 44594), sysparam(*cfg, pools), acc(*cfg, pools, sysparam) {
    pool = db::Pool::Create(Account(kMain));
    target = std::make_shared<lapbul::TargetHolder>(pool, kMain);
    worker = std::make_unique<lapbul::WorkerService>(target);
    worker->SetServices(&acc, &sysparam);
    audit = std::make_unique<service::AuditService>(pool, kRep);
    audit->EnsureTable(Context());
    worker->SetAuditService(audit.get());
  }
  ~Engine() {
    worker.reset();
    audit.reset();
  }
  progress::ProgressState RunJob(const std::string& code) {
    if (!worker->Start(code, "202512", "202512_0")) {
      progress::ProgressState p;
      p.status = "error";
      p.message = "tidak dapat dimulai";
      return p;
    }
    while (worker->IsRunning(code)) std::this_thread::sleep_for(5ms);
    return worker->GetProgress(code);
  }

  service::SysParamService sysparam;
  service::AccService acc;
  db::PoolPtr pool;
  std::shared_ptr<lapbul::TargetHolder> target;
  std::unique_ptr<service::AuditService> audit;
  std::unique_ptr<lapbul::WorkerService> worker;
};

int Ledger() {
  logger::Get()->sinks().clear();
  Engine e;
  for (const char* code : {"01", "02", "011"}) {
    const auto start = Clock::now();
    const progress::ProgressState p = e.RunJob(code);
    std::printf("  Form %-4s %.3f s %s\n", code, Seconds(start), p.status.c_str());
    if (p.status != "done") {
      std::fprintf(stderr, "Form %s: %s\n", code, p.message.c_str());
      return 1;
    }
  }
  return 0;
}

int Disturb() {
  auto pool = db::Pool::Create(Account(kMain));
  // One row in a hundred of each form, by id: savings and deposits up, loans half up (below
  // their ceiling) and half down, collateral values up.
  const std::pair<const char*, const char*> kChanges[] = {
      {"11", "nominal = nominal + 1000"},
      {"12", "nominal = nominal + 5000"},
      {"06",
       "baki_debet = GREATEST(baki_debet + IF(MOD(id, 200) = 0, -700, 300), 0), plafond_awal = "
       "GREATEST(plafond_awal, baki_debet + 1000)"},
      {"06_1", "nilai_yg_diperhtngkan_liq = COALESCE(nilai_yg_diperhtngkan_liq, 0) + 100"},
  };
  int64_t changed = 0;
  for (const auto& [form, set] : kChanges) {
    const db::ExecResult r =
        pool->Exec("UPDATE " + T(form) + " SET " + set + " WHERE MOD(id, 100) = 0");
    std::printf("  Form %-4s %lld baris diubah\n", form, static_cast<long long>(r.affected_rows));
    changed += static_cast<int64_t>(r.affected_rows);
  }
  std::printf("disturbed=%lld\n", static_cast<long long>(changed));
  return 0;
}

const std::string kSnap = Env("ROVALT_BENCH_SNAPSHOT", (kMain + "_udsnap").c_str());

// The report's tables, by name.
std::vector<std::string> ReportTables(db::Pool& pool, const std::string& schema) {
  std::vector<std::string> out;
  for (const db::Row& r : pool.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                     "TABLE_SCHEMA = ? AND TABLE_NAME LIKE '202512\\_0\\_%' "
                                     "ORDER BY 1",
                                     {schema})
                              .rows)
    out.push_back(r.at(0).value_or(""));
  return out;
}

// Copies the report's tables of `from` into `to` (made anew) and its audit entries.
void CopyReport(db::Pool& pool, const std::string& from, const std::string& to) {
  for (const std::string& t : ReportTables(pool, from)) {
    pool.Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(to, t));
    pool.Exec("CREATE TABLE " + db::QuoteIdent(to, t) + " LIKE " + db::QuoteIdent(from, t));
    pool.Exec("INSERT INTO " + db::QuoteIdent(to, t) + " SELECT * FROM " + db::QuoteIdent(from, t));
  }
  const std::string audit = "sys_audit_adjustment";
  pool.Exec("CREATE TABLE IF NOT EXISTS " + db::QuoteIdent(to, audit) + " LIKE " +
            db::QuoteIdent(from, audit));
  pool.Exec("DELETE FROM " + db::QuoteIdent(to, audit) + " WHERE prefix_table = '202512_0'");
  pool.Exec("INSERT INTO " + db::QuoteIdent(to, audit) + " SELECT * FROM " +
            db::QuoteIdent(from, audit) + " WHERE prefix_table = '202512_0'");
}

int Snapshot(bool restore) {
  auto pool = db::Pool::Create(Account(kMain));
  pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(kSnap));
  if (restore) {
    const size_t n = ReportTables(*pool, kSnap).size();
    if (n == 0) throw Error("belum ada salinan di " + kSnap);
    CopyReport(*pool, kSnap, kRep);
    std::printf("restore: %zu tabel dari %s\n", n, kSnap.c_str());
  } else {
    for (const std::string& t : ReportTables(*pool, kSnap))
      pool->Exec("DROP TABLE " + db::QuoteIdent(kSnap, t));
    CopyReport(*pool, kRep, kSnap);
    std::printf("snapshot: %zu tabel ke %s\n", ReportTables(*pool, kSnap).size(), kSnap.c_str());
  }
  return 0;
}

int Checksums() {
  auto pool = db::Pool::Create(Account(kMain));
  for (const std::string& t : ReportTables(*pool, kRep))
    std::printf("checksum_%s=%s\n", t.c_str(),
                pool->Query("CHECKSUM TABLE " + db::QuoteIdent(kRep, t))
                    .rows.at(0)
                    .at(1)
                    .value_or("")
                    .c_str());
  uint64_t digest = 1469598103934665603ull;  // FNV-1a over the entries' fields in order
  size_t entries = 0;
  for (const db::Row& r :
       pool->Query("SELECT modul, periode, prefix_table, form_code, table_name, record_id, "
                   "field_name, tipe_penyesuaian, nilai_awal, nilai_baru, keterangan FROM " +
                   db::QuoteIdent(kRep, "sys_audit_adjustment") +
                   " WHERE prefix_table = '202512_0' ORDER BY id")
           .rows) {
    ++entries;
    for (const auto& v : r) {
      for (unsigned char c : v.value_or("\x01NULL")) digest = (digest ^ c) * 1099511628211ull;
      digest = (digest ^ 0x1f) * 1099511628211ull;
    }
  }
  std::printf("audit_entries=%zu\naudit_digest=%016llx\n", entries,
              static_cast<unsigned long long>(digest));
  return 0;
}

// Stamps the pipeline's Start and Done lines as the progress store logs them.
class StepClock : public spdlog::sinks::base_sink<std::mutex> {
 public:
  struct Mark {
    Clock::time_point at;
    bool start;
    std::string step;
  };
  std::vector<Mark> Marks() {
    std::lock_guard lock(mutex_);
    return marks_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const auto now = Clock::now();
    const std::string line(msg.payload.data(), msg.payload.size());
    for (const auto& [head, start] : {std::pair{"⏳ Start [", true}, std::pair{"✅ Done [", false}}) {
      const size_t at = line.find(head);
      if (at == std::string::npos) continue;
      const size_t from = at + std::string(head).size();
      const size_t to = line.rfind("] ");
      if (to == std::string::npos || to < from) continue;
      marks_.push_back({now, start, line.substr(from, to - from)});
    }
  }
  void flush_() override {}

 private:
  std::vector<Mark> marks_;
};

int RunPipeline(const std::string& label) {
  auto clock = std::make_shared<StepClock>();
  auto log = logger::Get();
  log->sinks().clear();
  log->sinks().push_back(clock);

  Engine e;
  const int64_t rows = CountedRows(*e.pool);
  {
    // A few open connections before the clock starts.
    db::Conn c1 = e.pool->Acquire();
    db::Conn c2 = e.pool->Acquire();
  }
  const long base = RssKiB();
  const auto start = Clock::now();
  const progress::ProgressState p = e.RunJob("updateData");
  const double total = Seconds(start);
  const long peak = PeakRssKiB();

  const auto& steps = lapbul::update_data::Steps();
  std::map<std::string, size_t> index;  // every step's name is its own
  for (size_t i = 0; i < steps.size(); ++i) index[steps[i].name] = i;
  std::vector<double> seconds(steps.size(), 0);
  std::map<std::string, Clock::time_point> open;
  for (const StepClock::Mark& m : clock->Marks()) {
    if (m.start) {
      open[m.step] = m.at;
    } else if (auto it = open.find(m.step); it != open.end() && index.count(m.step)) {
      seconds[index[m.step]] = std::chrono::duration<double>(m.at - it->second).count();
    }
  }
  const int64_t entries = std::stoll(
      e.pool
          ->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(kRep, "sys_audit_adjustment") +
                  " WHERE prefix_table = '202512_0' AND tipe_penyesuaian = 'PENYESUAIAN_SELISIH'")
          .rows.at(0)
          .at(0)
          .value_or("0"));
  std::printf("%s: %s dalam %.3f s, %lld baris (06+06_1+11+12), %lld entri koreksi, puncak RSS %ld "
              "MiB (+%.1f MiB)\n",
              label.c_str(), p.status.c_str(), total, static_cast<long long>(rows),
              static_cast<long long>(entries), peak / 1024, (peak - base) / 1024.0);
  for (size_t i = 0; i < steps.size(); ++i)
    std::printf("  %2zu %-64s %8.3f s\n", i + 1, steps[i].name, seconds[i]);
  std::printf("total_s=%.3f\nrows=%lld\ngrowth_kib=%ld\nentries=%lld\nstatus=%s\n", total,
              static_cast<long long>(rows), peak - base, static_cast<long long>(entries),
              p.status.c_str());
  for (size_t i = 0; i < steps.size(); ++i) std::printf("step_%zu=%.4f\n", i + 1, seconds[i]);
  if (p.status != "done") std::fprintf(stderr, "updateData: %s\n", p.message.c_str());
  return p.status == "done" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "setup") return SetupReport202512(kMain);
    if (mode == "ledger") return Ledger();
    if (mode == "reference") return Reference();
    if (mode == "disturb") return Disturb();
    if (mode == "run" && argc > 2) return RunPipeline(argv[2]);
    if (mode == "snapshot" || mode == "restore") return Snapshot(mode == "restore");
    if (mode == "checksum") return Checksums();
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "mode: setup | ledger | reference | disturb | run LABEL | snapshot | restore | "
               "checksum\n";
  return 2;
}
