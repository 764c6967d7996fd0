#include "modules/maintenance/backup_service.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "modules/maintenance/backup_file_writer.h"
#include "modules/maintenance/backup_internal.h"
#include "modules/maintenance/backup_table_writer.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::service {

using namespace backup_detail;

std::string SizeText(uint64_t bytes) {
  if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0)
    return std::to_string(bytes >> 30) + " GiB";
  if (bytes >= (uint64_t{1} << 20) && bytes % (uint64_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " byte";
}

namespace backup_detail {

bool WriteTableRows(db::Conn& conn, BackupJsonWriter& w, const std::string& db,
                    const std::string& table, const std::string& label) {
  bool started = false;
  std::vector<db::Column> cols;
  std::vector<size_t> order;
  try {
    conn.Stream(
        "SELECT * FROM " + db::QuoteIdent(db, table), {},
        [&](const std::vector<db::Column>& c) {
          cols = c;
          order = SortedColumnOrder(cols);
          w.StartArray();
          started = true;
        },
        [&](const db::Row& row) {
          WriteRow(w, cols, order, row);
          return true;
        });
  } catch (const db::DbError& e) {
    if (e.code() == kErrNoSuchTable && !started) {
      w.StartArray();
      w.EndArray();
      return false;
    }
    throw Wrap("gagal membaca tabel " + label, e);
  } catch (const std::exception& e) {
    throw Wrap("gagal membaca tabel " + label, e);
  }
  w.EndArray();
  return true;
}

db::PoolPtr ReportingPool(const db::PoolPtr& main, const std::string& reporting_name) {
  DatabaseConfig cfg = main->config();
  cfg.name = reporting_name;
  db::PoolOptions opts;
  opts.max_open = 4;
  opts.max_idle = 2;
  return db::Pool::Create(cfg, opts);
}

void CheckFileSize(const std::string& path, uint64_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw Error("gagal membaca berkas backup: " + path);
  if (static_cast<uint64_t>(st.st_size) > limit)
    throw Error("berkas backup melebihi batas " + SizeText(limit));
}

}  // namespace backup_detail

namespace {

// The register codes whose prefixes a type may use; empty for the types that take none.
std::vector<std::string> ModuleCodes(const std::string& type) {
  if (type == "full") return {"LAPBUL", "LAPBULBPR"};
  if (type == "slik") return {"SLIK", "SLIK_LUNAS"};
  if (type == "scv") return {"SCV"};
  if (type == "ltbpr") return {"LTBPR"};
  if (type == "obox") return {"OBOX"};
  return {};
}

// Where a type's tables are and what they are called.
struct TypePlan {
  std::string type;  // lower case
  std::string db;
  std::string prefix;
  const std::vector<std::string>* tables = nullptr;

  std::string Address(const std::string& base) const {
    return prefix.empty() ? base : prefix + "_" + base;
  }
};

TypePlan PlanType(const db::PoolPtr& main, const std::string& main_name,
                  const std::string& reporting_name, std::string_view type,
                  std::string_view prefix) {
  TypePlan plan;
  plan.tables = &tablemap::BackupTablesByType(type);
  plan.type = Lower(type);
  plan.prefix = std::string(prefix);
  const std::vector<std::string> codes = ModuleCodes(plan.type);
  if (codes.empty()) {
    if (!plan.prefix.empty()) throw InvalidInput("prefix tabel tidak dipakai untuk tipe " + plan.type);
    plan.db = main_name;
    return plan;
  }
  if (plan.prefix.empty()) throw InvalidInput("prefix tabel wajib diisi untuk tipe " + plan.type);
  static const std::regex kPrefix("^[A-Za-z0-9_]+$");
  if (!std::regex_match(plan.prefix, kPrefix)) {
    throw InvalidInput("prefix tabel '" + plan.prefix + "' tidak valid untuk tipe " + plan.type);
  }
  for (const auto& t : *plan.tables) {
    if (plan.Address(t).size() > 64) {
      throw InvalidInput("nama tabel " + plan.Address(t) + " melebihi 64 karakter");
    }
  }
  std::string sql = "SELECT COUNT(*) FROM " + db::QuoteIdent(main_name, "status_pelaporan") +
                    " WHERE BINARY prefix_table = ? AND kode_laporan IN (";
  std::vector<db::Value> args{plan.prefix};
  sql += db::Placeholders(codes.size());
  args.insert(args.end(), codes.begin(), codes.end());
  sql += ")";
  const auto rs = main->Query(sql, args);
  if (rs.rows.empty() || !rs.rows[0][0] || *rs.rows[0][0] == "0") {
    throw NotFound("prefix tabel '" + plan.prefix + "' tidak terdaftar untuk tipe " + plan.type);
  }
  plan.db = reporting_name;
  return plan;
}

// What the check pass learnt about one table of a type file.
struct TypeTable {
  std::string base;
  bool has_rows = false;
  TargetTable target;
};

// Pass 1 of a type restore: checks, changes nothing.
class TypeCheck : public BackupVisitor {
 public:
  TypeCheck(db::Conn& conn, const TypePlan& plan, const std::string& type_as_given)
      : conn_(conn), plan_(plan), type_(type_as_given) {}

  void Begin(const std::string& key) override {
    const std::string lower = Lower(key);
    const std::string* base = nullptr;
    for (const auto& t : *plan_.tables)
      if (Lower(t) == lower) base = &t;
    if (!base) throw Error("tabel " + key + " bukan bagian dari backup " + type_);
    for (const auto& t : tables_)
      if (t.base == *base) throw Error("format backup tidak valid: tabel " + key + " muncul dua kali");
    tables_.push_back(TypeTable{*base, false, {}});
  }

  void Row(BackupRow& row) override {
    TypeTable& t = tables_.back();
    if (!t.has_rows) {
      t.has_rows = true;
      t.target = DescribeTable(conn_, plan_.db, plan_.Address(t.base));
      if (!t.target.exists) throw Error("tabel " + plan_.Address(t.base) + " tidak ditemukan");
      if (t.target.is_view) throw Error("tabel " + plan_.Address(t.base) + " berupa view");
    }
    seen_.clear();
    for (const auto& [key, value] : row) {
      if (!t.target.Find(key)) {
        throw Error("kolom " + key + " tidak ada di tabel " + plan_.Address(t.base));
      }
      if (!seen_.insert(key).second) {
        throw Error("format backup tidak valid: kolom " + key + " muncul dua kali di tabel " + t.base);
      }
    }
  }

  void End() override {}

  std::vector<TypeTable>& tables() { return tables_; }

 private:
  db::Conn& conn_;
  const TypePlan& plan_;
  const std::string& type_;
  std::vector<TypeTable> tables_;
  std::set<std::string> seen_;
};

// Pass 2 of a type restore: one table at a time, stopping at the first failure.
class TypeWrite : public BackupVisitor {
 public:
  TypeWrite(db::Conn& conn, const TypePlan& plan, std::vector<TypeTable>& tables,
            BackupProgressTracker& tracker, size_t max_statement)
      : conn_(conn), plan_(plan), tables_(tables), tracker_(tracker), max_statement_(max_statement) {}

  ~TypeWrite() override { Abandon(); }

  void Begin(const std::string&) override {
    cur_ = &tables_[index_];
    tracker_.Set("Restore", cur_->base, "Restore " + cur_->base,
                 static_cast<int>(index_ * 100 / tables_.size()));
    ++index_;
  }

  void Row(BackupRow& row) override {
    Guard([&] {
      if (!inserter_) Start();
      inserter_->Add(row);
    });
  }

  void End() override {
    Guard([&] {
      if (!inserter_) return;  // [] leaves the table as it is
      inserter_->Flush();
      if (refill_.scratch.empty()) {
        conn_.Commit();
        refill_.in_tx = false;
      } else {
        SwapIn(conn_, plan_.db, refill_.scratch, plan_.Address(cur_->base), refill_.old, true,
               false);
        refill_.scratch.clear();
      }
      inserter_.reset();
    });
  }

 private:
  void Start() {
    const std::string addr = plan_.Address(cur_->base);
    write_target_ = cur_->target;
    write_target_.table = refill_.Start(conn_, plan_.db, addr, cur_->target.transactional);
    inserter_.emplace(conn_, write_target_, max_statement_);
  }

  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      Abandon();
      ROVALT_LOG("❌ [RESTORE] Gagal restore tabel {}: {}", cur_->base, e.what());
      throw Wrap("gagal restore tabel " + cur_->base, e);
    }
  }

  // Undoes the table in progress: the transaction rolls back, the scratch copy goes.
  void Abandon() {
    inserter_.reset();
    try {
      refill_.Abandon(conn_, plan_.db);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [RESTORE] Gagal membatalkan restore tabel: {}", e.what());
    }
  }

  db::Conn& conn_;
  const TypePlan& plan_;
  std::vector<TypeTable>& tables_;
  BackupProgressTracker& tracker_;
  size_t max_statement_;
  size_t index_ = 0;
  TypeTable* cur_ = nullptr;
  TargetTable write_target_;
  std::optional<RowInserter> inserter_;
  TableRefill refill_;
};

}  // namespace

BackupService::BackupService(db::PoolPtr main, std::string main_name, BackupOptions opts)
    : main_(std::move(main)), main_name_(std::move(main_name)), opts_(opts) {}

void BackupService::Repoint(db::PoolPtr main, std::string main_name) {
  std::lock_guard lock(mu_);
  main_ = std::move(main);
  main_name_ = std::move(main_name);
}

int BackupService::RemoveScratchTables() {
  Target t;
  try {
    t = Current();
  } catch (const std::exception&) {
    return 0;
  }
  int dropped = 0;
  for (const std::string& dbname : {t.main_name, t.reporting_name}) {
    try {
      const auto rs = t.main->Query(
          "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
          "AND TABLE_NAME LIKE 'rvrs\\_%' ORDER BY TABLE_NAME",
          {dbname});
      for (const auto& row : rs.rows) {
        if (!row[0] || !IsScratchName(*row[0])) continue;
        try {
          // A view's scratch copy is a view.
          t.main->Exec(std::string(row[1].value_or("") == "VIEW" ? "DROP VIEW IF EXISTS "
                                                                 : "DROP TABLE IF EXISTS ") +
                       db::QuoteIdent(dbname, *row[0]));
          ++dropped;
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [RESTORE] Tabel sementara {}.{} tidak terhapus: {}", dbname, *row[0],
                     e.what());
        }
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [RESTORE] Tabel sementara di {} tidak terbaca: {}", dbname, e.what());
    }
  }
  if (dropped > 0)
    ROVALT_LOG("🧹 [RESTORE] {} tabel sementara restore yang terputus dihapus", dropped);
  return dropped;
}

BackupService::Target BackupService::Current() const {
  std::lock_guard lock(mu_);
  if (!main_) throw Error("koneksi database utama belum aktif");
  if (main_name_.empty()) throw Error("nama database utama belum dikonfigurasi");
  return Target{main_, main_name_, main_name_ + "_pelaporan"};
}

BackupService::Lease BackupService::Begin() {
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) throw BackupBusy();
  return Lease(&busy_);
}

TempFile BackupService::BackupByType(const Lease&, std::string_view type, std::string_view prefix) {
  const Target t = Current();
  const TypePlan plan = PlanType(t.main, t.main_name, t.reporting_name, type, prefix);
  std::vector<std::string> tables = *plan.tables;
  std::sort(tables.begin(), tables.end());  // the file's keys are in byte order
  ROVALT_LOG("💾 [BACKUP] Memulai backup modul '{}' (prefix: '{}', total: {} tabel)...", type,
             plan.prefix, tables.size());

  TempFile file = TempFile::Create(std::string(type) + "-backup-" + std::to_string(NowMillis()) +
                                   ".zo4vezeve");
  db::Conn conn = t.main->Acquire();
  // One snapshot for the whole file, as a dump with --single-transaction takes it.
  conn.Exec("START TRANSACTION WITH CONSISTENT SNAPSHOT");
  BackupJsonWriter w(file);
  w.StartObject();
  for (size_t i = 0; i < tables.size(); ++i) {
    const std::string& base = tables[i];
    tracker_.Set("Backup", base, "Backup " + base, static_cast<int>(i * 100 / tables.size()));
    w.Key(base);
    WriteTableRows(conn, w, plan.db, plan.Address(base), base);
  }
  w.EndObject();
  conn.Commit();
  tracker_.Set("Backup", "", "Backup selesai", 100);
  try {
    file.Finish();
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [BACKUP] Gagal menyimpan file backup modul '{}': {}", type, e.what());
    throw;
  }
  ROVALT_LOG("✅ [BACKUP] Berhasil backup modul '{}' ke: {} ({} tabel tersimpan)", type,
             file.path(), tables.size());
  return file;
}

void BackupService::RestoreByType(const Lease&, std::string_view type, const std::string& path,
                                  std::string_view prefix) {
  const Target t = Current();
  const TypePlan plan = PlanType(t.main, t.main_name, t.reporting_name, type, prefix);
  CheckFileSize(path, opts_.type_file_bytes);
  tracker_.Set("Restore", "", "Memeriksa berkas backup", 0);

  db::Conn conn = t.main->Acquire();
  const std::string type_text(type);
  TypeCheck check(conn, plan, type_text);
  ReadBackupFile(path, BackupLayout::kTables, opts_.read, check);
  std::vector<TypeTable>& tables = check.tables();
  ROVALT_LOG("📥 [RESTORE] Memulai restore modul '{}' (prefix: '{}', total: {} tabel)...", type,
             plan.prefix, tables.size());

  const size_t max_statement = MaxStatementBytes(conn);
  {
    TypeWrite write(conn, plan, tables, tracker_, max_statement);
    try {
      ReadBackupFile(path, BackupLayout::kTables, opts_.read, write);
    } catch (...) {
      utils::ClearSchemaProbeCaches();
      throw;
    }
  }
  utils::ClearSchemaProbeCaches();
  tracker_.Set("Restore", "", "Restore selesai", 100);
  ROVALT_LOG("✅ [RESTORE] Berhasil restore modul '{}' ({} tabel selesai)", type, tables.size());
}

}  // namespace rovalt::service
