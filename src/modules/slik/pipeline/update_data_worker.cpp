/*
 * Applies the corrections to the segment tables of one report inside a single transaction, then
 * logs a count of the result. Run first repairs the schema and reads settings, then opens the
 * transaction, goes through the phases in a fixed order, stores the audit entries and commits; an
 * exception that leaves a phase rolls everything back. Single statements go through Stmt and Read,
 * which log and count a failure and let the run go on, except for a stop or a deadlock. The phases
 * share one connection, its temporary tables, and members such as report_date_ and sql_ that Run
 * sets before the transaction. Values computed in the process return to the tables through
 * ApplyRows.
 */
#include "modules/slik/pipeline/update_data_worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <span>

#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/pipeline/slik_builders.h"
#include "modules/slik/pipeline/slik_periode.h"
#include "modules/slik/pipeline/update_passes.h"
#include "modules/slik/slik_sanitize.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/database/set_clause.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/error.h"
#include "pkg/utils/cat.h"

namespace rovalt::slik::pipeline {
namespace {

constexpr const char* kTag = "[SLIK UpdateData]";
// Compared with the setting after trimming and upper-casing, so this text has to stay in upper
// case. When it matches, codes 80 to 89 do not count as restructuring, whatever the top-up setting
// says.
constexpr const char* kVariantNarrowRule = "BPR_ZEMOTARUX";

// The nine tables the office codes and the `id` repair go over, in this order.
constexpr std::string_view kNine[] = {"slik_a01", "slik_d01", "slik_d02", "slik_f01", "slik_f02",
                                      "slik_f06", "slik_k01", "slik_m01", "slik_p01"};

// The contract-number columns of kredit correction 50 takes, the first present one.
constexpr std::string_view kAkadColumns[] = {"no_spk_terakhir", "no_spk_akhir", "spk_akhir",
                                             "no_akad_akhir", "slik_no_akad_akhir",
                                             "no_spk_addendum", "no_spk_adendum", "no_spk_baru"};

bool IsYa(std::string_view v) { return Upper(Trim(v)) == "YA"; }

std::chrono::steady_clock::time_point ConnDeadline(const Context& ctx) {
  return ctx.DeadlineWithin(std::chrono::minutes(5));
}

// `format` with each "%s" taking the next of `values`.
std::string Fill(std::string_view format, const std::vector<std::string>& values) {
  // Too few values leave the remaining places empty and surplus values are ignored: "NIK:%s,
  // Nama:%s" with the one value 12 gives "NIK:12, Nama:". Inserted text is not scanned again, so a
  // "%s" inside a value stays as data.
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += next < values.size() ? values[next++] : std::string();
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string Text(const db::Row& r, size_t i) {
  // Null, an empty text and a column the row does not have all come back as "", so callers cannot
  // tell them apart; they use it where an empty value means "skip" or "try the next source".
  return i < r.size() && r[i] ? *r[i] : std::string();
}

// Reads the first row only and answers 0 for no row, null or text that is no number. Where 0 has a
// meaning of its own the caller must first check that the read succeeded, as MapOffices does
// before it takes 0 for "no office to map".
int64_t Int(const db::ResultSet& rs, size_t col) {
  if (rs.rows.empty() || col >= rs.rows[0].size() || !rs.rows[0][col]) return 0;
  try {
    return std::stoll(*rs.rows[0][col]);
  } catch (const std::exception&) {
    return 0;
  }
}

// ".", "-", "/" and " " removed from the trimmed column.
std::string Normalised(const std::string& col) {
  // Returns SQL text, to be embedded in a larger statement. ' 01-2.3/4 ' becomes '01234'. A null
  // column stays null through TRIM and REPLACE, so callers test for null separately.
  return "REPLACE(REPLACE(REPLACE(REPLACE(TRIM(" + col + "), '.', ''), '-', ''), '/', ''), ' ', '')";
}

// Uses the server process's local date. The form YYYY-MM-DD matters, because Run cuts the month's
// first day out of the first eight characters.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace

UpdateDataWorker::UpdateDataWorker(const StepArgs& args)
    : args_(args), db_utama_(CoreNameOf(args.db_pelaporan)) {}

std::unique_ptr<SlikStep> NewUpdateDataWorker(const StepArgs& args) {
  return std::make_unique<UpdateDataWorker>(args);
}

std::string UpdateDataWorker::T(std::string_view segment) const {
  return db::QuoteIdent(args_.db_pelaporan, args_.prefix_table + "_" + std::string(segment));
}

std::string UpdateDataWorker::Expand(std::string_view fragment) const {
  return ExpandUpdateDataSql(fragment, sql_);
}

std::string UpdateDataWorker::SummaryLine(const Summary& s) {
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "📊 Hasil Akhir UpdateData: F01=%lld (C=%lld, U=%lld | k00=%lld, k02=%lld, "
                "k03=%lld, lain=%lld), F06=%lld | D01=%lld (C=%lld, U=%lld, T=%lld)",
                static_cast<long long>(s.f01), static_cast<long long>(s.f01_c),
                static_cast<long long>(s.f01_u), static_cast<long long>(s.k00),
                static_cast<long long>(s.k02), static_cast<long long>(s.k03),
                static_cast<long long>(s.lain), static_cast<long long>(s.f06),
                static_cast<long long>(s.d01), static_cast<long long>(s.d01_c),
                static_cast<long long>(s.d01_u), static_cast<long long>(s.d01_t));
  return buf;
}

void UpdateDataWorker::Progress(const Context& ctx, int percent, std::string_view message) {
  // After a stop the entry belongs to the stop: no later phase overwrites it.
  ctx.Check();
  args_.store->Update(kUpdateDataCode, "processing", percent, std::string(message));
  if (hook_) hook_(percent, ctx);
  // Catches a stop that arrived during the store update or the hook, so that the next phase does
  // not start any more.
  ctx.Check();
}

// Runs one piece of database work and decides whether its failure may be passed over. InnoDB
// undoes a failed statement alone and leaves the transaction open, so the step can go on without
// that one correction: the failure is logged, failed_ goes up and the caller gets false. A stop
// and a deadlock leave as exceptions instead and end the run.
template <class F>
bool UpdateDataWorker::Guarded(const Context& ctx, const std::string& label, std::string_view what,
                               F&& work) {
  ctx.Check();
  try {
    work();
    return true;
  } catch (const db::DbError& e) {
    // A cancelled statement also surfaces as a database error. Asking for the stop first makes it
    // end the run as a stop, where it would otherwise be logged as one more skipped correction.
    ctx.Check();
    // A deadlock has already rolled the whole transaction back: nothing of it is left to keep.
    if (e.code() == db::kErrLockDeadlock) throw Wrap("Gagal update data SLIK (" + label + ")", e);
    ROVALT_LOG("⚠️ {} {} {}: {}", kTag, label, what, e.what());
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ {} {} {}: {}", kTag, label, what, e.what());
  }
  ++failed_;
  return false;
}

// Timing and the statement count cover failed statements too. The affected count is written on
// success alone, so callers set their variable to 0 beforehand and look at the return value before
// using it.
bool UpdateDataWorker::Stmt(const Context& ctx, const std::string& label, const std::string& sql,
                            const std::vector<db::Value>& args, uint64_t* affected) {
  ++statements_;
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = Guarded(ctx, label, "gagal", [&] {
    const db::ExecResult r = conn_->Exec(sql, args);
    if (affected) *affected = r.affected_rows;
  });
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  timings_.push_back({label, ms});
  if (ms >= 1000) ROVALT_LOG("⏱️ {} {}: {:.0f} ms", kTag, label, ms);
  return ok;
}

// An empty optional means the read failed, a result without rows means nothing was found. Callers
// must keep the two apart: most give up their correction on the first, while the second simply
// leaves nothing to do.
std::optional<db::ResultSet> UpdateDataWorker::Read(const Context& ctx, const std::string& label,
                                                     const std::string& sql,
                                                     const std::vector<db::Value>& args) {
  std::optional<db::ResultSet> out;
  const auto t0 = std::chrono::steady_clock::now();
  Guarded(ctx, label, "gagal dibaca", [&] { out = conn_->Query(sql, args); });
  timings_.push_back(
      {label + " (baca)",
       std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count()});
  return out;
}

// Names such as ud_rows and ud_dd are used several times in a run, so an earlier table of that
// name is dropped first; a failed creation then cannot leave old rows for the next join. The name
// is noted before creation for the clean-up at the end of Run, and the returned value speaks for
// the creation, not the drop.
bool UpdateDataWorker::Temp(const Context& ctx, const std::string& label, const std::string& name,
                            const std::string& create_sql, const std::vector<db::Value>& args) {
  // Temporary tables neither end nor join the transaction's commit: they live on this
  // connection until the step drops them.
  Stmt(ctx, label, "DROP TEMPORARY TABLE IF EXISTS " + db::QuoteIdent(name));
  temps_.insert(name);
  return Stmt(ctx, label, create_sql, args);
}

// Writes the rows in statements of at most 500, so 1200 rows take three: 500, 500 and 200. Each
// row must hold as many values as columns names, in that order. Values are bound, but columns and
// tail go into the text as they are and must come from this code.
bool UpdateDataWorker::InsertRows(const Context& ctx, const std::string& label,
                                  const std::string& table, const std::string& columns,
                                  const std::vector<std::vector<db::Value>>& rows,
                                  const std::string& tail) {
  bool ok = true;
  for (size_t from = 0; from < rows.size(); from += 500) {
    const size_t to = std::min(rows.size(), from + 500);
    std::string sql = "INSERT INTO " + db::QuoteIdent(table) + " (" + columns + ") VALUES ";
    std::vector<db::Value> args;
    for (size_t i = from; i < to; ++i) {
      sql += i > from ? ",(" : "(";
      for (size_t j = 0; j < rows[i].size(); ++j) {
        sql += j ? ",?" : "?";
        args.push_back(rows[i][j]);
      }
      sql += ")";
    }
    // Stmt stands on the left of the && so that a later batch is still sent after an earlier one
    // failed; the result is true only if each batch went in.
    ok = Stmt(ctx, label, sql + tail, args) && ok;
  }
  return ok;
}

// Writes computed values back with one joined UPDATE in place of one statement a row. A row holds
// the key first, then the values in the order of columns. For the one column tanggal_macet the
// parts become names "k, v0", dup "v0 = VALUES(v0)" and set "t.`tanggal_macet` = c.v0"; the
// numbered names keep clear of the segment's own. The update reaches each segment row with that
// key, not just the one the value was read from.
void UpdateDataWorker::ApplyRows(const Context& ctx, const std::string& label,
                                 const std::string& segment, const std::string& key,
                                 const std::vector<std::string>& columns,
                                 const std::vector<std::vector<db::Value>>& rows) {
  if (rows.empty()) return;
  // The temporary table takes the key's and the columns' own types from the segment.
  std::string select = db::QuoteIdent(key) + " AS k", names = "k", dup, set;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string v = utils::Cat({"v", std::to_string(i)}), col = db::QuoteIdent(columns[i]);
    select += ", " + col + " AS " + v;
    names += ", " + v;
    dup += std::string(i ? ", " : "") + v + " = VALUES(" + v + ")";
    set += std::string(i ? ", " : "") + "t." + col + " = c." + v;
  }
  if (!Temp(ctx, label, "ud_rows",
            "CREATE TEMPORARY TABLE ud_rows (UNIQUE KEY (k)) ENGINE=InnoDB AS SELECT " + select +
                " FROM " + T(segment) + " WHERE 1 = 0"))
    return;
  // A key given twice keeps its later values.
  InsertRows(ctx, label, "ud_rows", names, rows, " ON DUPLICATE KEY UPDATE " + dup);
  Stmt(ctx, label,
       "UPDATE " + T(segment) + " AS t JOIN ud_rows AS c ON c.k = t." + db::QuoteIdent(key) +
           " SET " + set);
}

void UpdateDataWorker::AddAudit(std::string_view form_code, std::string_view table,
                                std::string record, std::string_view field, std::string_view tipe,
                                std::string nilai_awal, std::string nilai_baru,
                                std::string keterangan) {
  // Entries are merely collected here and reach the log in WriteAudit, shortly before the commit.
  // Without an audit sink the call does nothing, so callers need no check of their own.
  if (!args_.audit) return;
  service::AuditAdjustmentEntry e;
  e.modul = "SLIK";
  e.periode = args_.periode;
  e.prefix_table = args_.prefix_table;
  e.form_code = std::string(form_code);
  e.table_name = std::string(table);
  e.record_id = std::move(record);
  e.field_name = std::string(field);
  e.tipe_penyesuaian = std::string(tipe);
  e.nilai_awal = std::move(nilai_awal);
  e.nilai_baru = std::move(nilai_baru);
  e.keterangan = std::move(keterangan);
  audit_.push_back(std::move(e));
}

// Collects the types whose earlier entries WriteAudit replaces. The three literals belong to the
// AddAudit calls in the phases, the others come from the statement table, each once. A new
// AddAudit call with a type of its own needs that type added here, or it would be missing from the
// list handed to ReplaceTypes.
std::vector<std::string> UpdateDataWorker::AuditTypes() {
  std::vector<std::string> out = {"KOREKSI_TANGGAL_MACET", "AUTO_BALANCE_PARIPASU",
                                  "CLEANUP_ORPHAN"};
  for (const UdStatement& s : UpdateDataStatements())
    if (s.audit && std::find(out.begin(), out.end(), s.audit->tipe) == out.end())
      out.emplace_back(s.audit->tipe);
  return out;
}

void UpdateDataWorker::WriteAudit(const Context& ctx) {
  if (!args_.audit) return;
  // An earlier run's entries of this report go with this run's corrections, in its transaction:
  // the log shows each correction once however often the step runs, and a run that is rolled
  // back leaves the earlier set in place.
  try {
    args_.audit->ReplaceTypes(ctx, *conn_, "SLIK", args_.periode, args_.prefix_table,
                              AuditTypes(), audit_);
  } catch (const std::exception& e) {
    ctx.Check();
    // Differs from a failed correction: this exception leaves the transaction block of Run, which
    // rolls back. Corrections are thus not committed when their log could not be stored.
    throw Wrap("Gagal update data SLIK: log audit koreksi tidak tersimpan", e);
  }
}

// A failed probe gives the same answer as an absent table, so whatever depends on the table is
// left out and the run continues. A stop is still passed on, through the check in the handler.
bool UpdateDataWorker::tableExists(const Context& ctx, const std::string& schema,
                                   const std::string& table) {
  ctx.Check();
  try {
    const auto rs = conn_->Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND table_name = ?",
        {schema, table});
    return Int(rs, 0) > 0;
  } catch (const std::exception&) {
    ctx.Check();
    return false;
  }
}

bool UpdateDataWorker::columnExists(const Context& ctx, const std::string& schema,
                                    const std::string& table, const std::string& column) {
  ctx.Check();
  try {
    const auto rs = conn_->Query(
        "SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = ? AND "
        "table_name = ? AND column_name = ?",
        {schema, table, column});
    // Counts over the schema catalogue give 0 or 1, so an absent table also answers false here and
    // callers need not ask for the table first.
    return Int(rs, 0) > 0;
  } catch (const std::exception&) {
    ctx.Check();
    return false;
  }
}

// --- Run ----------------------------------------------------------------------------------------

void UpdateDataWorker::Run(const Context& ctx) {
  if (!args_.pool) throw Error("Gagal update data SLIK: database utama belum terhubung");
  try {
    sql_.core_quoted = db::QuoteDatabase(db_utama_);
    sql_.pelaporan = args_.db_pelaporan;
    sql_.prefix = args_.prefix_table;
    // The result is not used; the call is there for its check of the names, so that an unusable
    // database name or prefix ends the run before a connection is taken.
    db::QuoteIdent(args_.db_pelaporan, args_.prefix_table + "_slik_f01");
  } catch (const std::exception& e) {
    throw Wrap("Gagal update data SLIK", e);
  }
  try {
    // The reference date for all bound dates is the last day of the reported month; a period that
    // cannot be read as a date falls back to today.
    report_date_ = utils::YYYYMMDDStrip(utils::EndOfMonth(args_.periode));
  } catch (const std::exception&) {
    report_date_ = TodayText();
  }
  // Keeps the year, month and both dashes and puts day 01 behind them: 2024-02-29 gives
  // 2024-02-01.
  month_start_ = report_date_.substr(0, 8) + "01";
  // Clears what an earlier run of the same object left behind; otherwise old audit entries would
  // be stored again and the counters would go on from their last value.
  audit_.clear();
  temps_.clear();
  failed_ = 0;
  statements_ = 0;
  timings_.clear();
  summary_ = Summary{};

  std::optional<db::CancellableConn> cc;
  try {
    cc.emplace(args_.pool, ctx.stop_token(), ConnDeadline(ctx));
  } catch (const std::exception& e) {
    ctx.Check();
    throw Wrap("Gagal update data SLIK", e);
  }
  // conn_ is a borrowed pointer into cc. The guard declared after cc is destroyed before it and
  // sets the pointer to null, on a normal return and on an exception alike, so no member keeps
  // pointing at a connection that was given back.
  conn_ = &**cc;
  struct Release {
    db::Conn*& c;
    ~Release() { c = nullptr; }
  } release{conn_};

  // Schema first: DDL would commit an open transaction.
  Stmt(ctx, "DDL slik_history_debitur",
       "CREATE TABLE IF NOT EXISTS " + T("slik_history_debitur") +
           " (cif VARCHAR(20) NOT NULL, nik VARCHAR(25) DEFAULT NULL, nama_identitas VARCHAR(150) "
           "DEFAULT NULL, tempat_lahir_ktp VARCHAR(50) DEFAULT NULL, tanggal_lahir DATE DEFAULT "
           "NULL, alamat VARCHAR(300) DEFAULT NULL, kode_kantor_cabang CHAR(3) DEFAULT NULL, "
           "bulan_data CHAR(6) DEFAULT NULL, segmen VARCHAR(3) DEFAULT NULL, PRIMARY KEY (cif), "
           "KEY cif_idx (cif)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  for (std::string_view seg : kNine)
    ensureIdAutoIncrement(ctx, args_.db_pelaporan + "." + args_.prefix_table + "_" + std::string(seg));

  // Settings and probes the corrections need, read before the transaction opens.
  service::SysParamGetter& sp = *args_.sys_param;
  // Both conditions have to hold before codes 80 to 89 count as restructuring. Any other value of
  // the first setting, an empty one included, leaves the narrow rule in force.
  sql_.widened = Upper(Trim(sp.Get("KRE_SETTING_SLIK_TOP_UP_TIDAK_MASUK_RESTRUK"))) == "TIDAK" &&
                 Upper(Trim(sp.Get("SYS_KODE_VARIAN_QXB"))) != kVariantNarrowRule;
  history_ya_ = IsYa(sp.Get("SLIK_F01_KODE_SIFAT_MENGIKUTI_HISTORY_KREDIT_RESTRUK"));
  // The short circuit saves the column probe when the table is absent. The answer picks the query
  // behind {src}: the table's own no_spk_baru, or the numbers in kretrans.
  sql_.restruk_table = tableExists(ctx, db_utama_, "kretrans_restruk") &&
                       columnExists(ctx, db_utama_, "kretrans_restruk", "no_spk_baru");
  sql_.akad_column.clear();
  for (std::string_view col : kAkadColumns)
    if (columnExists(ctx, db_utama_, "kredit", std::string(col))) {
      sql_.akad_column = std::string(col);
      break;
    }
  akad_ok_ = !sql_.akad_column.empty();
  rest_ok_ = tableExists(ctx, args_.db_pelaporan, args_.prefix_table + "_slik_rest");
  bank_code_ = sp.Get("LBI_SANDI_BANK");
  if (bank_code_.empty()) {
    // The first office row by its code: an unordered pick would change from run to run.
    if (auto rs = Read(ctx, "sandi bank",
                       "SELECT sandi_bank FROM " + db::QuoteIdent(db_utama_, "app_kode_kantor") +
                           " ORDER BY kode_kantor LIMIT 1"))
      if (!rs->rows.empty() && !rs->rows[0].empty() && rs->rows[0][0]) bank_code_ = *rs->rows[0][0];
  }

  try {
    ctx.Check();
    // Without SESSION or GLOBAL this holds for the next transaction only, so it must come directly
    // before Begin, and the connection returns to its usual level afterwards. Under READ COMMITTED
    // each statement reads a fresh snapshot.
    conn_->Exec("SET TRANSACTION ISOLATION LEVEL READ COMMITTED");
    conn_->Begin();
  } catch (const std::exception& e) {
    ctx.Check();
    throw Wrap("Gagal membuka transaksi update data SLIK", e);
  }
  try {
    Progress(ctx, 5, "🔄 Memproses tanggal lahir pasangan...");
    Stmt(ctx, "5% tanggal_lahir_pasangan",
         "UPDATE " + T("slik_d01") + " SET tanggal_lahir_pasangan = '1900-01-01' WHERE "
         "YEAR(tanggal_lahir_pasangan) < 1900");
    Progress(ctx, 10, "🔄 Memproses frekuensi tunggakan...");
    Stmt(ctx, "10% frekuensi_tunggakan",
         "UPDATE " + T("slik_f01") + " SET frekuensi_tunggakan = 1 WHERE frekuensi_tunggakan = 0 "
         "AND (tunggakan_pokok > 0 OR tunggakan_bunga > 0)");
    // Looks for the frequency the statement before has just set, so the order counts. A facility
    // with arrears, frequency 0 and 0 days first gets frequency 1 and then 1 day; reversed, it
    // would keep its 0 days.
    Stmt(ctx, "10% jumlah_hari_tunggakan",
         "UPDATE " + T("slik_f01") + " SET jumlah_hari_tunggakan = 1 WHERE jumlah_hari_tunggakan "
         "= 0 AND frekuensi_tunggakan = 1");
    Progress(ctx, 15, "🔄 Memproses kode kondisi...");
    Stmt(ctx, "15% kode_kondisi",
         "UPDATE " + T("slik_f01") + " SET kode_kondisi = '00' WHERE kode_kondisi = '0'");
    Stmt(ctx, "15% tanggal_kondisi",
         "UPDATE " + T("slik_f01") + " SET tanggal_kondisi = NULL WHERE kode_kondisi = '00'");
    Progress(ctx, 20, "🔄 Memproses operasi data debitur baru...");
    updateOperasiDataDebiturBaru(ctx);
    Progress(ctx, 30, "🔄 Memproses kode kantor cabang (paralel multi-tabel)...");
    MapOffices(ctx);
    Progress(ctx, 50, "🔄 Memproses tanggal macet...");
    updateTanggalMacet(ctx);
    // Duplicates go before the shared collateral is weighed. The same call comes again at the end,
    // since keys can become equal in between: register codes 'A-1' and 'A1' of one account are two
    // rows here, but the 60% phase strips the dash and turns them into duplicates.
    deduplicateM01A01(ctx);
    Progress(ctx, 60, "🔄 Memproses persentase agunan paripasu...");
    updateProsentaseParipasu(ctx);
    Progress(ctx, 70, "🔄 Menjalankan batch updates & regulatory hardening...");
    batchUpdates(ctx);
    Progress(ctx, 80, "🔄 Memproses operasi data debitur lunas...");
    updateOpDarDebiturLunas(ctx);
    Progress(ctx, 85, "🔄 Melakukan pembersihan integritas relasional...");
    performRelationalCleanup(ctx);
    Progress(ctx, 90, "🔄 Memproses plafond...");
    processPlafond(ctx);
    Progress(ctx, 95, "🔄 Memproses deteksi perubahan data demografis...");
    checkDemographicNoChange(ctx);
    deduplicateM01A01(ctx);
    ctx.Check();
    WriteAudit(ctx);
    conn_->Commit();
  } catch (...) {
    // A rollback that fails must not replace the exception being handled, so its own error is
    // caught and logged, and the original goes on to the caller below.
    try {
      conn_->Rollback();
    } catch (const std::exception& e) {
      // The connection is closed rather than reused (it is still in the transaction), and the
      // server rolls back with it.
      ROVALT_LOG("⚠️ {} Rollback gagal: {}", kTag, e.what());
    }
    audit_.clear();
    // If the run was stopped, the caught exception is probably just the stop's after-effect; the
    // check reports the stop itself. Otherwise the original exception is passed on unchanged.
    if (ctx.Done()) {
      ROVALT_LOG("🛑 {} Dihentikan; semua perubahan dibatalkan", kTag);
      ctx.Check();
    }
    throw;
  }
  // Comes after the commit, so a failed drop cannot cost any correction. The connection may serve
  // others later, and the tables would stay on it until then.
  for (const std::string& name : temps_) {
    try {
      conn_->Exec("DROP TEMPORARY TABLE IF EXISTS " + db::QuoteIdent(name));
    } catch (const std::exception&) {
      // Left on this connection only; gone when it closes.
    }
  }
  ReadSummary(ctx);
  args_.store->AppendLog(kUpdateDataCode, SummaryLine(summary_));
  ROVALT_LOG("✅ {} {} ({} statement dilewati)", kTag, SummaryLine(summary_), failed_);
  Progress(ctx, 100, "✅ Selesai. Update Data SLIK completed.");
}

// Counts after the commit, for the log alone. A failed count is logged and leaves its fields at 0,
// without adding to failed_, which speaks of skipped statements. SUM over a comparison counts the
// rows where it holds; over an empty table it is null, hence the COALESCE. Rows with a null
// kode_kondisi are added to lain explicitly, as NOT IN would pass them by.
void UpdateDataWorker::ReadSummary(const Context& ctx) {
  const auto count = [&](const std::string& label, const std::string& sql) {
    try {
      return std::optional<db::ResultSet>(conn_->Query(sql));
    } catch (const std::exception& e) {
      ctx.Check();
      ROVALT_LOG("⚠️ {} Ringkasan {} gagal: {}", kTag, label, e.what());
      return std::optional<db::ResultSet>();
    }
  };
  if (auto rs = count("F01",
                      "SELECT COUNT(*), COALESCE(SUM(operasi_data = 'C'), 0), "
                      "COALESCE(SUM(operasi_data = 'U'), 0), COALESCE(SUM(kode_kondisi = '00'), 0), "
                      "COALESCE(SUM(kode_kondisi = '02'), 0), COALESCE(SUM(kode_kondisi = '03'), 0), "
                      "COALESCE(SUM(kode_kondisi IS NULL OR kode_kondisi NOT IN ('00', '02', '03')), 0) "
                      "FROM " + T("slik_f01"))) {
    summary_.f01 = Int(*rs, 0);
    summary_.f01_c = Int(*rs, 1);
    summary_.f01_u = Int(*rs, 2);
    summary_.k00 = Int(*rs, 3);
    summary_.k02 = Int(*rs, 4);
    summary_.k03 = Int(*rs, 5);
    summary_.lain = Int(*rs, 6);
  }
  if (auto rs = count("F06", "SELECT COUNT(*) FROM " + T("slik_f06"))) summary_.f06 = Int(*rs, 0);
  if (auto rs = count("D01",
                      "SELECT COUNT(*), COALESCE(SUM(operasi_data = 'C'), 0), "
                      "COALESCE(SUM(operasi_data = 'U'), 0), COALESCE(SUM(operasi_data = 'T'), 0) "
                      "FROM " + T("slik_d01"))) {
    summary_.d01 = Int(*rs, 0);
    summary_.d01_c = Int(*rs, 1);
    summary_.d01_u = Int(*rs, 2);
    summary_.d01_t = Int(*rs, 3);
  }
}

// --- Phases before the shared collateral ------------------------------------------------------

void UpdateDataWorker::updateOperasiDataDebiturBaru(const Context& ctx) {
  // A debtor counts as new when a facility's first contract date lies within the reported month,
  // both ends included, and the cif is absent from the history table: the LEFT JOIN then leaves
  // h.cif null. For February 2024 a contract of 10 February qualifies, one of 31 January does not.
  // DISTINCT joins a debtor with several such facilities once.
  for (const char* seg : {"slik_d01", "slik_d02"})
    Stmt(ctx, std::string("20% debitur baru ") + seg,
         "UPDATE " + T(seg) + " AS t JOIN (SELECT DISTINCT f.cif FROM " + T("slik_f01") +
             " AS f LEFT JOIN " + T("slik_history_debitur") +
             " AS h ON h.cif = f.cif WHERE f.tanggal_akad_awal BETWEEN ? AND ? AND h.cif IS NULL) "
             "AS n ON n.cif = t.cif SET t.operasi_data = 'C'",
         {month_start_, report_date_});
}

void UpdateDataWorker::MapOffices(const Context& ctx) {
  if (passes_) {
    // Every table's UPDATE changes only rows of an office whose reported code differs from its
    // own: a bank without one has nothing to map, and its loans are not read at all. A failed
    // read leaves the question open, and the mapping runs.
    const auto rs = Read(ctx, "30% kantor berubah",
                         "SELECT COUNT(*) FROM " + db::QuoteIdent(db_utama_, "app_kode_kantor") +
                             " WHERE kode_kantor <> sandi_cabang");
    if (rs && Int(*rs, 0) == 0) return;
  }
  // Both key maps are built once and shared by the nine updates that follow. Those join the maps
  // by name, so the maps must exist on this connection first.
  BuildOfficeKeys(ctx);
  for (std::string_view seg : kNine) updateKodeKantor(ctx, std::string(seg));
}

void UpdateDataWorker::BuildOfficeKeys(const Context& ctx) {
  // Each row's original office comes from the core loan of its account (or of its debtor), never
  // from the segment's own, possibly already mapped, value: a second pass over the same rows
  // (a paid-off report meets the mapping twice) then gives the same code even where offices
  // chain (001 -> 101, 101 -> 201). A row whose loan is not found keeps its code.
  // A key met more than once keeps the loan of its first form, and within a form the lowest
  // account number (INSERT IGNORE in that order).
  const std::string kredit = db::QuoteIdent(db_utama_, "kredit");
  const std::string nasabah = db::QuoteIdent(db_utama_, "nasabah");
  // The order of the forms is their priority. The account as written comes first, so a cleaned
  // number that happens to equal another account's own number cannot take over its entry.
  const std::vector<std::string> rek_keys = {"TRIM(k.no_rekening)", Normalised("k.no_rekening_slik"),
                                             Normalised("k.no_rekening")};
  // The debtor's key as the calculation writes it, then the numbers as the core keeps them.
  const std::vector<std::string> cif_keys = {CifSql("n.no_cif_slik", "n.nasabah_id"),
                                             Normalised("n.nasabah_id"), "TRIM(n.no_cif_slik)",
                                             "TRIM(n.nasabah_id)"};
  // WHERE 1 = 0 copies the column types of the core table without a row. The unique key is what
  // INSERT IGNORE works against: the first row for a key stays and later ones are dropped
  // silently.
  for (const char* name : {"ud_kk_rek", "ud_kk_cif"})
    Temp(ctx, "30% kantor", name,
         "CREATE TEMPORARY TABLE " + std::string(name) +
             " (UNIQUE KEY (k)) ENGINE=InnoDB AS SELECT TRIM(k.no_rekening) AS k, k.kode_kantor "
             "AS kantor FROM " + kredit + " AS k WHERE 1 = 0");
  const std::string deb_from = kredit + " AS k JOIN " + nasabah + " AS n ON n.nasabah_id = k.nasabah_id";
  if (passes_) {
    // Each map in one statement: the loans read once, each form of the key a row, in the order
    // the forms are tried.
    const auto one = [&](const std::string& table, const std::string& from,
                         const std::vector<std::string>& keys) {
      // Builds a small table of form numbers, "SELECT 0 AS n UNION ALL SELECT 1 AS n" and so on,
      // and a CASE that yields the matching form of the key. Joined without a condition, it turns
      // one loan into a row for each form. Sorting by x.n and then x.r makes form 0 go in first,
      // which gives the same winners as separate inserts.
      std::string forms, key = "CASE f.n";
      for (size_t i = 0; i < keys.size(); ++i) {
        forms += (i ? " UNION ALL SELECT " : "SELECT ") + std::to_string(i) + " AS n";
        key += " WHEN " + std::to_string(i) + " THEN " + keys[i];
      }
      key += " END";
      Stmt(ctx, "30% kantor " + table,
           "INSERT IGNORE INTO " + table + " (k, kantor) SELECT x.k, x.kantor FROM (SELECT " + key +
               " AS k, k.kode_kantor AS kantor, f.n, k.no_rekening AS r FROM " + from + " JOIN (" +
               forms + ") AS f) AS x WHERE COALESCE(x.k, '') <> '' ORDER BY x.n, x.r");
    };
    one("ud_kk_rek", kredit + " AS k", rek_keys);
    one("ud_kk_cif", deb_from, cif_keys);
    return;
  }
  // The plain way: one insert for each form, in the order of the list. A later form can add keys
  // that are not there yet, but not change the office of one already stored.
  for (const std::string& key : rek_keys)
    Stmt(ctx, "30% kantor rekening",
         "INSERT IGNORE INTO ud_kk_rek (k, kantor) SELECT " + key + ", k.kode_kantor FROM " +
             kredit + " AS k WHERE COALESCE(" + key + ", '') <> '' ORDER BY k.no_rekening");
  for (const std::string& key : cif_keys)
    Stmt(ctx, "30% kantor debitur",
         "INSERT IGNORE INTO ud_kk_cif (k, kantor) SELECT " + key + ", k.kode_kantor FROM " +
             deb_from + " WHERE COALESCE(" + key + ", '') <> '' ORDER BY k.no_rekening");
}

// Picks the map by what the segment is keyed on: F01 by either account number, the debtor segments
// by cif, the others by account. COALESCE takes the first form that found a loan. If none did, the
// inner join on the office finds no partner and the row keeps its code.
void UpdateDataWorker::updateKodeKantor(const Context& ctx, const std::string& segment) {
  const std::string office = db::QuoteIdent(db_utama_, "app_kode_kantor");
  // The row's key as it stands, then cleaned of ".", "-", "/" and " " (an account keyed with
  // dashes in the report is the same loan).
  std::string join;
  if (segment == "slik_f01")
    join = " LEFT JOIN ud_kk_rek AS a ON a.k = TRIM(t.no_rekening_cbs) LEFT JOIN ud_kk_rek AS b "
           "ON b.k = TRIM(t.no_rekening) LEFT JOIN ud_kk_rek AS c ON c.k = " +
           Normalised("t.no_rekening") + " JOIN " + office +
           " AS o ON o.kode_kantor = COALESCE(a.kantor, b.kantor, c.kantor)";
  else if (segment == "slik_d01" || segment == "slik_d02" || segment == "slik_m01" ||
           segment == "slik_k01")
    join = " LEFT JOIN ud_kk_cif AS a ON a.k = TRIM(t.cif) LEFT JOIN ud_kk_cif AS c ON c.k = " +
           Normalised("t.cif") + " JOIN " + office + " AS o ON o.kode_kantor = COALESCE(a.kantor, c.kantor)";
  else
    join = " LEFT JOIN ud_kk_rek AS a ON a.k = TRIM(t.no_rekening) LEFT JOIN ud_kk_rek AS c ON c.k = " +
           Normalised("t.no_rekening") + " JOIN " + office +
           " AS o ON o.kode_kantor = COALESCE(a.kantor, c.kantor)";
  // Writes the reported code of the loan's own office, whatever the row holds at the moment. With
  // office 001 reported as 101, a row already at 101 gets 101 again, so a repeat does no harm.
  // Offices reported under their own code are left out.
  Stmt(ctx, "30% kode kantor " + segment,
       "UPDATE " + T(segment) + " AS t" + join +
           " SET t.kode_kantor_cabang = o.sandi_cabang WHERE o.kode_kantor <> o.sandi_cabang");
}

// Replaces default dates that lie after the report date. The first source with a value wins: the
// earliest date in time of another facility of the debtor, then the condition date, then the
// report date. With a report date of 2024-02-29, a date of 2024-03-05 becomes 2023-11-10 if
// another facility of that debtor carries that date. The helper table holds just dates up to the
// report date, indexed by cif for the look-up made for each row.
void UpdateDataWorker::updateTanggalMacet(const Context& ctx) {
  Temp(ctx, "50% tanggal macet", "ud_macet_src",
       "CREATE TEMPORARY TABLE ud_macet_src (KEY (cif)) ENGINE=InnoDB AS SELECT cif, no_rekening, "
       "tanggal_macet FROM " + T("slik_f01") + " WHERE tanggal_macet <= ? AND cif IS NOT NULL",
       {report_date_});
  // Another facility's date is the debtor's earliest one: a single unordered pick would differ
  // from run to run.
  const auto rs = Read(ctx, "50% tanggal macet",
                       "SELECT t.no_rekening, t.cif, t.tanggal_macet, t.tanggal_kondisi, (SELECT "
                       "MIN(s.tanggal_macet) FROM ud_macet_src AS s WHERE s.cif = t.cif AND "
                       "s.no_rekening <> t.no_rekening) FROM " + T("slik_f01") +
                           " AS t WHERE t.tanggal_macet > ? ORDER BY t.id",
                       {report_date_});
  if (!rs) return;
  std::vector<std::vector<db::Value>> rows;
  for (const db::Row& r : rs->rows) {
    if (r.size() < 5 || !r[0]) continue;
    const std::string rek = *r[0];
    std::string baru = Text(r, 4);
    if (baru.empty()) baru = Text(r, 3);
    if (baru.empty()) baru = report_date_;
    rows.push_back({rek, baru});
    AddAudit("F01", "slik_f01", rek, "tanggal_macet", "KOREKSI_TANGGAL_MACET", Text(r, 2), baru,
             "Penyesuaian tanggal macet melebihi tanggal laporan untuk rekening " + rek);
  }
  // Rows of one account read twice: the later reading wins, as when each set all its rows.
  ApplyRows(ctx, "50% tanggal macet", "slik_f01", "no_rekening", {"tanggal_macet"}, rows);
}

// Makes sure a segment has an auto-increment id, which later phases use to order reads and to
// choose between duplicates. It is called before the transaction, since ALTER TABLE commits
// implicitly. The name must consist of exactly two parts, database and table; with any other
// number of dots nothing is done.
void UpdateDataWorker::ensureIdAutoIncrement(const Context& ctx, const std::string& full_name) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (true) {
    const size_t dot = full_name.find('.', from);
    parts.push_back(full_name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (parts.size() != 2) return;
  for (std::string& p : parts) p.erase(std::remove(p.begin(), p.end(), '`'), p.end());
  std::string quoted;
  try {
    quoted = db::QuoteIdent(parts[0], parts[1]);
  } catch (const std::exception&) {
    return;
  }
  const std::string label = "id " + parts[1];
  // The table's absence makes the probe read no row; the ALTER then fails and is passed over.
  if (!tableExists(ctx, parts[0], parts[1])) return;
  const auto rs = Read(ctx, label,
                       "SELECT extra FROM information_schema.columns WHERE table_schema = ? AND "
                       "table_name = ? AND column_name = 'id'",
                       {parts[0], parts[1]});
  // No such column yet: it is added, and the server numbers the existing rows while it does so.
  // The key comes in the same statement because MySQL accepts an auto-increment column only if it
  // is indexed.
  if (!rs || rs->rows.empty()) {
    Stmt(ctx, label, "ALTER TABLE " + quoted +
                         " ADD COLUMN id INT(11) NOT NULL AUTO_INCREMENT FIRST, ADD KEY (id)");
    return;
  }
  const std::string extra = rs->rows[0].empty() ? "" : Text(rs->rows[0], 0);
  std::string lower = extra;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("auto_increment") != std::string::npos) return;
  // An id that exists without auto-increment is changed in place. Whether it already has an index
  // decides if one must be added; adding one regardless would pile up a second index on the
  // column.
  const auto keys = Read(ctx, label, "SHOW KEYS FROM " + quoted + " WHERE Column_name = 'id'");
  if (keys && !keys->rows.empty())
    Stmt(ctx, label, "ALTER TABLE " + quoted + " MODIFY COLUMN id INT(11) NOT NULL AUTO_INCREMENT FIRST");
  else
    Stmt(ctx, label, "ALTER TABLE " + quoted +
                         " MODIFY COLUMN id INT(11) NOT NULL AUTO_INCREMENT FIRST, ADD KEY (id)");
}

// Covers six segments, more than its name says. A key has two parts; where one is enough the
// second is the constant 0. For F01, id 5 with '01.234' and id 9 with '01234' share the key
// '01234', and id 9 survives because its number has no separators. In the other segments clean is
// constantly 0, so the first part of the COALESCE is null and the lowest id survives.
void UpdateDataWorker::deduplicateM01A01(const Context& ctx) {
  struct Dedup {
    const char* seg;
    std::string k1, k2, clean;
  };
  const Dedup tables[] = {
      {"slik_f01", Normalised("no_rekening"), "0",
       "(LOCATE('.', TRIM(no_rekening)) = 0 AND LOCATE('-', TRIM(no_rekening)) = 0 AND "
       "LOCATE('/', TRIM(no_rekening)) = 0 AND LOCATE(' ', TRIM(no_rekening)) = 0)"},
      {"slik_f06", Normalised("no_rekening"), "0", "0"},
      {"slik_d01", "TRIM(cif)", "0", "0"},
      {"slik_d02", "TRIM(cif)", "0", "0"},
      {"slik_m01", "TRIM(cif)", "TRIM(no_identitas)", "0"},
      {"slik_a01", "TRIM(no_rekening)", "TRIM(kode_register_agunan)", "0"},
  };
  for (const Dedup& d : tables) {
    // Without an id there is nothing to tell two equal rows apart, so the segment is left as it
    // is.
    if (!columnExists(ctx, args_.db_pelaporan, args_.prefix_table + "_" + d.seg, "id")) continue;
    const std::string label = std::string("dedup ") + d.seg;
    // One row per key survives: a clean one before an unclean one, then the lowest id.
    if (!Temp(ctx, label, "ud_dd",
              "CREATE TEMPORARY TABLE ud_dd (KEY (id), KEY (k1, k2)) ENGINE=InnoDB AS SELECT id, " +
                  d.k1 + " AS k1, " + d.k2 + " AS k2, " + d.clean + " AS clean FROM " + T(d.seg) +
                  " WHERE " + d.k1 + " IS NOT NULL AND " + d.k2 + " IS NOT NULL"))
      continue;
    if (!Temp(ctx, label, "ud_keep",
              "CREATE TEMPORARY TABLE ud_keep (KEY (k1, k2)) ENGINE=InnoDB AS SELECT k1, k2, "
              "COALESCE(MIN(CASE WHEN clean = 1 THEN id END), MIN(id)) AS id FROM ud_dd "
              "GROUP BY k1, k2 HAVING COUNT(*) > 1"))
      continue;
    // ud_keep lists just the keys that occur more than once, so the join does not reach a row with
    // a key of its own. ud_dd ties each id to its key, and t.id <> s.id spares the one chosen row.
    uint64_t n = 0;
    if (Stmt(ctx, label,
             "DELETE t FROM " + T(d.seg) + " AS t JOIN ud_dd AS d ON d.id = t.id JOIN ud_keep AS s "
             "ON s.k1 = d.k1 AND s.k2 = d.k2 WHERE t.id <> s.id",
             {}, &n) && n > 0)
      ROVALT_LOG("🧹 {} {}: {} duplikat dihapus", kTag, d.seg, n);
  }
}

// --- Batch corrections ------------------------------------------------------------------------

bool UpdateDataWorker::GuardHolds(const UdStatement& s) const {
  // The answers rest on values read before the transaction, so they stay the same for the whole
  // batch. RunCorrection asks again although batchUpdates has already filtered, which keeps it
  // correct when called by itself.
  switch (s.guard) {
    case UdGuard::kAlways:
      return true;
    case UdGuard::kBankCode:
      return !bank_code_.empty();
    case UdGuard::kAkadColumn:
      return akad_ok_;
    case UdGuard::kRestTable:
      return rest_ok_;
    case UdGuard::kNotHistory:
      return !history_ya_;
  }
  return true;
}

bool UpdateDataWorker::JoinsPass(const UdStatement& s) const {
  // Accepts a plain update with a single assignment to a column of t. Correction 3 qualifies; 25
  // does not, as it sets currency and amount together, though it is not pinned either and its
  // texts are still given to the planner.
  if (s.kind != UdKind::kUpdate || !s.prep.empty() || !s.join.empty()) return false;
  const std::vector<db::Assignment> parts = db::SplitSet(Expand(s.assignment));
  return parts.size() == 1 && parts[0].column.starts_with("t.") && !parts[0].expr.empty();
}

// Collects the entries whose guard holds, lets PlanPasses group some of them into one UPDATE, and
// runs the groups in order. Grouping needs passes_ and a server check that answers 1; a failed
// check counts as no. If planning throws or gives nothing, each entry runs alone in table order,
// so merging changes the number of statements and is not needed for the corrections.
void UpdateDataWorker::batchUpdates(const Context& ctx) {
  std::vector<const UdStatement*> run;
  for (const UdStatement& s : UpdateDataStatements())
    if (GuardHolds(s)) run.push_back(&s);
  std::vector<std::vector<size_t>> passes;
  bool left_to_right = false;
  if (passes_) {
    const auto rs = Read(ctx, "#pass sql_mode", kLeftToRightSql);
    left_to_right = rs && Int(*rs, 0) == 1;
  }
  if (left_to_right) {
    // Only plain one-table UPDATEs are looked into: a statement with a join, a temporary table
    // of its own, a delete, an audit read or a correction computed here keeps its place and
    // nothing is moved past it.
    std::vector<PassStatement> plan;
    try {
      // The groups come back as positions in run, so plan must receive exactly one entry for each
      // element, in the same order. That is why pinned statements are entered too, with their
      // texts left empty.
      for (const UdStatement* s : run) {
        PassStatement p;
        p.table = std::string(s->table);
        p.pinned = s->kind != UdKind::kUpdate || !s->prep.empty() || !s->join.empty();
        if (!p.pinned) {
          p.assignment = Expand(s->assignment);
          p.condition = Expand(s->condition);
        }
        p.joins = JoinsPass(*s);
        plan.push_back(std::move(p));
      }
      passes = PlanPasses(plan);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ {} koreksi tidak dapat digabung: {}", kTag, e.what());
      passes.clear();
    }
  }
  if (passes.empty())
    for (size_t i = 0; i < run.size(); ++i) passes.push_back({i});
  for (const std::vector<size_t>& pass : passes) {
    if (pass.size() == 1) {
      RunCorrection(ctx, *run[pass.front()]);
      continue;
    }
    std::vector<const UdStatement*> members;
    for (const size_t i : pass) members.push_back(run[i]);
    RunPass(ctx, members);
  }
}

std::vector<db::Value> UpdateDataWorker::Binds(const UdStatement& s, const std::string& sql) const {
  if (s.bind == UdBind::kNone) return {};
  std::vector<db::Value> args;
  // Counts the question marks after expansion and gives each the same value, so a fragment may
  // repeat the mark freely. A question mark inside a quoted text would be counted as well, so the
  // fragments must not contain one.
  const size_t n = static_cast<size_t>(std::count(sql.begin(), sql.end(), '?'));
  for (size_t i = 0; i < n; ++i)
    args.emplace_back(s.bind == UdBind::kBankCode ? bank_code_ : report_date_);
  return args;
}

// Runs several corrections of one table as a single UPDATE. The table is taken from the first
// member, so the others must share it, and each must have passed JoinsPass, because just the first
// assignment is used.
void UpdateDataWorker::RunPass(const Context& ctx, const std::vector<const UdStatement*>& members) {
  // See ComposePass.
  std::vector<PassMember> parts;
  for (const UdStatement* s : members) {
    const std::string assignment = Expand(s->assignment);
    PassMember m;
    m.label = std::to_string(s->number);
    m.assignment = db::SplitSet(assignment).at(0);
    // A member takes a row when its own condition holds and its assignment would change something
    // there. Both parts are put in parentheses since conditions may contain OR. The arguments are
    // counted separately for this text and for the assigned expression, as the two end up in
    // different places of the statement.
    m.takes = utils::Cat({"(", Expand(s->condition), ") AND (", db::ChangesAny(assignment), ")"});
    m.takes_args = Binds(*s, m.takes);
    m.expr_args = Binds(*s, m.assignment.expr);
    parts.push_back(std::move(m));
  }
  const PassUpdate pass = ComposePass(parts);
  const std::string label = "#" + pass.label + " " + std::string(members.front()->table);
  // Bound values follow the order of the question marks in the text: those of SET come first, then
  // those of WHERE.
  std::vector<db::Value> args = pass.set_args;
  args.insert(args.end(), pass.where_args.begin(), pass.where_args.end());
  uint64_t n = 0;
  if (Stmt(ctx, label,
           "UPDATE " + T(members.front()->table) + " AS t SET " + pass.set + " WHERE " + pass.where,
           args, &n)) {
    if (n > 0) ROVALT_LOG("✅ {} {}: {} baris", kTag, label, n);
    return;
  }
  // Refused whole (one value does not fit, say): the server took the pass back, and its
  // corrections run one by one, each failing or not alone.
  --failed_;
  for (const UdStatement* s : members) RunCorrection(ctx, *s);
}

// Runs one entry from the table, with the kinds sorted out first: the two computed ones go to
// their own methods, and an audit entry is not even read when there is no sink. A fragment that
// cannot be expanded costs this correction only; it is logged and counted like a failed statement.
void UpdateDataWorker::RunCorrection(const Context& ctx, const UdStatement& s) {
  const std::string label = "#" + std::to_string(s.number) + " " + std::string(s.table);
  if (!GuardHolds(s)) return;
  if (s.kind == UdKind::kD01Clean) return CleanD01Texts(ctx);
  if (s.kind == UdKind::kAkadClean) return CleanNoAkad(ctx);
  if (s.kind == UdKind::kAudit && !args_.audit) return;

  std::string prep, join, assignment, condition;
  try {
    prep = Expand(s.prep);
    join = Expand(s.join);
    assignment = Expand(s.assignment);
    condition = Expand(s.condition);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ {} {} tidak dapat disusun: {}", kTag, label, e.what());
    ++failed_;
    return;
  }
  const auto binds = [&](const std::string& sql) { return Binds(s, sql); };
  if (!prep.empty()) {
    // Cuts the table's name out of the prep text: 16 is the length of "TEMPORARY TABLE ", and the
    // name runs to the next space, so "CREATE TEMPORARY TABLE ud_first (KEY" gives ud_first. A
    // prep must therefore keep this wording and put a space after the name.
    const size_t at = prep.find("TEMPORARY TABLE ") + 16;
    const std::string name = prep.substr(at, prep.find(' ', at) - at);
    if (!Temp(ctx, label, name, prep, binds(prep))) return;
  }
  const std::string from = T(s.table) + " AS t" + (join.empty() ? "" : " " + join);
  if (s.kind == UdKind::kAudit) {
    const UdAudit& a = *s.audit;
    const std::string sql = "SELECT " + std::string(a.columns) + " FROM " + from + " WHERE (" +
                            condition + ") ORDER BY t.id";
    const auto rs = Read(ctx, label + " audit", sql, binds(sql));
    if (!rs) return;
    // Each percent sign in the old value's text uses one column, and the columns after those
    // belong to the new value. For 51 the old text has one, so of two values the second is the new
    // number. For 35 both go to the old text and nothing remains. The min guards against a row
    // shorter than expected.
    const size_t awal_args = static_cast<size_t>(std::count(a.nilai_awal.begin(), a.nilai_awal.end(), '%'));
    for (const db::Row& r : rs->rows) {
      const std::string key = Text(r, 0);
      if (key.empty()) continue;
      std::vector<std::string> values;
      for (size_t i = 1; i < r.size(); ++i) values.push_back(Text(r, i));
      const std::vector<std::string> rest(values.begin() + static_cast<std::ptrdiff_t>(std::min(awal_args, values.size())),
                                          values.end());
      AddAudit(a.form_code, a.table_name, key, a.field_name, a.tipe, Fill(a.nilai_awal, values),
               Fill(a.nilai_baru, rest), Fill(a.keterangan, {key}));
    }
    return;
  }
  // The condition is put in parentheses and used for either form; a delete has no assignment. n is
  // read for the log line and does not influence what follows.
  std::string sql = s.kind == UdKind::kDelete
                        ? "DELETE t FROM " + from + " WHERE (" + condition + ")"
                        : "UPDATE " + from + " SET " + assignment + " WHERE (" + condition + ")";
  uint64_t n = 0;
  if (Stmt(ctx, label, sql, binds(sql), &n) && n > 0)
    ROVALT_LOG("✅ {} {}: {} baris", kTag, label, n);
}

// Cleans three text columns in the process, then writes back just the debtors for whom something
// changed. All three columns are written together, so a null that was read as '' is stored as ''
// once another column of the row changes. The reads are ordered by id, which decides the winner if
// a cif occurs twice.
void UpdateDataWorker::CleanD01Texts(const Context& ctx) {
  const auto rs = Read(ctx, "#4 slik_d01",
                       "SELECT cif, COALESCE(tempat_bekerja, ''), COALESCE(alamat_tempat_bekerja, "
                       "''), COALESCE(alamat, '') FROM " + T("slik_d01") + " ORDER BY id");
  if (!rs) return;
  std::vector<std::vector<db::Value>> rows;
  for (const db::Row& r : rs->rows) {
    const std::string cif = Text(r, 0);
    if (cif.empty()) continue;
    const std::string tb0 = Text(r, 1), ak0 = Text(r, 2), al0 = Text(r, 3);
    const std::string tb = sanitizeSlikField(tb0, slikNamePattern(), "NA");
    const std::string ak = sanitizeSlikField(ak0, slikAddressPattern(), "");
    const std::string al =
        Trim(al0).empty() ? al0 : sanitizeSlikField(al0, slikAddressPattern(), al0);
    if (tb != tb0 || ak != ak0 || al != al0) rows.push_back({cif, tb, ak, al});
  }
  ApplyRows(ctx, "#4 slik_d01", "slik_d01", "cif",
            {"tempat_bekerja", "alamat_tempat_bekerja", "alamat"}, rows);
}

// Comes after 50 to 52, which may have stored new final numbers, so those are cleaned as well. If
// either number changes both are written, the unchanged one with its old text.
void UpdateDataWorker::CleanNoAkad(const Context& ctx) {
  const auto rs = Read(ctx, "#53 slik_f01",
                       "SELECT no_rekening, COALESCE(no_akad_awal, ''), COALESCE(no_akad_akhir, '') "
                       "FROM " + T("slik_f01") + " ORDER BY id");
  if (!rs) return;
  std::vector<std::vector<db::Value>> rows;
  for (const db::Row& r : rs->rows) {
    const std::string rek = Text(r, 0);
    if (rek.empty()) continue;
    const std::string aw0 = Text(r, 1), ak0 = Text(r, 2);
    const std::string aw = sanitizeNoAkad(aw0), ak = sanitizeNoAkad(ak0);
    if (aw != aw0 || ak != ak0) rows.push_back({rek, aw, ak});
  }
  ApplyRows(ctx, "#53 slik_f01", "slik_f01", "no_rekening", {"no_akad_awal", "no_akad_akhir"},
            rows);
}

// --- Shared collateral ------------------------------------------------------------------------

void UpdateDataWorker::updateProsentaseParipasu(const Context& ctx) {
  const std::string a01 = T("slik_a01");
  // Separators are removed before anything is grouped, so 'AG-01' and 'AG 01' become one piece of
  // collateral, 'AG01'. The pattern lists the same five characters as the replacements, and codes
  // without them are not written.
  Stmt(ctx, "60% kode register",
       "UPDATE " + a01 + " SET kode_register_agunan = REPLACE(REPLACE(REPLACE(REPLACE(REPLACE("
       "kode_register_agunan, '.', ''), '-', ''), '/', ''), ' ', ''), '_', '') WHERE "
       "kode_register_agunan REGEXP '[-./ _]'");
  // A code held by a single account is not shared, so its mark becomes 'T' and its percentage 0.
  // The count can also be 0, because COUNT(DISTINCT) skips null accounts, hence <= 1. The WHERE
  // limits the write to rows that still say otherwise.
  Stmt(ctx, "60% agunan tunggal",
       "UPDATE " + a01 + " AS t JOIN (SELECT kode_register_agunan AS reg FROM " + a01 +
           " WHERE TRIM(COALESCE(kode_register_agunan, '')) <> '' GROUP BY kode_register_agunan "
           "HAVING COUNT(DISTINCT no_rekening) <= 1) AS s ON s.reg = t.kode_register_agunan SET "
           "t.status_paripasu = 'T', t.prosentase_paripasu = 0 WHERE UPPER(TRIM(COALESCE("
           "t.status_paripasu, ''))) = 'Y' OR COALESCE(t.prosentase_paripasu, 0) > 0");

  // The facility balance: F01's, else F06's own column (the writer fills baki_debet; an older
  // table holds nominal_kewajiban), else 0.
  Temp(ctx, "60% saldo F01", "ud_bal01",
       "CREATE TEMPORARY TABLE ud_bal01 (KEY (no_rekening)) ENGINE=InnoDB AS SELECT no_rekening, "
       "MAX(baki_debet) AS bal FROM " + T("slik_f01") + " GROUP BY no_rekening");
  const std::string f06_table = args_.prefix_table + "_slik_f06";
  std::string f06_col;
  if (columnExists(ctx, args_.db_pelaporan, f06_table, "baki_debet")) f06_col = "baki_debet";
  else if (columnExists(ctx, args_.db_pelaporan, f06_table, "nominal_kewajiban")) f06_col = "nominal_kewajiban";
  std::string join = " LEFT JOIN ud_bal01 AS f ON f.no_rekening = a.no_rekening";
  std::string bal = "COALESCE(f.bal, 0)";
  // Without a usable F06 column the join and the second source are left out together, because the
  // balance expression may name g only if that join is present.
  if (!f06_col.empty()) {
    Temp(ctx, "60% saldo F06", "ud_bal06",
         "CREATE TEMPORARY TABLE ud_bal06 (KEY (no_rekening)) ENGINE=InnoDB AS SELECT no_rekening, "
         "MAX(" + db::QuoteIdent(f06_col) + ") AS bal FROM " + T("slik_f06") + " GROUP BY no_rekening");
    join += " LEFT JOIN ud_bal06 AS g ON g.no_rekening = a.no_rekening";
    bal = "COALESCE(f.bal, g.bal, 0)";
  }
  // The sort by register code is required, not cosmetic: the loop below opens a new group whenever
  // the code differs from the last one. Accounts without a positive balance and rows marked 'D'
  // are left out and get no share.
  const auto rs = Read(ctx, "60% paripasu",
                       "SELECT a.kode_register_agunan, a.no_rekening, MAX(" + bal + ") FROM " + a01 +
                           " AS a" + join + " WHERE COALESCE(a.operasi_data, '') <> 'D' AND " + bal +
                           " > 0 AND TRIM(COALESCE(a.kode_register_agunan, '')) <> '' AND "
                           "a.no_rekening IS NOT NULL GROUP BY a.kode_register_agunan, a.no_rekening "
                           "ORDER BY a.kode_register_agunan, a.no_rekening");
  if (!rs) {
    ROVALT_LOG("❌ [SLIK] updateProsentaseParipasu query error");
    return;
  }
  struct Member {
    std::string rek;
    double bal;
  };
  std::vector<std::pair<std::string, std::vector<Member>>> groups;
  for (const db::Row& r : rs->rows) {
    const std::string reg = Text(r, 0);
    if (reg.empty()) continue;
    double b = 0;
    try {
      b = std::stod(Text(r, 2));
    } catch (const std::exception&) {
      continue;
    }
    if (groups.empty() || groups.back().first != reg) groups.push_back({reg, {}});
    groups.back().second.push_back({Text(r, 1), b});
  }
  std::vector<std::vector<db::Value>> rows;
  for (const auto& [reg, members] : groups) {
    // A code may have several accounts and still just one with a balance; there is then nothing to
    // divide and its rows stay as they are.
    if (members.size() < 2) continue;
    double total = 0;
    for (const Member& m : members) total += m.bal;
    std::vector<int64_t> share;
    int64_t sum = 0;
    for (const Member& m : members) {
      // A share is the balance as a whole percentage of the group's total. Three equal balances
      // give 33.33, rounded to 33 each. The second form would divide evenly for a total of 0 and
      // keeps the division from failing.
      const double raw = total > 0 ? m.bal / total * 100.0 : 100.0 / static_cast<double>(members.size());
      int64_t s = static_cast<int64_t>(std::round(raw));  // halves away from zero
      // No member drops to 0: balances of 9990 and 10 give 100 and 0 after rounding, and the 0 is
      // raised to 1, which makes the sum 101.
      if (s < 1) s = 1;
      share.push_back(s);
      sum += s;
    }
    // Rounding can miss 100 in both directions, and the largest share takes the difference. 33,
    // 33, 33 becomes 34, 33, 33, as max_element returns the first of equal ones; 100 and 1 become
    // 99 and 1. The inner test prevents a correction that would leave the largest share at 0 or
    // below.
    if (sum != 100) {
      const size_t top = static_cast<size_t>(std::max_element(share.begin(), share.end()) - share.begin());
      if (share[top] + (100 - sum) > 0) share[top] += 100 - sum;
    }
    for (size_t i = 0; i < members.size(); ++i) {
      rows.push_back({reg, members[i].rek, share[i]});
      char pct[32];
      std::snprintf(pct, sizeof pct, "%.2f", static_cast<double>(share[i]));
      AddAudit("A01", "slik_a01", members[i].rek, "prosentase_paripasu", "AUTO_BALANCE_PARIPASU", "",
               pct,
               "Distribusi paripasu agunan " + reg + " rekening " + members[i].rek + " (" +
                   std::to_string(share[i]) + "%)");
    }
  }
  if (!rows.empty()) {
    // An empty table with the segment's own column types. The plain key is enough, as the grouped
    // read gave each pair of code and account once.
    Temp(ctx, "60% paripasu", "ud_pari",
         "CREATE TEMPORARY TABLE ud_pari (KEY (reg, rek)) ENGINE=InnoDB AS SELECT "
         "kode_register_agunan AS reg, no_rekening AS rek, prosentase_paripasu AS pct FROM " + a01 +
             " WHERE 1 = 0");
    InsertRows(ctx, "60% paripasu", "ud_pari", "reg, rek, pct", rows);
    Stmt(ctx, "60% paripasu",
         "UPDATE " + a01 + " AS t JOIN ud_pari AS p ON p.reg = t.kode_register_agunan AND p.rek = "
         "t.no_rekening SET t.status_paripasu = 'Y', t.prosentase_paripasu = p.pct");
  }

  // Overflow repair: one row of each code whose shares sum above 100, the lowest account among
  // those holding the largest share, loses the excess when that leaves it above 0.
  const auto over = Read(ctx, "60% paripasu lebih",
                         "SELECT t.id, t.kode_register_agunan, m.mx - (o.s - 100) FROM " + a01 +
                             " AS t JOIN (SELECT kode_register_agunan AS reg, SUM(prosentase_paripasu) "
                             "AS s FROM " + a01 + " WHERE status_paripasu = 'Y' GROUP BY "
                             "kode_register_agunan HAVING SUM(prosentase_paripasu) > 100) AS o ON "
                             "o.reg = t.kode_register_agunan JOIN (SELECT kode_register_agunan AS "
                             "reg, MAX(prosentase_paripasu) AS mx FROM " + a01 + " GROUP BY "
                             "kode_register_agunan) AS m ON m.reg = o.reg WHERE o.s - 100 < m.mx AND "
                             "t.prosentase_paripasu = m.mx ORDER BY t.kode_register_agunan, "
                             "t.no_rekening, t.id");
  if (!over) return;
  std::vector<std::vector<db::Value>> fixes;
  std::string last;
  bool first = true;
  for (const db::Row& r : over->rows) {
    const std::string reg = Text(r, 1);
    // The rows arrive sorted by code and account, so the first of a code is the one to change and
    // the others are passed over. Shares of 60 and 50 sum to 110; the 60 loses the excess of 10
    // and becomes 50, which brings the sum to 100. Changing a second row too would take the excess
    // off twice.
    if (!first && reg == last) continue;
    first = false;
    last = reg;
    fixes.push_back({Text(r, 0), Text(r, 2)});
  }
  ApplyRows(ctx, "60% paripasu lebih", "slik_a01", "id", {"prosentase_paripasu"}, fixes);
}

// --- Operation codes, cleanup, ceiling, unchanged debtors -------------------------------------

void UpdateDataWorker::BuildKeys(const Context& ctx, const std::string& name,
                                 const std::vector<std::pair<std::string, std::string>>& sources,
                                 const std::string& extra) {
  // Both forms of each key side by side, each indexed, so that "equal after trimming, or after
  // removing leading zeros" is two index look-ups a row.
  std::string sql = "CREATE TEMPORARY TABLE " + db::QuoteIdent(name) +
                    " (KEY (k1), KEY (k2)) ENGINE=InnoDB AS ";
  for (size_t i = 0; i < sources.size(); ++i) {
    const auto& [seg, col] = sources[i];
    if (i) sql += " UNION ALL ";
    // An account '00123' gives k1 '00123' and k2 '123'. UNION ALL may leave a key in the table
    // several times, which does not matter because KeyMatch asks just whether one exists. The
    // extra columns are read from each source, so they must exist in all of them.
    sql += "SELECT TRIM(" + col + ") AS k1, TRIM(LEADING '0' FROM " + col + ") AS k2" +
           (extra.empty() ? std::string() : ", " + extra) + " FROM " + T(seg);
  }
  Temp(ctx, "kunci " + name, name, sql);
}

// Returns a condition that holds when a row of the key table matches in either form: '0123' misses
// '123' on k1 and finds it on k2. The extra condition may use the alias f and stands in both
// halves, so the matching row itself must fulfil it. The outer parentheses allow a NOT in front. A
// null column matches nothing.
std::string UpdateDataWorker::KeyMatch(const std::string& keys, const std::string& column,
                                       const std::string& condition) {
  const std::string from = "SELECT 1 FROM " + db::QuoteIdent(keys) + " AS f WHERE ";
  const std::string where = condition.empty() ? "" : " AND (" + condition + ")";
  return "(EXISTS (" + from + "f.k1 = TRIM(" + column + ")" + where + ") OR EXISTS (" + from +
         "f.k2 = TRIM(LEADING '0' FROM " + column + ")" + where + "))";
}

void UpdateDataWorker::updateOpDarDebiturLunas(const Context& ctx) {
  // The facilities do not change in this phase; the targets' own codes are read by each UPDATE
  // as they then stand.
  BuildKeys(ctx, "ud_ff01", {{"slik_f01", "no_rekening"}},
            "operasi_data AS op, baki_debet AS bal, kode_kondisi AS kon");
  // Operation codes 2 and 4 take F06's balance as the shared collateral does.
  const std::string f06_table = args_.prefix_table + "_slik_f06";
  const std::string f06_bal = columnExists(ctx, args_.db_pelaporan, f06_table, "baki_debet")
                                  ? "baki_debet"
                                  : "nominal_kewajiban";
  BuildKeys(ctx, "ud_ff06", {{"slik_f06", "no_rekening"}},
            "operasi_data AS op, " + db::QuoteIdent(f06_bal) + " AS bal, kode_kondisi AS kon");
  // The eight statements in their order; two that set the same code on the same table under
  // the same condition from F01 and from F06 (1 and 2, 3 and 4, 5 and 6) run as one: the second
  // would set the code only on rows the first did not reach, so one pass over the table with
  // either match leaves the same rows.
  struct Op {
    const char* n;
    const char* seg;
    const char* code;
    const char* target;
    const char* fac_cond;
    bool from_f06;
  };
  // Paid off means a balance of 0 or less, or condition '02'. A null balance fulfils neither
  // comparison, so the condition code decides there. A facility reported with 'C' is excluded, and
  // its collateral is handled by the statements that set 'C'.
  constexpr const char* kLunas = "(f.bal <= 0 OR f.kon = '02') AND COALESCE(f.op, '') <> 'C'";
  const Op ops[] = {
      {"1-2", "slik_a01", "D", "1", kLunas, true},
      {"3-4", "slik_p01", "D", "1", kLunas, true},
      {"5-6", "slik_a01", "C", "COALESCE(t.operasi_data, '') <> 'C'", "f.op = 'C'", true},
      {"7", "slik_a01", "U", "t.operasi_data = 'D'",
       "f.op = 'U' AND f.bal > 0 AND COALESCE(f.kon, '') <> '02'", false},
      {"8", "slik_p01", "C", "COALESCE(t.operasi_data, '') <> 'C'", "f.op = 'C'", false},
  };
  // The order decides the final code when several statements reach a row: 'D' is set first, 'C'
  // may then replace it, and statement 7 turns a remaining 'D' into 'U' where F01 has a live
  // facility marked 'U'. Moved to the front, 7 would miss each 'D' set in this phase.
  for (const Op& o : ops) {
    std::string match = KeyMatch("ud_ff01", "t.no_rekening", o.fac_cond);
    if (o.from_f06) match = "(" + match + " OR " + KeyMatch("ud_ff06", "t.no_rekening", o.fac_cond) + ")";
    Stmt(ctx, std::string("80% operasi ") + o.n + " " + o.seg,
         "UPDATE " + T(o.seg) + " AS t SET t.operasi_data = '" + o.code + "' WHERE (" + o.target +
             ") AND " + match);
  }
}

void UpdateDataWorker::logOrphanAudit(const Context& ctx, std::string_view form_code,
                                      std::string_view table, std::string_view field,
                                      const std::string& orphan_query, std::string_view tipe,
                                      std::string_view text) {
  // Must be called before the matching delete, since it reads the rows that are about to go. The
  // key is both record id and old value. Rows with a blank key give no entry.
  if (!args_.audit) return;
  const auto rs = Read(ctx, "85% audit " + std::string(table), orphan_query);
  if (!rs) return;
  for (const db::Row& r : rs->rows) {
    const std::string key = Text(r, 0);
    if (key.empty()) continue;
    AddAudit(form_code, table, key, field, tipe, key, "Dihapus", Fill(text, {key}));
  }
}

// Removes rows whose account or debtor is no longer in the report. Collateral and guarantors are
// checked against the accounts of F01 and F06, debtors against their cifs. Managers and financials
// come last and are checked against the debtors that are left, so when a D01 row without a
// facility goes, its M01 and K01 rows go in the same run.
void UpdateDataWorker::performRelationalCleanup(const Context& ctx) {
  struct Orphan {
    const char* seg;
    const char* key;
    const char* form;
    const char* text;
    const char* sources;  // which key table the rows must match
  };
  const Orphan orphans[] = {
      {"slik_a01", "no_rekening", "A01", "Pembersihan agunan A01 tanpa rekening kredit (%s)", "ud_crek"},
      {"slik_p01", "no_rekening", "P01", "Pembersihan penjamin P01 tanpa rekening kredit (%s)", "ud_crek"},
      {"slik_d01", "cif", "D01", "Pembersihan debitur D01 tanpa fasilitas kredit (CIF %s)", "ud_ccif"},
      {"slik_d02", "cif", "D02", "Pembersihan badan usaha D02 tanpa fasilitas kredit (CIF %s)", "ud_ccif"},
      {"slik_m01", "cif", "M01", "Pembersihan pengurus M01 tanpa debitur (CIF %s)", "ud_cdeb"},
      {"slik_k01", "cif", "K01", "Pembersihan keuangan K01 tanpa debitur (CIF %s)", "ud_cdeb"},
  };
  BuildKeys(ctx, "ud_crek", {{"slik_f01", "no_rekening"}, {"slik_f06", "no_rekening"}}, "");
  BuildKeys(ctx, "ud_ccif", {{"slik_f01", "cif"}, {"slik_f06", "cif"}}, "");
  for (const Orphan& o : orphans) {
    const std::string seg = o.seg;
    const std::string label = "85% cleanup " + seg;
    // The debtors' keys are read after removals 3 and 4.
    if (seg == "slik_m01") BuildKeys(ctx, "ud_cdeb", {{"slik_d01", "cif"}, {"slik_d02", "cif"}}, "");
    const std::string col = "t." + db::QuoteIdent(o.key);
    // Each row is looked up, nothing is written for the rows that stay.
    const std::string orphan_from =
        " FROM " + T(seg) + " AS t WHERE NOT " + KeyMatch(o.sources, col, "");
    // The audit read and the delete share the same FROM and WHERE text, so both see the same rows
    // as long as no statement comes between them.
    logOrphanAudit(ctx, o.form, seg, o.key, "SELECT " + col + orphan_from + " ORDER BY t.id",
                   "CLEANUP_ORPHAN", o.text);
    uint64_t n = 0;
    if (Stmt(ctx, label, "DELETE t" + orphan_from, {}, &n) && n > 0)
      ROVALT_LOG("🧹 {} {}: {} baris yatim dihapus", kTag, seg, n);
  }
}

void UpdateDataWorker::processPlafond(const Context& ctx) {
  // The setting chooses where the ceiling comes from; with any other value the first step is
  // skipped. The <=> in the updates treats two nulls as equal, so such rows are not written, while
  // a null against a number still counts as a difference.
  const std::string rule = args_.sys_param->Get("SLK_SETTING_PALFOND");
  const std::string f01 = T("slik_f01");
  // Compared exactly: another spelling means no ceiling rule.
  // Only the rows that differ are matched (a second run matches none).
  if (rule == "BAKI_DEBET")
    Stmt(ctx, "90% plafon", "UPDATE " + f01 + " SET plafon = baki_debet WHERE NOT (plafon <=> baki_debet)");
  else if (rule == "JML_PINJAMAN")
    Stmt(ctx, "90% plafon",
         "UPDATE " + f01 + " SET plafon = plafon_awal WHERE NOT (plafon <=> plafon_awal)");
  // Runs whatever the setting, and after it, because copying plafon_awal can put the ceiling below
  // the balance. A ceiling of 100 with a balance of 120 is raised to 120; a null ceiling counts as
  // 0.
  Stmt(ctx, "90% plafon",
       "UPDATE " + f01 + " SET plafon = baki_debet WHERE COALESCE(baki_debet, 0) > COALESCE(plafon, 0)");
}

// Marks debtors with 'N' when each compared column equals the previous period's. It is the last
// phase to set this code on D01 and D02, so 'N' replaces a 'C' or 'U' from earlier phases. Without
// a table for the previous period the segment is left alone.
void UpdateDataWorker::checkDemographicNoChange(const Context& ctx) {
  const std::string prev = GetPrevPeriode(args_.periode) + "_0";
  struct Seg {
    const char* seg;
    std::span<const std::string_view> cols;
  };
  const Seg segs[] = {{"slik_d01", D01FingerprintColumns()}, {"slik_d02", D02FingerprintColumns()}};
  for (const Seg& s : segs) {
    const std::string prev_table = prev + "_" + s.seg;
    if (!tableExists(ctx, args_.db_pelaporan, prev_table)) continue;
    const std::string label = std::string("95% tidak berubah ") + s.seg;
    // Builds two texts side by side: the columns to copy, and the comparison of each with the
    // current row. <=> makes two nulls equal, so a field empty in both periods does not count as a
    // change, while null against a value does. The cif uses plain =, so a null cif matches
    // nothing.
    std::string cols = "cif", same = "p.cif = t.cif";
    for (std::string_view c : s.cols) {
      const std::string q = db::QuoteIdent(c);
      cols += ", " + q;
      same += " AND p." + q + " <=> t." + q;
    }
    // Copies just the needed columns under an index on cif. For the second segment the table is
    // dropped and created anew, so D02 is not compared with debtors from D01.
    Temp(ctx, label, "ud_prev",
         "CREATE TEMPORARY TABLE ud_prev (KEY (cif)) ENGINE=InnoDB AS SELECT " + cols + " FROM " +
             db::QuoteIdent(args_.db_pelaporan, prev_table));
    Stmt(ctx, label,
         "UPDATE " + T(s.seg) + " AS t JOIN ud_prev AS p ON " + same + " SET t.operasi_data = 'N'");
  }
}

}  // namespace rovalt::slik::pipeline
