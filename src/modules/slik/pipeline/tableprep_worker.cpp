/*
 * Builds the tables of one report in the reporting database: the nominative loans, the write-offs
 * and the restructuring transactions. Run first settles whether the report is a regular month or a
 * paid-off one. A regular month goes through processPeriode twice, for the month before and then
 * for the report month, a paid-off one once through processPeriodeLunasSaja;
 * processRestrukturisasi follows in both cases. Each build recreates its tables, picks a query
 * that fits the columns present, streams it through the row rules and then maps the office codes.
 * ctx is checked between steps, and a stop takes precedence over a database error.
 */
#include "modules/slik/pipeline/tableprep_worker.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <ctime>
#include <exception>
#include <tuple>

#include "modules/common/core_indexes.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/pipeline/slik_periode.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::slik::pipeline {
namespace {

bool EqualsNoCase(const std::string& a, const char* b) { return Upper(a) == Upper(b); }

// The current date in the server's local time zone, the report date used when the period does not
// read.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// The last day of the period as YYYY-MM-DD, or nullopt when the period does not read.
std::optional<utils::DateTime> MonthEnd(const std::string& periode) {
  try {
    return utils::EndOfMonth(periode);
  } catch (const std::exception&) {
    // An unreadable period is no error here; callers fall back on Today() or leave the date out.
    return std::nullopt;
  }
}

// A register date as YYYY-MM-DD ("" for NULL and the zero date).
std::string RegisterDate(const std::optional<std::string>& cell) {
  if (!cell) return "";
  std::string v = Trim(*cell);
  // Cuts the time from "2024-01-31 00:00:00". A text of another shape passes through unchanged.
  if (v.size() > 10 && v[4] == '-' && v[7] == '-') v.resize(10);
  if (v.rfind("0000-00-00", 0) == 0) return "";
  return v;
}

// "20240131" becomes "2024-01-31". REQUIRES: at least six characters, or substr throws; callers
// pass eight.
std::string Dashed(const std::string& yyyymmdd) {
  return yyyymmdd.substr(0, 4) + "-" + yyyymmdd.substr(4, 2) + "-" + yyyymmdd.substr(6, 2);
}

// Equal ranges, so the column's index stays usable: "hundreds 8" is [800, 900).
std::string Range(const char* col, int lo, int hi) {
  // The upper bound is exclusive and the parentheses are part of the result, so it can be joined
  // with AND and OR as it is.
  return "(" + std::string(col) + " >= " + std::to_string(lo) + " AND " + col + " < " +
         std::to_string(hi) + ")";
}

bool Has(const db::PoolPtr& pool, const std::string& schema, const char* table, const char* col) {
  return utils::CheckColumnExists(pool, schema, table, col);
}

// The account is the primary key, so a query that gives one account twice fails the insert and,
// through the single transaction, the whole copy. relaksasi is not in kNomiColumns and keeps its
// default 0.
const char* kNomiDdl =
    " (`no_rekening` CHAR(50) NOT NULL, `nasabah_id` CHAR(20) NOT NULL DEFAULT '',"
    " `baki_debet` DECIMAL(18,2) NOT NULL DEFAULT 0, `plafond` DECIMAL(18,2) NOT NULL DEFAULT 0,"
    " `tunggakan_pokok` DECIMAL(18,2) NOT NULL DEFAULT 0,"
    " `tunggakan_bunga` DECIMAL(18,2) NOT NULL DEFAULT 0,"
    " `ft_pokok` DECIMAL(7,2) NOT NULL DEFAULT 0, `ft_bunga` DECIMAL(7,2) NOT NULL DEFAULT 0,"
    " `ft_jt` INT(5) NOT NULL DEFAULT 0, `kolektibilitas` CHAR(3) NOT NULL DEFAULT '',"
    " `my_kolek_number` INT(1) DEFAULT NULL, `reschedulling` INT(1) DEFAULT 0,"
    " `relaksasi` INT(1) DEFAULT 0, `lama_tunggakan` INT(11) NOT NULL DEFAULT 0,"
    " `lama_tunggakan_bunga` INT(11) NOT NULL DEFAULT 0, `kode_kantor_temp` CHAR(5) DEFAULT NULL,"
    " `tgl_mulai_macet` DATE DEFAULT NULL, `denda` DECIMAL(18,2) NOT NULL DEFAULT 0,"
    " PRIMARY KEY (`no_rekening`), UNIQUE KEY `kode` (`no_rekening`))"
    " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

// One row per account, which the GROUP BY of insertDebiusData provides. tgl_debius may be NULL
// because DebiusRow writes NULL for a date it cannot read.
const char* kDebiusDdl =
    " (`no_rekening` CHAR(25) NOT NULL, `tgl_debius` DATE DEFAULT NULL,"
    " `saldo_debius` DECIMAL(18,2) NOT NULL DEFAULT 0,"
    " `jml_debius` DECIMAL(18,2) NOT NULL DEFAULT 0,"
    " `angs_debius` DECIMAL(18,2) NOT NULL DEFAULT 0, `kode_kantor_temp` VARCHAR(10) DEFAULT NULL,"
    " PRIMARY KEY (`no_rekening`), UNIQUE KEY `kode` (`no_rekening`))"
    " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

// One row per transaction, so an account may occur many times; the second key serves lookups by
// account and date.
const char* kRestDdl =
    " (`kretrans_id` INT(11) NOT NULL, `no_rekening` VARCHAR(25) DEFAULT NULL,"
    " `tgl_trans` DATE DEFAULT NULL, PRIMARY KEY (`kretrans_id`),"
    " KEY `no_rekening` (`no_rekening`, `tgl_trans`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";

// Seventeen names in the order in which NominativeRules::Convert and LunasRow push their values.
// The values are bound by position, so a swap of two numeric columns would raise no error.
const char* kNomiColumns =
    " (`no_rekening`, `nasabah_id`, `baki_debet`, `plafond`, `tunggakan_pokok`,"
    " `tunggakan_bunga`, `ft_pokok`, `ft_bunga`, `ft_jt`, `kolektibilitas`, `my_kolek_number`,"
    " `reschedulling`, `lama_tunggakan`, `lama_tunggakan_bunga`, `kode_kantor_temp`,"
    " `tgl_mulai_macet`, `denda`)";

// Six names in the order of DebiusRow's values.
const char* kDebiusColumns =
    " (`no_rekening`, `tgl_debius`, `saldo_debius`, `jml_debius`, `angs_debius`,"
    " `kode_kantor_temp`)";

// Measured on the steady clock, so a change of the system time does not distort the result.
double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One statement on a connection bound to the run's stop, so a stop cuts it in flight.
void ExecStoppable(const Context& ctx, const db::PoolPtr& pool, const std::string& sql,
                   const std::vector<db::Value>& params = {}) {
  ctx.Check();
  db::CancellableConn c(pool, ctx.stop_token(), ctx.DeadlineWithin(std::chrono::minutes(5)));
  c->Exec(sql, params);
}

// A failed DROP is only logged: if the table is still there, the CREATE that follows fails and
// throws. The build therefore goes on only with a newly created, empty table.
void DropAndCreate(const Context& ctx, const db::PoolPtr& pool, const std::string& table,
                   const char* ddl) {
  try {
    ExecStoppable(ctx, pool, "DROP TABLE IF EXISTS " + table);
  } catch (const std::exception& e) {
    // A stop also surfaces as an exception from the statement; this check throws it on instead of
    // logging it as a database problem.
    ctx.Check();
    ROVALT_LOG("⚠️ [TablePrep] Gagal menghapus tabel {}: {}", table, e.what());
  }
  try {
    ExecStoppable(ctx, pool, "CREATE TABLE " + table + ddl);
  } catch (const std::exception& e) {
    ctx.Check();
    throw Wrap("Gagal membuat tabel " + table, e);
  }
}

}  // namespace

TablePrepWorker::TablePrepWorker(const StepArgs& args)
    : args_(args), db_utama_(CoreNameOf(args.db_pelaporan)) {}

std::unique_ptr<SlikStep> NewTablePrepWorker(const StepArgs& args) {
  return std::make_unique<TablePrepWorker>(args);
}

// To be called before Run, which reads both dates at its start. If either is empty after trimming,
// Run looks for the range elsewhere.
void TablePrepWorker::SetLunasDates(const std::string& mulai, const std::string& selesai) {
  tgl_lunas_mulai_ = Trim(mulai);
  tgl_lunas_selesai_ = Trim(selesai);
}

void TablePrepWorker::Progress(const Context& ctx, const std::string& status, int percent,
                               const std::string& message) {
  // Checked before the store is touched, so a stopped run does not overwrite the status with
  // further progress.
  ctx.Check();
  if (args_.store) args_.store->Update(kTablePrepCode, status, percent, message);
}

void TablePrepWorker::Log(const Context& ctx, const std::string& text) {
  ctx.Check();
  if (args_.store) args_.store->AppendLog(kTablePrepCode, text);
}

// Without a parameter service each setting reads as "", and the callers' defaults apply.
std::string TablePrepWorker::Setting(const std::string& key) const {
  return args_.sys_param ? args_.sys_param->Get(key) : "";
}

// Prefix and suffix are joined before quoting: "202401_0" and "_slik_nomi" name the table
// 202401_0_slik_nomi in the reporting database.
std::string TablePrepWorker::ReportTable(const std::string& prefix, const char* suffix) const {
  return db::QuoteIdent(args_.db_pelaporan, prefix + suffix);
}

// Loaded on first use and kept, so the two periods of a regular run share one read and the same
// set. The reference points into this object.
const ExclusionSet& TablePrepWorker::Exclusion(const Context& ctx) {
  if (!exclusion_) exclusion_ = GetAllSlikLunasAccounts(ctx, args_.pool, db_utama_, args_.db_pelaporan);
  return *exclusion_;
}

std::optional<std::pair<std::string, std::string>> TablePrepWorker::RegisterDates(
    const std::string& qualified, const std::string& key_column) {
  try {
    // The table and column names become part of the statement and must come from the code, as they
    // do in Run; only the prefix is bound. With several entries the one with the lowest id counts.
    auto rs = args_.pool->Query("SELECT tgl_lunas_mulai, tgl_lunas_selesai FROM " + qualified +
                                    " WHERE " + key_column + " = ? ORDER BY id LIMIT 1",
                                {args_.prefix_table});
    if (rs.rows.empty()) return std::nullopt;
    return std::make_pair(RegisterDate(rs.rows[0][0]), RegisterDate(rs.rows[0][1]));
  } catch (const std::exception&) {
    // No register there, or one without the legacy column: this source says nothing.
    return std::nullopt;
  }
}

// nullopt means no entry or a failed query; an entry whose code is NULL gives "".
std::optional<std::string> TablePrepWorker::RegisterKode(const std::string& qualified) {
  try {
    auto rs = args_.pool->Query(
        "SELECT kode_laporan FROM " + qualified + " WHERE prefix_table = ? ORDER BY id LIMIT 1",
        {args_.prefix_table});
    if (rs.rows.empty()) return std::nullopt;
    return Trim(rs.rows[0][0].value_or(""));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The range of paid-off dates is looked for in order: the dates set by SetLunasDates, the
// registers, then the prefix itself. It is used only by a paid-off report and is an error only
// there.
void TablePrepWorker::Run(const Context& ctx) {
  const std::string& prefix = args_.prefix_table;
  Progress(ctx, "processing", 0, "🔄 Memulai proses Table Preparation SLIK...");
  if (!args_.pool) throw Error("Gagal memproses Table Preparation: database utama belum terhubung");

  std::string mulai = tgl_lunas_mulai_, selesai = tgl_lunas_selesai_;
  if (mulai.empty() || selesai.empty()) {
    const std::string core_reg = db::QuoteIdent(db_utama_, "status_pelaporan");
    const std::string mirror_reg = db::QuoteIdent(args_.db_pelaporan, "status_pelaporan");
    // The core register comes first, then its mirror, then the core register again under the other
    // column name. A register lacking the column makes RegisterDates return nullopt, and the next
    // attempt follows.
    const std::pair<std::string, const char*> attempts[] = {
        {core_reg, "prefix_table"}, {mirror_reg, "prefix_table"}, {core_reg, "prefix_tabel"}};
    for (const auto& [reg, column] : attempts) {
      // The start date alone decides whether to go on, so an entry whose start is NULL or the zero
      // date passes the turn to the next source.
      if (!mulai.empty()) break;
      ctx.Check();
      if (auto d = RegisterDates(reg, column)) std::tie(mulai, selesai) = *d;
    }
  }
  const std::string upper = Upper(prefix);
  // Last source, the prefix: "20240101_20240131_LUNAS" gives both dates, "20240131_LUNAS" that one
  // day as start and end, "202401_LUNAS" 2024-01-01 to 2024-01-31.
  if (mulai.empty() && upper.find("_LUNAS") != std::string::npos) {
    std::string rest = upper;
    // Only an ending "_LUNAS" is cut off; with something after it the date parts still stand at
    // the front.
    if (rest.size() >= 6 && rest.compare(rest.size() - 6, 6, "_LUNAS") == 0)
      rest.resize(rest.size() - 6);
    std::vector<std::string> parts;
    // Splits at each underscore. At least one part is pushed, possibly an empty one, so parts[0]
    // below exists.
    for (size_t at = 0;;) {
      const size_t cut = rest.find('_', at);
      parts.push_back(rest.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
      if (cut == std::string::npos) break;
      at = cut + 1;
    }
    if (parts.size() >= 2 && parts[0].size() == 8 && parts[1].size() == 8) {
      mulai = Dashed(parts[0]);
      selesai = Dashed(parts[1]);
    } else if (parts[0].size() == 8) {
      mulai = selesai = Dashed(parts[0]);
    } else if (parts[0].size() == 6) {
      // A month that does not read leaves both dates empty, which ends in the error further down.
      if (auto end = MonthEnd(parts[0])) {
        mulai = parts[0].substr(0, 4) + "-" + parts[0].substr(4, 2) + "-01";
        selesai = utils::YYYYMMDDStrip(*end);
      }
    }
  }

  // The prefix alone can make the report a paid-off one; the registers are asked only when it does
  // not.
  bool lunas = upper.find("_LUNAS") != std::string::npos;
  if (!lunas) {
    ctx.Check();
    std::optional<std::string> kode = RegisterKode(db::QuoteIdent(db_utama_, "status_pelaporan"));
    // The mirror is asked whenever the core register does not say SLIK_LUNAS, and its answer then
    // replaces the core's; without an entry there the core's answer stays.
    if (!kode || !EqualsNoCase(*kode, "SLIK_LUNAS")) {
      if (auto mirror = RegisterKode(db::QuoteIdent(args_.db_pelaporan, "status_pelaporan")))
        kode = mirror;
    }
    lunas = kode && EqualsNoCase(*kode, "SLIK_LUNAS");
  }

  if (!lunas) {
    const std::string prev = GetPrevPeriode(args_.periode);
    Progress(ctx, "processing", 20, "⏳ Memproses periode sebelumnya " + prev + "...");
    try {
      // Runs before the report month and writes to tables of its own under prev + "_0". A stop
      // thrown in here is caught below as well, but the next Progress call checks ctx and throws
      // it again.
      processPeriode(ctx, prev, prev + "_0");
    } catch (const std::exception& e) {
      // The month before only feeds comparisons: the report month is still worth building.
      ROVALT_LOG("⚠️ [TablePrep] Periode sebelumnya {} tidak dapat diproses (dilewati): {}", prev,
                 e.what());
    }
    Progress(ctx, "processing", 70, "⏳ Memproses periode " + args_.periode + "...");
    // Not guarded like the month before: a failure here ends the run.
    processPeriode(ctx, args_.periode, prefix);
  } else if (!mulai.empty() && !selesai.empty()) {
    Progress(ctx, "processing", 10,
             "⏳ Memproses Persiapan Data Lunas (" + mulai + " sd " + selesai + ")...");
    processPeriodeLunasSaja(ctx, args_.periode, prefix, mulai, selesai);
  } else {
    const std::string err = "rentang tanggal lunas tidak valid untuk prefix '" + prefix +
                            "'. Pastikan tanggal awal dan akhir terisi";
    // The store gets the error status before the throw, so the message is visible there too.
    Progress(ctx, "error", 100, "❌ " + err);
    throw Error(err);
  }

  Progress(ctx, "processing", 80, "⏳ Memproses Data Restrukturisasi...");
  processRestrukturisasi(ctx);
  Progress(ctx, "processing", 100, "✅ Selesai memproses Table Preparation.");
}

// Runs before the source is looked up, so a period that is skipped later still has both tables,
// empty, and no rows from an earlier run.
void TablePrepWorker::prepareTempTables(const Context& ctx, const std::string& prefix) {
  ctx.Check();
  DropAndCreate(ctx, args_.pool, ReportTable(prefix, "_slik_nomi"), kNomiDdl);
  ctx.Check();
  DropAndCreate(ctx, args_.pool, ReportTable(prefix, "_slik_debius"), kDebiusDdl);
}

// Replaces the core's office code by the reported one. Meant to run once on a filled table: if 001
// maps to 002 and 002 to 003, a second pass would turn the first into 003. A failure is logged and
// the codes stay as they were.
void TablePrepWorker::MapOfficeCodes(const Context& ctx, const std::string& table) {
  ctx.Check();
  const std::string join = table + " n JOIN " + db::QuoteIdent(db_utama_, "app_kode_kantor") +
                           " a ON n.kode_kantor_temp = a.kode_kantor";
  // The UPDATE locks and rewrites every row of an office it names, even where the reported
  // code is the very code the row holds (most banks report their own codes): a pass over the
  // whole table for nothing, several times what it costs to read whether any row would take
  // other bytes. The join is the UPDATE's own, so the answer is exact for it; a failed read
  // leaves the question open and the mapping runs.
  try {
    db::CancellableConn c(args_.pool, ctx.stop_token(), ctx.DeadlineWithin(std::chrono::minutes(5)));
    // <=> treats two NULLs as equal, where a plain = would give NULL; BINARY compares bytes, so a
    // difference in letter case alone still counts as a change.
    if (c->Query("SELECT 1 FROM " + join +
                 " WHERE NOT (BINARY n.kode_kantor_temp <=> BINARY a.sandi_cabang) LIMIT 1")
            .rows.empty())
      return;
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [TablePrep] Pemeriksaan kode kantor {} gagal, pemetaan tetap dijalankan: {}",
               table, e.what());
  }
  try {
    ExecStoppable(ctx, args_.pool, "UPDATE " + join + " SET n.kode_kantor_temp = a.sandi_cabang");
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [TablePrep] Gagal memetakan kode kantor {}: {}", table, e.what());
  }
}

// Builds one month from the history table (gen2) or from a monthly snapshot table. With no source
// for the month it logs, returns normally and leaves the new tables empty.
void TablePrepWorker::processPeriode(const Context& ctx, const std::string& periode,
                                     const std::string& prefix) {
  const auto end = MonthEnd(periode);
  const std::string report_date = end ? utils::YYYYMMDDStrip(*end) : Today();
  prepareTempTables(ctx, prefix);
  const ExclusionSet& excl = Exclusion(ctx);
  ctx.Check();
  // Decides more than the source table: the same flag goes to NominativeRules, which then reads
  // other column names and applies the zero-balance rule. Query and rules must therefore switch
  // together.
  const bool gen2 = utils::IsQXBGen2(
      args_.pool, db_utama_,
      {Trim(Setting("LBI_VARIAN_QXB")), Setting("SYS_KODE_VARIAN_QXB"), Setting("OBX_VARIAN_QXB")});
  // Only the value TIDAK, in either letter case, restricts the loans to those with no channelling
  // code or '000'; an empty setting keeps them all.
  const std::string filter =
      Upper(Trim(Setting("APP_SLIK_SETTING_KREDIT_CHANELLING_DILAPORKAN"))) == "TIDAK"
          ? "k.no_rekening <> '' AND COALESCE(TRIM(k.kode_chanelling), '') IN ('', '000')"
          : "k.no_rekening <> ''";

  Progress(ctx, "processing", 30, "⏳ Streaming Data Nominatif (" + periode + ")...");
  Log(ctx, "ℹ️ Mode QXB Gen2=" + std::string(gen2 ? "true" : "false") + ", Filter=" + filter +
               ", Excluded SLIK_LUNAS=" + std::to_string(excl.size()) + " rek");

  const std::string kredit = db::QuoteIdent(db_utama_, "kredit");
  std::string sql;
  std::vector<db::Value> params;
  std::string debius_date;
  if (gen2) {
    const std::string hist = db::QuoteIdent(db_utama_, "kredit_history");
    std::string h;
    try {
      db::CancellableConn c(args_.pool, ctx.stop_token(),
                            ctx.DeadlineWithin(std::chrono::minutes(5)));
      // The newest positions at or before the report date: if January ends without an entry for
      // the 31st, those of the 30th are used. MAX over no rows gives one row holding NULL, hence
      // the test of the cell as well.
      auto rs = c->Query("SELECT MAX(tanggal) FROM " + hist + " WHERE tanggal <= ?", {report_date});
      if (!rs.rows.empty() && rs.rows[0][0]) h = Trim(*rs.rows[0][0]);
    } catch (const std::exception& e) {
      ctx.Check();
      throw Wrap("Gagal membaca tanggal kredit_history", e);
    }
    if (h.empty()) {
      ROVALT_LOG("⚠️ [TablePrep] Tidak ada data kredit_history untuk {} — skip periode ini.",
                 periode);
      return;
    }
    // Leaves the plain date when the column returns a time with it.
    if (h.size() > 10) h.resize(10);
    // The date's positions are read from their index in date order, the history itself not
    // touched (the loans first would fetch one history page per loan): the join starts there.
    static constexpr service::CoreIndex kPositions[] = {service::kIdxKreditHistTgl};
    service::EnsureCoreIndexes(ctx, args_.pool, db_utama_, kPositions, "SLIK");
    // Naming an absent column would fail the whole query, so each optional one is looked up first:
    // the position's value, then the loan's, then a constant.
    const std::string resch = Has(args_.pool, db_utama_, "kredit_history", "reschedulling")
                                  ? "COALESCE(h.reschedulling, 0)"
                              : Has(args_.pool, db_utama_, "kredit", "reschedulling")
                                  ? "COALESCE(k.reschedulling, 0)"
                                  : "0";
    // A NULL ceiling also falls back on the original loan amount, not only an absent column.
    const std::string ceiling = Has(args_.pool, db_utama_, "kredit_history", "plafond")
                                    ? "COALESCE(h.plafond, k.jml_pinjaman)"
                                : Has(args_.pool, db_utama_, "kredit", "plafond")
                                    ? "COALESCE(k.plafond, k.jml_pinjaman)"
                                    : "k.jml_pinjaman";
    // saldo_bank is taken only when baki_debet is absent. With neither column the query names
    // baki_debet and fails, and that error ends this period.
    const std::string balance = !Has(args_.pool, db_utama_, "kredit_history", "baki_debet") &&
                                        Has(args_.pool, db_utama_, "kredit_history", "saldo_bank")
                                    ? "h.saldo_bank"
                                    : "h.baki_debet";
    const std::string denda =
        Has(args_.pool, db_utama_, "kredit_history", "denda") ? "h.denda" : "0";
    // The aliases are the names NominativeRules::Convert reads; a misspelt one would read as NULL
    // and be written as 0 or "" without an error. Balances of 0 are left in on purpose of the
    // rules, which keep some of them. STRAIGHT_JOIN makes MySQL read h first, as the date index
    // needs.
    sql = "SELECT k.no_rekening, COALESCE(k.no_rekening_slik, '') AS no_rekening_slik, "
          "k.nasabah_id, k.jml_pinjaman, k.type_kredit, k.flag_pelunasan, k.kode_kantor, " +
          balance + " AS saldo_nomin, " + ceiling +
          " AS plafond, h.tunggakan_pokok, h.tunggakan_bunga, h.ft_pokok, h.ft_bunga, h.ft_jt, "
          "h.kolektibilitas, h.my_kolek_number, " + resch +
          " AS reschedulling, h.hari_menunggak_pokok, h.hari_menunggak_bunga, h.tgl_mulai_macet, " +
          denda + " AS denda FROM " + hist + " h STRAIGHT_JOIN " + kredit +
          " k ON k.no_rekening = h.no_rekening WHERE h.tanggal = ? AND " + filter +
          " ORDER BY k.no_rekening";
    params = {h};
    // Write-offs are counted up to the date of the positions found, which may lie before the month
    // end.
    debius_date = h;
  } else {
    // SnapshotNameOf takes substr(4) of the period, which throws on a shorter text.
    if (periode.size() < 4) {
      // No snapshot name can be formed: treated like a month without a snapshot.
      ROVALT_LOG("⚠️ [TablePrep] Tidak ada tabel RE untuk {} — skip periode ini.", periode);
      return;
    }
    const tableprep::SnapshotName name = tableprep::SnapshotNameOf(periode, end);
    const std::string snap_db =
        Trim(Setting("LBI_METODE_PERHITUNGAN")) == "RE Folder" ? db_utama_ + "_re" : db_utama_;
    std::string table;
    try {
      // The exact name is tried first, which is the normal case; the search below runs only when
      // that table does not exist.
      auto rs = args_.pool->Query(
          "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? AND "
          "table_name = ?",
          {snap_db, name.wanted});
      if (!rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0") {
        table = name.wanted;
      } else {
        // For six digits of year, month and day, text order is date order within a century:
        // kredit_231231 sorts before kredit_240131. Descending order makes the first acceptable
        // row the newest. In LIKE the underscore matches any character, so other names come back
        // too.
        rs = args_.pool->Query(
            "SELECT table_name FROM information_schema.tables WHERE table_schema = ? AND "
            "table_name LIKE 'kredit_%' AND table_name <= ? ORDER BY table_name DESC",
            {snap_db, name.wanted});
        for (const auto& row : rs.rows) {
          // Only a month-end snapshot of the same shape compares as a date: another name
          // (kredit_20260131, kreditbaru) could be any month, a later one too.
          if (!row[0] || !tableprep::IsShortSnapshotName(*row[0])) continue;
          // The name comes from the database and goes into SQL text, so it has to pass this test;
          // a rejected one is logged and the next older one is tried.
          if (IsSafeName(*row[0])) {
            table = *row[0];
            break;
          }
          ROVALT_LOG("⚠️ [TablePrep] Tabel snapshot dilewati (karakter tidak valid): {}", *row[0]);
        }
      }
    } catch (const std::exception& e) {
      ctx.Check();
      throw Wrap("Gagal mencari tabel snapshot kredit", e);
    }
    if (table.empty()) {
      ROVALT_LOG("⚠️ [TablePrep] Tidak ada tabel RE untuk {} — skip periode ini.", periode);
      return;
    }
    const char* t = table.c_str();
    const std::string resch = Has(args_.pool, snap_db, t, "reschedulling")
                                  ? "COALESCE(s.reschedulling, 0)"
                              : Has(args_.pool, db_utama_, "kredit", "reschedulling")
                                  ? "COALESCE(k.reschedulling, 0)"
                                  : "0";
    const std::string ceiling = Has(args_.pool, snap_db, t, "plafond")
                                    ? "COALESCE(s.plafond, k.jml_pinjaman)"
                                : Has(args_.pool, db_utama_, "kredit", "plafond")
                                    ? "COALESCE(k.plafond, k.jml_pinjaman)"
                                    : "k.jml_pinjaman";
    const std::string balance =
        !Has(args_.pool, snap_db, t, "baki_debet") && Has(args_.pool, snap_db, t, "saldo_bank")
            ? "s.saldo_bank"
            : "s.baki_debet";
    // Snapshot tables spell the arrears days in two ways; both end up under the jml_hari names,
    // which Convert reads when it is not on the history source.
    const std::string days_p = Has(args_.pool, snap_db, t, "jml_hari_pokok") ? "s.jml_hari_pokok"
                               : Has(args_.pool, snap_db, t, "hari_menunggak_pokok")
                                   ? "s.hari_menunggak_pokok"
                                   : "0";
    const std::string days_b = Has(args_.pool, snap_db, t, "jml_hari_bunga") ? "s.jml_hari_bunga"
                               : Has(args_.pool, snap_db, t, "hari_menunggak_bunga")
                                   ? "s.hari_menunggak_bunga"
                                   : "0";
    const std::string macet =
        Has(args_.pool, snap_db, t, "tgl_mulai_macet") ? "s.tgl_mulai_macet" : "NULL";
    // flag_pelunasan and denda are absent because Convert reads them only on the history source.
    // The query already drops balances of 0 or less, so the excluded and Saldo<=0 counts stay 0
    // here.
    sql = "SELECT k.no_rekening, COALESCE(k.no_rekening_slik, '') AS no_rekening_slik, "
          "k.nasabah_id, k.jml_pinjaman, k.type_kredit, k.kode_kantor, " +
          balance + " AS saldo_nomin, " + ceiling +
          " AS plafond, s.tunggakan_pokok, s.tunggakan_bunga, s.ft_pokok, s.ft_bunga, s.ft_jt, "
          "s.kolektibilitas, s.my_kolek_number, " + resch + " AS reschedulling, " + days_p +
          " AS jml_hari_pokok, " + days_b + " AS jml_hari_bunga, " + macet +
          " AS tgl_mulai_macet FROM " + kredit + " k JOIN " + db::QuoteIdent(snap_db, table) +
          " s ON s.no_rekening = k.no_rekening WHERE " + balance +
          " > 0 ORDER BY k.no_rekening";
    debius_date = report_date;
  }

  const std::string nomi = ReportTable(prefix, "_slik_nomi");
  // Reset for each period, so the log line below and the counters left after the run do not mix
  // two months.
  counters_ = {};
  tableprep::NominativeRules rules(gen2, excl);
  const auto stream_start = std::chrono::steady_clock::now();
  tableprep::StreamInto(
      ctx, args_.pool, sql, params, "INSERT INTO " + nomi + kNomiColumns + " VALUES ", 17,
      [&](const tableprep::SourceRow& row, std::vector<db::Value>& out) {
        return rules.Convert(row, out, counters_);
      },
      "Gagal membaca data nominatif SLIK", "Gagal menyimpan data nominatif SLIK");
  counters_.stream_seconds = SecondsSince(stream_start);

  Log(ctx, "📊 [" + prefix + "] Dibaca=" + std::to_string(counters_.read) +
               ", Masuk slik_nomi=" + std::to_string(counters_.inserted) +
               ", Excluded(SLIK_LUNAS)=" + std::to_string(counters_.excluded) +
               ", Saldo<=0=" + std::to_string(counters_.not_positive) +
               ", ScanErr=" + std::to_string(counters_.scan_err));

  // Negative days and the collectibility number are settled in the row rules above, before the
  // insert, so no correcting UPDATE has to pass over the table afterwards.
  const auto debius_start = std::chrono::steady_clock::now();
  // Its read and write failures are logged inside, so a month without write-off data still keeps
  // its nominative rows.
  insertDebiusData(ctx, prefix, debius_date, &excl);
  counters_.debius_seconds = SecondsSince(debius_start);
  // Comes after the copy has committed, since the mapping reads and changes the rows through other
  // connections.
  MapOfficeCodes(ctx, nomi);
}

// Sums write-offs and later collections per account up to and including tanggal and keeps the
// accounts with something still open. A null exclusion keeps all of those.
void TablePrepWorker::insertDebiusData(const Context& ctx, const std::string& prefix,
                                       const std::string& tanggal, const ExclusionSet* exclusion) {
  ctx.Check();
  // The write-off codes are a few hundred of a bank's transactions: read through their index,
  // not through every account's transactions.
  static constexpr service::CoreIndex kIndexes[] = {service::kIdxKretransKodeTgl};
  service::EnsureCoreIndexes(ctx, args_.pool, db_utama_, kIndexes, "SLIK");
  const std::string from = Trim(Setting("SYS_SETTING_PERHITUNGAN_SLIK_DEBIUS_DARI_TANGGAL"));
  const char* c = "t.my_kode_trans";
  // Two code ranges count as written off, 800 to 899 and 81 to 89: 850 and 85 match, 80 does not.
  // Collections follow the same pattern with 900 to 999 and 91 to 99.
  const std::string off = "(" + Range(c, 800, 900) + " OR (" + Range(c, 80, 90) + " AND " + c +
                          " <> 80))";
  const std::string back = "(" + Range(c, 900, 1000) + " OR (" + Range(c, 90, 100) + " AND " +
                           c + " <> 90))";
  // A CASE without ELSE gives NULL, which SUM skips, and COALESCE makes 0 of an account with no
  // matching row. The bound "before the next day" includes transactions with a time on the last
  // day.
  std::string sql =
      "SELECT k.no_rekening, MAX(t.tgl_trans) AS tgl_debius, "
      "COALESCE(SUM(CASE WHEN " + off + " THEN t.pokok END), 0) AS jml_debius, "
      "COALESCE(SUM(CASE WHEN " + back + " THEN t.pokok END), 0) AS angs_debius, "
      "MAX(k.kode_kantor) AS kode_kantor FROM " + db::QuoteIdent(db_utama_, "kretrans") +
      " t JOIN " + db::QuoteIdent(db_utama_, "kredit") +
      " k ON k.no_rekening = t.no_rekening WHERE t.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY)";
  std::vector<db::Value> params = {tanggal};
  // The clause and its value are added together, after the end date, so the placeholders and
  // params stay in step.
  if (!from.empty()) {
    sql += " AND t.tgl_trans >= ?";
    params.push_back(from);
  }
  // HAVING compares the two sums: 1000 written off and 300 collected stays, 1000 and 1000 drops
  // out.
  sql += " AND (" + off + " OR " + back + ") GROUP BY k.no_rekening HAVING "
         "COALESCE(SUM(CASE WHEN " + off + " THEN t.pokok END), 0) - "
         "COALESCE(SUM(CASE WHEN " + back + " THEN t.pokok END), 0) > 0";
  const std::string table = ReportTable(prefix, "_slik_debius");
  try {
    tableprep::StreamInto(
        ctx, args_.pool, sql, params, "INSERT INTO " + table + kDebiusColumns + " VALUES ", 6,
        [&](const tableprep::SourceRow& row, std::vector<db::Value>& out) {
          return tableprep::DebiusRow(row, exclusion, out);
        },
        "Gagal membaca data debius", "Gagal menyimpan data debius");
  } catch (const std::exception& e) {
    // Apart from a stop, a failure costs only this table's rows: StreamInto commits nothing, so
    // the table stays empty and the report goes on.
    ctx.Check();
    ROVALT_LOG("⚠️ [TablePrep] {} ({})", e.what(), prefix);
  }
  MapOfficeCodes(ctx, table);
}

// Fills the nominative table with loans that had a qualifying payment within the range and no
// principal left at its end. The rows carry LunasRow's constants, not the figures of a position.
void TablePrepWorker::processPeriodeLunasSaja(const Context& ctx, const std::string& periode,
                                              const std::string& prefix, const std::string& mulai,
                                              const std::string& selesai) {
  (void)periode;
  prepareTempTables(ctx, prefix);
  const std::string filter =
      Upper(Trim(Setting("APP_SLIK_SETTING_KREDIT_CHANELLING_DILAPORKAN"))) == "TIDAK"
          ? "k.no_rekening <> '' AND COALESCE(TRIM(k.kode_chanelling), '') IN ('', '000')"
          : "k.no_rekening <> ''";
  // Supplies a further condition for the WHERE part together with its values; both are placed
  // last, behind the placeholders of the main query.
  const SqlClause snapshot = BuildSnapshotBakiDebetExclusionClause(
      ctx, args_.pool, db_utama_, selesai,
      {Setting("LBI_VARIAN_QXB"), Setting("SYS_KODE_VARIAN_QXB"), Setting("OBX_VARIAN_QXB")});
  ctx.Check();
  const std::string kt = db::QuoteIdent(db_utama_, "kretrans");
  // The payments (t) and the principal position (p) read the same table, each under its own alias,
  // so the ranges need the matching prefix.
  const char* t = "t.my_kode_trans";
  const char* p = "p.my_kode_trans";
  // Accounts match trimmed or without leading zeros; the second form covers the first, so the
  // principal position is summed once per such key instead of once per candidate.
  const std::string sql =
      "SELECT k.no_rekening, k.nasabah_id, k.jml_pinjaman, k.type_kredit, k.kode_kantor FROM " +
      db::QuoteIdent(db_utama_, "kredit") + " k WHERE " + filter +
      " AND k.no_rekening IN (SELECT c.no_rekening FROM (SELECT DISTINCT t.no_rekening, "
      "TRIM(LEADING '0' FROM TRIM(t.no_rekening)) AS akey FROM " + kt +
      " t WHERE t.tgl_trans >= ? AND t.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY) AND t.pokok > 0 "
      "AND (" + Range(t, 300, 400) + " OR " + Range(t, 900, 1000) +
      " OR UPPER(t.keterangan) LIKE '%PELUNASAN%' OR UPPER(t.keterangan) LIKE '%LUNAS%' OR "
      "UPPER(t.keterangan) LIKE '%PLNS%')) c LEFT JOIN (SELECT TRIM(LEADING '0' FROM "
      "TRIM(p.no_rekening)) AS akey, SUM(CASE WHEN " + Range(p, 100, 200) +
      " THEN p.pokok ELSE -p.pokok END) AS posisi FROM " + kt +
      " p WHERE p.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY) AND (" + Range(p, 100, 200) + " OR " +
      Range(p, 300, 400) + " OR " + Range(p, 900, 1000) +
      ") GROUP BY akey) q ON q.akey = c.akey WHERE COALESCE(q.posisi, 0) <= 0) " + snapshot.sql +
      " ORDER BY k.no_rekening";
  // Order of the placeholders: start and end of the payment range, then the cut-off of the
  // position. Codes 100 to 199 add principal, 300 to 399 and 900 to 999 subtract it: 1000 out and
  // 1000 back gives 0 and the loan is taken. An account with no such rows counts as 0 too.
  std::vector<db::Value> params = {mulai, selesai, selesai};
  params.insert(params.end(), snapshot.params.begin(), snapshot.params.end());

  const std::string nomi = ReportTable(prefix, "_slik_nomi");
  counters_ = {};
  tableprep::StreamInto(
      ctx, args_.pool, sql, params, "INSERT INTO " + nomi + kNomiColumns + " VALUES ", 17,
      [&](const tableprep::SourceRow& row, std::vector<db::Value>& out) {
        // Counted here because LunasRow, unlike NominativeRules::Convert, keeps no counts; each
        // row read is also written.
        ++counters_.read;
        tableprep::LunasRow(row, out);
        ++counters_.inserted;
        return true;
      },
      "Gagal membaca data kredit lunas", "Gagal menyimpan data nominatif SLIK");
  MapOfficeCodes(ctx, nomi);
  // No exclusion: the set is made of accounts from paid-off reports, the very kind this report is
  // about.
  insertDebiusData(ctx, prefix, selesai, nullptr);
}

// Collects the transactions that count as restructuring up to the report date. It works on the
// report's own prefix only; the month before gets no such table.
void TablePrepWorker::processRestrukturisasi(const Context& ctx) {
  const auto end = MonthEnd(args_.periode);
  const std::string report_date = end ? utils::YYYYMMDDStrip(*end) : Today();
  ctx.Check();
  const std::string rest = ReportTable(args_.prefix_table, "_slik_rest");
  DropAndCreate(ctx, args_.pool, rest, kRestDdl);

  std::string pojk_text = Trim(Setting("KRE_SETTING_TGL_BERLAKU_POJK_34_11"));
  if (pojk_text.empty()) pojk_text = "31/03/2021";
  // The same date as the default text above, kept when the setting cannot be parsed.
  std::tuple<int, int, int> pojk{2021, 3, 31};
  try {
    const utils::DateTime d = utils::ParseFlexibleDate(pojk_text);
    pojk = {d.year, d.month, d.day};
  } catch (const std::exception&) {
    // An unreadable setting keeps the regulation's own date.
  }
  // Tuples compare year, then month, then day, so (2021, 4, 30) is greater than (2021, 3, 31).
  // Without a month end the parts come from Today(), whose fixed layout the substr positions rely
  // on.
  const std::tuple<int, int, int> report =
      end ? std::make_tuple(end->year, end->month, end->day)
          : std::make_tuple(std::stoi(report_date.substr(0, 4)), std::stoi(report_date.substr(5, 2)),
                            std::stoi(report_date.substr(8, 2)));

  const char* c = "t.my_kode_trans";
  std::string codes = Range(c, 60, 70);
  // Top-ups are left out unless the setting says TIDAK; an empty setting leaves them out, and the
  // variant named here does so whatever the setting says. When they count, codes 80 to 89 are
  // added.
  const bool top_up_out =
      Trim(Setting("SYS_KODE_VARIAN_QXB")) == "BPR_ZEMOTARUX" ||
      !EqualsNoCase(Trim(Setting("KRE_SETTING_SLIK_TOP_UP_TIDAK_MASUK_RESTRUK")), "TIDAK");
  if (!top_up_out) codes += " OR " + Range(c, 80, 90);
  if (Trim(Setting("KRE_SETTING_SLIK_DENGAN_PERPANJANGAN_RK_30")) == "YA")
    codes += " OR " + Range(c, 30, 40);
  // Selected and inserted within the server by one statement, as no row rule has to run in the
  // program.
  std::string sql = "INSERT INTO " + rest +
                    " (`kretrans_id`, `no_rekening`, `tgl_trans`) SELECT t.kretrans_id, "
                    "t.no_rekening, DATE(t.tgl_trans) FROM " +
                    db::QuoteIdent(db_utama_, "kretrans") + " t WHERE (" + codes +
                    ") AND t.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY)";
  // Applies only after the date, not on it. The IS NULL test is needed because NULL <> '069' is
  // not true in SQL and would drop transactions without a code.
  if (report > pojk && Trim(Setting("KRE_SETTING_SLIK_RELAKSASI_MASUK_RESTRUK")) != "YA")
    sql += " AND (t.kode_trans IS NULL OR t.kode_trans <> '069')";
  ctx.Check();
  try {
    ExecStoppable(ctx, args_.pool, sql, {report_date});
  } catch (const std::exception& e) {
    // Other failures are logged only, so the run still finishes, with the table left as
    // DropAndCreate made it.
    ctx.Check();
    ROVALT_LOG("⚠️ [TablePrep] Gagal mengisi {}: {}", rest, e.what());
  }
}

}  // namespace rovalt::slik::pipeline
