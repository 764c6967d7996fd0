// The whole reporting database: its full backup and full restore.
#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "modules/maintenance/backup_ddl.h"
#include "modules/maintenance/backup_internal.h"
#include "modules/maintenance/backup_service.h"
#include "modules/maintenance/backup_table_writer.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::service {

using namespace backup_detail;

namespace {

struct DbObject {
  std::string name;
  bool is_view = false;
};

// The tables and views of `db`, by name. Sequences and temporary tables are not backed up.
std::vector<DbObject> ListObjects(db::Conn& conn, const std::string& db) {
  const auto rs = conn.Query(
      "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ?", {db});
  std::vector<DbObject> out;
  for (const auto& row : rs.rows) {
    const std::string kind = row[1].value_or("");
    // SYSTEM VERSIONED is how MariaDB lists a table with row history; it is handled as an ordinary
    // table.
    if (kind != "BASE TABLE" && kind != "VIEW" && kind != "SYSTEM VERSIONED") continue;
    out.push_back({row[0].value_or(""), kind == "VIEW"});
  }
  // Sorting here gives byte order, whereas an ORDER BY would follow the collation of the catalogue
  // column.
  std::sort(out.begin(), out.end(), [](const DbObject& a, const DbObject& b) { return a.name < b.name; });
  return out;
}

// The working-table names the system knows, for names that reached a backup in another letter
// case (a backup made where the server folds names to lower case).
const std::vector<std::string>& KnownTableNames() {
  // Built once, on the first call. The set removes names that several backup types share.
  static const std::vector<std::string> names = [] {
    std::set<std::string> all;
    for (const char* type : {"full", "pokok", "mapping", "slik", "scv", "obox", "ltbpr"})
      for (const auto& t : tablemap::BackupTablesByType(type)) all.insert(t);
    for (const auto& [key, def] : tablemap::LtbprTableRegistry()) all.insert(def.Table);
    std::vector<std::string> v;
    for (const auto& t : all)
      if (t != Lower(t)) v.push_back(t);  // only names whose case can be lost
    return v;
  }();
  return names;
}

// One entry of a full file as the check pass found it.
struct Entry {
  std::string name;    // as the file holds it
  std::string target;  // the table it is restored as
  // Stays false for an empty `ddl`, which is treated as if it were absent.
  bool has_ddl = false;
  bool is_view = false;
  bool has_rows = false;
  // Filled for views only. A table's statement is not kept; the second pass reads it from the file
  // and checks it again.
  std::optional<CheckedDdl> view_ddl;  // views are created last, from here
};

// Pass 1: reads the whole file, refuses what cannot be restored and gathers one Entry per member
// for FullWrite. A throw here ends the restore before FullWrite, which does the writing, is even
// constructed.
class FullCheck : public BackupVisitor {
 public:
  FullCheck(db::Conn& conn, std::string db) : conn_(conn), db_(std::move(db)) {
    for (const auto& o : ListObjects(conn_, db_)) {
      existing_[o.name] = o.is_view;
      by_lower_[Lower(o.name)].push_back(o.name);
    }
  }

  void Begin(const std::string& name) override {
    // With quotes, dots and blanks excluded, an accepted name can be placed in messages and
    // statements as a plain identifier.
    static const std::regex kName("^[A-Za-z0-9_$]{1,64}$");
    if (!std::regex_match(name, kName)) throw Error("entri " + name + " ditolak: nama tidak valid");
    Entry e;
    e.name = name;
    e.target = TargetFor(name);
    if (e.target != name) {
      ROVALT_LOG("🔤 [RESTORE FULL] Entri {} dipulihkan sebagai {}", name, e.target);
    }
    // Targets are compared in lower case, so Foo and foo, or two names resolved to the same table,
    // cannot both be present. Otherwise the later entry would replace what the earlier one had
    // restored.
    if (!targets_.insert(Lower(e.target)).second) {
      throw Error("format backup tidak valid: entri " + name + " muncul dua kali");
    }
    entries_.push_back(std::move(e));
  }

  void Ddl(std::string ddl) override {
    Entry& e = entries_.back();
    if (ddl.empty()) return;
    // Checked against the name in the file, not the target, because the statement was saved under
    // that name.
    CheckedDdl checked = CheckDdl(e.name, ddl);
    e.has_ddl = true;
    e.is_view = checked.kind() == CheckedDdl::Kind::kView;
    if (e.is_view) e.view_ddl = std::move(checked);
  }

  void BeginRows() override {
    // This works only because the reader insists on `ddl` before `rows`, so is_view is already
    // settled.
    if (entries_.back().is_view) {
      throw Error("entri " + entries_.back().name + " ditolak: view tidak memiliki rows");
    }
  }

  void Row(BackupRow& row) override {
    Entry& e = entries_.back();
    // Marks the first row, so the table is described once per entry and target_ then serves the
    // following rows. An entry without rows never gets here and needs no existing table.
    if (!e.has_rows) {
      e.has_rows = true;
      if (!e.has_ddl) {
        // Rows without a statement go into the table that is there: it must be.
        target_ = DescribeTable(conn_, db_, e.target);
        if (!target_.exists || target_.is_view) {
          throw Error("entri " + e.name + " ditolak: tanpa ddl dan tabel " + e.target +
                      " tidak ditemukan");
        }
      }
    }
    seen_.clear();
    for (const auto& [key, value] : row) {
      if (!seen_.insert(key).second) {
        throw Error("format backup tidak valid: kolom " + key + " muncul dua kali di entri " + e.name);
      }
      // Only an entry without a statement can be compared with real columns now. With a statement
      // the table does not exist yet, so a wrong column shows up when pass 2 inserts.
      if (!e.has_ddl && !target_.Find(key)) {
        throw Error("entri " + e.name + " ditolak: kolom " + key + " tidak ada di tabel " + e.target);
      }
    }
  }

  void End() override {}

  std::vector<Entry>& entries() { return entries_; }

 private:
  std::string TargetFor(const std::string& name) const {
    // An exact match wins. Next comes a match that ignores case, but only when a single object
    // fits, since with both Foo and foo present the choice would be arbitrary.
    if (existing_.count(name)) return name;
    const std::string lower = Lower(name);
    if (auto it = by_lower_.find(lower); it != by_lower_.end() && it->second.size() == 1) {
      return it->second.front();
    }
    for (const auto& known : KnownTableNames()) {
      const std::string lk = "_" + Lower(known);
      if (lower.size() > lk.size() && lower.compare(lower.size() - lk.size(), lk.size(), lk) == 0) {
        // Restores the case of the known part and leaves the prefix alone: with Abc known, x_abc
        // becomes x_Abc. The size test above requires at least one character before the
        // underscore.
        return name.substr(0, name.size() - known.size()) + known;
      }
      if (lower == Lower(known)) return known;
    }
    return name;
  }

  db::Conn& conn_;
  std::string db_;
  std::map<std::string, bool> existing_;
  std::map<std::string, std::vector<std::string>> by_lower_;
  std::set<std::string> targets_;
  std::vector<Entry> entries_;
  TargetTable target_;
  std::set<std::string> seen_;
};

// Pass 2: tables in file order, each on its own, a failure noted and the reading going on.
class FullWrite : public BackupVisitor {
 public:
  FullWrite(db::Conn& conn, std::string db, std::vector<Entry>& entries,
            BackupProgressTracker& tracker, size_t max_statement)
      : conn_(conn), db_(std::move(db)), entries_(entries), tracker_(tracker),
        max_statement_(max_statement) {}

  // Covers an exception that leaves the reader in the middle of a table, when End is not reached.
  // The connection must therefore outlive this object.
  ~FullWrite() override { Abandon(); }

  void Begin(const std::string&) override {
    // Entries are matched by position, not by name. Both passes read the same file in the same
    // order, so the index stays in step with what pass 1 recorded.
    cur_ = &entries_[index_++];
    skip_ = cur_->is_view;  // views come after every table
    failed_ = false;
    if (skip_) return;
    // The percentage is taken before counting this entry, so it shows the work already finished.
    // Views are counted later, in CreateViews.
    tracker_.Set("Restore", cur_->name, "Restore " + cur_->name, Percent());
    ++done_;
  }

  void Ddl(std::string ddl) override {
    if (skip_ || failed_ || ddl.empty()) return;
    Guard([&] {
      // For gives the statement a scratch name, so the current table stays untouched until End
      // swaps the new one in.
      const CheckedDdl checked = CheckDdl(cur_->name, ddl);
      std::tie(refill_.scratch, refill_.old) = ScratchNames();
      // A leftover with the same name would make the CREATE fail.
      conn_.Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(db_, refill_.scratch));
      conn_.Exec(checked.For(refill_.scratch));
      target_ = DescribeTable(conn_, db_, refill_.scratch);
      // CREATE and DROP commit implicitly on the server, so a transaction opened before them would
      // already be over. in_tx then tells End that a commit is due.
      conn_.Begin();
      refill_.in_tx = true;
      inserter_.emplace(conn_, target_, max_statement_);
    });
  }

  void Row(BackupRow& row) override {
    if (skip_ || failed_) return;
    Guard([&] {
      // A successful Ddl leaves an inserter behind and a failed one sets failed_, so a missing
      // inserter means the entry has no statement. The table is prepared at the first row.
      if (!inserter_) StartWithoutDdl();
      inserter_->Add(row);
    });
  }

  void End() override {
    if (skip_ || failed_) return;
    Guard([&] {
      if (!inserter_) return;  // no ddl and no rows: nothing to do
      // The order counts: flush the rows, commit them, and only then swap the filled table in.
      inserter_->Flush();
      inserter_.reset();
      if (refill_.in_tx) {
        conn_.Commit();
        // Reset only after the commit returned, so if it throws, the flag is still set when Guard
        // calls Abandon.
        refill_.in_tx = false;
      }
      // An empty scratch name means the rows went into the table itself and there is nothing to
      // swap.
      if (!refill_.scratch.empty()) {
        const auto old = Existing(cur_->target);
        SwapIn(conn_, db_, refill_.scratch, cur_->target, refill_.old, old.has_value(),
               old.value_or(false));
        // Cleared after the swap, otherwise the End of a later entry refilled in place would try
        // to swap this name again.
        refill_.scratch.clear();
      }
    });
  }

  // The views, once every table is there. A view may read another view that comes later in
  // the file, so the ones that fail are tried again while a round still creates one.
  void CreateViews() {
    std::vector<Entry*> pending;
    for (Entry& e : entries_) {
      if (!e.is_view) continue;
      tracker_.Set("Restore", e.name, "Restore " + e.name, Percent());
      ++done_;
      if (!TryView(e)) pending.push_back(&e);
    }
    // Each further round needs at least one view created in the round before, so the loop ends. If
    // a reads b and b reads c, and none exists yet, the first pass creates c, the next round b and
    // the last one a.
    for (bool progress = true; progress && !pending.empty();) {
      progress = false;
      std::vector<Entry*> still;
      for (Entry* e : pending) {
        if (TryView(*e)) {
          progress = true;
        } else {
          still.push_back(e);
        }
      }
      pending = std::move(still);
    }
    for (Entry* e : pending) {
      failures_.push_back(e->name);
      ROVALT_LOG("❌ [RESTORE FULL] Gagal restore entri {}: {}", e->name, view_errors_[e->name]);
    }
  }

  const std::vector<std::string>& failures() const { return failures_; }

 private:
  // Called only while an entry is being handled, so the list is not empty and the division is
  // defined. Two of seven gives 28.
  int Percent() const { return static_cast<int>(done_ * 100 / entries_.size()); }

  // Creates one view under a scratch name and swaps it in; false (the error kept) on failure.
  bool TryView(Entry& e) {
    try {
      std::tie(refill_.scratch, refill_.old) = ScratchNames();
      // Set before the CREATE and reset only after Abandon in the catch below, so the state
      // describes a view for as long as the scratch name may be in use.
      refill_.scratch_is_view = true;
      conn_.Exec(e.view_ddl->For(refill_.scratch));
      const auto old = Existing(e.target);
      SwapIn(conn_, db_, refill_.scratch, e.target, refill_.old, old.has_value(),
             old.value_or(false));
      refill_.scratch.clear();
      refill_.scratch_is_view = false;
      return true;
    } catch (const std::exception& ex) {
      // A retry overwrites the earlier message, so the log shows the reason from the last attempt.
      view_errors_[e.name] = ex.what();
      Abandon();
      refill_.scratch_is_view = false;
      return false;
    }
  }

  // Whether `name` exists, and then whether it is a view.
  std::optional<bool> Existing(const std::string& name) {
    const auto rs = conn_.Query(
        "SELECT TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
        {db_, name});
    if (rs.rows.empty()) return std::nullopt;
    return rs.rows[0][0].value_or("") == "VIEW";
  }

  // Rows for a table that stays: emptied and refilled in one transaction, or, for an engine
  // that cannot roll back, filled as a copy and swapped in.
  void StartWithoutDdl() {
    target_ = DescribeTable(conn_, db_, cur_->target);
    if (!target_.exists) throw Error("tabel " + cur_->target + " tidak ditemukan");
    // Start returns the table to fill. The description keeps its columns and only the name is
    // replaced, so the inserter has to be built after this.
    target_.table = refill_.Start(conn_, db_, cur_->target, target_.transactional);
    inserter_.emplace(conn_, target_, max_statement_);
  }

  // Runs one step of the current entry and turns an exception into a noted failure. With failed_
  // set, the entry's remaining callbacks return at once, so it is listed a single time and the
  // reader goes on to the next entry. Errors raised by the reader itself do not pass through here
  // and end the whole restore.
  template <class F>
  void Guard(F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      Abandon();
      failed_ = true;
      failures_.push_back(cur_->name);
      ROVALT_LOG("❌ [RESTORE FULL] Gagal restore entri {}: {}", cur_->name, e.what());
    }
  }

  // Called from catch blocks and from the destructor, so a failed cleanup is logged instead of
  // thrown: it would hide the first error or, in the destructor, end the process.
  void Abandon() {
    inserter_.reset();
    try {
      refill_.Abandon(conn_, db_);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [RESTORE FULL] Gagal membersihkan salinan sementara: {}", e.what());
    }
  }

  db::Conn& conn_;
  std::string db_;
  std::vector<Entry>& entries_;
  BackupProgressTracker& tracker_;
  size_t max_statement_;
  size_t index_ = 0, done_ = 0;
  Entry* cur_ = nullptr;
  bool skip_ = false, failed_ = false;
  TableRefill refill_;
  TargetTable target_;
  std::optional<RowInserter> inserter_;
  std::vector<std::string> failures_;
  std::map<std::string, std::string> view_errors_;
};

}  // namespace

TempFile BackupService::BackupFullPelaporan(const Lease&) {
  const Target t = Current();
  const db::PoolPtr rep = ReportingPool(t.main, t.reporting_name);
  db::Conn conn = rep->Acquire();
  // Gives the reads on this connection one common point in time for tables of a transactional
  // engine such as InnoDB. Everything below therefore has to use the same connection, and the
  // commit at the end merely closes the snapshot.
  conn.Exec("START TRANSACTION WITH CONSISTENT SNAPSHOT");
  std::vector<DbObject> objects = ListObjects(conn, t.reporting_name);
  // Tables whose names mark them as work tables are left out; a view is kept whatever its name.
  std::erase_if(objects, [](const DbObject& o) { return !o.is_view && IsWorkTableName(o.name); });

  TempFile file =
      TempFile::Create("dbpelaporan-full-" + std::to_string(NowMillis()) + ".zo4vezeve");
  BackupJsonWriter w(file);
  w.StartObject();
  for (size_t j = 0; j < objects.size(); ++j) {
    const DbObject& o = objects[j];
    // j stays below the size, so the loop never reports 100; that is left for the end.
    tracker_.Set("Backup", o.name, "Backup " + o.name, static_cast<int>(j * 100 / objects.size()));
    w.Key(o.name);
    w.StartObject();
    try {
      const auto rs = conn.Query(std::string(o.is_view ? "SHOW CREATE VIEW " : "SHOW CREATE TABLE ") +
                                 db::QuoteIdent(o.name));
      // Both SHOW CREATE forms return the name first and the statement second.
      if (!rs.rows.empty() && rs.rows[0].size() > 1 && rs.rows[0][1]) {
        w.Key("ddl");
        w.String(*rs.rows[0][1]);
      }
    } catch (const db::DbError& e) {
      // Dropped since the listing: nothing of it is left to save.
      if (e.code() != kErrNoSuchTable) throw Wrap("gagal membaca tabel " + o.name, e);
    }
    if (!o.is_view) {
      // Written after `ddl`, the order the reader insists on. A view gets no `rows` key, since a
      // restore refuses one.
      w.Key("rows");
      WriteTableRows(conn, w, t.reporting_name, o.name, o.name);
    }
    w.EndObject();
  }
  w.EndObject();
  conn.Commit();
  tracker_.Set("Backup", "", "Backup selesai", 100);
  try {
    // A failure here is logged and passed on, so the caller is not handed a file that was not
    // finished.
    file.Finish();
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [BACKUP FULL] Gagal menyimpan file backup: {}", e.what());
    throw;
  }
  ROVALT_LOG("✅ [BACKUP FULL] Berhasil full backup database pelaporan: {} ({} tabel)", file.path(),
             objects.size());
  return file;
}

void BackupService::RestoreFullPelaporan(const Lease&, const std::string& path) {
  const Target t = Current();
  // Tested before anything is parsed, so an oversized file costs neither pass.
  CheckFileSize(path, opts_.full_file_bytes);
  tracker_.Set("Restore", "", "Memeriksa berkas backup", 0);
  const db::PoolPtr rep = ReportingPool(t.main, t.reporting_name);
  db::Conn conn = rep->Acquire();

  FullCheck check(conn, t.reporting_name);
  // The file is read twice, and this first pass must succeed as a whole. The second starts from
  // the entries it collected.
  ReadBackupFile(path, BackupLayout::kEntries, opts_.read, check);
  // A reference into the checker, which must live until the writing is done.
  std::vector<Entry>& entries = check.entries();
  ROVALT_LOG("📥 [RESTORE FULL] Memulai restore database pelaporan ({} entri)...", entries.size());

  const size_t max_statement = MaxStatementBytes(conn);
  std::vector<std::string> failures;
  {
    // The block ends the writer's life, and with it any cleanup of scratch objects, before the
    // caches are cleared and the result is reported. The failure list is copied out for that
    // reason.
    FullWrite write(conn, t.reporting_name, entries, tracker_, max_statement);
    try {
      ReadBackupFile(path, BackupLayout::kEntries, opts_.read, write);
      write.CreateViews();
    } catch (...) {
      // Tables swapped in before the error stay in place, so cached knowledge of the schema is out
      // of date on this path too.
      utils::ClearSchemaProbeCaches();
      throw;
    }
    failures = write.failures();
  }
  utils::ClearSchemaProbeCaches();
  // The other entries remain restored; the error names only those that failed, for example "2
  // entri gagal: a, b".
  if (!failures.empty()) {
    std::string list;
    for (const auto& f : failures) list += (list.empty() ? "" : ", ") + f;
    throw Error(std::to_string(failures.size()) + " entri gagal: " + list);
  }
  tracker_.Set("Restore", "", "Restore selesai", 100);
  ROVALT_LOG("✅ [RESTORE FULL] Berhasil restore database pelaporan ({} entri)", entries.size());
}

}  // namespace rovalt::service
