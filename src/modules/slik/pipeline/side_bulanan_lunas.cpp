/*
 * Adds to a monthly report the accounts of last month's nominative table that are missing from
 * this month's or have no balance left in it. When last month's table already exists,
 * readLaporanBulananLunasAhead runs the comparison early and keeps the rows, or the failure, for
 * later. processLaporanBulananLunas then builds those rows, or else finds or builds the table and
 * streams the comparison itself. Both ways go through StreamComparison, so they select the same
 * accounts by the same rules.
 */
#include "modules/slik/pipeline/side_bulanan_lunas.h"

#include <algorithm>
#include <unordered_set>

#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/perhitungan_worker.h"
#include "modules/slik/pipeline/slik_periode.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

// Each report adds its own NOT EXISTS to the comparison query, so this bounds the length of the
// statement.
constexpr std::size_t kRangeReports = 20;

// Prefixes of register rows matching `where` (bound `params`), newest first when `newest`;
// the legacy `prefix_tabel` stands in where `prefix_table` is NULL. Unsafe names are dropped;
// a failed read gives nothing.
std::vector<std::string> RegisterPrefixes(const Context& ctx, const db::PoolPtr& pool,
                                          const std::string& reg, const std::string& where,
                                          const std::vector<db::Value>& params,
                                          const std::string& order) {
  std::vector<std::string> out;
  // The second expression is for a register without the legacy column, where the first query
  // fails. A query that succeeds ends the loop even when it finds no rows.
  for (const char* expr : {"COALESCE(prefix_table, prefix_tabel)", "prefix_table"}) {
    ctx.Check();
    try {
      auto rs = pool->Query("SELECT " + std::string(expr) + " AS p FROM " + reg + " WHERE " +
                                where + " ORDER BY " + order,
                            params);
      for (const auto& r : rs.rows)
        if (r[0] && !Trim(*r[0]).empty() && IsSafeName(Trim(*r[0])))
          out.push_back(Trim(*r[0]));
      return out;
    } catch (const std::exception&) {
      ctx.Check();
    }
  }
  return out;
}

// The previous month's nominative table (back-quoted), found or built; "" when neither.
std::string PreviousNominative(const Context& ctx, const SideArgs& a, const std::string& prev) {
  const db::PoolPtr& pool = a.step.pool;
  const std::string& rep = a.step.db_pelaporan;
  // For a previous month of "202312" this is "202312_0_slik_nomi", the name tried first and also
  // the one built below.
  const std::string name = prev + "_0_slik_nomi";
  if (TableExists(ctx, pool, rep, name)) return db::QuoteIdent(rep, name);
  for (const std::string& reg :
       {db::QuoteIdent(a.db_utama, "status_pelaporan"), db::QuoteIdent(rep, "status_pelaporan")}) {
    const auto found = RegisterPrefixes(ctx, pool, reg, "kode_laporan = 'SLIK' AND periode = ?",
                                        {prev}, "id DESC");
    // The first register with a match decides, and only its newest row is looked at. If that row's
    // table does not exist, the search stops and the table is built.
    if (found.empty()) continue;
    if (TableExists(ctx, pool, rep, found[0] + "_slik_nomi"))
      return db::QuoteIdent(rep, found[0] + "_slik_nomi");
    break;
  }
  a.Log("⚠️ [SLIK Bulanan Lunas] Tabel bulan lalu " + name +
        " tidak ditemukan. Membangun tabel nominatif bulan lalu secara otomatis...");
  if (a.step.store)
    a.step.store->Update(kPerhitunganCode, "processing", 71,
                         "⏳ Menyiapkan tabel nominatif bulan lalu (" + name + ")...");
  // Works on a copy, so the period, prefix and debius switch of the running report stay as they
  // are.
  StepArgs prep = a.step;
  prep.periode = prev;
  prep.prefix_table = prev + "_0";
  prep.hitung_debius = "TIDAK";
  try {
    TablePrepWorker(prep).processPeriode(ctx, prev, prev + "_0");
  } catch (const std::exception& e) {
    // A failed build is not an error for the report: the empty name makes the caller log zero
    // accounts and finish. A stop still ends the run.
    ctx.Check();
    a.Log("⚠️ [SLIK Bulanan Lunas] Gagal membangun tabel nominatif bulan lalu (" + name +
          "): " + e.what());
    return "";
  }
  // The build returning normally is not taken as proof; the comparison would fail on a table that
  // is not there.
  if (!TableExists(ctx, pool, rep, name)) return "";
  const std::string table = db::QuoteIdent(rep, name);
  a.Log("✅ [SLIK Bulanan Lunas] Berhasil membangun tabel nominatif bulan lalu: " + table);
  for (const std::string& reg :
       {db::QuoteIdent(a.db_utama, "status_pelaporan"), db::QuoteIdent(rep, "status_pelaporan")}) {
    try {
      // IGNORE keeps a row that already holds the same unique key. A failure is only logged,
      // because the table itself is ready for use by then.
      pool->Exec("INSERT IGNORE INTO " + reg +
                     " (kode_laporan, periode, jenis_pelaporan, prefix_table, status_lapor, "
                     "tanggal_dibuat) VALUES ('SLIK', ?, '0', ?, 'SELESAI', NOW())",
                 {prev, prev + "_0"});
    } catch (const std::exception& e) {
      ctx.Check();
      ROVALT_LOG("⚠️ [SLIK Bulanan Lunas] Gagal mendaftarkan {}: {}", prev, e.what());
    }
  }
  return table;
}

}  // namespace

namespace {

// Streams the comparison of `prev_nomi` (back-quoted) with this month's table to `fn`: each
// account once, in query order, the excluded left out, marked paid off. Logs and throws what
// the read throws.
void StreamComparison(const Context& ctx, const SideArgs& a, const std::string& prev_nomi,
                      const std::function<void(SlikRow&)>& fn) {
  const db::PoolPtr& pool = a.step.pool;
  const std::string& rep = a.step.db_pelaporan;
  const std::string cur_nomi = a.Rep("slik_nomi");

  // Loans a paid-off range report has reported (its F01 table), of the first 20 such reports.
  std::vector<std::string> ranges;
  // The same prefix can stand in both registers, hence the duplicate test. The reporting register
  // is read first, so its reports take the places under the limit first.
  for (const std::string& reg :
       {db::QuoteIdent(rep, "status_pelaporan"), db::QuoteIdent(a.db_utama, "status_pelaporan")})
    for (const std::string& p :
         RegisterPrefixes(ctx, pool, reg,
                          "kode_laporan = 'SLIK_LUNAS' OR prefix_table LIKE '%_LUNAS%'", {}, "id"))
      if (std::find(ranges.begin(), ranges.end(), p) == ranges.end()) ranges.push_back(p);
  if (ranges.size() > kRangeReports) ranges.resize(kRangeReports);
  // Reports without an F01 table are passed over, since naming a missing table would fail the
  // whole statement. The names are spliced in, which relies on the IsSafeName filter in
  // RegisterPrefixes.
  std::string range_out;
  for (const std::string& p : ranges)
    if (TableExists(ctx, pool, rep, p + "_slik_f01"))
      range_out += " AND NOT EXISTS (SELECT 1 FROM " + db::QuoteIdent(rep, p + "_slik_f01") +
                   " x WHERE COALESCE(x.no_rekening_cbs, x.no_rekening) = k.no_rekening)";

  const std::string end = a.EndText();
  // Keeps "2024-01-" of "2024-01-31" and adds "01", giving the first day of the reported month.
  const std::string first = end.substr(0, 8) + "01";
  const std::string cols = SideHeadColumns(ctx, a, "'02'");
  // Balance and arrears are literal zeros, while collectibility, frequencies and ceiling come from
  // last month's row `t`, because a paid-off account may have no row this month.
  const std::string closing =
      std::string(kSideClosingDebtor) + "t.kolektibilitas, 0 AS baki_debet, 0 AS tunggakan_pokok, "
      "0 AS tunggakan_bunga, 0 AS lama_tunggakan, t.ft_pokok, t.ft_bunga, t.ft_jt, "
      "k.tanggal_kondisi, t.plafond, k.type_kredit, k.debius, t.tgl_mulai_macet, "
      "k.slik_kode_jenis_suku_bunga";
  const std::string kretrans = a.Core("kretrans");
  // An account that is in last month's table passes when this month's has no row for it or a
  // balance of 0 or NULL; one that still owes 100 does not. Transactions coded 800 to 899 within
  // the month rule it out, and so does an F01 row in one of the range reports. The two
  // placeholders of that month test take `first` and `end` in this order.
  const std::string sql =
      "SELECT " + cols + a.deed + closing +
      ExtraInputColumns(ctx, pool, a.db_utama, prev_nomi, "t") +
      ", lp.tgl_trans_lunas FROM " + a.Core("kredit") + " k JOIN " + a.Core("nasabah") +
      " n ON k.nasabah_id = n.nasabah_id JOIN " + prev_nomi +
      " t ON k.no_rekening = t.no_rekening LEFT JOIN " + cur_nomi +
      // Last month's accounts' pay-off dates, grouped after one pass over the transactions
      // (SQL_BIG_RESULT) rather than a row lookup per transaction through the account index.
      " l ON l.no_rekening = t.no_rekening LEFT JOIN (SELECT SQL_BIG_RESULT p.no_rekening, "
      "MAX(p.tgl_trans) AS tgl_trans_lunas FROM " + kretrans + " p WHERE " + PelunasanWhere("p") +
      " AND p.no_rekening IN (SELECT no_rekening FROM " + prev_nomi +
      ") GROUP BY p.no_rekening) lp ON lp.no_rekening = k.no_rekening WHERE (l.no_rekening IS "
      "NULL OR COALESCE(l.baki_debet, 0) = 0) AND NOT EXISTS (SELECT 1 FROM " + kretrans +
      " w WHERE w.no_rekening = k.no_rekening AND w.my_kode_trans >= 800 AND w.my_kode_trans < "
      "900 AND w.tgl_trans >= ? AND w.tgl_trans <= ?)" + range_out +
      " ORDER BY n.nasabah_id, k.no_rekening";

  std::unordered_set<std::string> seen;
  StreamRows(ctx, pool, "Gagal memproses laporan bulanan lunas", sql, {first, end},
             [&](SlikRow& row) {
               // The trimmed number is the key for both the duplicate and the exclusion test, so
               // padding does not make one account count twice.
               const std::string rek = Trim(utils::GetString(row, "no_rekening"));
               if (rek.empty() || seen.count(rek)) return;
               if (a.exclusion &&
                   IsAccountExcluded(*a.exclusion, rek, utils::GetString(row, "no_rekening_slik")))
                 return;
               seen.insert(rek);
               // Sets condition and balance on the row itself, so whatever the query returned, the
               // builder gets a paid-off account with nothing owed.
               row["slik_kode_kondisi"] = utils::DbValue::Text("02");
               row["baki_debet"] = utils::DbValue::Int(0);
               fn(row);
             });
}

void LogQueryError(const SideArgs& a, const std::exception& e) {
  a.Log("❌ [SLIK Bulanan Lunas] Query perbandingan nominatif error: " + std::string(e.what()));
}

}  // namespace

BulananLunasAhead readLaporanBulananLunasAhead(const Context& ctx, const SideArgs& a) {
  BulananLunasAhead out;
  const std::string name = GetPrevPeriode(a.step.periode) + "_0_slik_nomi";
  // Leaves `taken` false, so the search for another table or its building, which write to the
  // database, are left to processLaporanBulananLunas.
  if (!TableExists(ctx, a.step.pool, a.step.db_pelaporan, name)) return out;
  // Set before the read, so a failed read counts as taken too: its failure is reported later and
  // the query is not run again.
  out.taken = true;
  try {
    StreamComparison(ctx, a, db::QuoteIdent(a.step.db_pelaporan, name),
                     [&](SlikRow& row) { out.rows.push_back(std::move(row)); });
  } catch (...) {
    // Rows collected before the failure are dropped, and the exception is stored so that it
    // surfaces in the phase's own turn.
    out.rows.clear();
    out.failure = std::current_exception();
  }
  return out;
}

void processLaporanBulananLunas(const Context& ctx, const SideArgs& a, BulananLunasAhead* ahead) {
  const bool f06_ya = SideIsYa(a.f06_ke_f01);
  std::size_t reported = 0;
  auto report = [&](SlikRow& row) {
    ++reported;
    // Facility "0600" goes to F06 unless the setting sends F06 to F01; with "YA" the same account
    // is reported as F01, like the other facilities.
    const std::string facility =
        !f06_ya && utils::GetString(row, "jenis_fasilitas") == "0600" ? "F06" : "F01";
    BuildReportedRow(ctx, a, row, "Lunas", facility, facility, {false, true, false}, 0);
  };
  if (ahead && ahead->taken) {
    if (ahead->failure) {
      // Checked first, so that a stopped run ends with the stop error and is not logged as a query
      // error.
      ctx.Check();
      try {
        // Rethrowing inside a try gives the handler the message to log, and the bare throw passes
        // the exception on with its original type.
        std::rethrow_exception(ahead->failure);
      } catch (const std::exception& e) {
        LogQueryError(a, e);
        throw;
      }
    }
    for (SlikRow& row : ahead->rows) report(row);
  } else {
    // Reached when the early read found no table under the standard name, or when no early result
    // was passed in.
    const std::string prev_nomi = PreviousNominative(ctx, a, GetPrevPeriode(a.step.periode));
    if (prev_nomi.empty()) {
      a.Log("✅ [SLIK Bulanan Lunas] Sukses memproses total 0 rekening lunas");
      return;
    }
    try {
      // Here each row is reported as it arrives from the query, without being collected first.
      StreamComparison(ctx, a, prev_nomi, report);
    } catch (const std::exception& e) {
      ctx.Check();
      LogQueryError(a, e);
      throw;
    }
  }
  a.Log("✅ [SLIK Bulanan Lunas] Sukses memproses total " + std::to_string(reported) +
        " rekening lunas");
}

}  // namespace rovalt::slik::pipeline
