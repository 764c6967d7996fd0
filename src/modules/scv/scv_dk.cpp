// Form DK: the report's liabilities into <prefix>_scv_kewajiban. One reader streams the source
// query into batches; four writers insert them, each on its own connection, into a work table
// beside the report's; once every batch is in, the report's table is rewritten from the work
// table in one transaction. The report's table therefore shows its last complete run until that
// commit, whatever stops or fails this one, and the work table goes however the run ends.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "modules/scv/scv_batch.h"
#include "modules/scv/scv_dk_rows.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_steps.h"
#include "modules/scv/scv_text.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/ref_mapping_manager.h"
#include "pkg/utils/strings.h"

namespace rovalt::scv {
namespace {

constexpr size_t kBatchRows = 2000;
constexpr size_t kQueueBatches = 10;
constexpr int kWriters = 4;
static_assert(kBatchRows * kKewajibanColumns.size() < kMaxBoundValues);

BatchHook g_hook;

struct Batch {
  std::vector<db::Value> values;
  size_t rows = 0;
};

// At most kQueueBatches batches between the reader and the writers. A stop or Abort drops what
// is queued and wakes everyone waiting.
class BatchQueue {
 public:
  explicit BatchQueue(std::stop_token stop) : stop_(std::move(stop)) {}

  // False when the batch will not be written (stopped or aborted).
  bool Push(Batch batch) {
    std::unique_lock lk(mu_);
    if (!cv_.wait(lk, stop_, [&] { return aborted_ || items_.size() < kQueueBatches; }) || aborted_)
      return false;
    items_.push_back(std::move(batch));
    cv_.notify_all();
    return true;
  }
  // The next batch; none once closed and drained, aborted or stopped.
  std::optional<Batch> Pop() {
    std::unique_lock lk(mu_);
    if (!cv_.wait(lk, stop_, [&] { return aborted_ || closed_ || !items_.empty(); }) || aborted_) {
      items_.clear();
      return std::nullopt;
    }
    if (items_.empty()) return std::nullopt;
    Batch b = std::move(items_.front());
    items_.pop_front();
    cv_.notify_all();
    return b;
  }
  void Close() {
    std::lock_guard lk(mu_);
    closed_ = true;
    cv_.notify_all();
  }
  void Abort() {
    std::lock_guard lk(mu_);
    aborted_ = true;
    items_.clear();
    cv_.notify_all();
  }
  bool Aborted() const {
    std::lock_guard lk(mu_);
    return aborted_;
  }

 private:
  std::stop_token stop_;
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::deque<Batch> items_;
  bool closed_ = false, aborted_ = false;
};

// The run's work table: made fresh LIKE the report's table, dropped at scope end on a plain
// connection (the run's own may have been cut by its stop).
class WorkTable {
 public:
  WorkTable(db::PoolPtr pool, std::string name) : pool_(std::move(pool)), name_(std::move(name)) {}
  ~WorkTable() {
    try {
      pool_->Exec("DROP TABLE IF EXISTS " + name_);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SCV Form DK] tabel kerja {} tidak terhapus: {}", name_, e.what());
    }
  }
  WorkTable(const WorkTable&) = delete;
  WorkTable& operator=(const WorkTable&) = delete;
  const std::string& name() const { return name_; }

 private:
  db::PoolPtr pool_;
  std::string name_;
};

std::string CleanText(std::string_view s) { return std::string(utils::TrimSpace(NameSafe(s))); }

std::string ColumnList() {
  std::string out;
  for (const auto c : kKewajibanColumns) {
    if (!out.empty()) out += ',';
    out += c;
  }
  return out;
}

}  // namespace

void SetDkBatchHookForTest(std::function<void(int batch)> hook) { g_hook.Set(std::move(hook)); }

std::string RunDk(const ScvJob& job) {
  if (!job.target || !job.queries || !job.refmap) throw Error("SCV DK belum disiapkan");
  const service::ReportTarget& target = *job.target;
  if (!IsValidPrefix(job.prefix)) throw Error("Parameter prefixTable tidak valid: " + job.prefix);
  job.CheckStop();

  // A failed reload keeps what was loaded; a code it leaves out takes its default.
  try {
    job.refmap->Reload();
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SCV Form DK] reload mapping gagal: {}", e.what());
  }
  job.CheckStop();

  MonthEnd end;
  try {
    end = MonthEndOf(job.periode);
  } catch (const std::exception& e) {
    FailStep(job, "Periode tidak valid: ", e.what());
  }
  std::string select;
  if (job.queries->isQXBGen2(target.pool, target.main_name)) {
    select = job.queries->BuildGen2QueryKewajiban(target.main_name, "kredit_history", end.d);
  } else {
    const std::string re = QueryGenerator::resolveDbRE(target.pool, target.main_name, end.s);
    select = job.queries->BuildGen1QueryKewajiban(target.main_name, re, "kredit_" + end.s, end.s);
  }

  const std::string base = WorkingTable(job.prefix, kForms[1].tmpl);
  const std::string table = db::QuoteIdent(target.reporting_name, base);
  WorkTable work(target.pool, db::QuoteIdent(target.reporting_name, base + "_work"));
  try {
    target.pool->Exec("DROP TABLE IF EXISTS " + work.name());
    target.pool->Exec("CREATE TABLE " + work.name() + " LIKE " + table);
  } catch (const std::exception& e) {
    FailStep(job, "Error tabel kerja kewajiban: ", e.what());
  }
  job.CheckStop();

  job.Report(5, "🔄 Memulai streaming data kewajiban...");
  auto reader = job.Acquire();
  std::vector<std::unique_ptr<db::CancellableConn>> writers;
  for (int i = 0; i < kWriters; ++i) writers.push_back(job.Acquire());

  const std::string full = MultiRowInsert(work.name(), kKewajibanColumns, kBatchRows);
  BatchQueue queue(job.ctx.stop_token());
  std::mutex progress_mu;
  size_t saved = 0;  // under progress_mu while the writers run
  std::atomic<int> batches{0};
  std::once_flag first_failure_once;
  std::optional<std::string> insert_failure;

  auto write = [&](db::CancellableConn& conn) {
    while (auto batch = queue.Pop()) {
      if (job.Stopped()) continue;
      try {
        conn->Exec(batch->rows == kBatchRows
                       ? full
                       : MultiRowInsert(work.name(), kKewajibanColumns, batch->rows),
                   batch->values);
      } catch (const std::exception& e) {
        // Nothing of this run reaches the table once a batch fails: the rest is dropped.
        if (!job.Stopped()) std::call_once(first_failure_once, [&] { insert_failure = e.what(); });
        queue.Abort();
        continue;
      }
      {
        // One writer at a time, so the counts the page shows only grow.
        std::lock_guard lk(progress_mu);
        saved += batch->rows;
        job.Report(50, CountLine("Diproses: %llu kewajiban...", saved));
      }
      g_hook.Call(++batches);
    }
  };
  std::vector<std::thread> threads;
  auto finish = [&] {
    queue.Close();
    for (auto& t : threads)
      if (t.joinable()) t.join();
  };
  struct Joiner {
    std::function<void()> f;
    ~Joiner() { f(); }
  } joiner{finish};
  for (auto& w : writers) threads.emplace_back(write, std::ref(*w));

  RefMappingCodes codes(*job.refmap);
  const TextCleaner clean = CleanText;
  std::optional<std::string> stream_failure, columns_failure;
  std::vector<db::Column> cols;
  Batch batch;
  batch.values.reserve(kBatchRows * kKewajibanColumns.size());
  try {
    (*reader)->Stream(
        select, {},
        [&](const std::vector<db::Column>& columns) {
          cols = columns;
          bool id = false, account = false;
          for (const auto& c : columns) {
            id = id || c.name == "nasabah_id";
            account = account || c.name == "no_rekening";
          }
          if (!id || !account) columns_failure = "kolom nasabah_id/no_rekening tidak ada";
        },
        [&](const db::Row& row) {
          if (columns_failure || job.Stopped() || queue.Aborted()) return false;
          for (auto& v : BuildKewajibanRow(utils::MakeRowMap(cols, row), codes, clean))
            batch.values.push_back(std::move(v));
          if (++batch.rows < kBatchRows) return true;
          if (!queue.Push(std::move(batch))) return false;
          batch = Batch{};
          batch.values.reserve(kBatchRows * kKewajibanColumns.size());
          return true;
        });
  } catch (const std::exception& e) {
    stream_failure = e.what();
  }
  if (!stream_failure && !columns_failure && batch.rows > 0 && !job.Stopped())
    queue.Push(std::move(batch));
  finish();
  reader.reset();
  writers.clear();

  job.CheckStop();
  if (stream_failure) FailStep(job, "Error query kewajiban: ", *stream_failure);
  if (columns_failure) FailStep(job, "Error columns kewajiban: ", *columns_failure);
  if (insert_failure) FailStep(job, "Error insert batch kewajiban: ", *insert_failure);

  try {
    auto conn = job.Acquire();
    db::Tx tx(**conn);
    (*conn)->Exec("DELETE FROM " + table);
    const std::string list = ColumnList();
    (*conn)->Exec("INSERT INTO " + table + " (" + list + ") SELECT " + list + " FROM " +
                  work.name() + " ORDER BY id");
    job.CheckStop();
    tx.Commit();
  } catch (const std::exception& e) {
    FailStep(job, "Error simpan kewajiban: ", e.what());
  }
  return CountLine("✅ Semua kewajiban selesai dihitung dan disimpan: %llu data.", saved);
}

}  // namespace rovalt::scv
