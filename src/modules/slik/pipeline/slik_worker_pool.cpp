#include "modules/slik/pipeline/slik_worker_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/side_common.h"
#include "pkg/database/cancellable_conn.h"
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

// One worker's bounded FIFO of the rows as read.
class RowQueue {
 public:
  explicit RowQueue(std::size_t capacity) : capacity_(capacity) {}
  // False when stopped before there was room.
  bool Push(const Context& ctx, db::Row row) {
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
  bool Pop(const Context& ctx, db::Row& out) {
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
  std::deque<db::Row> q_;
  std::size_t capacity_;
  bool closed_ = false;
};

// The row copies the workers are done with, back to the reader to be filled again. Made and
// freed by the reader alone: freed by the workers, every free took the reader's malloc arena
// lock, which the reader needs for each row it makes, so more workers made the reader slower.
// Given back in chunks, one lock per chunk; reused, they mostly need no allocation at all.
class Returns {
 public:
  void Give(std::vector<db::Row>& rows) {
    std::lock_guard lk(mu_);
    chunks_.push_back(std::move(rows));
    waiting_.store(true, std::memory_order_release);
    rows = {};
  }
  // On the reader's thread: the rows given back join `spare`.
  void Reclaim(std::vector<db::Row>& spare) {
    if (!waiting_.load(std::memory_order_acquire)) return;
    std::vector<std::vector<db::Row>> chunks;
    {
      std::lock_guard lk(mu_);
      chunks.swap(chunks_);
      waiting_.store(false, std::memory_order_relaxed);
    }
    for (auto& chunk : chunks)
      for (auto& row : chunk) spare.push_back(std::move(row));
  }

 private:
  std::mutex mu_;
  std::vector<std::vector<db::Row>> chunks_;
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
               !(Pelunasan() && Pelunasan()->count(rek))) {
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

  const std::unordered_set<std::string>* Pelunasan() {
    std::call_once(pelunasan_once_, [&] {
      if (cfg_.pelunasan.valid()) pelunasan_ = &cfg_.pelunasan.get();
    });
    return pelunasan_;
  }

  const Context& ctx_;
  FunctionSlik& fs_;
  const StreamConfig& cfg_;
  std::once_flag pelunasan_once_;
  const std::unordered_set<std::string>* pelunasan_ = nullptr;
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
  if (fs.HasPemilik(ctx, utils::GetString(row, "nasabah_id"), CifOf(row)))
    return true;
  return isDebiturBadanUsaha(row);
}

struct AccountStream::State {
  enum class Gate { kClosed, kOpen, kGivenUp };
  State(const Context& c, db::PoolPtr p, std::string q)
      : ctx(c), pool(std::move(p)), sql(std::move(q)) {}

  // On the reader: the rows handed over since Run opened the gate; false when given up.
  bool WaitGate() {
    if (going) return true;
    std::unique_lock lk(mu);
    while (gate == Gate::kClosed) {
      if (ctx.Stopped()) return false;
      cv.wait_for(lk, kStopPoll);
    }
    going = gate == Gate::kOpen;
    return going;
  }
  void SetGate(Gate to) {
    std::lock_guard lk(mu);
    if (gate == Gate::kClosed) gate = to;
    cv.notify_all();
  }

  void Read() {
    try {
      ctx.Check();
      db::CancellableConn conn(pool, ctx.stop_token(),
                               ctx.DeadlineWithin(std::chrono::minutes(1)));
      // The first rows may wait for the caches longer than the server waits for a client
      // that reads nothing.
      conn->Exec("SET SESSION net_write_timeout = 3600");
      // Put back however the read ends, as the connection goes back to the pool.
      struct Restore {
        db::CancellableConn& conn;
        ~Restore() {
          try {
            conn->Exec("SET SESSION net_write_timeout = DEFAULT");
          } catch (const std::exception&) {
            // a connection that cannot take it is not given back to the pool
          }
        }
      } restore{conn};
      conn->Stream(
          sql, {}, [&](const std::vector<db::Column>& got) { cols = got; },
          [&](const db::Row& r) {
            if (ctx.Stopped()) return false;
            if (!WaitGate()) {
              // Given up: cut the rest rather than read it away.
              db::KillQuery(*pool, conn.id());
              return false;
            }
            return on_row(r) && !ctx.Stopped();
          });
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }

  const Context& ctx;
  db::PoolPtr pool;
  std::string sql;
  std::vector<db::Column> cols;  // the reader's, before its first row
  std::function<bool(const db::Row&)> on_row;  // set by Run before the gate opens
  std::string failure;  // the reader's, read after it ended
  std::mutex mu;
  std::condition_variable cv;
  Gate gate = Gate::kClosed;
  bool going = false;  // the reader's
  std::thread reader;
};

AccountStream::AccountStream(const Context& ctx, db::PoolPtr pool, std::string sql) {
  ctx.Check();
  if (!pool) throw Error("Gagal mengeksekusi query SLIK: database belum terhubung");
  st_ = std::make_unique<State>(ctx, std::move(pool), std::move(sql));
  st_->reader = std::thread([s = st_.get()] { s->Read(); });
}

AccountStream::~AccountStream() {
  if (!st_ || !st_->reader.joinable()) return;
  st_->SetGate(State::Gate::kGivenUp);
  st_->reader.join();
}

StreamCounters AccountStream::Run(FunctionSlik& fs, const StreamConfig& cfg) {
  State& st = *st_;
  const Context& ctx = st.ctx;
  if (!st.reader.joinable()) throw Error("Gagal mengeksekusi query SLIK: sudah dijalankan");
  const int n = WorkerCount(cfg.workers);
  const std::size_t per_worker = std::max<std::size_t>(1, kQueuedInAll / n);

  std::vector<std::unique_ptr<RowQueue>> queues;
  for (int i = 0; i < n; ++i) queues.push_back(std::make_unique<RowQueue>(per_worker));
  Phase phase(ctx, fs, cfg);
  Returns returns;
  std::atomic<int64_t> unreadable{0};
  std::vector<std::thread> workers;
  auto stop_workers = [&] {
    for (auto& q : queues) q->Close();
    for (auto& t : workers)
      if (t.joinable()) t.join();
  };
  // The reader has stored the columns before it queues a row, and a worker reads them only
  // after taking one from its queue.
  for (int i = 0; i < n; ++i)
    workers.emplace_back([&, i] {
      db::Row raw;
      std::vector<db::Row> done;
      done.reserve(kReturnChunk);
      while (queues[i]->Pop(ctx, raw)) {
        SlikRow row;
        bool readable = true;
        try {
          row = utils::MakeRowMap(st.cols, raw);
        } catch (const std::exception&) {
          unreadable.fetch_add(1);
          readable = false;
        }
        if (readable) {
          try {
            phase.Account(row);
          } catch (const std::exception& e) {
            if (ctx.Stopped()) return;
            ROVALT_LOG("⚠️ [SLIK] Rekening {} gagal diproses: {}",
                       utils::GetString(row, "no_rekening"), e.what());
          }
        }
        done.push_back(std::move(raw));
        raw = db::Row();
        if (done.size() >= kReturnChunk) {
          returns.Give(done);
          done.reserve(kReturnChunk);
        }
      }
    });

  // The debtor's row key (its cleaned SLIK customer number, else its cleaned id), which one id
  // always maps to: the debtors sharing a key meet in one worker, in query order, so which of
  // them writes the shared row never depends on timing. Read from the two cells alone, as the
  // row map would hold them (the last column of a name).
  int key_cols[2] = {-1, -1};
  bool keyed = false;
  auto worker_of = [&](const db::Row& r) {
    if (!keyed) {
      for (std::size_t k = 0; k < st.cols.size(); ++k) {
        if (st.cols[k].name == "no_cif_slik") key_cols[0] = static_cast<int>(k);
        if (st.cols[k].name == "nasabah_id") key_cols[1] = static_cast<int>(k);
      }
      keyed = true;
    }
    std::optional<utils::DbValue> cells[2];
    for (int i = 0; i < 2; ++i)
      if (const int k = key_cols[i]; k >= 0 && static_cast<std::size_t>(k) < r.size())
        cells[i] = utils::DbValue::FromCell(st.cols[k], r[k]);
    const auto at = [&](int i) { return cells[i] ? &*cells[i] : nullptr; };
    return std::hash<std::string>{}(CifOf(at(0), at(1))) % static_cast<std::size_t>(n);
  };
  int64_t queued = 0;
  std::vector<db::Row> spare;
  st.on_row = [&](const db::Row& r) {
    const std::size_t w = worker_of(r);
    db::Row copy;
    if (!spare.empty()) {
      copy = std::move(spare.back());
      spare.pop_back();
    }
    copy = r;
    if (!queues[w]->Push(ctx, std::move(copy))) return false;
    returns.Reclaim(spare);
    ++queued;
    if (cfg.after_row) cfg.after_row(queued);
    return true;
  };
  st.SetGate(State::Gate::kOpen);
  st.reader.join();
  stop_workers();
  ctx.Check();
  if (!st.failure.empty()) throw Error("Gagal mengeksekusi query SLIK: " + st.failure);
  StreamCounters c;
  c.scan_err = unreadable.load();
  c.read = queued - c.scan_err;
  c.processed = phase.processed.load();
  c.excluded = phase.excluded.load();
  c.zero_skip = phase.zero_skip.load();
  c.f01 = phase.f01.load();
  c.f06 = phase.f06.load();
  return c;
}

StreamCounters StreamAccounts(const Context& ctx, const db::PoolPtr& pool, const std::string& sql,
                              FunctionSlik& fs, const StreamConfig& cfg) {
  AccountStream stream(ctx, pool, sql);
  return stream.Run(fs, cfg);
}

}  // namespace rovalt::slik::pipeline
