/*
 * Selects the paid-off loans with one SQL statement and streams each row to BuildReportedRow.
 * Before that it sees to the tables the statement joins: the write-off table is created when
 * missing, and the nominative table is filled by TablePrepWorker when it has no rows. The small
 * helpers return SQL text for comparing account numbers and code ranges, and the bound values must
 * follow the order of the placeholders in the assembled text. Failing to create the write-off
 * table is only logged, while a failed preparation or selection ends in an Error.
 */
#include "modules/slik/pipeline/side_lunas_saja.h"

#include "modules/slik/pipeline/slik_main_query.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "pkg/logger/logger.h"

namespace rovalt::slik::pipeline {

namespace {

// Two account numbers match when equal after trimming spaces or after dropping leading zeros.
std::string Match(const std::string& x, const std::string& y) {
  // '00123' meets '123' through the second test and ' 123' meets it through the first.
  return "(TRIM(" + x + ") = TRIM(" + y + ") OR TRIM(LEADING '0' FROM " + x +
         ") = TRIM(LEADING '0' FROM " + y + "))";
}
// The key both forms of a number meet under, for pre-grouped joins.
std::string Key(const std::string& x) { return "TRIM(LEADING '0' FROM TRIM(" + x + "))"; }

// Hundreds(c, 3) covers 300 up to but not including 400. The outer brackets keep the AND together
// when the text is joined with OR.
std::string Hundreds(const std::string& c, int h) {
  return "(" + c + " >= " + std::to_string(h * 100) + " AND " + c + " < " +
         std::to_string(h * 100 + 100) + ")";
}

}  // namespace

void processLunasSaja(const Context& ctx, const SideArgs& a, const std::string& mulai,
                      const std::string& selesai) {
  const std::string what = "Gagal memproses SLIK Lunas";
  const db::PoolPtr& pool = a.step.pool;
  const std::string nomi = a.Rep("slik_nomi"), debius = a.Rep("slik_debius");

  try {
    ctx.Check();
    // The selection joins this table to leave out written-off accounts, so it has to exist; an
    // empty one leaves out nobody.
    pool->Exec("CREATE TABLE IF NOT EXISTS " + debius +
               " (no_rekening VARCHAR(30) PRIMARY KEY) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  } catch (const std::exception& e) {
    ctx.Check();
    ROVALT_LOG("⚠️ [SLIK Lunas Saja] Gagal membuat {}: {}", debius, e.what());
  }
  int64_t count = 0;
  try {
    ctx.Check();
    auto rs = pool->Query("SELECT COUNT(*) FROM " + nomi);
    // No row or a NULL counts as 0, as does a failed query below, so a missing table leads to the
    // preparation just as an empty one does.
    count = rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
    ctx.Check();
    count = 0;
  }
  if (count == 0) {
    a.Log("⚠️ [SLIK Lunas Saja] Tabel " + nomi +
          " belum ada / kosong. Mempersiapkan data nominatif lunas otomatis...");
    // Changed on a copy, so the caller's own step arguments keep their hitung_debius.
    StepArgs prep = a.step;
    prep.hitung_debius = "TIDAK";
    try {
      TablePrepWorker(prep).processPeriodeLunasSaja(ctx, a.step.periode, a.step.prefix_table,
                                                     mulai, selesai);
    } catch (const std::exception& e) {
      ctx.Check();
      throw Error(what + ": " + e.what());
    }
  }

  // The pay-off subquery's pre-grouped principal comes first in the text, then its range.
  std::vector<db::Value> params{selesai, mulai, selesai};
  const SqlClause snapshot = BuildSnapshotBakiDebetExclusionClause(
      ctx, pool, a.db_utama, selesai,
      {a.Setting("LBI_VARIAN_QXB"), a.Setting("SYS_KODE_VARIAN_QXB"),
       a.Setting("OBX_VARIAN_QXB")});
  // The snapshot clause stands in the outer WHERE, behind the pay-off join, so its values go after
  // the three dates.
  params.insert(params.end(), snapshot.params.begin(), snapshot.params.end());

  const std::string cols = SideHeadColumns(ctx, a, "'02'");
  // The pay-off query is left-joined: a loan with no qualifying transaction in the range is still
  // reported, with the loan's own tanggal_kondisi as its date.
  const std::string closing =
      std::string(kSideClosingDebtor) + "k.kolektibilitas, 0 AS baki_debet, 0 AS tunggakan_pokok, "
      "0 AS tunggakan_bunga, 0 AS lama_tunggakan, 0 AS ft_pokok, 0 AS ft_bunga, 0 AS ft_jt, "
      "COALESCE(t.tgl_trans, k.tanggal_kondisi) AS tanggal_kondisi, k.jml_pinjaman AS plafond, "
      "k.type_kredit, k.debius, NULL AS tgl_mulai_macet, k.slik_kode_jenis_suku_bunga, "
      "COALESCE(t.tgl_trans, k.tanggal_kondisi) AS tgl_trans_lunas";
  // In the query below, codes 100 to 199 add principal and codes 300 to 399 and 900 to 999 take it
  // off: 1000 added against 700 and 300 leaves 0 and qualifies, while 700 alone leaves 300 and
  // yields no pay-off date.
  const std::string kretrans = a.Core("kretrans");
  const std::string code = "kr.my_kode_trans";
  // The pay-off of the range: the latest qualifying transaction of an account whose principal
  // up to the last date is repaid (outstanding principal pre-grouped once per account).
  const std::string payoff =
      "SELECT kr.no_rekening, MAX(kr.tgl_trans) AS tgl_trans FROM " + kretrans +
      " kr JOIN (SELECT " + Key("kt.no_rekening") +
      " AS rek, COALESCE(SUM(CASE WHEN " + Hundreds("kt.my_kode_trans", 1) +
      " THEN kt.pokok END) - SUM(CASE WHEN " + Hundreds("kt.my_kode_trans", 3) + " OR " +
      Hundreds("kt.my_kode_trans", 9) + " THEN kt.pokok END), 0) AS sisa FROM " + kretrans +
      " kt WHERE DATE(kt.tgl_trans) <= ? GROUP BY rek) s ON s.rek = " + Key("kr.no_rekening") +
      " AND s.sisa <= 0 WHERE DATE(kr.tgl_trans) >= ? AND DATE(kr.tgl_trans) <= ? AND kr.pokok > 0 "
      "AND (" + Hundreds(code, 3) + " OR " + Hundreds(code, 9) +
      " OR UPPER(kr.keterangan) LIKE '%PELUNASAN%' OR UPPER(kr.keterangan) LIKE '%LUNAS%' OR "
      "UPPER(kr.keterangan) LIKE '%PLNS%') GROUP BY kr.no_rekening";
  // One loan can match two nominative rows, such as '00123' and '123'; DISTINCT folds the results
  // that come out identical.
  const std::string sql =
      "SELECT DISTINCT " + cols + a.deed + closing +
      ExtraInputColumns(ctx, pool, a.db_utama, nomi, "l") + " FROM " + a.Core("kredit") +
      " k JOIN " + a.Core("nasabah") + " n ON k.nasabah_id = n.nasabah_id INNER JOIN " + nomi +
      " l ON " + Match("l.no_rekening", "k.no_rekening") + " LEFT JOIN (" + payoff + ") t ON " +
      Match("k.no_rekening", "t.no_rekening") + " LEFT JOIN " + debius + " deb ON " +
      Match("deb.no_rekening", "k.no_rekening") + " WHERE deb.no_rekening IS NULL " +
      snapshot.sql + " ORDER BY n.nasabah_id, k.no_rekening";

  ROVALT_LOG("[SLIK Lunas Saja] Executing query for {} sd {} (nomi: {})", mulai, selesai, nomi);
  const bool f06_ya = SideIsYa(a.f06_ke_f01);
  int64_t done = 0;
  try {
    StreamRows(ctx, pool, "query", sql, params, [&](SlikRow& row) {
      // Condition and balance are set on the row itself, so the builders get these values whatever
      // the query returned.
      row["slik_kode_kondisi"] = utils::DbValue::Text("02");
      row["baki_debet"] = utils::DbValue::Int(0);
      // Facility type 0600 goes to F06 unless the setting sends F06 to F01; the others go to F01.
      const std::string facility =
          !f06_ya && utils::GetString(row, "jenis_fasilitas") == "0600" ? "F06" : "F01";
      BuildReportedRow(ctx, a, row, "Lunas", facility, facility, {true, true, true}, 0);
      ++done;
    });
  } catch (const std::exception& e) {
    ctx.Check();
    a.Log("❌ [SLIK Lunas Saja] Query error: " + std::string(e.what()));
    // Rows streamed before the failure have already gone to the builders, so an Error does not
    // mean that nothing was built.
    throw Error(what + ": " + e.what());
  }
  // Counts the rows handed to BuildReportedRow, not the segment rows that came of them.
  a.Log("✅ [SLIK Lunas Saja] Sukses memproses " + std::to_string(done) + " rekening lunas");
}

}  // namespace rovalt::slik::pipeline
