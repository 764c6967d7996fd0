#include "modules/slik/pipeline/slik_worker_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/side_common.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

constexpr std::size_t kQueuedInAll = 1000;
// Rows a worker gives back to the reader at a time (see Returns).
constexpr std::size_t kReturnChunk = 32;
// How often a thread waiting on a queue looks at the stop (a stop notifies nobody).
constexpr auto kStopPoll = std::chrono::milliseconds(50);

bool IsYa(const std::string& v) {
  std::string t;
  for (char c : v)
    if (!std::isspace(static_cast<unsigned char>(c)))
      t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t == "YA";
}
bool IsTidak(const std::string& v) {
  std::string t;
  for (char c : v)
    if (!std::isspace(static_cast<unsigned char>(c)))
      t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t == "TIDAK";
}

// One worker's bounded FIFO.
class RowQueue {
 public:
  explicit RowQueue(std::size_t capacity) : capacity_(capacity) {}
  // False when stopped before there was room.
  bool Push(const Context& ctx, SlikRow row) {
    std::unique_lock lk(mu_);
    while (q_.size() >= capacity_) {
      if (ctx.Stopped()) return false;
      room_.wait_for(lk, kStopPoll);
    }
    q_.push_back(std::move(row));
    ready_.notify_one();
    return true;
  }
  // False once closed and empty, or stopped.
  bool Pop(const Context& ctx, SlikRow& out) {
    std::unique_lock lk(mu_);
    while (q_.empty()) {
      if (closed_ || ctx.Stopped()) return false;
      ready_.wait_for(lk, kStopPoll);
    }
    out = std::move(q_.front());
    q_.pop_front();
    room_.notify_one();
    return true;
  }
  void Close() {
    std::lock_guard lk(mu_);
    closed_ = true;
    ready_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_, room_;
  std::deque<SlikRow> q_;
  std::size_t capacity_;
  bool closed_ = false;
};

// The rows the workers are done with, freed by the reader. Their memory comes from the reader's
// malloc arena; freed by the workers, every free took that arena's lock, which the reader needs
// for each row it makes, so more workers made the reader slower. Given back in chunks, one lock
// per chunk, and freed where they were made.
class Returns {
 public:
  void Give(std::vector<SlikRow>& rows) {
    std::lock_guard lk(mu_);
    chunks_.push_back(std::move(rows));
    waiting_.store(true, std::memory_order_release);
    rows = {};
  }
  // On the reader's thread.
  void Reclaim() {
    if (!waiting_.load(std::memory_order_acquire)) return;
    std::vector<std::vector<SlikRow>> chunks;
    std::lock_guard lk(mu_);
    chunks.swap(chunks_);
    waiting_.store(false, std::memory_order_relaxed);
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<SlikRow>> chunks_;
  std::atomic<bool> waiting_{false};
};

class Phase {
 public:
  Phase(const Context& ctx, FunctionSlik& fs, const StreamConfig& cfg)
      : ctx_(ctx), fs_(fs), cfg_(cfg), f06_ya_(IsYa(cfg.f06_ke_f01)),
        m01_off_(IsTidak(cfg.insert_m01)) {}

  void Account(SlikRow& row) {
    const std::string rek = utils::GetString(row, "no_rekening");
    const std::string rek_slik = utils::GetString(row, "no_rekening_slik");
    const std::string jenis = utils::GetString(row, "slik_kode_jenis_kredit");
    const double balance = utils::GetFloat64(row, "baki_debet");
    if (balance <= 0 && cfg_.exclusion && IsAccountExcluded(*cfg_.exclusion, rek, rek_slik)) {
      excluded.fetch_add(1);
      return;
    }
    const double tp = utils::GetFloat64(row, "tunggakan_pokok");
    const double tb = utils::GetFloat64(row, "tunggakan_bunga");
    const double lama = utils::GetFloat64(row, "lama_tunggakan");
    const std::string type = utils::GetString(row, "type_kredit");
    const std::string nasabah = utils::GetString(row, "nasabah_id");
    const std::string segment = !f06_ya_ && jenis == "P01" ? "F06" : "F01";
    row["lama_tunggakan"] =
        utils::DbValue::Int(tp != 0 || tb != 0 ? static_cast<int64_t>(std::trunc(lama)) : 0);
    const bool business = IsBadanUsaha(ctx_, fs_, row);
    const std::string& head = cfg_.table_head;
    const utils::DateTime& end = cfg_.period_end;

    if (balance > 0 && Claim(business, nasabah)) {
      if (business) {
        fs_.InsertDataK01(ctx_, row, head, end, balance);
        fs_.InsertDataD02(ctx_, row, head, end, balance, false);
        if (!m01_off_) fs_.InsertDataM01(ctx_, row, head, end, balance);
      } else {
        fs_.InsertDataD01(ctx_, row, head, false, balance, end);
      }
    }
    if (balance != 0) {
      if (f06_ya_ || segment == "F01") {
        fs_.InsertDataF01(ctx_, row, "Aktif", head, false, balance, cfg_.f06_ke_f01, end);
        f01.fetch_add(1);
      } else {
        fs_.InsertDataF06(ctx_, row, "Aktif", head, false, balance, cfg_.f06_ke_f01, end);
        f06.fetch_add(1);
      }
    } else if ((type == "500" || type == "510" || type == "520") &&
               !(cfg_.pelunasan && cfg_.pelunasan->count(rek))) {
      if (Claim(business, nasabah)) {
        if (business) fs_.InsertDataD02(ctx_, row, head, end, balance, false);
        else fs_.InsertDataD01(ctx_, row, head, false, balance, end);
      }
      fs_.InsertDataF01(ctx_, row, "Aktif", head, false, balance, cfg_.f06_ke_f01, end);
      f01.fetch_add(1);
    } else {
      zero_skip.fetch_add(1);
    }
    if (balance > 0) {
      fs_.InsertDataP01(ctx_, row, head, end, balance);
      if (static_cast<int64_t>(std::trunc(utils::GetFloat64(row, "debius"))) != 1)
        fs_.InsertDataA01(ctx_, row, "Aktif", segment, false, balance, head, end);
    }
    const int64_t n = processed.fetch_add(1) + 1;
    if (n % 1000 == 0 && cfg_.store)
      cfg_.store->Update(cfg_.progress_key, "processing", 40,
                         "⏳ Diproses: " + std::to_string(n) + " rekening...");
  }

  std::atomic<int64_t> processed{0}, excluded{0}, zero_skip{0}, f01{0}, f06{0};

 private:
  // Test and mark in one step: true for the first claim of the debtor in its kind's set. The
  // sets are split by the debtor's hash, one lock each, so the workers seldom meet on one.
  bool Claim(bool business, const std::string& nasabah) {
    Claims& part = claims_[std::hash<std::string>{}(nasabah) % kClaimParts];
    std::lock_guard lk(part.mu);
    return (business ? part.business : part.individual).insert(nasabah).second;
  }

  const Context& ctx_;
  FunctionSlik& fs_;
  const StreamConfig& cfg_;
  const bool f06_ya_, m01_off_;
  static constexpr std::size_t kClaimParts = 32;
  struct Claims {
    std::mutex mu;
    std::unordered_set<std::string> business, individual;
  };
  std::array<Claims, kClaimParts> claims_;
};

}  // namespace

int WorkerCount(int requested) {
  int n = requested > 0 ? requested : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(n, 4, 16);
}

bool IsBadanUsaha(const Context& ctx, FunctionSlik& fs, const SlikRow& row) {
  if (fs.HasPemilik(ctx, utils::GetString(row, "nasabah_id"), utils::GetString(row, "no_cif_slik")))
    return true;
  return isDebiturBadanUsaha(row);
}

StreamCounters StreamAccounts(const Context& ctx, const db::PoolPtr& pool, const std::string& sql,
                              FunctionSlik& fs, const StreamConfig& cfg) {
  ctx.Check();
  if (!pool) throw Error("Gagal mengeksekusi query SLIK: database belum terhubung");
  const int n = WorkerCount(cfg.workers);
  const std::size_t per_worker = std::max<std::size_t>(1, kQueuedInAll / n);

  std::vector<std::unique_ptr<RowQueue>> queues;
  for (int i = 0; i < n; ++i) queues.push_back(std::make_unique<RowQueue>(per_worker));
  Phase phase(ctx, fs, cfg);
  Returns returns;
  std::vector<std::thread> workers;
  auto stop_workers = [&] {
    for (auto& q : queues) q->Close();
    for (auto& t : workers)
      if (t.joinable()) t.join();
  };
  for (int i = 0; i < n; ++i)
    workers.emplace_back([&, i] {
      SlikRow row;
      std::vector<SlikRow> done;
      done.reserve(kReturnChunk);
      while (queues[i]->Pop(ctx, row)) {
        try {
          phase.Account(row);
        } catch (const std::exception& e) {
          if (ctx.Stopped()) return;
          ROVALT_LOG("⚠️ [SLIK] Rekening {} gagal diproses: {}",
                     utils::GetString(row, "no_rekening"), e.what());
        }
        done.push_back(std::move(row));
        row = SlikRow();
        if (done.size() >= kReturnChunk) {
          returns.Give(done);
          done.reserve(kReturnChunk);
        }
      }
    });

  StreamCounters c;
  std::string failure;
  try {
    StreamRows(
        ctx, pool, "Gagal mengeksekusi query SLIK", sql, {},
        [&](SlikRow& row) {
          // By the debtor's row key (its cleaned SLIK customer number, else its cleaned id),
          // which one id always maps to: the debtors sharing a key meet in one worker, in query
          // order, so which of them writes the shared row never depends on timing.
          const std::size_t w =
              std::hash<std::string>{}(CifOf(row)) % static_cast<std::size_t>(n);
          if (!queues[w]->Push(ctx, std::move(row))) return;
          returns.Reclaim();
          ++c.read;
          if (cfg.after_row) cfg.after_row(c.read);
        },
        [&] { ++c.scan_err; });
  } catch (const std::exception& e) {
    failure = e.what();
  }
  stop_workers();
  ctx.Check();
  if (!failure.empty()) throw Error(failure);
  c.processed = phase.processed.load();
  c.excluded = phase.excluded.load();
  c.zero_skip = phase.zero_skip.load();
  c.f01 = phase.f01.load();
  c.f06 = phase.f06.load();
  return c;
}

}  // namespace rovalt::slik::pipeline
