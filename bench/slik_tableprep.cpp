// SLIK table preparation benchmark (driven by slik_tableprep.sh) on a generated demo bank:
// the "TablePrep" step of report 202512_0 phase by phase (previous month, report month,
// restructuring), with rows a second and the process's memory before and after; and the
// "UpdateDefault" step run twice, each statement beside the same UPDATE run bare on a scratch
// copy of its table made right before it, and on a running copy of its table that went through
// every earlier statement with the step (see UpdateDefaultBench).
//   run <main-db>              one whole TablePrep step, phases timed apart; one line per phase
//   update-default <main-db>   two UpdateDefault runs statement by statement (no passes); one
//                              line per statement and a summary
//   update-default-run <main-db>
//                              one UpdateDefault run, its seconds as "RESULT seconds=<s>"
//   update-default-until <main-db> <number>
//                              one UpdateDefault run up to right before statement <number>: the
//                              tables as that statement finds them, to look at from outside
#include <cctype>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

#include <spdlog/sinks/base_sink.h>

#include "bank_settings.h"
#include "bench_env.h"
#include "modules/common/audit_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "modules/slik/pipeline/update_default_worker.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/progress/progress.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

// Keeps the step's log lines instead of printing them: the per-statement rows and the audit
// counts are read from what the step itself logs.
class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(lines_);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.emplace_back(msg.payload.data(), msg.payload.size());
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

// One statement of one run as measured here.
struct StatementFigures {
  double step_ms = -1;     // hook to next hook: input reads, audit snapshot and entries, UPDATE
  double update_ms = -1;   // the UPDATE alone, as the step logged it
  long rows = -1;          // changed rows, as the step logged them
  long audit = 0;          // audit entries written before it
  std::string state = "-"; // "ok", "dilewati", "gagal"
  double scratch_ms = -1;  // the statement's own UPDATE run bare on a scratch copy
  long scratch_rows = -1;  // the rows that UPDATE changed (the same as the step's)
  double shadow_ms = -1;   // the same UPDATE on the running copy of its table
  long shadow_rows = -1;
};

// The first column the assignment sets ("t.col = ...").
std::string AssignedColumn(std::string_view assignment) {
  if (assignment.substr(0, 2) != "t.") return "";
  size_t end = 2;
  while (end < assignment.size() &&
         (std::isalnum(static_cast<unsigned char>(assignment[end])) || assignment[end] == '_'))
    ++end;
  return std::string(assignment.substr(2, end - 2));
}

double Ms(Clock::time_point start) { return Seconds(start) * 1000.0; }

// The bank, its settings and audit log as the UpdateDefault step of report 202512_0 takes them.
struct UpdateDefaultBank {
  explicit UpdateDefaultBank(const std::string& main_db)
      : pool(db::Pool::Create(Account(main_db))), rep(main_db + "_pelaporan"), audit(pool, rep) {
    settings.Read(*pool, main_db);
    pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(rep));
    audit.EnsureTable(Context());
  }
  // The step's arguments, its progress kept in `store`.
  slik::pipeline::StepArgs Args(progress::Store& store) {
    slik::pipeline::StepArgs args;
    args.pool = pool;
    args.db_pelaporan = rep;
    args.periode = "202512";
    args.prefix_table = "202512_0";
    args.hitung_debius = "YA";
    args.sys_param = &settings;
    args.audit = &audit;
    args.store = &store;
    return args;
  }

  std::shared_ptr<db::Pool> pool;
  const std::string rep;
  BankSettings settings;
  service::AuditService audit;
};

int UpdateDefaultBench(const std::string& main_db) {
  using slik::pipeline::DefaultStatement;
  UpdateDefaultBank bank(main_db);
  auto& pool = bank.pool;
  auto& settings = bank.settings;
  const std::string& rep = bank.rep;
  const std::string core_quoted = db::QuoteDatabase(main_db);
  const std::string scratch = db::QuoteIdent(rep, "bench_update_default_scratch");

  auto sink = std::make_shared<CaptureSink>();
  logger::Get()->sinks().clear();
  logger::Get()->sinks().push_back(sink);

  const auto statements = slik::pipeline::DefaultStatements();
  std::map<std::string, size_t> index;
  for (size_t i = 0; i < statements.size(); ++i) index[std::string(statements[i].number)] = i;

  // The value a statement takes from outside its row, resolved from the same settings and
  // tables the step reads: the bound "?" value, or the city column for {kota}.
  auto upper_is_ya = [](std::string v) {
    for (char& ch : v) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return v == "YA";
  };
  auto first_value = [&](const std::string& sql) {
    const db::ResultSet r = pool->Query(sql);
    return r.rows.empty() || r.rows[0].empty() ? std::string() : r.rows[0][0].value_or("");
  };
  auto input_of = [&](const DefaultStatement& s) -> std::string {
    using slik::pipeline::DefaultInput;
    switch (s.input) {
      case DefaultInput::kNone: return "";
      case DefaultInput::kKtpCode:
        return first_value("SELECT TRIM(jenis_id) FROM " +
                           db::QuoteIdent(main_db, "css_kode_jenis_identitas") +
                           " WHERE nama_identitas = 'KTP' ORDER BY jenis_id LIMIT 1") == "1"
                   ? "1"
                   : "2";
      case DefaultInput::kPenjaminDefault: return settings.Get("CSS_KODE_IDENTITAS_PENJAMIN_DEFAULT");
      case DefaultInput::kKotaKabColumn:
        return upper_is_ya(settings.Get("SLIK_D01_KOTA_KAB_MENGACU_KE_KOTA_KAB_USAHA")) ? "kota_kab"
                                                                                      : "kota_kab_usaha";
      case DefaultInput::kBankCode: {
        const std::string code = settings.Get("LBI_SANDI_BANK");
        return !code.empty() ? code
                             : first_value("SELECT sandi_bank FROM " +
                                           db::QuoteIdent(main_db, "app_kode_kantor") +
                                           " ORDER BY kode_kantor LIMIT 1");
      }
      case DefaultInput::kKabDefault: return settings.Get("CSS_SETTING_KODE_KAB_DEFAULT");
    }
    return "";
  };

  // The statement's own assignment (its SET expression, join and condition, the same bound
  // value) run bare on `target`, a copy of its table holding the rows the table holds right
  // before the statement, so it changes the rows the statement changes.
  auto bare_update = [&](const DefaultStatement& s, const std::string& target) {
    using slik::pipeline::DefaultInput;
    const std::string input = input_of(s);
    const std::string kota = s.input == DefaultInput::kKotaKabColumn ? input : "kota_kab_usaha";
    std::string sql = "UPDATE " + target + " AS t";
    if (!s.join.empty()) sql += " " + slik::pipeline::ExpandDefaultSql(s.join, core_quoted, kota);
    sql += " SET " + slik::pipeline::ExpandDefaultSql(s.assignment, core_quoted, kota) + " WHERE (" +
           slik::pipeline::ExpandDefaultSql(s.condition, core_quoted, kota) + ")";
    std::vector<db::Value> args;
    if (s.input != DefaultInput::kNone && s.input != DefaultInput::kKotaKabColumn)
      args.emplace_back(input);
    const auto t0 = Clock::now();
    const db::ExecResult r = pool->Exec(sql, args);
    return std::make_pair(Ms(t0), static_cast<long>(r.affected_rows));
  };
  auto copy_table = [&](const std::string& target, std::string_view table) {
    pool->Exec("DROP TABLE IF EXISTS " + target);
    pool->Exec("CREATE TABLE " + target + " LIKE " + db::QuoteIdent(main_db, table));
    pool->Exec("INSERT INTO " + target + " SELECT * FROM " + db::QuoteIdent(main_db, table));
  };
  // The server's own cost of what the statement writes on a table fresh from a copy: one made
  // right before the statement, so its pages are packed as a bulk insert packs them.
  auto scratch_update = [&](const DefaultStatement& s) {
    copy_table(scratch, s.table);
    const auto figures = bare_update(s, scratch);
    pool->Exec("DROP TABLE " + scratch);
    return figures;
  };
  // The same cost on a table whose pages went through what the step's table went through: a
  // copy of each table made before the first run, which then takes every statement the step ran
  // (none it passed over), in the same order over both runs. A row grown in place is written
  // anew at the free end of its page, and a page without room there is compacted first: on a
  // copy packed afresh each page keeps a sixteenth free in one piece, on pages that earlier
  // defaults filled nearly every grown row compacts its page (measured on kredit, #17: pages
  // 96.6% full took 1.9 s and some 250 MB of redo, the packed copy 1.0 s and 85 MB, pages split
  // to half full 0.5 s; the undo still to be purged made no difference). A table packed afresh
  // before each statement never pays for that, the step always does. A statement is timed there
  // once the step is past it (the copy is then as the step's table was before it; it changes its
  // own table only).
  std::map<std::string, std::string> shadows;
  for (const DefaultStatement& s : statements) {
    std::string& name = shadows[std::string(s.table)];
    if (!name.empty()) continue;
    name = db::QuoteIdent(rep, "bench_update_default_shadow_" + std::string(s.table));
    copy_table(name, s.table);
  }

  const std::regex done_re(R"(#(\S+) \S+: (\d+) baris \((\d+) ms\))");
  const std::regex skip_re(R"(#(\S+) \S+ dilewati)");
  const std::regex fail_re(R"(#(\S+) \S+ gagal: (.*))");
  const std::regex audit_re(R"(Berhasil mencatat (\d+) )");

  std::vector<std::vector<StatementFigures>> runs(
      2, std::vector<StatementFigures>(statements.size()));
  std::vector<double> run_seconds(2);
  std::vector<std::string> failures;
  for (int run = 0; run < 2; ++run) {
    auto store = progress::NewStore();
    slik::pipeline::UpdateDefaultWorker worker(bank.Args(*store));
    // Statement by statement: each one's own cost beside its bare UPDATE (the step as it runs,
    // in passes, is timed whole by update-default-run).
    worker.SetPasses(false);
    auto& figs = runs[run];
    long current = -1;
    Clock::time_point started;
    double scratch_total = 0;
    // The statement the step finished last, timed on its table's running copy unless the step
    // passed over it or it failed there.
    auto shadow_last = [&] {
      if (current < 0) return;
      StatementFigures& f = figs[current];
      if (f.state != "ok") return;
      const DefaultStatement& s = statements[current];
      const auto t0 = Clock::now();
      try {
        std::tie(f.shadow_ms, f.shadow_rows) = bare_update(s, shadows.at(std::string(s.table)));
      } catch (const std::exception& e) {
        failures.push_back("jalan " + std::to_string(run + 1) + " bayangan #" +
                           std::string(s.number) + ": " + e.what());
      }
      scratch_total += Seconds(t0);
    };
    // Lines logged since the last hook belong to the statement that ran in between.
    auto settle = [&] {
      for (const std::string& line : sink->Take()) {
        std::smatch m;
        if (std::regex_search(line, m, done_re) && index.count(m[1])) {
          auto& f = figs[index[m[1]]];
          f.rows = std::stol(m[2]);
          f.update_ms = std::stod(m[3]);
          f.state = "ok";
        } else if (std::regex_search(line, m, skip_re) && index.count(m[1])) {
          figs[index[m[1]]].state = "dilewati";
        } else if (std::regex_search(line, m, fail_re) && index.count(m[1])) {
          figs[index[m[1]]].state = "gagal";
          failures.push_back("jalan " + std::to_string(run + 1) + " #" + m[1].str() + ": " +
                             m[2].str());
        } else if (std::regex_search(line, m, audit_re) && current >= 0) {
          figs[current].audit += std::stol(m[1]);
        } else if (line.find("⚠️") != std::string::npos || line.find("❌") != std::string::npos) {
          failures.push_back("jalan " + std::to_string(run + 1) + ": " + line);
        }
      }
      if (current >= 0) figs[current].step_ms = Ms(started);
    };
    worker.SetStatementHook([&](std::string_view number, const Context&) {
      settle();
      shadow_last();
      current = static_cast<long>(index.at(std::string(number)));
      const auto t0 = Clock::now();
      try {
        std::tie(figs[current].scratch_ms, figs[current].scratch_rows) =
            scratch_update(statements[current]);
      } catch (const std::exception& e) {
        failures.push_back("jalan " + std::to_string(run + 1) + " salinan #" +
                           std::string(number) + ": " + e.what());
      }
      scratch_total += Seconds(t0);
      started = Clock::now();
    });
    const auto all = Clock::now();
    worker.Run(Context());
    settle();
    const double step_seconds = Seconds(all) - scratch_total;
    shadow_last();
    run_seconds[run] = step_seconds;
  }
  pool->Exec("DROP TABLE IF EXISTS " + scratch);
  for (const auto& [table, name] : shadows) pool->Exec("DROP TABLE IF EXISTS " + name);

  auto ratio_to = [](const StatementFigures& f, double base) {
    return f.step_ms / (base > 0.05 ? base : 0.05);
  };
  // Per run and yardstick (the fresh copy, the running copy): statements above 2x, and how many
  // of them are under 10 ms on both sides (noise).
  int above[2][2] = {{0, 0}, {0, 0}}, small[2][2] = {{0, 0}, {0, 0}};
  long rows[2] = {0, 0}, audits[2] = {0, 0};
  std::string flagged[2][2];
  const char* yardstick[2] = {"salinan", "bayangan"};
  for (size_t i = 0; i < statements.size(); ++i) {
    const DefaultStatement& s = statements[i];
    char line[512];
    std::snprintf(line, sizeof line, "UpdateDefault #%-3s %-22s %-30s %-10s",
                  std::string(s.number).c_str(), std::string(s.table).c_str(),
                  AssignedColumn(s.assignment).c_str(),
                  s.join.empty() ? "WHERE" : "JOIN+WHERE");
    std::cout << line;
    std::string marks[2];
    for (int run = 0; run < 2; ++run) {
      const StatementFigures& f = runs[run][i];
      rows[run] += f.rows > 0 ? f.rows : 0;
      audits[run] += f.audit;
      if (f.state != "ok" || f.scratch_ms < 0) {
        std::snprintf(line, sizeof line, " | jalan %d: %-8s salinan %8.1f ms", run + 1,
                      f.state.c_str(), f.scratch_ms);
      } else {
        const double base[2] = {f.scratch_ms, f.shadow_ms};
        const long base_rows[2] = {f.scratch_rows, f.shadow_rows};
        double r[2] = {0, 0};
        for (int y = 0; y < 2; ++y) {
          if (base[y] < 0) continue;
          r[y] = ratio_to(f, base[y]);
          if (r[y] > 2) {
            ++above[y][run];
            if (f.step_ms < 10 && base[y] < 10) ++small[y][run];
            flagged[y][run] += (flagged[y][run].empty() ? "#" : " #") + std::string(s.number);
            marks[y] += marks[y].empty() ? std::string("  [> 2x ") + yardstick[y] + " jalan " +
                                               std::to_string(run + 1)
                                         : "+" + std::to_string(run + 1);
          }
          if (base_rows[y] != f.rows)
            failures.push_back("jalan " + std::to_string(run + 1) + " #" + std::string(s.number) +
                               ": " + yardstick[y] + " mengubah " + std::to_string(base_rows[y]) +
                               " baris, langkah " + std::to_string(f.rows));
        }
        std::snprintf(line, sizeof line,
                      " | jalan %d: %8.1f ms (UPDATE %6.0f ms) %6ld baris audit %5ld, "
                      "salinan %8.1f ms %6ld baris = %5.2fx, bayangan %8.1f ms = %5.2fx",
                      run + 1, f.step_ms, f.update_ms, f.rows, f.audit, f.scratch_ms,
                      f.scratch_rows, r[0], f.shadow_ms, r[1]);
      }
      std::cout << line;
    }
    for (const std::string& m : marks) std::cout << (m.empty() ? "" : m + "]");
    std::cout << "\n";
  }
  for (const std::string& f : failures) std::cout << "UpdateDefault peringatan " << f << "\n";
  std::printf("UpdateDefault jalan 1: %.2f s, %ld baris diubah, %ld entri audit; jalan 2: %.2f s, "
              "%ld baris, %ld entri audit (tanpa waktu salinan)\n",
              run_seconds[0], rows[0], audits[0], run_seconds[1], rows[1], audits[1]);
  for (int y = 0; y < 2; ++y)
    for (int run = 0; run < 2; ++run)
      std::printf("UpdateDefault ringkasan jalan %d terhadap %s: %d dari %zu pernyataan di atas "
                  "2x (target 0)%s%s; %d di antaranya di bawah 10 ms di kedua sisi\n",
                  run + 1, yardstick[y], above[y][run], statements.size(),
                  flagged[y][run].empty() ? "" : ": ", flagged[y][run].c_str(), small[y][run]);
  if (rows[0] == 0)
    std::cout << "UpdateDefault catatan: jalan 1 tidak mengubah baris: bank ini sudah "
                 "dinormalisasi oleh jalan sebelumnya (ROVALT_BENCH_FRESH=1 membuat bank baru)\n";
  return 0;
}

// Runs the step on the bank as it stands up to right before statement `number` and stops
// there, the earlier statements written as the step writes them: what a single statement costs
// on the table they left can then be looked at from outside.
int UpdateDefaultUntil(const std::string& main_db, const std::string& number) {
  UpdateDefaultBank bank(main_db);
  auto store = progress::NewStore();
  slik::pipeline::UpdateDefaultWorker worker(bank.Args(*store));
  // One statement at a time, so that the step stops with exactly the statements before it done.
  worker.SetPasses(false);
  std::stop_source stop;
  bool reached = false;
  worker.SetStatementHook([&](std::string_view n, const Context&) {
    if (n != number) return;
    reached = true;
    stop.request_stop();
  });
  const auto t0 = Clock::now();
  try {
    worker.Run(Context(stop.get_token()));
  } catch (const std::exception&) {
    if (!reached) throw;
  }
  std::cout << "UpdateDefault sampai #" << number << (reached ? "" : " (tidak ada)") << ": "
            << Seconds(t0) << " s\n";
  return reached ? 0 : 1;
}

int UpdateDefaultOnce(const std::string& main_db) {
  UpdateDefaultBank bank(main_db);
  auto store = progress::NewStore();
  slik::pipeline::UpdateDefaultWorker worker(bank.Args(*store));
  const auto t0 = Clock::now();
  worker.Run(Context());
  std::printf("RESULT seconds=%.4f\n", Seconds(t0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "update-default") return UpdateDefaultBench(argv[2]);
  if (argc >= 3 && std::string(argv[1]) == "update-default-run") return UpdateDefaultOnce(argv[2]);
  if (argc >= 4 && std::string(argv[1]) == "update-default-until")
    return UpdateDefaultUntil(argv[2], argv[3]);
  if (argc < 3 || std::string(argv[1]) != "run") {
    std::cerr << "pemakaian: bench_slik_tableprep run|update-default|update-default-run <main-db> | "
                 "update-default-until <main-db> <nomor>\n";
    return 2;
  }
  const std::string main_db = argv[2];
  auto pool = db::Pool::Create(Account(main_db));
  BankSettings settings;
  settings.Read(*pool, main_db);
  pool->Exec("CREATE DATABASE IF NOT EXISTS `" + main_db + "_pelaporan`");
  auto store = progress::NewStore();
  slik::pipeline::StepArgs args;
  args.pool = pool;
  args.db_pelaporan = main_db + "_pelaporan";
  args.periode = "202512";
  args.prefix_table = "202512_0";
  args.hitung_debius = "YA";
  args.sys_param = &settings;
  args.store = store.get();
  slik::pipeline::TablePrepWorker worker(args);
  const Context ctx;

  const long rss0 = RssKiB();
  auto phase = [&](const char* name, const std::function<void()>& fn, bool rows) {
    const auto start = Clock::now();
    fn();
    const double s = Seconds(start);
    std::cout << "TablePrep " << name << ": " << s << " s";
    if (rows) {
      const auto& n = worker.LastCounters();
      std::cout << " (salin nominatif " << n.stream_seconds << " s, debius " << n.debius_seconds
                << " s, lain " << s - n.stream_seconds - n.debius_seconds << " s), dibaca "
                << n.read << ", masuk " << n.inserted << " = "
                << static_cast<long>(n.inserted / (n.stream_seconds > 0 ? n.stream_seconds : 1e-9))
                << " baris/s salin";
    }
    std::cout << ", RSS " << RssKiB() << " KiB (puncak " << PeakRssKiB() << " KiB)\n";
  };
  const auto all = Clock::now();
  phase("periode 202511", [&] { worker.processPeriode(ctx, "202511", "202511_0"); }, true);
  phase("periode 202512", [&] { worker.processPeriode(ctx, "202512", "202512_0"); }, true);
  phase("restrukturisasi", [&] { worker.processRestrukturisasi(ctx); }, false);
  std::cout << "TablePrep total: " << Seconds(all) << " s; memori naik "
            << (PeakRssKiB() - rss0) << " KiB di atas " << rss0 << " KiB awal\n";
  return 0;
}
