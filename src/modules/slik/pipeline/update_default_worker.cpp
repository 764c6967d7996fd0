#include "modules/slik/pipeline/update_default_worker.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <thread>

#include "modules/common/audit_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/pipeline/update_passes.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/database/set_clause.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/cat.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik::pipeline {
namespace {

constexpr const char* kStepCode = "UpdateDefault";
constexpr const char* kDone = "✅ Selesai memproses Update Data Default.";
constexpr const char* kVariantWithoutLoanDefaults = "BPR_OKLUVENDARIMOS";

bool IsYa(std::string_view v) { return Upper(v) == "YA"; }

// How long a statement may wait for a free connection of the pool.
std::chrono::steady_clock::time_point ConnDeadline(const Context& ctx) {
  return ctx.DeadlineWithin(std::chrono::minutes(5));
}

std::string Describe(std::string_view format, const std::string& key) {
  std::string out(format);
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, key);
  return out;
}

// FROM and WHERE of the rows an audited default really changes: those the condition takes whose
// field does not already hold the new value (NULL-safe; binds the new value).
std::string ChangedRows(const std::string& db, const DefaultAudit& audit, std::string_view table,
                        const std::string& condition) {
  return " FROM " + db::QuoteIdent(db, table) + " AS t WHERE (" + condition + ") AND NOT (t." +
         db::QuoteIdent(audit.field) + " <=> ?)";
}

// The temporary table of KeyedSnapshot, on its own connection.
constexpr const char* kKeysTable = "rovalt_ud_keys";
// The server memory its keys may take (a row of the MEMORY table is as long as the key column
// can be): room for kHeldKeys keys of up to some 60 characters; a longer key column fills it
// sooner, and then the scans write the default.
constexpr size_t kHeldKeysBytes = size_t{128} << 20;

// SELECT list of one entry a key, `key` the key's expression; its bound values go to `args`.
std::string EntrySelect(const DefaultAudit& audit, std::string_view table, const std::string& key,
                        const std::string& periode, const std::string& prefix_table,
                        std::vector<db::Value>& args) {
  args = {std::string("SLIK"), periode, prefix_table, std::string(audit.form_code),
          std::string(table)};
  std::string select = "SELECT ?, ?, ?, ?, ?, " + key + ", ?, ?, ?, ?, ";
  for (const std::string_view v : {audit.field, std::string_view("KODE_DEFAULT"), audit.nilai_awal,
                                   audit.nilai_baru})
    args.emplace_back(std::string(v));
  const std::string_view text = audit.keterangan;
  const size_t at = text.find("%s");
  if (at == std::string_view::npos) {
    select += "?";
    args.emplace_back(std::string(text));
  } else {
    select += "CONCAT(?, " + key + ", ?)";
    args.emplace_back(std::string(text.substr(0, at)));
    args.emplace_back(std::string(text.substr(at + 2)));
  }
  return select;
}

// The UPDATE's tables reached through the keys KeyedSnapshot read: the key's index finds each
// row, and only those rows are read, locked and written.
std::string KeyedFrom(const std::string& from, const DefaultAudit& audit) {
  return std::string(kKeysTable) + " AS k STRAIGHT_JOIN " + from + " ON t." +
         db::QuoteIdent(audit.key_column) + " = k.k";
}

// Best effort: a table left behind is dropped by the next KeyedSnapshot on that connection.
void DropKeys(db::Conn& c) {
  try {
    c.Exec(std::string("DROP TEMPORARY TABLE IF EXISTS ") + kKeysTable);
  } catch (const std::exception&) {
  }
}

}  // namespace

UpdateDefaultWorker::UpdateDefaultWorker(const StepArgs& args)
    : args_(args), db_utama_(CoreNameOf(args.db_pelaporan)) {}

std::unique_ptr<SlikStep> NewUpdateDefaultWorker(const StepArgs& args) {
  return std::make_unique<UpdateDefaultWorker>(args);
}

void UpdateDefaultWorker::Progress(const Context& ctx, int percent, std::string_view message) {
  // After a stop the entry belongs to the stop: it is never overwritten by a later phase.
  ctx.Check();
  args_.store->Update(kStepCode, "processing", percent, std::string(message));
}

void UpdateDefaultWorker::Run(const Context& ctx) {
  if (!args_.pool) throw Error("Gagal normalisasi data default SLIK: database utama belum terhubung");
  try {
    db_quoted_ = db::QuoteDatabase(db_utama_);
  } catch (const std::exception& e) {
    throw Wrap("Gagal normalisasi data default SLIK", e);
  }
  RunInputs in;
  // The statements whose guard holds, in their order; the others are passed over here.
  std::vector<const DefaultStatement*> run;
  for (const DefaultStatement& s : DefaultStatements()) {
    const std::string input = InputOf(ctx, s.input, in);
    if (GuardHolds(s.guard, input, in))
      run.push_back(&s);
    else
      ROVALT_LOG("⏭️ [SLIK UpdateDefault] #{} {} dilewati (syarat tidak terpenuhi)", s.number, s.table);
  }
  const std::string kota = InputOf(ctx, DefaultInput::kKotaKabColumn, in);
  std::vector<std::vector<size_t>> passes;
  if (passes_ && LeftToRight(ctx)) {
    passes = PlanDefaultPasses(run, kota);
  } else {
    for (size_t i = 0; i < run.size(); ++i) passes.push_back({i});
  }
  // A group's message goes out before the first pass that holds one of its statements or a
  // later group's (a group whose statements were all passed over or moved still shows).
  const auto groups = DefaultGroups();
  size_t next_group = 0;
  auto progress_to = [&](int percent) {
    for (; next_group < groups.size() && groups[next_group].percent <= percent; ++next_group)
      for (int i = 0; i < groups[next_group].times; ++i)
        Progress(ctx, groups[next_group].percent, groups[next_group].message);
  };
  for (const std::vector<size_t>& pass : passes) {
    progress_to(run[pass.front()]->group);
    for (const size_t i : pass)
      if (hook_) hook_(run[i]->number, ctx);
    ctx.Check();
    if (pass.size() == 1) {
      RunStatement(ctx, *run[pass.front()], in);
    } else {
      std::vector<const DefaultStatement*> members;
      for (const size_t i : pass) members.push_back(run[i]);
      RunPass(ctx, members, in);
    }
  }
  progress_to(100);
  Progress(ctx, 100, kDone);
}

bool UpdateDefaultWorker::LeftToRight(const Context& ctx) {
  return FirstValue(ctx, kLeftToRightSql,
                    "sql_mode") == "1";
}

void UpdateDefaultWorker::RunPass(const Context& ctx, const std::vector<const DefaultStatement*>& members,
                                  RunInputs& in) {
  // See ComposePass.
  std::vector<PassMember> parts;
  auto bind = [](const std::string& sql, const std::string& input) {
    std::vector<db::Value> args;
    for (const char c : sql)
      if (c == '?') args.emplace_back(input);
    return args;
  };
  for (const DefaultStatement* s : members) {
    const std::string input = InputOf(ctx, s->input, in);
    const std::string_view kota = s->input == DefaultInput::kKotaKabColumn ? std::string_view(input)
                                                                          : "kota_kab_usaha";
    const bool binds = s->input == DefaultInput::kKtpCode || s->input == DefaultInput::kPenjaminDefault ||
                       s->input == DefaultInput::kBankCode || s->input == DefaultInput::kKabDefault;
    PassMember m;
    m.label = std::string(s->number);
    m.assignment = db::SplitSet(ExpandDefaultSql(s->assignment, db_quoted_, kota)).at(0);
    m.takes = utils::Cat({"(", ExpandDefaultSql(s->condition, db_quoted_, kota), ") AND ",
                          DefaultChangeClause(*s, db_quoted_, kota)});
    if (binds) {
      m.takes_args = bind(m.takes, input);
      m.expr_args = bind(m.assignment.expr, input);
    }
    parts.push_back(std::move(m));
  }
  const PassUpdate pass = ComposePass(parts);
  const std::string& set = pass.set;
  const std::string& where = pass.where;
  const std::string& label = pass.label;
  const std::vector<db::Value>& set_args = pass.set_args;
  const std::vector<db::Value>& where_args = pass.where_args;
  const std::string table(members.front()->table);
  const std::string from = db::QuoteIdent(db_utama_, table) + " AS t";
  const auto t0 = std::chrono::steady_clock::now();
  auto since = [&t0] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0).count();
  };
  if (!AnyRow(ctx, "FROM " + from + " WHERE " + where, where_args)) {
    // Each statement of it would have found nothing to change: each says so.
    const auto ms = since();
    for (const DefaultStatement* s : members)
      ROVALT_LOG("✅ [SLIK UpdateDefault] #{} {}: 0 baris ({} ms), tidak ada yang berubah",
                 s->number, table, ms);
    return;
  }
  ctx.Check();
  std::vector<db::Value> args = set_args;
  args.insert(args.end(), where_args.begin(), where_args.end());
  try {
    db::CancellableConn c(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    const db::ExecResult r = c->Exec("UPDATE " + from + " SET " + set + " WHERE " + where, args);
    ROVALT_LOG("✅ [SLIK UpdateDefault] #{} {}: {} baris ({} ms)", label, table, r.affected_rows,
               since());
    return;
  } catch (const std::exception& e) {
    // A stop ends the step here; a pass the server refused (one statement's value does not fit,
    // say) is taken back whole and its statements run one by one, each failing or not alone.
    if (ctx.Done()) {
      ROVALT_LOG("🛑 [SLIK UpdateDefault] #{} {} dihentikan: {}", label, table, e.what());
      ctx.Check();
    }
    ROVALT_LOG("⚠️ [SLIK UpdateDefault] #{} {} gagal bersama, dijalankan satu per satu: {}", label,
               table, e.what());
  }
  for (const DefaultStatement* s : members) {
    ctx.Check();
    RunStatement(ctx, *s, in);
  }
}

const std::string& UpdateDefaultWorker::InitSetting(RunInputs& in) {
  if (!in.init) in.init = Upper(utils::TrimSpace(args_.sys_param->Get("SLK_SETTING_INISIALISASI_UPDATE_DATA")));
  return *in.init;
}

std::string UpdateDefaultWorker::FirstValue(const Context& ctx, const std::string& sql,
                                            const char* what) {
  try {
    db::CancellableConn c(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    const db::ResultSet rs = c->Query(sql);
    if (rs.rows.empty() || rs.rows[0].empty() || !rs.rows[0][0]) return "";
    return *rs.rows[0][0];
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK UpdateDefault] Gagal membaca {}: {}", what, e.what());
    return "";
  }
}

std::string UpdateDefaultWorker::InputOf(const Context& ctx, DefaultInput input, RunInputs& in) {
  service::SysParamGetter& sp = *args_.sys_param;
  switch (input) {
    case DefaultInput::kNone:
      return "";
    case DefaultInput::kKtpCode:
      if (!in.ktp) {
        const std::string id = FirstValue(
            ctx,
            "SELECT jenis_id FROM " + db::QuoteIdent(db_utama_, "css_kode_jenis_identitas") +
                " WHERE nama_identitas = 'KTP' ORDER BY jenis_id LIMIT 1",
            "kode identitas KTP");
        in.ktp = utils::TrimSpace(id) == "1" ? "1" : "2";
      }
      return *in.ktp;
    case DefaultInput::kPenjaminDefault:
      if (!in.penjamin) in.penjamin = sp.Get("CSS_KODE_IDENTITAS_PENJAMIN_DEFAULT");
      return *in.penjamin;
    case DefaultInput::kKotaKabColumn:
      if (!in.kota)
        in.kota = IsYa(sp.Get("SLIK_D01_KOTA_KAB_MENGACU_KE_KOTA_KAB_USAHA")) ? "kota_kab"
                                                                             : "kota_kab_usaha";
      return *in.kota;
    case DefaultInput::kBankCode:
      if (!in.bank) {
        std::string code = sp.Get("LBI_SANDI_BANK");
        if (code.empty())
          code = FirstValue(ctx,
                            "SELECT sandi_bank FROM " + db::QuoteIdent(db_utama_, "app_kode_kantor") +
                                " ORDER BY kode_kantor LIMIT 1",
                            "sandi bank");
        in.bank = code;
      }
      return *in.bank;
    case DefaultInput::kKabDefault:
      if (!in.kab) in.kab = sp.Get("CSS_SETTING_KODE_KAB_DEFAULT");
      return *in.kab;
  }
  return "";
}

bool UpdateDefaultWorker::GuardHolds(DefaultGuard guard, const std::string& input, RunInputs& in) {
  service::SysParamGetter& sp = *args_.sys_param;
  switch (guard) {
    case DefaultGuard::kAlways:
      return true;
    case DefaultGuard::kVariant:
      // Compared exactly as stored: this one variant name, in this letter case, skips them.
      if (!in.variant) in.variant = sp.Get("SYS_KODE_VARIAN_QXB");
      return *in.variant != kVariantWithoutLoanDefaults;
    case DefaultGuard::kInit:
      return InitSetting(in) == "YA";
    case DefaultGuard::kInitIndependen:
      if (InitSetting(in) != "YA") return false;
      if (!in.independen)
        in.independen = sp.Get("SLIK_NILAI_AGUNAN_INDEPENDEN_SAMA_DENGAN_NILAI_AGUNAN_BANK");
      return IsYa(*in.independen);
    case DefaultGuard::kUnlessInitTidak:
      return InitSetting(in) != "TIDAK";
    case DefaultGuard::kInputSet:
      return !input.empty();
  }
  return false;
}

void UpdateDefaultWorker::RunStatement(const Context& ctx, const DefaultStatement& s,
                                       RunInputs& in) {
  const std::string input = InputOf(ctx, s.input, in);
  if (!GuardHolds(s.guard, input, in)) {
    ROVALT_LOG("⏭️ [SLIK UpdateDefault] #{} {} dilewati (syarat tidak terpenuhi)", s.number, s.table);
    return;
  }
  const std::string_view kota = s.input == DefaultInput::kKotaKabColumn ? std::string_view(input)
                                                                        : "kota_kab_usaha";
  const std::string condition = ExpandDefaultSql(s.condition, db_quoted_, kota);
  const bool binds = s.input == DefaultInput::kKtpCode || s.input == DefaultInput::kPenjaminDefault ||
                     s.input == DefaultInput::kBankCode || s.input == DefaultInput::kKabDefault;
  // Rows already holding what the statement writes are left out: they would be read, locked and
  // written back unchanged on every run.
  const std::string change = DefaultChangeClause(s, db_quoted_, kota);
  std::string where = "(" + condition + ")";
  std::vector<db::Value> where_args;
  if (!change.empty()) {
    where += " AND " + change;
    if (binds && change.find('?') != std::string::npos) where_args.emplace_back(input);
  }
  std::string from = db::QuoteIdent(db_utama_, s.table) + " AS t";
  if (!s.join.empty()) from += " " + ExpandDefaultSql(s.join, db_quoted_, kota);

  const auto t0 = std::chrono::steady_clock::now();
  auto since = [&t0] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 t0).count();
  };
  const DefaultAudit* audit = s.audit != 0 && args_.audit ? FindDefaultAudit(s.audit) : nullptr;
  const std::string assignment = ExpandDefaultSql(s.assignment, db_quoted_, kota);
  std::vector<db::Value> args;
  if (binds) args.emplace_back(input);
  args.insert(args.end(), where_args.begin(), where_args.end());
  // The snapshot read the rows the default changes, the plain read of the others looked for
  // one: none there, none for the UPDATE either, so its scan of the table (which locks every row
  // it passes) is spared. A row emptied in between is left to the next run, where it is audited;
  // filled here it would have changed without its entry.
  bool nothing = false;
  // Holds the keys of the rows to change when the snapshot read them into a temporary table.
  std::optional<db::CancellableConn> keyed;
  // However the statement ends, its connection goes back to the pool without the keys (they can
  // be half a million rows of the server's memory).
  struct KeysDropped {
    std::optional<db::CancellableConn>& conn;
    ~KeysDropped() {
      if (conn) DropKeys(**conn);
    }
  } keys_dropped{keyed};
  std::optional<AuditSnapshot> snap;
  if (audit) {
    if (s.join.empty() && !change.empty())
      snap = KeyedSnapshot(ctx, *audit, s.table, condition, keyed);
    if (snap && snap->deferred) {
      if (UpdateWithEntries(ctx, s, *audit, condition,
                            "UPDATE " + KeyedFrom(from, *audit) + " SET " + assignment +
                                " WHERE " + where,
                            args, *keyed))
        return;
      keyed.reset();
      snap.reset();
    }
    if (!snap) snap = Snapshot(ctx, *audit, s.table, condition);
    nothing = snap->read && snap->rows == 0;
  } else {
    nothing = !AnyRow(ctx, "FROM " + from + " WHERE " + where, where_args);
  }
  if (nothing) {
    ROVALT_LOG("✅ [SLIK UpdateDefault] #{} {}: 0 baris ({} ms), tidak ada yang berubah",
               s.number, s.table, since());
    return;
  }
  ctx.Check();

  // Keyed: the keys first, so the table is reached through its key index, row by row, and only
  // the rows the snapshot audited are read, locked and written (a row emptied since is left to
  // the next run, where it is audited). The condition still holds each row as the scan would.
  if (keyed) from = KeyedFrom(from, *audit);
  const std::string sql = "UPDATE " + from + " SET " + assignment + " WHERE " + where;

  // With entries, the UPDATE goes in a transaction of its own (or in the keyed read's, beside
  // them): one that fails, or that a stop reached, is taken back with its entries; a stop that
  // came after it had started but before the server began it cut nothing, and is honoured
  // here. Without entries it commits alone, as it always did.
  const auto t1 = std::chrono::steady_clock::now();
  std::optional<db::CancellableConn> own;
  try {
    if (!keyed) own.emplace(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    db::CancellableConn& c = keyed ? *keyed : *own;
    const bool keyed_open = snap && snap->keyed_open;
    const bool in_tx = keyed_open || (snap && snap->entries);
    if (in_tx && !keyed_open) c->Begin();
    const db::ExecResult r = c->Exec(sql, args);
    if (in_tx) ctx.Check();
    if (snap && snap->entries) {
      try {
        (*snap->entries)->Commit();
      } catch (const std::exception& e) {
        // As with any entry that could not be written: the default still goes in.
        ctx.Check();
        ROVALT_LOG("⚠️ [SLIK UpdateDefault] Entri audit {} {} gagal: {}", s.table, audit->field,
                   e.what());
      }
    }
    if (in_tx) c->Commit();
    LogUpdate(ctx, s, r.affected_rows, t1);
  } catch (const std::exception& e) {
    // Rolled back as their connections close in the middle of their transactions.
    if (snap) snap->entries.reset();
    if (keyed) {
      try {
        (*keyed)->Rollback();
      } catch (const std::exception&) {
      }
    }
    own.reset();
    LogUpdateFailure(ctx, s, e);
  }
}

void UpdateDefaultWorker::LogUpdate(const Context&, const DefaultStatement& s, uint64_t rows,
                                    std::chrono::steady_clock::time_point started) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started).count();
  ROVALT_LOG("✅ [SLIK UpdateDefault] #{} {}: {} baris ({} ms)", s.number, s.table, rows, ms);
}

void UpdateDefaultWorker::LogUpdateFailure(const Context& ctx, const DefaultStatement& s,
                                           const std::exception& e) {
  // A statement cut by the stop did not fail: the step ends there.
  if (ctx.Done()) {
    ROVALT_LOG("🛑 [SLIK UpdateDefault] #{} {} dihentikan: {}", s.number, s.table, e.what());
    ctx.Check();
  }
  ROVALT_LOG("⚠️ [SLIK UpdateDefault] #{} {} gagal: {}", s.number, s.table, e.what());
}

bool UpdateDefaultWorker::UpdateWithEntries(const Context& ctx, const DefaultStatement& s,
                                            const DefaultAudit& audit,
                                            const std::string& condition, const std::string& sql,
                                            const std::vector<db::Value>& args,
                                            db::CancellableConn& keys) {
  std::vector<db::Value> entry_args;
  const std::string select = TableEntries(audit, s.table, condition, entry_args);
  // The entries and the UPDATE write different tables and wait for each other nowhere: side by
  // side the statement takes the longer of the two instead of their sum. The entries read the
  // table as last committed, under read committed like the snapshot's own read: the UPDATE is
  // committed only after them, so what they read is the table before it, whenever each row is
  // reached. Each stays open until both are done, so a stop or a refused entry keeps neither.
  std::optional<db::CancellableConn> own;
  std::optional<db::Tx> entries_tx;
  std::exception_ptr entries_failed;
  const auto t1 = std::chrono::steady_clock::now();
  std::optional<db::Tx> update_tx;
  std::optional<db::ExecResult> updated;
  std::exception_ptr update_failed;
  {
    update_tx.emplace(*keys);
    std::jthread entries([&] {
      try {
        own.emplace(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
        (*own)->Exec("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
        entries_tx.emplace(**own);
        args_.audit->LogSelected(ctx, **own, select, entry_args, "SLIK", audit.form_code);
      } catch (...) {
        entries_failed = std::current_exception();
      }
    });
    try {
      updated = keys->Exec(sql, args);
    } catch (...) {
      update_failed = std::current_exception();
    }
  }
  // Refused entries keep neither: the caller writes them another way, then updates.
  auto refused = [&](const char* why) {
    update_tx.reset();
    entries_tx.reset();
    DropKeys(*keys);
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK UpdateDefault] Entri audit {} {} di samping UPDATE gagal, ditulis ulang: {}", s.table,
               audit.field, why);
    return false;
  };
  if (ctx.Done()) {
    // A stop keeps neither (the transactions roll back as they go); an UPDATE it cut says so.
    update_tx.reset();
    if (update_failed) {
      try {
        std::rethrow_exception(update_failed);
      } catch (const std::exception& e) {
        LogUpdateFailure(ctx, s, e);
      }
    }
    ctx.Check();
  }
  if (entries_failed) {
    try {
      std::rethrow_exception(entries_failed);
    } catch (const std::exception& e) {
      return refused(e.what());
    }
  }
  if (update_failed) {
    // Entries of rows that keep their old value would be untrue, and made again next run.
    entries_tx.reset();
    update_tx.reset();
    DropKeys(*keys);
    try {
      std::rethrow_exception(update_failed);
    } catch (const std::exception& e) {
      LogUpdateFailure(ctx, s, e);
    }
    return true;
  }
  try {
    entries_tx->Commit();
  } catch (const std::exception& e) {
    return refused(e.what());
  }
  DropKeys(*keys);
  try {
    update_tx->Commit();
    LogUpdate(ctx, s, updated->affected_rows, t1);
  } catch (const std::exception& e) {
    update_tx.reset();
    LogUpdateFailure(ctx, s, e);
  }
  return true;
}

bool UpdateDefaultWorker::AnyRow(const Context& ctx, const std::string& from_where,
                                 const std::vector<db::Value>& args) {
  try {
    db::CancellableConn c(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    // A plain read: it waits for no lock and takes none, and stops at the first row found.
    return !c->Query("SELECT 1 " + from_where + " LIMIT 1", args).rows.empty();
  } catch (const std::exception&) {
    ctx.Check();
    // The UPDATE runs and reports the cause itself (it reads the same tables and columns).
    return true;
  }
}

size_t UpdateDefaultWorker::logDefaultBatchPerRecord(const Context& ctx, const DefaultAudit& audit,
                                                     std::string_view table,
                                                     const std::string& condition) {
  AuditSnapshot snap = Snapshot(ctx, audit, table, condition);
  if (snap.entries) {
    try {
      (*snap.entries)->Commit();
    } catch (const std::exception& e) {
      ctx.Check();
      ROVALT_LOG("⚠️ [SLIK UpdateDefault] Entri audit {} {} gagal: {}", table, audit.field,
                 e.what());
      return 0;
    }
  }
  return snap.written;
}

UpdateDefaultWorker::AuditSnapshot UpdateDefaultWorker::Snapshot(const Context& ctx,
                                                                 const DefaultAudit& audit,
                                                                 std::string_view table,
                                                                 const std::string& condition) {
  if (!args_.audit) return {};
  if (!stream_audit_)
    if (std::optional<AuditSnapshot> done = ServerSnapshot(ctx, audit, table, condition))
      return std::move(*done);
  return StreamSnapshot(ctx, audit, table, condition);
}

std::string UpdateDefaultWorker::TableEntries(const DefaultAudit& audit, std::string_view table,
                                              const std::string& condition,
                                              std::vector<db::Value>& args) const {
  // One entry a non-empty key of the rows that change, grouped on the key itself so the read
  // follows the key's index instead of collecting distinct values aside.
  const std::string key = "t." + db::QuoteIdent(audit.key_column);
  std::string select = EntrySelect(audit, table, key, args_.periode, args_.prefix_table, args);
  select += ChangedRows(db_utama_, audit, table, condition) + " AND " + key + " <> '' GROUP BY " + key;
  args.emplace_back(std::string(audit.nilai_baru));
  return select;
}

std::optional<UpdateDefaultWorker::AuditSnapshot> UpdateDefaultWorker::ServerSnapshot(
    const Context& ctx, const DefaultAudit& audit, std::string_view table,
    const std::string& condition) {
  const std::string key = "t." + db::QuoteIdent(audit.key_column);
  const std::string from_where = ChangedRows(db_utama_, audit, table, condition);
  std::vector<db::Value> args;
  const std::string select = TableEntries(audit, table, condition, args);
  try {
    AuditSnapshot out;
    auto held = std::make_unique<db::CancellableConn>(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    db::CancellableConn& c = *held;
    // Read committed: the server reads the live table as a plain consistent read, waiting for no
    // lock and taking none (under repeatable read an INSERT … SELECT locks every row it reads).
    c->Exec("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    c->Begin();
    const uint64_t written = args_.audit->LogSelected(ctx, *c, select, args, "SLIK", audit.form_code);
    out.rows = written;
    if (out.rows == 0) {
      // A row without a key changes too, with no entry: only then is it looked for (by the key).
      out.rows = c->Query("SELECT 1" + from_where + " AND (" + key + " IS NULL OR " + key +
                              " = '') LIMIT 1",
                          {std::string(audit.nilai_baru)})
                     .rows.size();
    }
    if (written > 0)
      out.entries = std::move(held);
    else
      c->Commit();
    out.written = written;
    out.read = true;
    return out;
  } catch (const std::exception& e) {
    // Nothing of it was kept (the transaction is rolled back with its connection). A server that
    // refuses the statement (a statement-based binary log refuses it under read committed) still
    // gets every entry, through this process, for the rest of the run.
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK UpdateDefault] Entri audit {} {} lewat server gagal, dibaca per baris: {}",
               table, audit.field, e.what());
    stream_audit_ = true;
    return std::nullopt;
  }
}

bool UpdateDefaultWorker::KeyIndexed(const Context& ctx, std::string_view table,
                                     std::string_view column) {
  const std::string name = std::string(table) + "." + std::string(column);
  const auto known = key_indexed_.find(name);
  if (known != key_indexed_.end()) return known->second;
  bool indexed = false;
  try {
    db::CancellableConn c(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    indexed = !c->Query("SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND "
                        "TABLE_NAME = ? AND COLUMN_NAME = ? AND SEQ_IN_INDEX = 1 LIMIT 1",
                        {db_utama_, std::string(table), std::string(column)})
                   .rows.empty();
  } catch (const std::exception&) {
    ctx.Check();
  }
  key_indexed_[name] = indexed;
  return indexed;
}

std::optional<UpdateDefaultWorker::AuditSnapshot> UpdateDefaultWorker::KeyedSnapshot(
    const Context& ctx, const DefaultAudit& audit, std::string_view table,
    const std::string& condition, std::optional<db::CancellableConn>& conn) {
  // Past a few thousand rows, one key lookup a row costs as much as the scan it spares (those
  // keys only make the entries); a key without an index would cost a scan a row.
  if (!args_.audit || stream_audit_ || keyed_rows_ == 0 ||
      !KeyIndexed(ctx, table, audit.key_column))
    return std::nullopt;
  const std::string keys = kKeysTable;
  try {
    conn.emplace(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    db::Conn& c = **conn;
    DropKeys(c);
    // Read committed, as the scan's snapshot: a plain consistent read, no lock taken or waited
    // for. One row past the limit is enough to know the limit is passed.
    c.Exec("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    c.Begin();
    const size_t held = std::max(keyed_rows_, kHeldKeys);
    c.Exec("SET STATEMENT max_heap_table_size = " + std::to_string(kHeldKeysBytes) +
               " FOR CREATE TEMPORARY TABLE " + keys + " ENGINE=MEMORY SELECT t." +
               db::QuoteIdent(audit.key_column) + " AS k" +
               ChangedRows(db_utama_, audit, table, condition) + " LIMIT " +
               std::to_string(held + 1),
           {std::string(audit.nilai_baru)});
    const db::ResultSet n = c.Query("SELECT COUNT(*), COUNT(k) FROM " + keys);
    const size_t rows = std::stoull(n.rows.at(0).at(0).value_or("0"));
    const size_t with_key = std::stoull(n.rows.at(0).at(1).value_or("0"));
    // A NULL key joins nothing: such a row is left to the scans, as are too many rows.
    if (rows > held || with_key != rows) {
      DropKeys(c);
      c.Commit();
      conn.reset();
      return std::nullopt;
    }
    AuditSnapshot out;
    out.rows = rows;
    out.deferred = rows > keyed_rows_;
    if (rows > 0 && !out.deferred) {
      std::vector<db::Value> args;
      const std::string select =
          EntrySelect(audit, table, "k.k", args_.periode, args_.prefix_table, args) + " FROM " +
          keys + " AS k WHERE k.k <> '' GROUP BY k.k";
      out.written = args_.audit->LogSelected(ctx, c, select, args, "SLIK", audit.form_code);
      out.keyed_open = true;
    } else {
      c.Commit();
    }
    out.read = true;
    if (rows == 0) {
      DropKeys(c);
      conn.reset();
    }
    return out;
  } catch (const std::exception& e) {
    // Nothing of it was kept (the entries roll back with the transaction); the scans take over,
    // and tell whether the server refuses the entries altogether.
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK UpdateDefault] Kunci {} {} tidak terbaca, dipindai: {}", table,
               audit.field, e.what());
    if (conn) {
      try {
        (*conn)->Rollback();
      } catch (const std::exception&) {
      }
      DropKeys(**conn);
    }
    conn.reset();
    return std::nullopt;
  }
}

UpdateDefaultWorker::AuditSnapshot UpdateDefaultWorker::StreamSnapshot(
    const Context& ctx, const DefaultAudit& audit, std::string_view table,
    const std::string& condition) {
  AuditSnapshot out;
  const std::string key = "t." + db::QuoteIdent(audit.key_column);
  const std::string sql =
      "SELECT " + key + ChangedRows(db_utama_, audit, table, condition) + " GROUP BY " + key;
  std::vector<service::AuditAdjustmentEntry> batch;
  batch.reserve(kAuditChunk);
  // The chunks of one snapshot go out in one transaction on a second connection: one commit for
  // all of them instead of one a chunk. A chunk that fails is taken back alone (LogBatch's
  // savepoint) and the others still go; a stop rolls them all back, as its UPDATE never runs.
  std::unique_ptr<db::CancellableConn> writer;
  size_t pending = 0;
  auto flush = [&] {
    if (batch.empty()) return;
    ctx.Check();
    try {
      if (!writer) {
        writer = std::make_unique<db::CancellableConn>(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
        (*writer)->Begin();
      }
      args_.audit->LogBatch(ctx, **writer, batch);
      pending += batch.size();
    } catch (const std::exception& e) {
      // LogBatch has logged its own failure; the default still runs, as without an audit log.
      ctx.Check();
      if (!writer)
        ROVALT_LOG("⚠️ [SLIK UpdateDefault] Entri audit {} {} gagal: {}", table, audit.field,
                   e.what());
    }
    batch.clear();
  };
  try {
    db::CancellableConn c(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
    c->Stream(sql, {db::Value(std::string(audit.nilai_baru))},
              [](const std::vector<db::Column>&) {},
              [&](const db::Row& row) {
                ++out.rows;
                if (row.empty() || !row[0] || row[0]->empty()) return true;
                service::AuditAdjustmentEntry e;
                e.modul = "SLIK";
                e.periode = args_.periode;
                e.prefix_table = args_.prefix_table;
                e.form_code = std::string(audit.form_code);
                e.table_name = std::string(table);
                e.record_id = *row[0];
                e.field_name = std::string(audit.field);
                e.tipe_penyesuaian = "KODE_DEFAULT";
                e.nilai_awal = std::string(audit.nilai_awal);
                e.nilai_baru = std::string(audit.nilai_baru);
                e.keterangan = Describe(audit.keterangan, *row[0]);
                batch.push_back(std::move(e));
                // The next chunk goes out while the keys keep streaming (another connection).
                if (batch.size() >= kAuditChunk) flush();
                return true;
              });
    out.read = true;
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK UpdateDefault] Snapshot audit {} {} gagal: {}", table, audit.field,
               e.what());
  }
  // Keys read before a failing read are still about to change: they keep their entries.
  flush();
  if (writer) {
    out.entries = std::move(writer);
    out.written = pending;
  }
  return out;
}

}  // namespace rovalt::slik::pipeline
