#pragma once
// FunctionSlik: the one segment-builder state of the process (held by the step runner and handed
// to every calculation run). It holds the core pool and names, the log hook, the previous
// month's debtor fingerprints, the preload caches, the seen sets, the eight segment buffers and
// the eight segment writers.
//
// Writer model. A run opens the writers (OpenWriters): one task and one connection per segment,
// each in one READ COMMITTED transaction for the whole run that starts with DELETE FROM its
// table. A builder holds its segment's `bufMu_` only to append and test its seen set; a buffer
// that reaches 500 rows is handed, in fill order, to its segment's writer, which stores it with
// one multi-row statement (values bound, names back-quoted). A batch the server refuses is
// stored row by row; the rows it still refuses are skipped, logged and counted. FlushAll hands
// over the rest and waits for every writer. CommitWriters commits all eight; a stop, an error or
// RollbackWriters rolls all eight back, so the tables keep the last complete calculation. A stop
// cuts the statement in flight (CancellableConn).
//
// Locks, taken in this order where several are held: cacheMu_, one segment's bufMu_ (never two
// at once), mu_ (a writer reports through emitLog with no lock held). Every public method is
// thread-safe.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "modules/slik/pipeline/cache_store.h"
#include "modules/slik/pipeline/slik_builders.h"
#include "modules/slik/pipeline/slik_columns.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::service {
class SysParamGetter;
}

namespace rovalt::slik::pipeline {

// `prefix` with its outer back-quotes removed, then `db`.`<table part><suffix>` when it holds a
// ".", else `<prefix><suffix>`. Throws rovalt::Error when a part is no valid identifier.
std::string resolveSLIKTable(std::string_view prefix, std::string_view suffix);

// The collateral columns of A01Columns() as `ka`.`col`, …, for both collateral queries.
std::string A01SelectList();

class SegmentWriter;

// A mutex for the builders' appends, held for a push_back: it tries a while before it sleeps,
// so that a waiter does not pay a sleep and a wake-up for a few hundred nanoseconds' wait.
class BufferLock {
 public:
  void lock() {
    for (int i = 0; i < 200; ++i) {
      if (mu_.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    mu_.lock();
  }
  bool try_lock() { return mu_.try_lock(); }
  void unlock() { mu_.unlock(); }

 private:
  std::mutex mu_;
};

class FunctionSlik {
 public:
  using LogFn = std::function<void(const std::string&)>;

  // `sys_param` may be null (settings then read as empty); it outlives the object.
  FunctionSlik(db::PoolPtr pool, const std::string& db_utama, service::SysParamGetter* sys_param);
  ~FunctionSlik();
  FunctionSlik(const FunctionSlik&) = delete;
  FunctionSlik& operator=(const FunctionSlik&) = delete;

  // ---- state (function_slik.cpp)
  void SetDB(db::PoolPtr pool);
  // Empty changes nothing; else `dbUtama` and `<name>_pelaporan`.
  void SetDBName(const std::string& name);
  void SetLogFunc(LogFn fn);
  void emitLog(const std::string& text) const;
  db::PoolPtr Pool() const;
  std::string DbUtama() const;
  std::string DbPelaporan() const;

  // The previous month's D01/D02 rows by cleaned `cif`; also the stored columns' types, so that
  // a new value is compared in the form the column keeps it. A missing table loads nothing.
  void LoadPrevD01Cache(const Context& ctx, const std::string& qualified_table);
  void LoadPrevD02Cache(const Context& ctx, const std::string& qualified_table);
  // Fingerprint of a row read back from a segment table (column → value).
  static std::string d01Fingerprint(const SlikRow& row);
  static std::string d02Fingerprint(const SlikRow& row);
  // Fingerprint of the values a builder hands to the writer, formatted as the loaded table
  // stores them.
  std::string BuiltFingerprint(Segment s, const RowValues& values) const;

  // Empties the caches, seen sets, buffers, fingerprints and the settings read (not the schema
  // probe, the log hook or the writers).
  void ClearCaches();

  // ---- writers (slik_writers.cpp)
  // Opens the eight writers for `table_head` (`<reporting db>.<prefix>_`): each takes its
  // connection, bound to `ctx`'s stop, and empties its table in its transaction. Throws
  // rovalt::Error "Gagal membuka penulis segmen SLIK <code>: …" (every writer then rolled back).
  void OpenWriters(const Context& ctx, const std::string& table_head);
  // OpenWriters in two halves, so that the tables are emptied while a run loads its caches:
  // StartWriters returns at once, AwaitWriters waits until every writer emptied its table and
  // throws as OpenWriters does.
  void StartWriters(const Context& ctx, const std::string& table_head);
  void AwaitWriters();
  bool WritersOpen() const;
  // Hands the buffers over in D01, D02, F01, F06, P01, A01, M01, K01 order and waits for every
  // writer; empties `seenA01`. Throws rovalt::Error "kendala flush batch SLIK: <SEG>: <cause>; …"
  // when a writer failed (a failed writer also fails CommitWriters) or rows wait without an open
  // writer. The tables are those OpenWriters named; `table_head` is not consulted again.
  void FlushAll(const Context& ctx, const std::string& table_head);
  // Runs `fn` on `s`'s writer connection, inside its transaction, after every batch handed over
  // before; waits for it and throws what it threw.
  void WithWriterConn(Segment s, const std::function<void(db::Conn&)>& fn);
  // Commits the eight writers (after their queues drained). A writer that failed makes every
  // writer roll back and throws rovalt::Error "Gagal menyimpan segmen SLIK: <cause>".
  void CommitWriters();
  // Rolls every open writer back and closes it. Never throws.
  void RollbackWriters() noexcept;
  // Rows skipped by the row-by-row fallback since OpenWriters, per segment code.
  std::map<std::string, int> SkippedRows() const;
  // "" without skips; else "%d baris segmen SLIK tidak dapat disimpan (lihat log): D01=1, …".
  std::string SkipMessage() const;

  // ---- caches (slik_caches.cpp)
  void initSchemaMetadata(const Context& ctx);
  void LoadAgunanCache(const Context& ctx);      // throws rovalt::Error on a failed query
  void LoadKeuanganCache(const Context& ctx);    // a failed query is logged, never thrown
  void LoadPemilikCache(const Context& ctx);     // throws rovalt::Error on a failed query
  // Owner keys only (SLIK_INSERT_M01 "TIDAK"): HasPemilik answers without a query per debtor.
  void LoadPemilikKeys(const Context& ctx);
  void LoadRealisasiBulanCache(const Context& ctx, const utils::DateTime& report_date);
  // `app_kode_kantor.sandi_bank` by `kode_kantor`, read once per run for F01's fallback.
  void LoadKantorCache(const Context& ctx);
  bool HasPemilik(const Context& ctx, const std::string& nasabah_id, const std::string& cif);
  std::string getLatestKodeTrans(const std::string& account, const std::string& second_account,
                                 const std::string& agunan_id, const std::string& cutoff) const;
  std::string colRekAgunan() const;
  bool hasRelasiTable() const;

  // ---- builders' append half (slik_append.cpp). None throws for a row's content; the
  // cancellation reaches the writers.
  void InsertDataD01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                     bool lunas, double balance, const utils::DateTime& report_date);
  void InsertDataD02(const Context& ctx, const SlikRow& row, const std::string& prefix,
                     const utils::DateTime& report_date, double balance, bool lunas);
  int InsertDataM01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                    const utils::DateTime& report_date, double balance);
  int InsertDataK01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                    const utils::DateTime& report_date, double balance);
  void InsertDataP01(const Context& ctx, const SlikRow& row, const std::string& prefix,
                     const utils::DateTime& report_date, double balance);
  void InsertDataF01(const Context& ctx, const SlikRow& row, const std::string& status,
                     const std::string& prefix, bool lunas, double balance,
                     const std::string& f06_ke_f01, const utils::DateTime& period);
  void InsertDataF06(const Context& ctx, const SlikRow& row, const std::string& status,
                     const std::string& prefix, bool lunas, double balance,
                     const std::string& f06_ke_f01, const utils::DateTime& period);
  int InsertDataA01(const Context& ctx, const SlikRow& row, const std::string& status,
                    const std::string& fasilitas, bool lunas, double balance,
                    const std::string& prefix, const utils::DateTime& period);

  // Rows waiting in a buffer (tests).
  std::size_t Buffered(Segment s) const;

 private:
  struct ColumnType {
    std::string data_type;  // lower-case DATA_TYPE
    int scale = 0;
  };
  struct FingerprintSet {
    std::unordered_map<std::string, std::string> by_cif;
    std::map<std::string, ColumnType> types;
    bool loaded = false;
  };

  void LoadPrev(const Context& ctx, const std::string& table, Segment s, FingerprintSet& out);
  // REQUIRES: BufMu(s) held. Appends and, at 500 rows, hands the batch to the writer.
  void AppendLocked(Segment s, const std::string& prefix, RowValues values);
  // REQUIRES: BufMu(s) held. Hands the whole buffer to the writer (nothing when empty).
  void HandOverLocked(Segment s);
  // With no lock held: waits while `s`'s writer has more batches waiting than it may.
  void WaitWriter(Segment s);
  std::string Setting(const std::string& key) const;
  // The disbursement cache's amount for F01 (trimmed raw account, then the account).
  double RealisasiOf(const SlikRow& row) const;
  std::string SandiBankFallback(const SlikRow& row) const;
  // True when the collateral was appended.
  bool AppendA01(const Context& ctx, const SlikRow& row, const CollateralItem& item,
                 const A01Inputs& in, const utils::DateTime& period, bool cached,
                 const std::string& prefix);

  service::SysParamGetter* sys_param_;
  // The settings the builders read, as they stood at their first read since ClearCaches.
  mutable std::shared_mutex settings_mu_;  // read by every builder for every row
  mutable std::unordered_map<std::string, std::string> settings_;

  mutable std::shared_mutex mu_;  // state lock
  db::PoolPtr db_;
  std::string db_utama_, db_pelaporan_;
  LogFn log_fn_;
  FingerprintSet prev_d01_, prev_d02_;

  mutable std::shared_mutex schema_mu_;
  bool schema_done_ = false;
  std::string col_rek_agunan_ = "ka.no_rekening_agunan";
  bool has_relasi_table_ = false;

  // REQUIRES: cache_mu_ held. The records filed under the first of `keys` that has any.
  std::vector<CollateralItem> CachedCollateralLocked(std::span<const std::string> keys) const;
  std::vector<OwnerItem> CachedOwnersLocked(std::span<const std::string> keys) const;
  // The statement filed last under the first of `keys` that has one.
  std::optional<FinancialItem> CachedFinancialLocked(std::span<const std::string> keys) const;

  // Each cache holds a core row once (TextRecords) and files it under every form of its key
  // (KeyIndex); a lookup builds the builder's record from the stored texts.
  struct CacheStore {
    TextRecords items;
    KeyIndex index;
  };
  mutable std::shared_mutex cache_mu_;
  CacheStore agunan_cache_;
  CacheStore agunan_trans_cache_;  // "<account>:<id>" → (code, date) oldest first
  CacheStore k01_cache_;
  CacheStore m01_cache_;
  KeyIndex pemilik_keys_;
  std::unordered_map<std::string, double> realisasi_cache_;
  std::map<std::string, std::string> kantor_cache_;  // kode_kantor → sandi_bank
  bool agunan_loaded_ = false, k01_loaded_ = false, m01_loaded_ = false,
       pemilik_keys_loaded_ = false, realisasi_loaded_ = false, kantor_loaded_ = false;

  // One lock per segment: its buffer and its seen set (A01, M01, F01); sixteen workers
  // appending under one lock queued on it.
  BufferLock& BufMu(Segment s) const { return buf_mu_[IndexOf(s)]; }
  mutable std::array<BufferLock, kSegmentCount> buf_mu_;
  std::unordered_set<std::string> seen_a01_, seen_m01_, seen_f01_;
  std::array<std::vector<RowValues>, kSegmentCount> bufs_;

  // What ClearCaches took out, being freed on release_ (joined by the next ClearCaches and by
  // the destructor).
  struct Dropped {
    CacheStore agunan;
    CacheStore agunan_trans;
    CacheStore k01;
    CacheStore m01;
    KeyIndex pemilik_keys;
    std::unordered_map<std::string, double> realisasi;
    std::unordered_map<std::string, std::string> prev_d01, prev_d02;
  };
  std::mutex release_mu_;
  std::thread release_;

  mutable std::mutex writers_mu_;  // guards the writer slots (not their work)
  std::array<std::unique_ptr<SegmentWriter>, kSegmentCount> writers_;
  // The slots as the builders read them on every append, without writers_mu_; set with
  // writers_ (a builder runs only while its run's writers are open).
  std::array<std::atomic<SegmentWriter*>, kSegmentCount> live_{};
  // REQUIRES: writers_mu_ held.
  void PublishWritersLocked();
  std::map<std::string, int> last_skips_;  // of the run whose writers were closed last
};

// The demographic columns of D01 (36) and D02 (28) whose equality with last month's row marks a
// debtor unchanged, in their order.
std::span<const std::string_view> D01FingerprintColumns();
std::span<const std::string_view> D02FingerprintColumns();

}  // namespace rovalt::slik::pipeline
