// The segment writers: one task and one connection per segment for a whole run, each inside one
// transaction, fed with 500-row batches in fill order.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <iterator>
#include <span>

#include "modules/slik/pipeline/function_slik.h"
#include "pkg/database/batch_writer.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

constexpr std::size_t kBatchRows = 500;
// Batches a writer may have waiting before an appending builder waits for it: enough to keep
// the connection busy, small enough to keep memory flat.
constexpr std::size_t kQueuedBatches = 2;
// The most rows one statement carries when queued batches are stored together: three batches,
// a few MiB of text for the widest segment, well inside the server's packet limit.
constexpr std::size_t kMergedRows = 3 * kBatchRows;

std::string StripQuotes(std::string_view s) {
  while (!s.empty() && s.front() == '`') s.remove_prefix(1);
  while (!s.empty() && s.back() == '`') s.remove_suffix(1);
  return std::string(s);
}

// Failures after which the transaction cannot go on: a stop (the statement was killed), a
// deadlock (InnoDB rolled the whole transaction back), a lost server.
bool Fatal(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  if (!d) return true;
  switch (d->code()) {
    case 1317:  // ER_QUERY_INTERRUPTED
    case 1927:  // ER_CONNECTION_KILLED
    case db::kErrLockDeadlock:
    case db::kErrLockWaitTimeout:
    case 2006:  // CR_SERVER_GONE_ERROR
    case 2013:  // CR_SERVER_LOST
    case 2055:  // CR_SERVER_LOST_EXTENDED
    // The statement itself is wrong for the table: no single row would be stored either.
    case 1054:  // ER_BAD_FIELD_ERROR
    case 1064:  // ER_PARSE_ERROR
    case 1142:  // ER_TABLEACCESS_DENIED_ERROR
    case 1146:  // ER_NO_SUCH_TABLE
      return true;
    default:
      return false;
  }
}

std::string ValueText(const db::Value& v) {
  if (std::holds_alternative<db::Null>(v)) return "NULL";
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return std::to_string(*d);
  return std::get<bool>(v) ? "1" : "0";
}

// The columns that name a skipped row in the log, per segment.
std::string RowIdent(const SegmentLayout& layout, const RowValues& row) {
  static const std::map<std::string, std::vector<std::pair<const char*, const char*>>> kIdent = {
      {"D01", {{"cif", "cif"}}},
      {"D02", {{"cif", "cif"}}},
      {"F01", {{"rek", "no_rekening"}, {"cif", "cif"}}},
      {"F06", {{"rek", "no_rekening"}, {"cif", "cif"}}},
      {"P01", {{"rek", "no_rekening"}, {"penjamin", "no_identitas_penjamin"}}},
      {"A01", {{"agunan", "kode_register_agunan"}, {"rek", "no_rekening"}}},
      {"M01", {{"cif", "cif"}, {"id", "no_identitas"}}},
      {"K01", {{"cif", "cif"}}},
  };
  std::string out;
  for (const auto& [label, column] : kIdent.at(layout.code)) {
    const int i = layout.ValueIndex(column);
    if (!out.empty()) out += ' ';
    out += std::string(label) + "=" + (i >= 0 && i < static_cast<int>(row.size()) ? ValueText(row[i]) : "");
  }
  return out;
}

}  // namespace

std::string resolveSLIKTable(std::string_view prefix, std::string_view suffix) {
  const std::string p = StripQuotes(prefix);
  const auto dot = p.find('.');
  if (dot == std::string::npos) return db::QuoteIdent(p + std::string(suffix));
  return db::QuoteIdent(StripQuotes(std::string_view(p).substr(0, dot)),
                        StripQuotes(std::string_view(p).substr(dot + 1)) + std::string(suffix));
}

// One segment's writer: one thread of the shared batch writer owns the segment's connection and
// transaction; every other thread talks to it through the queue, whose items are row batches
// and work to run on the connection in order with them. Thread-safe.
class SegmentWriter {
 public:
  SegmentWriter(const FunctionSlik& owner, Segment s, db::PoolPtr pool, std::string table,
                Context ctx)
      : owner_(owner), spec_(LayoutOf(s)), pool_(std::move(pool)), table_(std::move(table)),
        ctx_(std::move(ctx)),
        // kQueuedBatches may wait once a builder handed its batch: room is fewer than one more.
        writer_(1, kQueuedBatches + 1, {}, [this](Item& item) { Write(item); }, &Merge) {
    Item open;
    open.open = true;
    opened_ = open.done.get_future().share();
    writer_.Hand(std::move(open));
  }
  ~SegmentWriter() { Close(false); }

  // Waits until the transaction is open and the table emptied; throws the cause otherwise.
  void WaitOpen() {
    try {
      opened_.get();
    } catch (const std::future_error&) {
      throw Error(Failure().empty() ? std::string("penulis segmen sudah ditutup") : Failure());
    } catch (const std::exception& e) {
      throw Error(e.what());
    }
  }

  void Submit(std::vector<RowValues> batch) {
    Item item;
    item.batch = std::move(batch);
    writer_.Hand(std::move(item));
  }
  // Called after every append: with room it takes no lock (the builders would queue on it).
  void WaitRoom() { writer_.AwaitRoom(); }
  // Runs `fn` on the connection after everything queued before; rethrows its failure.
  void Run(const std::function<void(db::Conn&)>& fn) {
    Item item;
    item.fn = fn;
    std::future<void> done = item.done.get_future();
    if (writer_.Hand(std::move(item))) {
      try {
        done.get();
        return;
      } catch (const std::future_error&) {
        // dropped unrun: the writer failed or was closed
      }
    }
    throw Error(Failure().empty() ? std::string("penulis segmen sudah ditutup") : Failure());
  }
  void Drain() { writer_.Drain(); }
  std::string Failure() const { return writer_.Failure().value_or(""); }
  int Skipped() const { return skipped_.load(); }
  void Commit() {
    Drain();
    if (const std::string f = Failure(); !f.empty()) throw Error(f);
    Run([](db::Conn& c) { c.Commit(); });
    Close(true);
  }
  // Ends the writing; the connection goes back (rolled back unless committed).
  void Close(bool committed) {
    std::lock_guard lk(close_mu_);
    committed_ = committed_ || committed;
    // Without a commit, what is still queued is dropped: the run rolls back.
    if (committed) writer_.Finish();
    else writer_.Abandon();
    if (conn_ && !committed_) {
      try {
        (*conn_)->Rollback();
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ [SLIK] rollback {} gagal: {}", table_, e.what());
      }
    }
    conn_.reset();
  }

 private:
  struct Item {
    bool open = false;                      // opens the transaction and empties the table
    std::vector<RowValues> batch;
    std::function<void(db::Conn&)> fn;      // work on the connection, in order with the batches
    std::promise<void> done;                // for `open` and `fn`; broken when dropped unrun
  };

  // The batches queued behind a batch go with it, in their order, in one statement: the
  // server's cost per statement is paid less often while the builders run ahead.
  static bool Merge(Item& into, Item& next) {
    if (into.open || into.fn || next.open || next.fn ||
        into.batch.size() + next.batch.size() > kMergedRows)
      return false;
    into.batch.insert(into.batch.end(), std::make_move_iterator(next.batch.begin()),
                      std::make_move_iterator(next.batch.end()));
    return true;
  }

  // On the writer's thread. A failure it throws ends the segment's writing: what is queued is
  // dropped (the run rolls back) and waiting callers hear it.
  void Write(Item& item) {
    if (item.open) {
      try {
        conn_.emplace(pool_, ctx_.stop_token(), ctx_.DeadlineWithin(std::chrono::minutes(2)));
        // For this transaction only: the connection goes back to the pool afterwards.
        (*conn_)->Exec("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
        (*conn_)->Begin();
        (*conn_)->Exec("DELETE FROM " + table_);
      } catch (const std::exception& e) {
        item.done.set_exception(std::current_exception());
        throw Error(e.what());
      }
      item.done.set_value();
      return;
    }
    if (item.fn) {
      try {
        item.fn(**conn_);
        item.done.set_value();
      } catch (...) {
        item.done.set_exception(std::current_exception());
      }
      return;
    }
    Store(**conn_, item.batch);
  }

  // The statement for `rows` with its values in `args`. A column that stores an empty text as
  // NULL says so in the statement only where the value needs it: a text holding a letter or a
  // digit never equals '' and an empty one is NULL, so both are bound as they are (the server
  // evaluated NULLIF for every cell, a quarter of the insert's time); texts of spaces alone
  // (equal to '' under the connection's PAD SPACE collation) and non-texts keep NULLIF.
  std::string Statement(std::span<const RowValues> rows, std::vector<db::Value>& args) const {
    std::string cols, update;
    std::size_t group = 0;
    for (const SegmentColumn& c : spec_.columns) {
      if (!c.written) continue;
      if (!cols.empty()) cols += ", ";
      cols += db::QuoteIdent(c.name);
      group += (c.value ? (c.null_if_empty ? 14 : 1) : c.constant.size()) + 2;
      if (!c.kept) {
        if (!update.empty()) update += ", ";
        update += db::QuoteIdent(c.name) + " = VALUES(" + db::QuoteIdent(c.name) + ")";
      }
    }
    std::string sql = "INSERT INTO " + table_ + " (" + cols + ") VALUES ";
    sql.reserve(sql.size() + rows.size() * (group + 3) + update.size() + 32);
    args.reserve(args.size() + rows.size() * spec_.values);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const RowValues& row = rows[r];
      sql += r ? ",(" : "(";
      std::size_t i = 0;  // the builder's value index
      bool first = true;
      for (const SegmentColumn& c : spec_.columns) {
        const db::Value* v = nullptr;
        if (c.value) {
          static const db::Value kNull{db::Null{}};
          v = i < row.size() ? &row[i] : &kNull;
          ++i;
        }
        if (!c.written) continue;
        if (!first) sql += ", ";
        first = false;
        if (!v) {
          sql += c.constant;
          continue;
        }
        args.push_back(*v);
        if (!c.null_if_empty) {
          sql += '?';
        } else if (const auto* text = std::get_if<std::string>(v); text && text->empty()) {
          args.back() = db::Value(db::Null{});
          sql += '?';
        } else if (text && std::any_of(text->begin(), text->end(), [](char ch) {
                     return std::isalnum(static_cast<unsigned char>(ch));
                   })) {
          sql += '?';
        } else {
          sql += "NULLIF(?, '')";
        }
      }
      sql += ')';
    }
    return sql + " ON DUPLICATE KEY UPDATE " + update;
  }

  void Store(db::Conn& conn, const std::vector<RowValues>& batch) {
    if (batch.empty()) return;
    std::vector<db::Value> args;
    const std::string sql = Statement(batch, args);
    try {
      ctx_.Check();
      conn.Exec(sql, args);
      ROVALT_LOG("📥 [SLIK] Flushed {} baris {} ke {}", batch.size(), spec_.code, table_);
      return;
    } catch (const std::exception& e) {
      if (Fatal(e) || ctx_.Stopped()) {
        ROVALT_LOG("❌ [SLIK] flush{}Locked error ({}): {}", spec_.code, table_, e.what());
        throw Error(ctx_.Stopped() ? std::string("proses dibatalkan") : std::string(e.what()));
      }
      ROVALT_LOG("❌ [SLIK] flush{}Locked batch error ({}): {} — fallback per baris ({} baris)",
                 spec_.code, table_, e.what(), batch.size());
      owner_.emitLog("❌ Batch " + spec_.code + " gagal (" + std::to_string(batch.size()) +
                     " baris): " + e.what() + " — mencoba insert per baris...");
    }
    std::size_t stored = 0;
    for (const RowValues& r : batch) {
      args.clear();
      const std::string one = Statement(std::span<const RowValues>(&r, 1), args);
      try {
        ctx_.Check();
        conn.Exec(one, args);
        ++stored;
      } catch (const std::exception& e) {
        if (Fatal(e) || ctx_.Stopped())
          throw Error(ctx_.Stopped() ? std::string("proses dibatalkan") : std::string(e.what()));
        const int n = ++skipped_;
        const std::string ident = RowIdent(spec_, r);
        ROVALT_LOG("⚠️ [SLIK] flush{}Locked skip baris ({}): {}", spec_.code, ident, e.what());
        if (n <= 5) owner_.emitLog("⚠️ Skip " + spec_.code + " " + ident + ": " + e.what());
      }
    }
    ROVALT_LOG("📥 [SLIK] Fallback row-by-row {} selesai: {}/{} baris tersimpan ke {}",
               spec_.code, stored, batch.size(), table_);
    owner_.emitLog("📥 Fallback " + spec_.code + " selesai: " + std::to_string(stored) + "/" +
                   std::to_string(batch.size()) + " baris tersimpan");
  }

  const FunctionSlik& owner_;
  const SegmentLayout& spec_;
  db::PoolPtr pool_;
  std::string table_;
  Context ctx_;

  std::optional<db::CancellableConn> conn_;  // the writer thread's, until Close after its end
  std::atomic<int> skipped_{0};
  std::shared_future<void> opened_;
  std::mutex close_mu_;
  bool committed_ = false;  // guarded by close_mu_
  // Last: its thread ends before the members it uses go.
  db::BatchWriter<Item> writer_;
};

// Here, where SegmentWriter is complete.
FunctionSlik::FunctionSlik(db::PoolPtr pool, const std::string& db_utama,
                           service::SysParamGetter* sys_param)
    : sys_param_(sys_param), db_(std::move(pool)), db_utama_(db_utama),
      db_pelaporan_(db_utama + "_pelaporan") {}

FunctionSlik::~FunctionSlik() {
  RollbackWriters();
  std::lock_guard lk(release_mu_);
  if (release_.joinable()) release_.join();
}

void FunctionSlik::OpenWriters(const Context& ctx, const std::string& table_head) {
  StartWriters(ctx, table_head);
  AwaitWriters();
}

void FunctionSlik::StartWriters(const Context& ctx, const std::string& table_head) {
  RollbackWriters();
  const db::PoolPtr pool = Pool();
  if (!pool) throw Error("Gagal membuka penulis segmen SLIK: database belum terhubung");
  std::array<std::unique_ptr<SegmentWriter>, kSegmentCount> ws;
  for (Segment s : kSegments)
    ws[IndexOf(s)] = std::make_unique<SegmentWriter>(
        *this, s, pool, resolveSLIKTable(table_head, LayoutOf(s).suffix), ctx);
  std::lock_guard lk(writers_mu_);
  writers_ = std::move(ws);
  PublishWritersLocked();
}

void FunctionSlik::PublishWritersLocked() {
  for (std::size_t i = 0; i < kSegmentCount; ++i)
    live_[i].store(writers_[i].get(), std::memory_order_release);
}

void FunctionSlik::AwaitWriters() {
  for (Segment s : kSegments) {
    SegmentWriter* w;
    {
      std::lock_guard lk(writers_mu_);
      w = writers_[IndexOf(s)].get();
    }
    if (!w) throw Error("Gagal membuka penulis segmen SLIK " + LayoutOf(s).code +
                        ": penulis belum dibuka");
    try {
      w->WaitOpen();
    } catch (const std::exception& e) {
      RollbackWriters();
      throw Wrap("Gagal membuka penulis segmen SLIK " + LayoutOf(s).code, e);
    }
  }
}

bool FunctionSlik::WritersOpen() const {
  std::lock_guard lk(writers_mu_);
  return writers_[0] != nullptr;
}

void FunctionSlik::HandOverLocked(Segment s) {
  auto& buf = bufs_[IndexOf(s)];
  if (buf.empty()) return;
  SegmentWriter* w = live_[IndexOf(s)].load(std::memory_order_acquire);
  // Without an open run the rows wait in the buffer (FlushAll reports it).
  if (!w) return;
  std::vector<RowValues> batch;
  batch.swap(buf);
  w->Submit(std::move(batch));
}

void FunctionSlik::WaitWriter(Segment s) {
  if (SegmentWriter* w = live_[IndexOf(s)].load(std::memory_order_acquire)) w->WaitRoom();
}

void FunctionSlik::AppendLocked(Segment s, const std::string& prefix, RowValues values) {
  (void)prefix;  // the writers were opened for the run's tables
  auto& buf = bufs_[IndexOf(s)];
  if (buf.capacity() < kBatchRows) buf.reserve(kBatchRows);
  buf.push_back(std::move(values));
  if (buf.size() >= kBatchRows) HandOverLocked(s);
}

void FunctionSlik::FlushAll(const Context& ctx, const std::string& table_head) {
  (void)ctx;  // the writers carry the run's own cancellation
  std::array<SegmentWriter*, kSegmentCount> ws{};
  {
    std::lock_guard lk(writers_mu_);
    for (std::size_t i = 0; i < kSegmentCount; ++i) ws[i] = writers_[i].get();
  }
  std::string notes;
  auto note = [&](const std::string& code, const std::string& cause) {
    if (!notes.empty()) notes += "; ";
    notes += code + ": " + cause;
  };
  // The writers were opened for the run's tables, so `table_head` names no other table.
  (void)table_head;
  for (Segment s : kSegments) {
    std::lock_guard lk(BufMu(s));
    if (s == Segment::kA01) seen_a01_.clear();
    if (!ws[IndexOf(s)]) {
      if (!bufs_[IndexOf(s)].empty()) note(LayoutOf(s).code, "penulis segmen belum dibuka");
      continue;
    }
    HandOverLocked(s);
  }
  for (Segment s : kSegments) {
    SegmentWriter* w = ws[IndexOf(s)];
    if (!w) continue;
    w->Drain();
    if (const std::string f = w->Failure(); !f.empty()) note(LayoutOf(s).code, f);
  }
  if (!notes.empty()) {
    ROVALT_LOG("⚠️ [SLIK] FlushAll selesai dengan catatan error: {}", notes);
    throw Error("kendala flush batch SLIK: " + notes);
  }
  ROVALT_LOG("✅ [SLIK] FlushAll selesai: seluruh buffer batch berhasil disimpan ke database");
}

void FunctionSlik::WithWriterConn(Segment s, const std::function<void(db::Conn&)>& fn) {
  SegmentWriter* w;
  {
    std::lock_guard lk(writers_mu_);
    w = writers_[IndexOf(s)].get();
  }
  if (!w) throw Error("penulis segmen SLIK " + LayoutOf(s).code + " belum dibuka");
  w->Run(fn);
}

void FunctionSlik::CommitWriters() {
  std::array<std::unique_ptr<SegmentWriter>, kSegmentCount> ws;
  {
    std::lock_guard lk(writers_mu_);
    ws = std::move(writers_);
    PublishWritersLocked();
  }
  if (!ws[0]) throw Error("Gagal menyimpan segmen SLIK: penulis segmen belum dibuka");
  // Every writer must be sound before the first commits: all eight or none.
  std::string failed;
  for (Segment s : kSegments) {
    ws[IndexOf(s)]->Drain();
    if (const std::string f = ws[IndexOf(s)]->Failure(); !f.empty() && failed.empty())
      failed = LayoutOf(s).code + ": " + f;
  }
  if (!failed.empty()) {
    for (auto& w : ws) w->Close(false);
    throw Error("Gagal menyimpan segmen SLIK: " + failed);
  }
  for (Segment s : kSegments) {
    try {
      ws[IndexOf(s)]->Commit();
    } catch (const std::exception& e) {
      for (auto& w : ws) w->Close(false);
      throw Wrap("Gagal menyimpan segmen SLIK " + LayoutOf(s).code, e);
    }
  }
  std::lock_guard lk(writers_mu_);
  last_skips_.clear();
  for (Segment s : kSegments)
    if (int n = ws[IndexOf(s)]->Skipped()) last_skips_[LayoutOf(s).code] = n;
}

void FunctionSlik::RollbackWriters() noexcept {
  std::array<std::unique_ptr<SegmentWriter>, kSegmentCount> ws;
  {
    std::lock_guard lk(writers_mu_);
    ws = std::move(writers_);
    PublishWritersLocked();
    last_skips_.clear();
    for (Segment s : kSegments)
      if (ws[IndexOf(s)])
        if (int n = ws[IndexOf(s)]->Skipped()) last_skips_[LayoutOf(s).code] = n;
  }
  for (auto& w : ws)
    if (w) w->Close(false);
}

std::map<std::string, int> FunctionSlik::SkippedRows() const {
  std::lock_guard lk(writers_mu_);
  if (!writers_[0]) return last_skips_;
  std::map<std::string, int> out;
  for (Segment s : kSegments)
    if (int n = writers_[IndexOf(s)]->Skipped()) out[LayoutOf(s).code] = n;
  return out;
}

std::string FunctionSlik::SkipMessage() const {
  const auto skips = SkippedRows();
  if (skips.empty()) return "";
  int total = 0;
  std::string per;
  for (Segment s : kSegments) {
    auto it = skips.find(LayoutOf(s).code);
    if (it == skips.end()) continue;
    total += it->second;
    if (!per.empty()) per += ", ";
    per += it->first + "=" + std::to_string(it->second);
  }
  return std::to_string(total) + " baris segmen SLIK tidak dapat disimpan (lihat log): " + per;
}

std::size_t FunctionSlik::Buffered(Segment s) const {
  std::lock_guard lk(BufMu(s));
  return bufs_[IndexOf(s)].size();
}

}  // namespace rovalt::slik::pipeline
