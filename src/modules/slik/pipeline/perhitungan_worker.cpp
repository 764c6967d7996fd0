/*
 * Calculates one report instance and stores its segment rows through the shared FunctionSlik
 * writers. Run opens the writers, ensures the indexes, loads the caches in parallel and then
 * splits: a paid-off report goes through processLunasSaja and the data update step, any other
 * report through RunMonthly. A monthly run sends its slow core reads out before the caches load,
 * streams the account query through the builders and then adds the side phases in a fixed order.
 * Both paths flush first and commit after, so an exception before CommitWriters rolls the segment
 * tables back. Background tasks hold references to locals, so the order of declarations decides
 * what outlives them.
 */
#include "modules/slik/pipeline/perhitungan_worker.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <exception>
#include <future>
#include <thread>

#include "modules/common/core_indexes.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/lunas_exclusion.h"
#include "modules/slik/pipeline/side_bulanan_lunas.h"
#include "modules/slik/pipeline/side_debius.h"
#include "modules/slik/pipeline/side_f01_corrections.h"
#include "modules/slik/pipeline/side_lunas_saja.h"
#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/slik_periode.h"
#include "modules/slik/pipeline/update_data_worker.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {

namespace {

// Blank input returns early, because find_first_not_of then yields npos, which substr would
// reject.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

using utils::Upper;

// An empty setting is not "TIDAK", so an option tested this way stays on unless it is switched off
// explicitly.
bool IsTidak(const std::string& v) { return Upper(Trim(v)) == "TIDAK"; }

// Needs at least six characters, or substr throws; the callers check for eight first. "20240131"
// gives "2024-01-31".
std::string Dashed(const std::string& yyyymmdd) {
  return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// A register date cell as YYYY-MM-DD ("" for NULL and the zero date).
std::string RegisterDate(const std::optional<std::string>& cell) {
  if (!cell) return "";
  std::string v = Trim(*cell);
  // Cuts the time off a date-time cell: "2024-01-31 00:00:00" becomes "2024-01-31". The length
  // test comes first, which keeps the index reads in range, and other long text is left whole.
  if (v.size() > 10 && v[4] == '-' && v[7] == '-') v.resize(10);
  if (v.rfind("0000-00-00", 0) == 0) return "";
  return v;
}

utils::DateTime Now() {
  // localtime_r fills the local buffer instead of a static one shared between threads. Its years
  // count from 1900 and its months from 0, hence the two corrections below.
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  utils::DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.local = true;
  return d;
}

}  // namespace

// The step arguments are copied but the builder state is held by reference, so `fs` must outlive
// the worker.
PerhitunganWorker::PerhitunganWorker(const StepArgs& args, FunctionSlik& fs)
    : args_(args), fs_(fs), db_utama_(CoreNameOf(args.db_pelaporan)) {}

std::unique_ptr<SlikStep> NewPerhitunganWorker(const StepArgs& args, FunctionSlik& fs) {
  return std::make_unique<PerhitunganWorker>(args, fs);
}

// Trimming makes a blank date count as absent, which matters because ResolveLunasDates takes the
// pair only when both are filled.
void PerhitunganWorker::SetLunasDates(const std::string& mulai, const std::string& selesai) {
  tgl_lunas_mulai_ = Trim(mulai);
  tgl_lunas_selesai_ = Trim(selesai);
}

void PerhitunganWorker::Progress(const Context& ctx, int percent, const std::string& message) {
  // Every progress report is also a stop point. The check comes first, so a stopped run does not
  // write "processing" to the store again.
  ctx.Check();
  if (args_.store) args_.store->Update(kPerhitunganCode, "processing", percent, message);
}

void PerhitunganWorker::Log(const std::string& text) {
  if (args_.store) args_.store->AppendLog(kPerhitunganCode, text);
}

// Without a parameter service every setting reads as "", so phases that need "YA" stay off and the
// full owner cache is loaded.
std::string PerhitunganWorker::Setting(const std::string& key) const {
  return args_.sys_param ? args_.sys_param->Get(key) : std::string();
}

void PerhitunganWorker::Run(const Context& ctx) {
  // The builder state is shared between runs, so the caches are emptied here as well as on the way
  // out.
  fs_.ClearCaches();
  // Every way out leaves no open writer (an uncommitted run rolls back), no log hook and no
  // state of this run behind.
  struct Cleanup {
    FunctionSlik& fs;
    // Runs after the core reads are destroyed, because `cleanup` is declared before them. Futures
    // from std::async block in their destructor until the task ends, so none of those tasks is
    // still running when the writers are rolled back and the caches emptied.
    ~Cleanup() {
      fs.RollbackWriters();
      fs.SetLogFunc(nullptr);
      fs.ClearCaches();
    }
  } cleanup{fs_};
  if (!args_.pool) throw Error("Gagal menghitung SLIK: database belum terhubung");
  progress::Store* store = args_.store;
  // The hook captures the store pointer by value, not the worker; Cleanup takes it out again
  // before the run ends.
  fs_.SetLogFunc([store](const std::string& text) {
    if (store) store->AppendLog(kPerhitunganCode, text);
  });

  utils::DateTime end;
  try {
    end = utils::EndOfMonth(args_.periode);
  } catch (const std::exception&) {
    // A period that cannot be read as a month falls back to the current local time instead of
    // ending the run.
    end = Now();
  }
  // Common start of this instance's table names: database "lap" with prefix "202401_0" gives
  // "lap.202401_0_", and resolveSLIKTable is given this head with a table's suffix.
  const std::string head = args_.db_pelaporan + "." + args_.prefix_table + "_";
  const std::string prev = GetPrevPeriode(args_.periode);

  Progress(ctx, 5, "⏳ Memproses M01 & Pembersihan Data...");
  const std::string insert_m01 = Setting("SLIK_INSERT_M01");

  // The tables are emptied inside the writers' transactions (a TRUNCATE would commit at once),
  // while the caches load; nothing is written before AwaitWriters.
  Progress(ctx, 10, "⏳ Membersihkan tabel-tabel target SLIK...");
  fs_.StartWriters(ctx, head);

  Progress(ctx, 12, "⏳ Memverifikasi indeks database SLIK (Fase 3)...");
  EnsureSlikIndexes(ctx);

  // Decided before any read starts: a paid-off report uses none of CoreReads, so the whole block
  // below is left out for it.
  const bool lunas = IsLunasReport();
  const std::string deed = DeedColumns(ctx, args_.pool, db_utama_);
  // Declared before the reads, so that it outlives them on every way out.
  const SideArgs early = MakeSideArgs(head, end, insert_m01, "", "", nullptr);
  CoreReads reads;
  if (!lunas) {
    // Local to this block, while the pay-off task can run on after it; that is why the task copies
    // the name and captures the rest by reference.
    const std::string nomi =
        db::QuoteIdent(args_.db_pelaporan, args_.prefix_table + "_slik_nomi");
    // The account query goes out now: the server joins and sorts it while the caches load.
    reads.accounts.emplace(
        ctx, args_.pool,
        buildMainSQL(db_utama_, nomi, deed, spkAkhirSelectExpr(ctx, args_.pool, db_utama_, "k"),
                     ExtraInputColumns(ctx, args_.pool, db_utama_, nomi)));
    // This task and the next use `early`, which has no exclusion set because that is read later;
    // RunMonthly removes the excluded accounts once it has them. A phase that is off leaves its
    // future invalid, which RunMonthly tests with valid().
    if (Upper(Trim(args_.hitung_debius)) == "YA")
      reads.debius = std::async(std::launch::async, [&] { return collectDebius(ctx, early); });
    if (Upper(Trim(Setting("SYS_SETTING_PERHITUNGGAN_SLIK_DENGAN_HAPUS_TAGIH"))) == "YA")
      reads.hapus_tagih =
          std::async(std::launch::async, [&] { return collectHapusTagih(ctx, early); });
    // The pay-off set: a scan of the transactions, on a connection of its own.
    reads.pelunasan = std::async(std::launch::async, [&, nomi] {
      return LoadPelunasanSet(ctx, args_.pool, db_utama_, nomi);
    });
  }

  Progress(ctx, 15, "⏳ Memuat cache fingerprint D01/D02 dari " + prev + "...");
  // These two loads stand outside the tolerant wrapper below, so an exception from either ends the
  // run.
  fs_.LoadPrevD01Cache(ctx, db::QuoteIdent(args_.db_pelaporan, prev + "_0_slik_d01"));
  fs_.LoadPrevD02Cache(ctx, db::QuoteIdent(args_.db_pelaporan, prev + "_0_slik_d02"));

  Progress(ctx, 18, "⏳ Memuat in-memory cache Agunan, Keuangan, & Pemilik (Fase 1)...");
  // Makes a failed cache load a log line, and the run goes on without it. The check in the handler
  // comes first so that a stop is passed on and not mistaken for a failed load.
  auto load = [&](const char* what, const std::function<void()>& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      ctx.Check();
      ROVALT_LOG("⚠️ [SLIK] {} gagal: {}", what, e.what());
    }
  };
  // Independent reads, each on a connection of its own: loaded side by side, so the phase
  // lasts as long as its longest read rather than their sum.
  const std::pair<const char*, std::function<void()>> loads[] = {
      {"LoadAgunanCache", [&] { fs_.LoadAgunanCache(ctx); }},
      {"LoadKeuanganCache", [&] { fs_.LoadKeuanganCache(ctx); }},
      IsTidak(insert_m01)
          ? std::pair<const char*, std::function<void()>>{"LoadPemilikKeys",
                                                          [&] { fs_.LoadPemilikKeys(ctx); }}
          : std::pair<const char*, std::function<void()>>{"LoadPemilikCache",
                                                          [&] { fs_.LoadPemilikCache(ctx); }},
      {"LoadRealisasiBulanCache", [&] { fs_.LoadRealisasiBulanCache(ctx, end); }},
      {"LoadKantorCache", [&] { fs_.LoadKantorCache(ctx); }},
  };
  {
    // An exception that leaves a std::thread terminates the process, so each thread parks its own
    // in the slot of its index. No two threads share a slot, so no lock is needed.
    std::vector<std::exception_ptr> stopped(std::size(loads));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(loads); ++i)
      threads.emplace_back([&, i] {
        try {
          load(loads[i].first, loads[i].second);
        } catch (...) {
          stopped[i] = std::current_exception();  // only the cancellation gets here
        }
      });
    // All threads are joined before anything is rethrown: destroying a joinable thread also
    // terminates the process, and the threads still use `loads` and `stopped`.
    for (auto& t : threads) t.join();
    for (const auto& e : stopped)
      if (e) std::rethrow_exception(e);
  }
  ctx.Check();

  const auto [mulai, selesai] = ResolveLunasDates();
  const std::string f06_ke_f01 = Setting("SYS_SLIK_F06_INSERT_KE_F01");

  if (!lunas) {
    // RunMonthly flushes and commits by itself; the flush, commit and data update below belong to
    // the paid-off report.
    RunMonthly(ctx, head, end, insert_m01, f06_ke_f01, deed, reads);
    return;
  }

  // StartWriters returns before the tables are ready, so the run waits here before the first rows
  // are built.
  fs_.AwaitWriters();
  Progress(ctx, 30, "⏳ Memproses Perhitungan Lunas (" + mulai + " sd " + selesai + ")...");
  processLunasSaja(ctx, MakeSideArgs(head, end, insert_m01, f06_ke_f01, deed, nullptr), mulai,
                   selesai);
  try {
    fs_.FlushAll(ctx, head);
  } catch (const std::exception& e) {
    // A stop can surface as a database error, so it is checked before the failure is logged and
    // wrapped. Either way the exception leaves Run and Cleanup rolls back.
    ctx.Check();
    Log("❌ FlushAll error: " + std::string(e.what()));
    throw Wrap("gagal menyimpan data ke tabel SLIK", e);
  }
  // Last stop point before the commit; after it the new rows replace the previous calculation.
  ctx.Check();
  fs_.CommitWriters();
  // Thrown after the commit: the stored rows stay, but the step ends with the skip message as its
  // error and the data update is not started.
  if (const std::string skips = fs_.SkipMessage(); !skips.empty()) throw Error(skips);
  Progress(ctx, 90, "⏳ Melakukan finalisasi data (Lunas Cleanup)...");
  // The data update runs on the committed rows and reports under its own code; its failure
  // leaves the calculation done, a stop rolls back that step only and ends this one too.
  try {
    UpdateDataWorker(args_).Run(ctx);
    args_.store->Update(kUpdateDataCode, "done", 100, "✅ Selesai. Update Data SLIK completed.");
  } catch (const std::exception& e) {
    ctx.Check();
    Log("⚠️ UpdateData gagal: " + std::string(e.what()));
  }
}

// The result points at the builder state and the exclusion set, and its log function captures the
// worker, so it must not outlive any of them. `exclusion` may be null, as in both calls from Run.
SideArgs PerhitunganWorker::MakeSideArgs(const std::string& head, const utils::DateTime& end,
                                         const std::string& insert_m01,
                                         const std::string& f06_ke_f01, const std::string& deed,
                                         const ExclusionSet* exclusion) {
  SideArgs a;
  a.step = args_;
  a.fs = &fs_;
  a.db_utama = db_utama_;
  a.head = head;
  a.period_end = end;
  a.insert_m01 = insert_m01;
  a.f06_ke_f01 = f06_ke_f01;
  a.deed = deed;
  a.exclusion = exclusion;
  a.log = [this](const std::string& text) { Log(text); };
  return a;
}

// Works in a fixed order: clear the month's debtor history, read the exclusions, start the side
// reads, stream the accounts, build the side phases, flush, merge on the stored rows, commit. The
// reads overlap the stream, but the side phases are built one after another on this thread.
void PerhitunganWorker::RunMonthly(const Context& ctx, const std::string& head,
                                   const utils::DateTime& end, const std::string& insert_m01,
                                   const std::string& f06_ke_f01, const std::string& deed,
                                   CoreReads& reads) {
  const db::PoolPtr& pool = args_.pool;
  char bulan[16];
  // January 2024 gives "202401", the zero-padded form compared with bulan_data.
  std::snprintf(bulan, sizeof bulan, "%04d%02d", end.year, end.month);
  try {
    ctx.Check();
    // A failure here is logged and passed over, so the calculation does not depend on the history
    // table; only a stop ends the run.
    pool->Exec("DELETE FROM " + resolveSLIKTable(head, "slik_history_debitur") +
                   " WHERE bulan_data=?",
               {std::string(bulan)});
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("ℹ️ [SLIK] Hapus slik_history_debitur {} dilewati: {}", bulan, e.what());
  }

  // Passed on by address to the side phases and the stream, and used by the background tasks. It
  // is declared before their futures, so even an exception waits for the tasks before the set is
  // destroyed.
  const ExclusionSet exclusion =
      GetAllSlikLunasAccounts(ctx, pool, db_utama_, args_.db_pelaporan);

  // The pay-off set is read on: only an account without a balance asks for it.
  Progress(ctx, 22, "⏳ Pre-loading data pelunasan...");
  // A plain future hands its value out once, while copies of a shared one can each read the same
  // set. If the read failed, its exception appears at the first get().
  const std::shared_future<std::unordered_set<std::string>> pelunasan = reads.pelunasan.share();
  fs_.AwaitWriters();

  // Captured by reference in the tasks below, so it has to be declared before their futures.
  SideArgs side = MakeSideArgs(head, end, insert_m01, f06_ke_f01, deed, &exclusion);
  // The side phases' reads of the core and reporting tables (none of the segment tables): read
  // while the stream runs, built after it in the same order as before.
  auto bulanan_lunas_read =
      std::async(std::launch::async, [&] { return readLaporanBulananLunasAhead(ctx, side); });
  // Chains a second read onto a collection started in Run: the task waits for the accounts, drops
  // the excluded ones and then reads their details. `read` is copied because the parameter is gone
  // when the lambda returns, while `collected` refers to a future that Run owns. An exception from
  // either stage comes out at the get() of the returned future.
  auto ahead = [&](std::future<SideAccounts>& collected,
                   SideReport (*read)(const Context&, const SideArgs&, const SideAccounts*)) {
    return std::async(std::launch::async, [&, read] {
      SideAccounts accounts = collected.get();
      DropExcluded(accounts, exclusion);
      return read(ctx, side, &accounts);
    });
  };
  std::future<SideReport> debius, hapus_tagih;
  // Valid only when Run started the phase, so the setting is not evaluated a second time.
  if (reads.debius.valid()) debius = ahead(reads.debius, readDebius);
  if (reads.hapus_tagih.valid()) hapus_tagih = ahead(reads.hapus_tagih, readHapusTagih);
  auto perpanjangan_read =
      std::async(std::launch::async, [&] { return readPerpanjanganF01(ctx, side); });

  Progress(ctx, 25, "🚀 Memulai streaming perhitungan SLIK...");
  StreamConfig cfg;
  cfg.table_head = head;
  cfg.period_end = end;
  cfg.f06_ke_f01 = f06_ke_f01;
  cfg.insert_m01 = insert_m01;
  cfg.exclusion = &exclusion;
  cfg.pelunasan = pelunasan;
  cfg.store = args_.store;
  cfg.progress_key = kPerhitunganCode;
  cfg.workers = workers_;
  cfg.after_row = after_row_;
  // `accounts` is dereferenced without a test because Run fills it whenever it takes the monthly
  // path. The counters go into a member so that Counters() can return them after the run.
  counters_ = reads.accounts->Run(fs_, cfg);
  const StreamCounters& c = counters_;
  Log("📊 MainQuery dibaca=" + std::to_string(c.read) + " (scanErr=" + std::to_string(c.scan_err) +
      "), Diproses=" + std::to_string(c.processed) +
      ", Excluded(SLIK_LUNAS)=" + std::to_string(c.excluded) +
      ", Baki=0 skip=" + std::to_string(c.zero_skip) + ", Queued F01=" + std::to_string(c.f01) +
      " F06=" + std::to_string(c.f06));

  if (debius.valid()) {
    Progress(ctx, 60, "⏳ Memproses DEBIUS...");
    // Rethrows whatever the background read threw, so a failed side read ends the run here.
    // Building waits until the stream is over, which keeps the order of the phases fixed.
    SideReport report = debius.get();
    buildSideReport(ctx, side, report);
  }
  if (hapus_tagih.valid()) {
    Progress(ctx, 65, "⏳ Memproses Hapus Tagih...");
    SideReport report = hapus_tagih.get();
    buildSideReport(ctx, side, report);
  }
  Progress(ctx, 70, "⏳ Memproses Laporan Bulanan Lunas...");
  // Moves the rows out of the future into a local, because the next call takes a mutable pointer
  // to them.
  BulananLunasAhead bulanan_lunas = bulanan_lunas_read.get();
  processLaporanBulananLunas(ctx, side, &bulanan_lunas);

  try {
    // The stored counts query the segment tables, so the queued rows have to be written first.
    fs_.FlushAll(ctx, head);
  } catch (const std::exception& e) {
    ctx.Check();
    Log("❌ FlushAll error: " + std::string(e.what()));
    throw Wrap("gagal menyimpan data ke tabel SLIK", e);
  }
  ctx.Check();
  LogStoredCounts(head);

  Progress(ctx, 80, "⏳ Memproses Penggabungan E-Commerce...");
  // The merge and the extension step come after the flush but before the commit, so an exception
  // in either rolls back the whole month.
  prosesPenggabunganEcommerce(ctx, side, "AKTIF");
  prosesPenggabunganEcommerce(ctx, side, "DEBIUS");
  Progress(ctx, 85, "⏳ Memproses Perpanjangan F01...");
  prosesPerpanjanganF01(ctx, side, perpanjangan_read.get());

  ctx.Check();
  fs_.CommitWriters();
  // As in the paid-off path, the rows are already committed here; the message only makes the step
  // end as an error.
  if (const std::string skips = fs_.SkipMessage(); !skips.empty()) throw Error(skips);
}

// Serves the log only: a count that fails is shown as zeros and does not stop the run.
void PerhitunganWorker::LogStoredCounts(const std::string& head) {
  auto count = [&](Segment s, const std::string& sql) -> std::vector<int64_t> {
    std::vector<int64_t> out;
    try {
      // The rows are not committed yet, so the count has to run on the segment's own writer
      // connection; a separate connection would normally not see them.
      fs_.WithWriterConn(s, [&](db::Conn& c) {
        auto rs = c.Query(sql);
        if (rs.rows.empty()) return;
        for (const auto& cell : rs.rows[0]) out.push_back(cell ? std::stoll(*cell) : 0);
      });
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK] Gagal menghitung baris {}: {}", LayoutOf(s).code, e.what());
      // Drops a half-read row, so the callers get either the full set of numbers or none.
      out.clear();
    }
    return out;
  };
  auto table = [&](Segment s) { return resolveSLIKTable(head, LayoutOf(s).suffix); };
  // Each on its own writer's connection, side by side.
  auto f01_count = std::async(std::launch::async, [&] {
    // A comparison is 0 or 1 in MySQL, so SUM counts the matching rows, and COALESCE covers the
    // NULL that SUM gives on an empty table. The last column tests for NULL explicitly because NOT
    // IN yields NULL for it. Ten rows with six '00', one '02', two '03' and one NULL give 10, 6,
    // 1, 2, 1.
    return count(Segment::kF01,
                 "SELECT COUNT(*), COALESCE(SUM(kode_kondisi = '00'), 0), "
                 "COALESCE(SUM(kode_kondisi = '02'), 0), COALESCE(SUM(kode_kondisi = '03'), 0), "
                 "COALESCE(SUM(kode_kondisi IS NULL OR kode_kondisi NOT IN ('00', '02', "
                 "'03')), 0) FROM " + table(Segment::kF01));
  });
  auto rows = [&](Segment s) {
    // `s` is copied, since the parameter ends when `rows` returns while the task runs on.
    return std::async(std::launch::async, [&, s] {
      auto v = count(s, "SELECT COUNT(*) FROM " + table(s));
      return v.empty() ? int64_t{0} : v[0];
    });
  };
  auto f06_count = rows(Segment::kF06), d01_count = rows(Segment::kD01),
       d02_count = rows(Segment::kD02), a01_count = rows(Segment::kA01);
  auto f01 = f01_count.get();
  // A failed count returns an empty vector; padding it to five zeros keeps the indexing below in
  // range.
  f01.resize(5, 0);
  const int64_t f06 = f06_count.get(), d01 = d01_count.get(), d02 = d02_count.get(),
                a01 = a01_count.get();
  Log("📥 Tersimpan setelah FlushAll: F01=" + std::to_string(f01[0]) +
      " (k00=" + std::to_string(f01[1]) + ", k02=" + std::to_string(f01[2]) +
      ", k03=" + std::to_string(f01[3]) + ", lain=" + std::to_string(f01[4]) +
      "), F06=" + std::to_string(f06) + ", D01=" + std::to_string(d01) +
      ", D02=" + std::to_string(d02) + ", A01=" + std::to_string(a01));
}

void PerhitunganWorker::EnsureSlikIndexes(const Context& ctx) {
  using namespace service;
  static constexpr CoreIndex kIndexes[] = {
      kIdxAgunanRek,      kIdxAgunanRekAlt,      kIdxAgunanId,
      kIdxRelasiRek,      kIdxRelasiId,          kIdxKeuNasabah,
      kIdxPemilikNasabah, kIdxKreditNasabah,     kIdxKretransRekKode,
  };
  EnsureCoreIndexes(ctx, args_.pool, db_utama_, kIndexes, "SLIK");
}

namespace {
// Write-off pay-offs: codes 900–999 and 91–99 (as ranges), a positive principal, up to the date;
// `a` is the table's alias with its dot, or "".
std::string LunasDebiusWhere(const std::string& a) {
  // Both ranges are half open: codes 91 to 99 and 900 to 999 match, 100 and 899 do not. The clause
  // ends in one placeholder for the date, so callers bind the date after their other values.
  const std::string k = a + "my_kode_trans";
  return "((" + k + " >= 900 AND " + k + " < 1000) OR (" + k + " >= 91 AND " + k +
         " < 100)) AND " + a + "pokok > 0 AND " + a + "tgl_trans <= ?";
}
}  // namespace

std::optional<utils::DateTime> PerhitunganWorker::getTglLunasDebius(const Context& ctx,
                                                                    const std::string& account,
                                                                    const std::string& date) {
  try {
    ctx.Check();
    auto rs = args_.pool->Query("SELECT MAX(tgl_trans) AS tgl FROM " +
                                    db::QuoteIdent(db_utama_, "kretrans") +
                                    " WHERE no_rekening = ? AND " + LunasDebiusWhere(""),
                                {account, date});
    // MAX without a matching row still returns one row holding NULL, so the empty cell is the
    // usual sign of no pay-off. A failed read also gives nullopt, and the caller cannot tell the
    // two apart.
    if (rs.rows.empty() || !rs.rows[0][0] || Trim(*rs.rows[0][0]).empty()) return std::nullopt;
    return utils::ParseFlexibleDate(*rs.rows[0][0]);
  } catch (const std::exception&) {
    ctx.Check();
    return std::nullopt;
  }
}

std::map<std::string, utils::DateTime> PerhitunganWorker::getTglLunasDebiusAll(
    const Context& ctx, const std::string& accounts_table, const std::string& date) {
  std::map<std::string, utils::DateTime> out;
  try {
    ctx.Check();
    // The DISTINCT subquery keeps an account listed twice from doubling the joined transactions.
    // `accounts_table` goes into the text as it stands, so it must arrive already quoted.
    auto rs = args_.pool->Query(
        "SELECT t.no_rekening, MAX(t.tgl_trans) FROM " + db::QuoteIdent(db_utama_, "kretrans") +
            " t JOIN (SELECT DISTINCT no_rekening FROM " + accounts_table +
            ") a ON a.no_rekening = t.no_rekening WHERE " + LunasDebiusWhere("t.") +
            " GROUP BY t.no_rekening",
        {date});
    for (const auto& r : rs.rows) {
      if (!r[0] || !r[1] || Trim(*r[1]).empty()) continue;
      try {
        // A date that cannot be parsed leaves out that account only; the inner handler keeps it
        // from discarding the whole map.
        out[*r[0]] = utils::ParseFlexibleDate(*r[1]);
      } catch (const std::exception&) {
      }
    }
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK] Gagal membaca tanggal lunas debius: {}", e.what());
    out.clear();
  }
  return out;
}

std::optional<db::Row> PerhitunganWorker::RegisterRow(const std::string& register_table,
                                                      const std::string& cols,
                                                      const std::string& key_col) {
  try {
    // Only the prefix is bound; table and column names are spliced in and must come from the code.
    // A register that lacks the table or column fails the query and reads as having no row, which
    // lets callers try several registers in turn.
    auto rs = args_.pool->Query("SELECT " + cols + " FROM " + register_table + " WHERE " +
                                    key_col + " = ? LIMIT 1",
                                {args_.prefix_table});
    if (rs.rows.empty()) return std::nullopt;
    return rs.rows[0];
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::pair<std::string, std::string> PerhitunganWorker::ResolveLunasDates() {
  std::string mulai, selesai;
  // One date alone is ignored, and the registers are asked as if none had been given.
  if (!tgl_lunas_mulai_.empty() && !tgl_lunas_selesai_.empty()) {
    mulai = tgl_lunas_mulai_;
    selesai = tgl_lunas_selesai_;
  }
  const std::string core_reg = db::QuoteIdent(db_utama_, "status_pelaporan");
  const std::string rep_reg = db::QuoteIdent(args_.db_pelaporan, "status_pelaporan");
  const std::pair<std::string, const char*> sources[] = {
      {core_reg, "prefix_table"}, {rep_reg, "prefix_table"}, {core_reg, "prefix_tabel"}};
  for (const auto& [table, key] : sources) {
    // The start date alone decides whether a source has answered: a row with a NULL or zero start
    // lets the next source be tried, and its end date is then overwritten.
    if (!mulai.empty() || !args_.pool) break;
    if (auto row = RegisterRow(table, "tgl_lunas_mulai, tgl_lunas_selesai", key)) {
      mulai = RegisterDate((*row)[0]);
      selesai = RegisterDate((*row)[1]);
    }
  }
  const std::string up = Upper(args_.prefix_table);
  if (mulai.empty() && up.find("_LUNAS") != std::string::npos) {
    std::string rest = up;
    // Removes only a trailing "_LUNAS". A prefix such as "202401_LUNAS_2" keeps it, which does no
    // harm because only the first two parts are looked at.
    if (rest.size() >= 6 && rest.compare(rest.size() - 6, 6, "_LUNAS") == 0)
      rest.resize(rest.size() - 6);
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
      const std::size_t at = rest.find('_', from);
      // The last part is pushed before the loop ends, so `parts` has at least one element and
      // parts[0] can be read without a test.
      parts.push_back(rest.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    // The lengths choose the form: "20240101_20240115_LUNAS" is a range, "20240110_LUNAS" a single
    // day used as both ends, and "202402_LUNAS" the whole month, 2024-02-01 to 2024-02-29. Any
    // other form leaves both dates empty.
    if (parts.size() >= 2 && parts[0].size() == 8 && parts[1].size() == 8) {
      mulai = Dashed(parts[0]);
      selesai = Dashed(parts[1]);
    } else if (parts[0].size() == 8) {
      mulai = selesai = Dashed(parts[0]);
    } else if (parts[0].size() == 6) {
      mulai = parts[0].substr(0, 4) + "-" + parts[0].substr(4, 2) + "-01";
      try {
        selesai = utils::YYYYMMDDStrip(utils::EndOfMonth(parts[0]));
      } catch (const std::exception&) {
        selesai.clear();
      }
    }
  }
  return {mulai, selesai};
}

bool PerhitunganWorker::IsLunasReport() {
  // The prefix settles it without a query. Otherwise the core register is asked before the
  // reporting one, and a register that cannot be read counts as no match, so the report is then
  // treated as monthly.
  if (Upper(args_.prefix_table).find("_LUNAS") != std::string::npos) return true;
  if (!args_.pool) return false;
  for (const std::string& reg : {db::QuoteIdent(db_utama_, "status_pelaporan"),
                                 db::QuoteIdent(args_.db_pelaporan, "status_pelaporan")}) {
    auto row = RegisterRow(reg, "kode_laporan", "prefix_table");
    if (row && (*row)[0] && Upper(Trim(*(*row)[0])) == "SLIK_LUNAS") return true;
  }
  return false;
}

}  // namespace rovalt::slik::pipeline
