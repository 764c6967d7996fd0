#include "modules/lapbul/worker_service.h"

#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <thread>

#include "modules/common/audit_service.h"
#include "modules/common/core_indexes.h"
#include "modules/lapbul/calc/asset_forms.h"
#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/form0016.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/calc/loan_forms.h"
#include "modules/lapbul/forms_ledger.h"
#include "modules/lapbul/forms_position.h"
#include "modules/lapbul/forms_tks.h"
#include "modules/lapbul/update_data/update_data.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

// The core indexes the forms read through: the collateral and the transactions by account, and
// the savings by office and product (without it every pair of Form 11 read all the savings and
// looked up each one's month end, to keep its own office's).
constexpr service::CoreIndex kLapbulIndexes[] = {
    service::kIdxRelasiRek,
    service::kIdxRelasiId,
    service::kIdxAgunanId,
    service::kIdxKretransRekKode,
    service::kIdxTabungKantorProduk,
};

void EnsureLapbulIndexes(const Job& job) {
  if (job.target)
    service::EnsureCoreIndexes(job.ctx, job.target->pool, job.target->main_name, kLapbulIndexes,
                               "LAPBUL");
}

using namespace std::chrono_literals;

// Page codes of four characters and the job code each names.
struct CodeAlias {
  const char* page;
  const char* canonical;
};
constexpr CodeAlias kCodeAliases[] = {
    {"0100", "01"},  {"0101", "011"},  {"0110", "011"},  {"0200", "02"},   {"0300", "03"},
    {"0400", "04"},  {"0500", "05"},   {"0600", "06"},   {"0601", "061"},  {"0610", "061"},
    {"0602", "062"}, {"0620", "062"},  {"0700", "07"},   {"0800", "08"},   {"0900", "09"},
    {"0901", "09_1"}, {"0910", "09_1"}, {"1000", "10"},  {"1100", "11"},   {"1200", "12"},
    {"1300", "13"},  {"1400", "14"},   {"1401", "14_1"}, {"1410", "14_1"}, {"1500", "15"},
    {"1600", "16"},  {"1700", "17"},   {"1800", "18"},   {"1900", "19"},
};

// Codes that run another code's calculator, and so share its lock and its table entry.
constexpr CodeAlias kLockAliases[] = {
    {"09_1", "09"},    {"091", "09"},  {"14_1", "14"},          {"141", "14"},
    {"00_15", "0015"}, {"06_2", "062"}, {"update-data", "updatedata"}, {"01_1", "011"},
};

constexpr const char* kParallelCodes[] = {"06", "061", "11", "15", "0016"};

// The calculator locks of the single-run dispatch: a code outside them and the parallel codes
// names no calculator.
constexpr const char* kDispatchLocks[] = {
    "01", "011", "02", "03", "04", "05", "062", "07", "08", "09", "10", "12", "13",
    "14", "16", "17", "18", "19", "0007", "0008", "0015", "0017", "0018", "updatedata",
};

bool IsMonth(const std::string& periode) {
  try {
    ParseEndOfMonth(periode);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

constexpr std::string_view kUpdateDataLock = "updatedata";

// Forms built from another form's rows, by their locks: Form 06_1 lists the collateral of the
// loans in Form 06's rows and shares its lookup cache, so neither may start while the other
// runs on the same report.
struct FormSource {
  const char* reader;
  const char* source;
};
constexpr FormSource kFormSources[] = {{"061", "06"}};

// Whether a running job under lock `running` keeps a start under `lock` of the same report:
// Update Data reads and rewrites every form, a reader needs its source whole.
bool KeepsFromStarting(const std::string& lock, const std::string& running) {
  if (lock == running) return false;
  if (lock == kUpdateDataLock || running == kUpdateDataLock) return true;
  for (const FormSource& f : kFormSources)
    if ((lock == f.reader && running == f.source) || (lock == f.source && running == f.reader))
      return true;
  return false;
}

// The placeholder forms: their three messages, reported under their own key.
struct Placeholder {
  const char* key;
  const char* first;
  const char* second;
  const char* last;
};
constexpr Placeholder kPlaceholders[] = {
    {"03", "Menyiapkan Form 03 (Kas Valas)...", "Memeriksa tabel kas valuta asing...",
     "[OK] Form 03 masih dalam tahap pengembangan"},
    {"04", "Menyiapkan Form 04 (Surat Berharga)...", "Memeriksa portofolio surat berharga...",
     "[OK] Form 04 masih dalam tahap pengembangan"},
    {"16", "Menyiapkan Form 16 (Penyertaan Modal)...", "Memvalidasi data penyertaan modal...",
     "✅ Form 16 masih dalam tahap pengembangan"},
    {"0017", "Menyiapkan Form 00.17 (Laporan Perubahan Ekuitas)...",
     "Memvalidasi komponen ekuitas...", "✅ Form 00.17 masih dalam tahap pengembangan"},
    {"18", "Menyiapkan Form 18 (Aset Keuangan Lainnya)...", "Memvalidasi aset keuangan lainnya...",
     "✅ Form 18 masih dalam tahap pengembangan"},
    {"19", "Menyiapkan Form 19 (Perbedaan Kualitas Aset Produktif)...",
     "Memeriksa selisih kualitas aset...", "✅ Form 19 masih dalam tahap pengembangan"},
};

using utils::Lower;

std::string DropPrefix(std::string s, std::string_view p) {
  if (s.compare(0, p.size(), p) == 0) s.erase(0, p.size());
  return s;
}

// Waits `d` unless the job is stopped first; throws the cancellation then.
void CancellableWait(const Context& ctx, std::chrono::milliseconds d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lk(m);
  cv.wait_for(lk, ctx.stop_token(), d, [] { return false; });
  ctx.Check();
}

std::string Elapsed(std::chrono::steady_clock::time_point since) {
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
  return std::to_string(ms.count()) + "ms";
}

Calculator PlaceholderCalc(const Placeholder& p) {
  return [p](const Job& job) {
    job.Report(p.key, "processing", 10, p.first);
    CancellableWait(job.ctx, 150ms);
    job.Report(p.key, "processing", 50, p.second);
    CancellableWait(job.ctx, 150ms);
    job.Report(p.key, "done", 100, p.last);
  };
}

// Form 06_2 only marks its rows as the system's own.
void Form062(const Job& job) {
  job.Report("062", "processing", 20, "Menyiapkan Form 06.2 (Kredit Sindikasi)...");
  try {
    BoundConn c = job.Acquire();
    c->Exec("UPDATE " + db::QuoteIdent(job.target->reporting_name, job.prefix + "_lbi_2018_06_2") +
            " SET flag_detail='D01' WHERE flag_detail IS NULL OR flag_detail=''");
  } catch (const std::exception& e) {
    job.ctx.Check();
    ROVALT_LOG("⚠️ [LAPBUL Form 062] flag_detail tidak diperbarui: {}", e.what());
  }
  job.Report("062", "processing", 70, "Sinkronisasi kredit sindikasi selesai...");
  job.Report("062", "done", 100, "✅ Form 06.2 selesai");
}

}  // namespace

std::string NormalizeLapbulFormCode(std::string_view code) {
  std::string s = Lower(std::string(utils::TrimSpace(code)));
  s = DropPrefix(std::move(s), "form");
  s = DropPrefix(std::move(s), "_");
  s = DropPrefix(std::move(s), "-");
  if (s.size() == 4)
    for (const CodeAlias& a : kCodeAliases)
      if (s == a.page) return a.canonical;
  return s;
}

std::string LockKey(const std::string& canonical) {
  for (const CodeAlias& a : kLockAliases)
    if (canonical == a.page) return a.canonical;
  return canonical;
}

bool IsParallelCode(const std::string& canonical) {
  for (const char* c : kParallelCodes)
    if (canonical == c) return true;
  return false;
}

bool NamesCalculator(const std::string& canonical) {
  if (IsParallelCode(canonical)) return true;
  const std::string lock = LockKey(canonical);
  for (const char* c : kDispatchLocks)
    if (lock == c) return true;
  return false;
}

void JobConns::Add(uint64_t id) {
  std::lock_guard lk(mu_);
  ids_.insert(id);
}

void JobConns::Remove(uint64_t id) {
  std::lock_guard lk(mu_);
  ids_.erase(id);
}

void JobConns::KillAll(db::Pool& pool) {
  // Held while killing, so no connection is unbound (and handed to someone else) meanwhile.
  std::lock_guard lk(mu_);
  // Each kill on a connection of its own: the pool may be full of the statements being cut.
  for (uint64_t id : ids_) db::KillQuery(pool, id);
}

BoundConn Job::Acquire() const {
  ctx.Check();
  if (!target || !target->pool) throw Error("database utama belum terhubung");
  db::Conn c = target->pool->Acquire(ctx.DeadlineWithin(std::chrono::minutes(5)));
  // The client library knows the server's id of its connection: no round trip per statement
  // group.
  const uint64_t id = mysql_thread_id(c.raw());
  conns->Add(id);
  BoundConn bound(std::move(c), id, conns);
  // A stop that came between the check and the binding found nothing to kill.
  ctx.Check();
  return bound;
}

std::string SafeTruncate(const Job& job, const std::string& qualified) {
  BoundConn c = job.Acquire();
  std::string saved;
  try {
    auto rs = c->Query("SELECT @@SESSION.lock_wait_timeout");
    if (!rs.rows.empty() && rs.rows[0][0]) saved = *rs.rows[0][0];
    c->Exec("SET SESSION lock_wait_timeout = 3");
  } catch (const std::exception&) {
    job.ctx.Check();
  }
  std::string failure;
  try {
    c->Exec("TRUNCATE TABLE " + qualified);
  } catch (const std::exception& e) {
    job.ctx.Check();
    ROVALT_LOG("⚠️ TRUNCATE terkunci/timeout ({}), fallback ke DELETE FROM {}...", e.what(),
               qualified);
    try {
      c->Exec("SET STATEMENT max_statement_time=30 FOR DELETE FROM " + qualified);
      ROVALT_LOG("✅ Berhasil membersihkan tabel via DELETE {}", qualified);
    } catch (const std::exception& e2) {
      job.ctx.Check();
      failure = std::string("gagal mengosongkan tabel ") + qualified + ": " + e2.what();
      ROVALT_LOG("❌ Gagal membersihkan tabel via DELETE {}: {}", qualified, e2.what());
    }
  }
  // The connection goes back to the pool: it must not keep the short lock wait.
  if (!saved.empty() && std::all_of(saved.begin(), saved.end(), ::isdigit)) {
    try {
      c->Exec("SET SESSION lock_wait_timeout = " + saved);
    } catch (const std::exception&) {
    }
  }
  return failure;
}

std::vector<std::string> GetKantorList(const Job& job) {
  const Target& t = *job.target;
  std::vector<std::string> sources;
  if (!job.prefix.empty())
    sources.push_back("SELECT DISTINCT TRIM(sandi_kantor) AS k FROM " +
                      db::QuoteIdent(t.reporting_name, job.prefix + "_lbi_2018_00_4") +
                      " WHERE sandi_kantor IS NOT NULL AND TRIM(sandi_kantor) <> '' ORDER BY k");
  sources.push_back("SELECT DISTINCT TRIM(sandi_kantor) AS k FROM " +
                    db::QuoteIdent(t.main_name, "lbi_2018_00_4") +
                    " WHERE sandi_kantor IS NOT NULL AND TRIM(sandi_kantor) <> '' ORDER BY k");
  sources.push_back("SELECT DISTINCT TRIM(sandi_cabang) AS k FROM " +
                    db::QuoteIdent(t.main_name, "app_kode_kantor") +
                    " WHERE sandi_cabang IS NOT NULL AND TRIM(sandi_cabang) <> '' ORDER BY k");
  for (const std::string& sql : sources) {
    std::vector<std::string> out;
    try {
      BoundConn c = job.Acquire();
      for (const auto& row : c->Query(sql).rows)
        if (row[0] && !row[0]->empty()) out.push_back(*row[0]);
    } catch (const std::exception&) {
      job.ctx.Check();
      continue;
    }
    if (!out.empty()) return out;
  }
  return {};
}

void CleanupUnregisteredKantor(const Job& job, const std::vector<std::string>& kantor) {
  if (kantor.empty()) return;
  static constexpr const char* kTables[] = {"01", "01_1", "02", "09", "09_1", "10", "14",
                                            "14_1", "06", "06_1", "11", "15", "00_16"};
  std::vector<db::Value> allowed = {std::string(), std::string("000")};
  for (const std::string& k : kantor) allowed.push_back(std::string(utils::TrimSpace(k)));
  const std::string where = " WHERE sandi_kantor IS NOT NULL AND sandi_kantor NOT IN (" +
                            db::Placeholders(allowed.size()) + ")";
  for (const char* form : kTables) {
    try {
      BoundConn c = job.Acquire();
      const std::string table =
          db::QuoteIdent(job.target->reporting_name, job.prefix + "_lbi_2018_" + form);
      // Usually there is nothing to remove: a plain read finds that without the lock a DELETE's
      // scan takes on every row of the form.
      if (c->Query("SELECT 1 FROM " + table + where + " LIMIT 1", allowed).rows.empty()) continue;
      c->Exec("DELETE FROM " + table + where, allowed);
    } catch (const std::exception& e) {
      job.ctx.Check();
      ROVALT_LOG("⚠️ [LAPBUL] Pembersihan kantor tabel {} gagal: {}", form, e.what());
    }
  }
}

std::string WorkerService::NotBuilt(const std::string& code) {
  return "perhitungan Form " + code + " belum tersedia di versi ini (tabel form tidak diubah)";
}

WorkerService::WorkerService(std::shared_ptr<TargetHolder> target)
    : target_(std::move(target)),
      store_(progress::NewStore()),
      // A start waits this long for a job of its report that is only clearing up.
      frame_("LAPBUL", *store_, 30s) {
  for (const Placeholder& p : kPlaceholders) calculators_[p.key] = PlaceholderCalc(p);
  calculators_["062"] = Form062;
  calculators_["01"] = HitungForm01;
  calculators_["011"] = HitungForm011;
  calculators_["02"] = HitungForm02;
  calculators_["09"] = HitungForm09;
  calculators_["10"] = HitungForm10;
  calculators_["14"] = HitungForm14;
  calculators_["0008"] = HitungForm0008;
  calculators_["0018"] = HitungForm0018;
  calculators_["updatedata"] = [](const Job& job) { update_data::HitungUpdateDataTask(job); };
  calc::InstallLoanForms(*this);
  calc::InstallAssetForms(*this);
  calc::InstallDepositForms(*this);
}

WorkerService::~WorkerService() = default;

void WorkerService::SetCalculator(const std::string& code, Calculator calc) {
  std::lock_guard lk(mu_);
  calculators_[LockKey(NormalizeLapbulFormCode(code))] = std::move(calc);
}

void WorkerService::SetPairCalculator(const std::string& code, PairCalculator calc) {
  std::lock_guard lk(mu_);
  pair_calculators_[NormalizeLapbulFormCode(code)] = std::move(calc);
}

void WorkerService::SetServices(service::AccService* acc, service::SysParamService* sysparam) {
  std::lock_guard lk(mu_);
  acc_ = acc;
  sysparam_ = sysparam;
}

void WorkerService::SetAuditService(service::AuditService* audit) {
  std::lock_guard lk(mu_);
  audit_ = audit;
}

void WorkerService::SetRunHooks(const std::string& code, RunHooks hooks) {
  std::lock_guard lk(mu_);
  run_hooks_[NormalizeLapbulFormCode(code)] = std::move(hooks);
}

bool WorkerService::IsRunning(std::string_view code) const {
  return frame_.IsRunning(LockKey(NormalizeLapbulFormCode(code)));
}

bool WorkerService::Start(std::string_view raw, const std::string& periode,
                          const std::string& prefix) {
  const std::string code = NormalizeLapbulFormCode(raw);
  const std::string lock = LockKey(code);
  const bool parallel = IsParallelCode(code);
  Job job;
  job.code = code;
  job.periode = periode;
  job.prefix = prefix;
  job.store = store_.get();
  job.conns = std::make_shared<JobConns>();
  job.target = target_->Get();
  Calculator calc;
  PairCalculator pair;
  RunHooks hooks;
  {
    std::lock_guard lk(mu_);
    job.acc = acc_;
    job.sysparam = sysparam_;
    job.audit_service = audit_;
    if (parallel) {
      auto it = pair_calculators_.find(code);
      if (it != pair_calculators_.end()) pair = it->second;
      if (auto h = run_hooks_.find(code); h != run_hooks_.end()) hooks = h->second;
    } else {
      auto it = calculators_.find(lock);
      if (it != calculators_.end()) calc = it->second;
    }
  }
  service::JobStart s;
  s.key = lock;
  s.code = code;
  s.prefix = prefix;
  s.periode = periode;
  // A code naming no calculator, or a period that is no month, fails before anything is read:
  // recorded, it stood as the report's failed step and every later Update Data warned of it.
  if (job.target && NamesCalculator(code) && IsMonth(periode)) {
    s.pool = job.target->pool;
    s.reporting_db = job.target->reporting_name;
  }
  s.init_message = parallel ? "🚀 Memulai kalkulasi paralel Lapbul Form " + code + "..."
                            : "🚀 Memulai kalkulasi Lapbul Form " + code + "...";
  // Update Data rewrites the report's forms from each other: it runs alone on its report. A
  // form built from another's rows waits for that form. Forms of one report otherwise run side
  // by side (their calculators share no table).
  s.conflicts = [lock, prefix](const service::JobInfo& o) {
    return o.prefix == prefix && KeepsFromStarting(lock, o.key);
  };
  s.on_stop = [conns = job.conns, target = job.target] {
    if (target && target->pool) conns->KillAll(*target->pool);
  };
  const auto started = std::make_shared<std::chrono::steady_clock::time_point>();
  if (parallel) {
    s.body = [this, job, pair = std::move(pair), hooks = std::move(hooks),
              started](service::JobRun& run) mutable {
      *started = std::chrono::steady_clock::now();
      job.ctx = run.ctx;
      job.gate = run.gate;
      EnsureLapbulIndexes(job);
      RunParallel(std::move(job), std::move(pair), std::move(hooks));
    };
    s.end = [started](service::JobRun& run, const service::JobOutcome& o) -> service::JobEndState {
      if (!o.error) {
        ROVALT_LOG("✅ [LAPBUL Form {}] Semua kombinasi berhasil diselesaikan dalam {}", run.code,
                   Elapsed(*started));
        return {"done", "🎉 Semua kombinasi selesai"};
      }
      if (o.stopped) {
        ROVALT_LOG("🛑 [LAPBUL Form {}] Kalkulasi paralel dihentikan pengguna", run.code);
        return {"stopped", "🛑 Proses dihentikan"};
      }
      ROVALT_LOG("❌ [LAPBUL Form {}] Gagal kalkulasi paralel: {}", run.code, *o.error);
      return {"error", "❌ Error: " + *o.error};
    };
  } else {
    ROVALT_LOG("🚀 [LAPBUL Form {}] Memulai kalkulasi single task (periode: {}, prefix: {})...",
               code, periode, prefix);
    s.body = [job, calc = std::move(calc), started](service::JobRun& run) mutable {
      *started = std::chrono::steady_clock::now();
      job.ctx = run.ctx;
      job.gate = run.gate;
      if (!calc) throw Error("worker tidak ditemukan untuk Form " + job.code);
      EnsureLapbulIndexes(job);
      calc(job);
    };
    s.end = [this, started](service::JobRun& run,
                            const service::JobOutcome& o) -> service::JobEndState {
      if (!o.error) {
        ROVALT_LOG("✅ [LAPBUL Form {}] Selesai kalkulasi dalam {}", run.code, Elapsed(*started));
        // A calculator that wrote its own done message keeps it.
        if (store_->Get(run.code).status == "done") return {};
        return {"done", "✅ Form " + run.code + " selesai"};
      }
      if (o.stopped) {
        ROVALT_LOG("🛑 [LAPBUL Form {}] Perhitungan dihentikan pengguna", run.code);
        return {"stopped", "🛑 Proses dihentikan"};
      }
      ROVALT_LOG("❌ [LAPBUL Form {}] Gagal kalkulasi setelah {}: {}", run.code, Elapsed(*started),
                 *o.error);
      return {"error", "❌ Error: " + *o.error};
    };
  }
  return frame_.Start(std::move(s)) == service::StartResult::kStarted;
}

// Started together, up to eight pairs of one office waited on one office's reads while the
// next office's had not begun.
std::vector<std::pair<std::string, std::string>> InterleaveOffices(
    std::vector<std::pair<std::string, std::string>> pairs) {
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> by_office;
  for (auto& p : pairs) {
    auto& list = by_office[p.first];
    if (list.empty()) order.push_back(p.first);
    list.push_back(std::move(p));
  }
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(pairs.size());
  for (size_t round = 0; out.size() < pairs.size(); ++round)
    for (const std::string& o : order)
      if (auto& list = by_office[o]; round < list.size()) out.push_back(std::move(list[round]));
  return out;
}

namespace {

// What a parallel code reads and empties: its product master, its form table, and the query
// that finds the office/product pairs holding data (none for "0016").
// The published rows are numbered in the order of `order` (columns the table lacks are passed
// over); `audit_code` is the form code of the run's automatic audit entries ("" for none).
struct ParallelForm {
  const char* code;
  const char* product_master;
  const char* form_table;
  const char* order;
  const char* audit_code;
};
constexpr ParallelForm kParallelForms[] = {
    {"06", "kre_produk", "lbi_2018_06", "sandi_kantor,no_rekening_cbs", "0600"},
    {"061", "kre_produk", "lbi_2018_06_1", "sandi_kantor,no_rekening,kode_register_agunan", "0601"},
    {"11", "tab_produk", "lbi_2018_11", "sandi_kantor,no_rekening", ""},
    {"15", "kre_produk", "lbi_2018_15", "sandi_kantor,no_rekening", ""},
    {"0016", "", "lbi_2018_00_16", "sandi_kantor,id_pihak_lawan", ""},
};

// Form 15's pairs, unordered. The transactions first, in one scan: the code has no index, and
// left to itself the server walks every loan and looks up each of its transactions' rows to
// test the code, many times slower than the scan; only the few write-offs found then look up
// their loan.
std::string WriteOffPairScan(const Job& job) {
  const Target& t = *job.target;
  return "SELECT DISTINCT d.sandi_cabang, b.kode_produk FROM " + db::QuoteIdent(t.main_name, "kretrans") +
         " a STRAIGHT_JOIN " + db::QuoteIdent(t.main_name, "kredit") +
         " b ON a.no_rekening = b.no_rekening STRAIGHT_JOIN " + db::QuoteIdent(t.main_name, "app_kode_kantor") +
         " d ON b.kode_kantor = d.kode_kantor WHERE a.my_kode_trans BETWEEN 800 AND 999";
}

// Form 15's pairs from its scan run in ranges of the transactions' integer key at once, ordered
// as the server orders them. None (the one statement then finds them) without such a key, or
// where two codes might be one under the server's comparison without being the same text: the
// ranges' pairs are told apart exactly, the statement's by that comparison. Only printable
// ASCII codes are compared here, where the server's comparison is letter case and trailing
// blanks alone.
std::optional<std::vector<std::pair<std::string, std::string>>> RangedWriteOffPairs(const Job& job) {
  std::optional<KeySplit> split;
  try {
    BoundConn c = job.Acquire();
    split = SplitByIntegerKey(*c, job.target->main_name, "kretrans", 4, 1000);
  } catch (const std::exception&) {
    job.ctx.Check();
  }
  if (!split) return std::nullopt;
  const std::vector<KeyRange>& ranges = split->ranges;
  const std::string sql = WriteOffPairScan(job) + " AND a." + db::QuoteIdent(split->column) + " BETWEEN ? AND ?";
  std::vector<std::set<std::pair<std::string, std::string>>> found(ranges.size());
  RunAtOnce(ranges.size(), [&](size_t i) {
    BoundConn c = job.Acquire();
    for (const auto& row : c->Query(sql, {ranges[i].from, ranges[i].to}).rows)
      if (row.size() == 2 && row[0] && row[1]) found[i].emplace(*row[0], *row[1]);
  });
  std::set<std::pair<std::string, std::string>> all;
  for (auto& f : found) all.merge(f);
  const auto printable = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7E; });
  };
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> by_folded;
  for (const auto& p : all)
    if (!printable(p.first) || !printable(p.second) ||
        !by_folded.emplace(std::pair(ServerFolded(p.first), ServerFolded(p.second)), p).second)
      return std::nullopt;
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(by_folded.size());
  for (auto& [k, p] : by_folded) out.push_back(std::move(p));
  return out;
}

std::string PairQuery(const Job& job) {
  const Target& t = *job.target;
  const std::string kantor = db::QuoteIdent(t.main_name, "app_kode_kantor");
  const std::string kredit = db::QuoteIdent(t.main_name, "kredit");
  if (job.code == "061")
    return "SELECT DISTINCT a.sandi_kantor, c.kode_produk FROM " +
           db::QuoteIdent(t.reporting_name, job.prefix + "_lbi_2018_06") + " a JOIN " + kredit +
           " c ON a.no_rekening_cbs = c.no_rekening ORDER BY 1, 2";
  if (job.code == "06") {
    const bool baki = CheckColumnExists(job.ctx, *t.pool, t.main_name, "kredit", "baki_debet");
    const bool bank = CheckColumnExists(job.ctx, *t.pool, t.main_name, "kredit", "saldo_bank");
    std::string active = "b.status = 1";
    if (baki && bank) active = "(b.status = 1 OR b.baki_debet > 0 OR b.saldo_bank > 0)";
    else if (baki) active = "(b.status = 1 OR b.baki_debet > 0)";
    else if (bank) active = "(b.status = 1 OR b.saldo_bank > 0)";
    return "SELECT DISTINCT d.sandi_cabang, b.kode_produk FROM " + kredit + " b JOIN " + kantor +
           " d ON b.kode_kantor = d.kode_kantor WHERE " + active + " ORDER BY 1, 2";
  }
  if (job.code == "15") return WriteOffPairScan(job) + " ORDER BY 1, 2";
  if (job.code == "11")
    return "SELECT DISTINCT d.sandi_cabang, b.kode_produk FROM " +
           db::QuoteIdent(t.main_name, "tabung") + " b JOIN " + kantor +
           " d ON b.kode_kantor = d.kode_kantor WHERE b.status = 1 OR b.saldo_akhir > 0 "
           "ORDER BY 1, 2";
  return "";
}

int Percent(int64_t part, int64_t whole) {
  return whole <= 0 ? 0 : static_cast<int>(std::llround(100.0 * static_cast<double>(part) /
                                                         static_cast<double>(whole)));
}

}  // namespace

namespace {

std::vector<std::string> SplitComma(const char* s) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = s; *p; ++p) {
    if (*p == ',') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The columns of `db`.`table` in table order, and those of its primary key.
struct TableShape {
  std::vector<std::string> columns;
  std::vector<std::string> primary;
};

TableShape ShapeOf(const Job& job, const std::string& db, const std::string& table) {
  BoundConn c = job.Acquire();
  TableShape out;
  for (const auto& row :
       c->Query("SELECT COLUMN_NAME, COLUMN_KEY FROM information_schema.COLUMNS WHERE "
                "TABLE_SCHEMA = ? AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                {db, table})
           .rows) {
    if (!row[0]) continue;
    out.columns.push_back(*row[0]);
    if (row[1] && *row[1] == "PRI") out.primary.push_back(*row[0]);
  }
  return out;
}

// Replaces the form's rows by the work table's in one transaction, numbering `id` 1…n in the
// form's order, together with the run's audit entries (the earlier automatic ones of the
// report's form go first, so a rerun replaces them).
void Publish(const Job& job, const ParallelForm& form, const std::string& table,
             const std::string& work, const std::string& work_name) {
  const Target& t = *job.target;
  const std::vector<std::string> cols =
      ShapeOf(job, t.reporting_name, job.prefix + "_" + form.form_table).columns;
  if (cols.empty()) throw Error("tabel form tidak ditemukan: " + table);
  const TableShape work_shape = ShapeOf(job, t.reporting_name, work_name);
  const std::set<std::string> have(work_shape.columns.begin(), work_shape.columns.end());
  std::string order;
  for (const std::string& c : SplitComma(form.order))
    if (have.count(c)) order += (order.empty() ? "" : ", ") + std::string("w.") + db::QuoteIdent(c);
  if (have.count("id")) order += std::string(order.empty() ? "" : ", ") + "w.`id`";
  // Where the work rows' `id` is their key, the numbering sorts only the key and the order's
  // columns and the rows are then read by key: sorting the whole rows for the window costs the
  // server a temporary table of every column, about as much again as the copy itself.
  const bool keyed = work_shape.primary == std::vector<std::string>{"id"};
  std::string into, select;
  for (const std::string& c : cols) {
    if (!have.count(c)) continue;
    into += (into.empty() ? "" : ", ") + db::QuoteIdent(c);
    std::string item = "w." + db::QuoteIdent(c);
    if (c == "id")
      item = keyed           ? std::string("n.`rn`")
             : order.empty() ? std::string("ROW_NUMBER() OVER ()")
                             : "ROW_NUMBER() OVER (ORDER BY " + order + ")";
    select += (select.empty() ? "" : ", ") + item;
  }
  // Each row carries its number: the order the statement writes them in is no matter.
  const std::string copy =
      keyed ? "INSERT INTO " + table + " (" + into + ") SELECT " + select +
                  " FROM (SELECT w.`id`, ROW_NUMBER() OVER (ORDER BY " + order + ") AS `rn` FROM " +
                  work + " w) n STRAIGHT_JOIN " + work + " w ON w.`id` = n.`id`"
            : "INSERT INTO " + table + " (" + into + ") SELECT " + select + " FROM " + work +
                  " w" + (order.empty() ? "" : " ORDER BY " + order);
  std::vector<service::AuditAdjustmentEntry> entries;
  if (job.audit) entries = job.audit->Take();
  calc::InJobTransaction(job, [&](db::Conn& conn) {
    conn.Exec("DELETE FROM " + table);
    // The numbering's temporary table of a large form outgrows the server's usual bound for one
    // in memory, and written to disk it cost about a third of the copy again.
    conn.Exec("SET SESSION tmp_table_size = GREATEST(@@global.tmp_table_size, 67108864), "
              "max_heap_table_size = GREATEST(@@global.max_heap_table_size, 67108864)");
    struct Bounds {
      db::Conn& conn;
      ~Bounds() {
        try {
          conn.Exec("SET SESSION tmp_table_size = DEFAULT, max_heap_table_size = DEFAULT");
        } catch (const std::exception&) {
          // a connection that failed is closed rather than pooled, its settings with it
        }
      }
    } bounds{conn};
    conn.Exec(copy);
    if (*form.audit_code && job.audit_service) {
      try {
        conn.Exec("DELETE FROM " + db::QuoteIdent(t.reporting_name, "sys_audit_adjustment") +
                      " WHERE modul = 'LAPBUL' AND periode = ? AND prefix_table = ? AND "
                      "form_code = ?",
                  {job.periode, job.prefix, std::string(form.audit_code)});
      } catch (const db::DbError& e) {
        if (e.code() != 1146) throw;  // no audit table yet: nothing earlier to replace
      }
      job.audit_service->LogBatch(job.ctx, conn, entries);
    }
  });
}

}  // namespace

void WorkerService::RunParallel(Job job, PairCalculator pair, RunHooks hooks) {
  const auto started = std::chrono::steady_clock::now();
  std::string work_drop;  // the work table to drop at the end, once created
  bool hooked = false;
  // However the run ends, and before its end state shows: a page that reads "stopped" may start
  // the form again at once, and must find neither the old work table nor the hooks' caches.
  struct CleanUp {
    const Job& job;
    const RunHooks& hooks;
    const bool& hooked;
    const std::string& work_drop;
    ~CleanUp() {
      if (hooked && hooks.after) {
        try {
          hooks.after(job);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [LAPBUL Form {}] Pembersihan setelah kalkulasi gagal: {}", job.code,
                     e.what());
        }
      }
      if (!work_drop.empty() && job.target && job.target->pool) {
        // On a connection of its own: the job's connections refuse work once it is stopped.
        try {
          db::Conn c = job.target->pool->Acquire(std::chrono::steady_clock::now() + 30s);
          c.Exec("DROP TABLE IF EXISTS " + work_drop);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [LAPBUL Form {}] Tabel kerja {} tidak terhapus: {}", job.code, work_drop,
                     e.what());
        }
      }
    }
  } clean_up{job, hooks, hooked, work_drop};
  {
    // Nothing is read, cached or emptied for a form whose pair calculator is not here.
    if (!pair) throw Error(NotBuilt(job.code));
    const ParallelForm* form = nullptr;
    for (const ParallelForm& f : kParallelForms)
      if (job.code == f.code) form = &f;
    if (!form) throw Error("worker parallel tidak ditemukan untuk Form " + job.code);
    // A bad period or prefix fails every pair alike: it ends the run before anything is read.
    ParseEndOfMonth(job.periode);
    calc::CheckPrefix(job.prefix);
    if (hooks.start) {
      hooked = true;
      hooks.start(job);
    }

    const std::vector<std::string> offices = GetKantorList(job);
    // The list's offices as the server compares codes: the core may keep one with a trailing
    // blank, and its pairs are still that office's (under the list's spelling).
    std::map<std::string, std::string> office_set;
    for (const std::string& o : offices) office_set.emplace(ServerFolded(o), o);
    std::vector<std::pair<std::string, std::string>> pairs;
    const auto take = [&](const std::string& office, const std::string& product) {
      if (office.empty()) return;
      if (office_set.empty()) {
        pairs.emplace_back(office, product);
      } else if (const auto it = office_set.find(ServerFolded(office)); it != office_set.end()) {
        pairs.emplace_back(it->second, product);
      }
    };
    if (const std::string sql = PairQuery(job); !sql.empty()) {
      try {
        std::optional<std::vector<std::pair<std::string, std::string>>> ranged;
        try {
          if (job.code == "15") ranged = RangedWriteOffPairs(job);
        } catch (const std::exception&) {
          job.ctx.Check();  // the one statement below finds the pairs, or tells its failure
        }
        if (ranged) {
          for (const auto& [office, product] : *ranged) take(office, product);
        } else {
          BoundConn c = job.Acquire();
          for (const auto& row : c->Query(sql).rows)
            if (row[0] && row[1]) take(*row[0], *row[1]);
        }
      } catch (const std::exception&) {
        job.ctx.Check();
        pairs.clear();
      }
    }
    if (pairs.empty()) {
      std::vector<std::string> products;
      if (*form->product_master) {
        try {
          BoundConn c = job.Acquire();
          for (const auto& row :
               c->Query("SELECT DISTINCT kode_produk FROM " +
                        db::QuoteIdent(job.target->main_name, form->product_master) +
                        " WHERE kode_produk IS NOT NULL AND kode_produk <> '' ORDER BY 1")
                   .rows)
            if (row[0]) products.push_back(*row[0]);
        } catch (const std::exception&) {
          job.ctx.Check();
        }
      }
      if (products.empty()) products.push_back("");
      for (const std::string& o : offices.empty() ? std::vector<std::string>{"001"} : offices)
        for (const std::string& p : products) pairs.emplace_back(o, p);
    }
    pairs = InterleaveOffices(std::move(pairs));
    for (const auto& [office, product] : pairs)
      if (std::find(job.run_offices.begin(), job.run_offices.end(), office) == job.run_offices.end())
        job.run_offices.push_back(office);
    const int64_t n = static_cast<int64_t>(pairs.size());
    ROVALT_LOG("🚀 [LAPBUL Form {}] Memulai kalkulasi paralel ({} kombinasi aktif)...", job.code, n);
    job.Report(job.code, "processing", 5, "🔄 Menjalankan " + std::to_string(n) + " kombinasi...");

    const std::string table =
        db::QuoteIdent(job.target->reporting_name, job.prefix + "_" + form->form_table);
    auto try_exec = [&](const std::string& sql) {
      try {
        BoundConn c = job.Acquire();
        c->Exec(sql);
      } catch (const std::exception&) {
        job.ctx.Check();  // an existing key or index is expected
      }
    };
    // Keys before the work table is copied, so the pairs' writes meet the same rules.
    if (job.code == "0016")
      try_exec("ALTER TABLE " + table + " ADD UNIQUE KEY uk_id_pihak_lawan (id_pihak_lawan)");
    if (job.code == "06" || job.code == "061") {
      const std::string t06 = db::QuoteIdent(job.target->reporting_name, job.prefix + "_lbi_2018_06");
      try_exec("ALTER TABLE " + t06 + " ADD INDEX idx_sandi_cbs (sandi_kantor, no_rekening_cbs)");
      try_exec("ALTER TABLE " + t06 + " ADD INDEX idx_no_rek (no_rekening)");
      try_exec("ALTER TABLE " + t06 + " ADD INDEX idx_cif (nomor_cif)");
    }

    // The pairs write into a copy of the form, so the form keeps its rows until one transaction
    // replaces them all; a stop or a failed pair leaves it as it was.
    const std::string work_name = job.prefix + "_kalk_" + form->form_table;
    const std::string work = db::QuoteIdent(job.target->reporting_name, work_name);
    {
      BoundConn c = job.Acquire();
      c->Exec("DROP TABLE IF EXISTS " + work);
      work_drop = work;
      c->Exec("CREATE TABLE " + work + " LIKE " + table);
    }
    // Offices meeting one counterparty each keep their row until the merge after the last one:
    // taken as they came, the last office to finish would win.
    if (job.code == "0016") calc::PrepareForm0016WorkTable(job, job.target->reporting_name, work_name);
    job.write_table = work;
    job.audit = std::make_shared<calc::AuditCollector>();
    hooked = true;
    if (hooks.before) hooks.before(job);

    std::atomic<int64_t> successes{0};
    std::atomic<int> failures{0};
    std::mutex slot_mu;
    std::string first_failure;  // under slot_mu: the run's end names it, not only the log
    std::condition_variable slot_cv;
    int busy = 0;
    std::vector<std::thread> tasks;
    // Every started pair is joined, also when starting the next one fails.
    struct Joiner {
      std::vector<std::thread>& tasks;
      ~Joiner() {
        for (std::thread& t : tasks)
          if (t.joinable()) t.join();
      }
    } joiner{tasks};
    for (const auto& [office, product] : pairs) {
      if (job.ctx.Stopped()) break;
      {
        std::unique_lock lk(slot_mu);
        slot_cv.wait(lk, [&] { return busy < 8; });
        ++busy;
      }
      tasks.emplace_back([&, office = office, product = product] {
        if (!job.ctx.Stopped()) {
          try {
            pair(job, office, product);
            const int64_t s = ++successes;
            job.Report(job.code, "processing", Percent(s, n),
                           "✅ " + office + "/" + product + " selesai (" + std::to_string(s) + "/" +
                               std::to_string(n) + ")");
          } catch (const std::exception& e) {
            ++failures;
            {
              std::lock_guard lk(slot_mu);
              if (first_failure.empty())
                first_failure = office + "/" + product + ": " + e.what();
            }
            job.Report(job.code, "processing", Percent(successes.load(), n),
                           "⚠️ " + office + "/" + product + " error: " + e.what());
          }
        }
        std::lock_guard lk(slot_mu);
        --busy;
        slot_cv.notify_all();
      });
    }
    for (std::thread& t : tasks) t.join();
    job.ctx.Check();
    const auto paired = std::chrono::steady_clock::now();
    const int f = failures.load();
    if (f > 0 && f == n)
      throw Error("semua " + std::to_string(n) + " kombinasi gagal; pertama: " + first_failure);
    if (f > 0)
      throw Error(std::to_string(f) + " dari " + std::to_string(n) +
                  " kombinasi gagal (tabel form tidak diubah); pertama: " + first_failure);
    if (job.code == "0016") calc::MergeForm0016Offices(job, job.target->reporting_name, work_name);
    if (hooks.finish) hooks.finish(job);
    // Arrears of interest never go below zero; a failure fails the run (the figures would be
    // published unclamped).
    if (job.code == "15") {
      BoundConn c = job.Acquire();
      c->Exec("UPDATE " + work + " SET tgk_bunga = GREATEST(0, tgk_bunga_hapus_buku - "
              "tgk_bunga_akum_tertagih + tgk_bunga_akum_tamb_bunga)");
    }
    const auto finished = std::chrono::steady_clock::now();
    Publish(job, *form, table, work, work_name);
    // Where a run's time went, for whoever tunes it: the pairs, what follows them, the copy.
    const auto seconds = [](auto from, auto to) {
      return std::chrono::duration<double>(to - from).count();
    };
    ROVALT_LOG("⏱️ [LAPBUL Form {}] kombinasi {:.3f} s, penyelesaian {:.3f} s, penyalinan ke form "
               "{:.3f} s",
               job.code, seconds(started, paired), seconds(paired, finished),
               seconds(finished, std::chrono::steady_clock::now()));
  }
}


void WorkerService::Stop(std::string_view raw) {
  const std::string code = NormalizeLapbulFormCode(raw);
  // A job that has already ended keeps its state (its table is complete).
  frame_.Stop(LockKey(code), [&] {
    store_->UpdateUnlessFinal(code, "stopped", 100, "🛑 Proses dihentikan pengguna");
  });
}

progress::ProgressState WorkerService::GetProgress(std::string_view code) const {
  return store_->Get(NormalizeLapbulFormCode(code));
}

std::vector<std::string> WorkerService::FailedForms(const Job& job) {
  std::vector<std::string> out;
  if (!job.target) return out;
  for (std::string& code : service::RunJournal("LAPBUL").FailedOn(
           job.target->pool, job.target->reporting_name, job.prefix))
    if (LockKey(code) != kUpdateDataLock && NamesCalculator(code)) out.push_back(std::move(code));
  return out;
}

std::string WorkerService::RunningCodeOf(const std::string& prefix, std::string_view code) const {
  const std::string lock = LockKey(NormalizeLapbulFormCode(code));
  const auto other = frame_.Find([&](const service::JobInfo& r) {
    return r.prefix == prefix && KeepsFromStarting(lock, r.key);
  });
  return other ? other->code : "";
}

void WorkerService::WaitReportIdle(const std::string& prefix, std::string_view code,
                                   const Context& ctx) const {
  while (!RunningCodeOf(prefix, code).empty() && !ctx.Done()) std::this_thread::sleep_for(200ms);
}

void WorkerService::RecoverCutOffRuns() {
  const std::shared_ptr<const Target> t = target_->Get();
  if (!t || !t->pool) return;
  frame_.RecoverCutOffRuns(t->pool, t->reporting_name);
  // The parallel runs' work copies (RunParallel), made per run and dropped at its end.
  service::DropLeftoverTables(t->pool, t->reporting_name, "%\\_kalk\\_lbi\\_2018\\_%",
                              "[0-9]{6}_[0-9]_kalk_lbi_2018_[0-9_]{2,5}");
}

void WorkerService::WaitIdle(std::string_view code, const Context& ctx) const {
  frame_.WaitIdle(LockKey(NormalizeLapbulFormCode(code)), ctx);
}

}  // namespace rovalt::lapbul
