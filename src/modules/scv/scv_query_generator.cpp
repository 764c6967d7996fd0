/*
 * Builds the SQL text that reads customers, loans and savings from the core database for one month
 * end. The report queries come in two variants: Gen1 reads snapshot tables whose names end in a
 * six-digit date, Gen2 reads history tables filtered by a quoted date. Both check their date and
 * then share one builder, in which an empty `date_cond` means snapshot and a filled one means
 * history. Columns that may differ between databases are looked up through `columns_`. The
 * builders return the text and leave running it to the caller.
 */
#include "modules/scv/scv_query_generator.h"

#include <cctype>
#include <cstdio>

#include "modules/common/core_indexes.h"
#include "modules/common/sysparam_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/db_column_helper.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::scv {
namespace {

// Empty text fails, so a date part with nothing in it cannot pass.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The dates reach the SQL as literals, so only their exact shapes pass.
std::string CheckedS(std::string_view s) {
  // Checks the shape only, not the calendar: 251231 passes, and so would 259999. The result
  // becomes a table name's suffix, as in kredit_251231.
  if (s.size() != 6 || !AllDigits(s)) throw Error("tanggal snapshot tidak valid: " + std::string(s));
  return std::string(s);
}
std::string DateLiteral(std::string_view d) {
  // The length is tested first, which keeps the indexes and substrings after it in range. As
  // above, only the shape counts.
  const bool ok = d.size() == 10 && d[4] == '-' && d[7] == '-' && AllDigits(d.substr(0, 4)) &&
                  AllDigits(d.substr(5, 2)) && AllDigits(d.substr(8, 2));
  if (!ok) throw Error("tanggal tidak valid: " + std::string(d));
  return utils::Cat({"'", d, "'"});
}

std::string Q(std::string_view schema, std::string_view table) {
  return db::QuoteIdent(schema, table);
}

}  // namespace

// Limits loans to those whose channelling code is empty, NULL or '000'. Only the setting TIDAK, in
// any letter case and with blanks around it, drops the filter; an empty or unknown setting keeps
// it. `lead` is the keyword that fits the caller's place in the statement, " WHERE " or " AND ",
// and the brackets keep the ORs together after it.
std::string ChannellingClause(std::string_view setting, std::string_view alias,
                              std::string_view lead) {
  if (utils::Upper(utils::TrimSpace(setting)) == "TIDAK") return "";
  const std::string a(alias);
  return std::string(lead) + "(" + a + ".KODE_chanelling='' OR " + a +
         ".KODE_chanelling IS NULL OR " + a + ".KODE_chanelling='000')";
}

// Gives the same day in both forms the builders take: for 202402, 2024-02-29 for the history
// queries and 240229 for the snapshot tables.
MonthEnd MonthEndOf(std::string_view periode) {
  const utils::DateTime end = utils::EndOfMonth(periode);
  char d[16], s[8];
  std::snprintf(d, sizeof d, "%04d-%02d-%02d", end.year, end.month, end.day);
  std::snprintf(s, sizeof s, "%02d%02d%02d", end.year % 100, end.month, end.day);
  return {d, s};
}

// Without a parameter service each setting reads as empty, which leaves the channelling filter on.
std::string QueryGenerator::Setting(const char* key) const {
  return sysparam_ ? sysparam_->Get(key) : std::string();
}

bool QueryGenerator::isQXBGen2(const db::PoolPtr& pool, std::string_view main) const {
  std::vector<std::string> hints;
  for (const char* key : kVariantKeys) {
    std::string v = Setting(key);
    // Blank settings are left out, so the list may be empty; the others are passed on untrimmed.
    if (!utils::TrimSpace(v).empty()) hints.push_back(std::move(v));
  }
  return utils::IsQXBGen2(pool, main, hints);
}

// Finds the schema that holds the month's loan snapshot. For main bpr and s 251231 it looks for
// kredit_251231 in bpr_re, then in bpr, and falls back to bpr_re when neither has it. A returned
// name is therefore no proof that the table exists.
std::string QueryGenerator::resolveDbRE(const db::PoolPtr& pool, std::string_view main,
                                        std::string_view s) {
  const std::string re = std::string(main) + "_re";
  // With no pool or no suffix there is nothing to look up, so the conventional name is returned
  // unasked.
  if (!pool || s.empty()) return re;
  const std::string table = "kredit_" + std::string(s);
  auto count = [&](const std::string& schema) -> int64_t {
    try {
      const auto rs = pool->Query(
          "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
          "TABLE_NAME = ?",
          {schema, table});
      // No row or a NULL count reads as 0, and a text that is not a number throws into the catch
      // below, with the same result.
      return rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
    } catch (const std::exception&) {
      return 0;  // an unreadable count is a missing table
    }
  };
  if (count(re) > 0) return re;
  // The main schema is asked only after the `_re` one has failed, so a table present in both is
  // read from `_re`.
  return count(std::string(main)) > 0 ? std::string(main) : re;
}

// The select list shared by the customer query and the joint check; the caller must give the
// customer table the alias `c`. The output names stay fixed whichever source columns exist.
std::string QueryGenerator::CustomerColumns(std::string_view main, bool with_gol) const {
  const std::string m(main);
  // Asks for a column that some databases lack and names the SQL literal to select in its place,
  // so the statement still has a value for that output name.
  auto col = [&](const char* column, const char* fallback) {
    return columns_.GetColumnNameOrDefault(m, "nasabah", column, fallback, "c");
  };
  std::string gol = columns_.GetGolDebiturColumnName(m, "nasabah", "c");
  std::string sql =
      "c.nasabah_id AS nasabah_id, c.nasabah_id AS no_cif_slik, c.nama_nasabah AS nama_nasabah, " +
      col("jenis_debitur", "'0'") + " AS jenis_debitur, c.no_id AS no_id, ";
  if (with_gol) sql += gol + " AS gol_debitur, ";
  // A NULL or zero birth date becomes 1900-01-01. The phone is `hp` when filled, else area code
  // plus number; CONCAT gives NULL when either part is NULL, and IFNULL turns that into empty
  // text.
  sql += col("no_id_badan_hukum_usaha", "''") + " AS no_id_badan_hukum_usaha, " +
         col("nama_lengkap_pemegang_usaha", "NULL") + " AS nama_lengkap_pemegang_kuasa, " +
         col("jenis_id_pemegang_usaha", "NULL") + " AS jenis_id_pemegang_kuasa, " +
         col("no_id_pemegang_usaha", "NULL") + " AS no_id_pemegang_kuasa, " +
         "c.nama_ibu_kandung AS nama_ibu_kandung, "
         "IF(c.tgllahir IS NULL OR c.tgllahir = '0000-00-00', '1900-01-01', "
         "DATE_FORMAT(c.tgllahir, '%Y-%m-%d')) AS tgllahir, "
         "c.alamat AS alamat, c.kota_kab AS kota_kab, "
         "IFNULL(IF(c.hp <> '', c.hp, CONCAT(c.kode_area, c.telpon)), '') AS telepon, "
         "c.kode_kantor AS kode_kantor";
  return sql;
}

// The ids come as one derived UNION (each id once) joined to the customers, where an IN list of
// sub-selections would be probed customer by customer; the key order makes "the first row of a
// key wins" the same on every run. A month's snapshot table is read whole and its accounts looked
// up; a history keeps every day of every account, far beyond what the server caches on a large
// bank, so its day is read first through the date index that carries the balance (made by
// EnsureHistoryIndexes) and only that day's accounts are looked up, where one probe per account
// would land on a page of its own.
std::string QueryGenerator::NasabahQuery(std::string_view main, const std::string& kredit_src,
                                         const std::string& debius_src,
                                         const std::string& tabung_src,
                                         const std::string& deposito_src,
                                         const std::string& date_cond) const {
  const std::string m(main);
  const std::string setting = Setting("SCV_USE_REK_CHANNELING");
  // Writes one id sub-select of the UNION. `alias` names the balance table, `k` the account table,
  // and `channelled` adds the loan filter, which the savings and deposit branches do not take.
  auto branch = [&](const char* accounts, const char* alias, const std::string& table,
                    const char* cond, bool channelled) {
    const std::string a(alias);
    if (date_cond.empty()) {
      // The balance test sits in the ON clause here, so the filter has to open its own WHERE.
      return "SELECT k.nasabah_id FROM " + Q(m, accounts) + " k JOIN " + table + " " + a +
             " ON " + a + ".no_rekening = k.no_rekening AND " + a + "." + cond +
             (channelled ? ChannellingClause(setting, "k", "  WHERE ") : std::string());
    }
    // STRAIGHT_JOIN makes the server read the left table first, which holds it to the day's
    // history rows before the accounts. WHERE is already open, so the filter follows with AND.
    return "SELECT k.nasabah_id FROM " + table + " " + a + " STRAIGHT_JOIN " + Q(m, accounts) +
           " k ON k.no_rekening = " + a + ".no_rekening WHERE " + a + ".tanggal = " + date_cond +
           " AND " + a + "." + cond +
           (channelled ? ChannellingClause(setting, "k", " AND ") : std::string());
  };
  // UNION, not UNION ALL, is what keeps customers single: one with a loan and a savings account
  // comes out of two branches but joins once.
  return "SELECT " + CustomerColumns(main, true) + " FROM " + Q(m, "nasabah") + " c JOIN (" +
         branch("kredit", "a", kredit_src, "baki_debet > 0", true) + " UNION " +
         branch("kredit", "a", debius_src, "saldo_debius > 0", true) + " UNION " +
         branch("tabung", "h", tabung_src, "saldo_akhir > 0", false) + " UNION " +
         branch("deposito", "h", deposito_src, "saldo_akhir > 0", false) +
         ") ids ON ids.nasabah_id = c.nasabah_id ORDER BY c.nasabah_id";
}

void QueryGenerator::EnsureHistoryIndexes(const db::PoolPtr& pool, std::string_view main) {
  // The same indexes the OBOX day sums read: a history is read and sorted once for both.
  static constexpr service::CoreIndex kIndexes[] = {service::kIdxKreditHistTgl,
                                                    service::kIdxTabungHistTgl,
                                                    service::kIdxDepositoHistTgl};
  if (!pool) return;
  // The background context keeps the index work apart from any request's deadline.
  service::EnsureCoreIndexes(Context::Background(), pool, std::string(main), kIndexes, "SCV");
}

std::string QueryGenerator::BuildGen1QueryNasabah(std::string_view main, std::string_view re,
                                                  std::string_view s) const {
  // Checked before any name is built, so a malformed suffix throws and no query is returned.
  const std::string sfx = CheckedS(s);
  return NasabahQuery(main, Q(re, "kredit_" + sfx), Q(re, "debius_" + sfx),
                      Q(re, "tabung_" + sfx), Q(re, "deposito_" + sfx), "");
}

std::string QueryGenerator::BuildGen2QueryNasabah(std::string_view main,
                                                  std::string_view d) const {
  const std::string date = DateLiteral(d);
  const std::string history = Q(main, "kredit_history");
  // The history goes in twice because outstanding loans and write-offs are two columns of the same
  // table, `baki_debet` and `saldo_debius`.
  return NasabahQuery(main, history, history, Q(main, "tabung_history"),
                      Q(main, "deposito_history"), date);
}

// Joins two selections, loans with an outstanding balance and loans written off. UNION ALL keeps
// both rows of a loan that has both balances.
std::string QueryGenerator::KewajibanQuery(std::string_view main, const std::string& loan_src,
                                           const std::string& writeoff_src,
                                           const std::string& agunan,
                                           const std::string& date_cond) const {
  const std::string m(main);
  // Falls back to the plain account number where the loan table has no separate
  // `no_rekening_slik`.
  const std::string rek_slik =
      columns_.GetColumnNameOrDefault(m, "kredit", "no_rekening_slik", "b.no_rekening", "");
  // By date (the history), the date's rows lead: read from their index in date order, where
  // the loans first would fetch one history page per loan.
  const std::string join =
      std::string(date_cond.empty() ? " a JOIN " : " a STRAIGHT_JOIN ") + Q(m, "kredit") +
      " b ON a.no_rekening = b.no_rekening" +
      ChannellingClause(Setting("SCV_USE_REK_CHANNELING"), "b", " AND ") + " JOIN " +
      Q(m, "nasabah") + " c ON b.nasabah_id = c.nasabah_id WHERE ";
  // Starts with AND because the join text ends in WHERE and each half puts its balance test there
  // first.
  const std::string day = date_cond.empty() ? "" : " AND a.tanggal = " + date_cond;
  // Head and tail are shared by both halves, since a UNION matches columns by position and not by
  // name.
  const std::string head = "SELECT c.nasabah_id AS nasabah_id, c.nasabah_id AS no_cif_slik, " +
                           rek_slik + " AS no_rekening_slik, b.no_rekening AS no_rekening, ";
  const std::string tail =
      ", b.tgl_realisasi AS tgl_realisasi, b.tgl_jatuh_tempo AS tgl_jatuh_tempo, "
      "b.kode_kantor AS kode_kantor FROM ";
  // Read from the history's indexes, each part comes in the order of the index it is read by;
  // the rows keep the order they always had (the loans' own, part by part), which the report's
  // ids and its files follow.
  const bool dated = !date_cond.empty();
  // Negative arrears become 0, others are rounded: -150.4 gives 0 and 150.6 gives 151. A
  // written-off loan gets class 'H', with its balance as both debt and principal arrears. Dated
  // queries carry the extra column `bagian` before `tgl_realisasi`, which shifts the positions
  // after it; the final ORDER BY covers the whole union, so part 0 comes before part 1.
  return head +
         "a.my_kolek_number AS kolektibilitas, ROUND(b.jml_pinjaman) AS jml_pinjaman, "
         "ROUND(a.baki_debet) AS baki_debet, "
         "IF(a.tunggakan_pokok < 0, 0, ROUND(a.tunggakan_pokok)) AS tunggakan_pokok, "
         "IF(a.tunggakan_bunga < 0, 0, ROUND(a.tunggakan_bunga)) AS tunggakan_bunga, " +
         agunan + " AS jenis_agunan" + (dated ? ", 0 AS bagian" : "") + tail + loan_src + join +
         "a.baki_debet > 0" + day + " UNION ALL " + head +
         "'H' AS kolektibilitas, ROUND(b.jml_pinjaman) AS jml_pinjaman, "
         "ROUND(a.saldo_debius) AS baki_debet, ROUND(a.saldo_debius) AS tunggakan_pokok, "
         "0 AS tunggakan_bunga, '8' AS jenis_agunan" + (dated ? ", 1 AS bagian" : "") +
         tail + writeoff_src + join + "a.saldo_debius > 0" + day +
         (dated ? " ORDER BY bagian, no_rekening" : "");
}

std::string QueryGenerator::BuildGen1QueryKewajiban(std::string_view main, std::string_view re,
                                                    std::string_view kredit_table,
                                                    std::string_view s) const {
  const std::string sfx = CheckedS(s);
  // The collateral column is looked up in the snapshot table itself, under the alias `a` that the
  // builder gives it; without one, each loan gets '8'.
  const std::string agunan = columns_.GetColumnNameOrDefault(re, kredit_table, "jenis_agunan",
                                                             "'8'", "a");
  return KewajibanQuery(main, Q(re, kredit_table), Q(re, "debius_" + sfx), agunan, "");
}

// One history table serves both halves, so its name is given once and the date alone picks the
// rows.
std::string QueryGenerator::BuildGen2QueryKewajiban(std::string_view main,
                                                    std::string_view history_table,
                                                    std::string_view d) const {
  const std::string date = DateLiteral(d);
  const std::string agunan = columns_.GetColumnNameOrDefault(main, history_table, "jenis_agunan",
                                                             "'8'", "a");
  const std::string src = Q(main, history_table);
  return KewajibanQuery(main, src, src, agunan, date);
}

// Lists savings and then deposits with a positive balance, in one column layout. The two lists
// must change together: the result takes its column names from the first SELECT, and the second is
// matched by position.
std::string QueryGenerator::SimpananQuery(std::string_view main, const std::string& tabung_src,
                                          const std::string& deposito_src,
                                          const std::string& date_cond) const {
  const std::string m(main);
  const std::string blokir = columns_.GetSaldoBlokirColumnName(m, "tabung", "t");
  // This text lands in the ON clause of the inner join, which picks the same rows as a WHERE
  // would.
  const std::string day = date_cond.empty() ? "" : " AND h.tanggal = " + date_cond;
  // Here `t` is the account, `n` its customer and `h` the balance row. An account without a
  // customer or a balance row drops out.
  auto from = [&](const char* table, const std::string& src) {
    return " FROM " + Q(m, table) + " t JOIN " + Q(m, "nasabah") +
           " n ON n.nasabah_id = t.nasabah_id JOIN " + src + " h ON h.no_rekening = t.no_rekening" +
           day + " WHERE h.saldo_akhir > 0";
  };
  // Savings of type '10' get status 'S' and others 'B', as do all deposits. A blocked amount of
  // 50000 gives reason '99', while 0 or NULL gives empty text. Deposits take their register date
  // from `tgl_mulai` and report no blocked amount.
  return "SELECT " + columns_.GetJointAccountColumnName(m, "tabung") +
         " AS joint_account, t.nasabah_id AS nasabah_id, n.nasabah_id AS no_cif_slik, "
         "'TAB' AS jenis_simpanan, t.no_rekening AS no_rekening, "
         "IF(t.kode_jenis = '10', 'S', 'B') AS status_dana, t.tgl_register AS tgl_register, "
         "'1' AS jenis_tingkat_bunga, t.suku_bunga AS suku_bunga, 0 AS cashback, "
         "0 AS tingkat_bunga_lps, '1' AS kategori_tingkat_bunga, "
         "ROUND(h.saldo_akhir) AS saldo_akhir, ROUND(" + blokir + ") AS saldo_blokir, "
         "IF(" + blokir + " > 0, '99', '') AS alasan_blokir, 0 AS bunga_accrual, "
         "0 AS tgl_accrual, IFNULL(t.tgl_jt, '') AS tgl_jt, t.kode_kantor AS kode_kantor" +
         from("tabung", tabung_src) + " UNION ALL SELECT " +
         columns_.GetJointAccountColumnName(m, "deposito") +
         " AS joint_account, t.nasabah_id AS nasabah_id, n.nasabah_id AS no_cif_slik, "
         "'DEP' AS jenis_simpanan, t.no_rekening AS no_rekening, 'B' AS status_dana, "
         "t.tgl_mulai AS tgl_register, '1' AS jenis_tingkat_bunga, t.suku_bunga AS suku_bunga, "
         "0 AS cashback, 0 AS tingkat_bunga_lps, '1' AS kategori_tingkat_bunga, "
         "ROUND(h.saldo_akhir) AS saldo_akhir, 0 AS saldo_blokir, '' AS alasan_blokir, "
         "0 AS bunga_accrual, 0 AS tgl_accrual, t.tgl_jt AS tgl_jt, t.kode_kantor AS kode_kantor" +
         from("deposito", deposito_src);
}

std::string QueryGenerator::BuildGen1QuerySimpanan(std::string_view main, std::string_view re,
                                                   std::string_view s) const {
  const std::string sfx = CheckedS(s);
  return SimpananQuery(main, Q(re, "tabung_" + sfx), Q(re, "deposito_" + sfx), "");
}

std::string QueryGenerator::BuildGen2QuerySimpanan(std::string_view main,
                                                   std::string_view d) const {
  // Checking the date first also means `date_cond` is never empty here, which the builder would
  // take as a snapshot.
  const std::string date = DateLiteral(d);
  return SimpananQuery(main, Q(main, "tabung_history"), Q(main, "deposito_history"), date);
}

// Finds joint holders who are not yet in the report's customer table and reads them from the core.
// The LEFT JOIN with IS NULL keeps unmatched ids: with 17 and 23 in the joint table and 17 among
// the customers, only 23 remains. An id unknown to the core customer table yields no row. The
// `gol_debitur` column is left out here, unlike in the customer query.
std::string QueryGenerator::BuildQueryCheckJoint(std::string_view main,
                                                 std::string_view pelaporan,
                                                 std::string_view prefix) const {
  const std::string p(prefix);
  return "SELECT DISTINCT " + CustomerColumns(main, false) + " FROM (SELECT DISTINCT j.cif FROM " +
         Q(pelaporan, p + "_scv_simpanan_joint") + " j LEFT JOIN " +
         Q(pelaporan, p + "_scv_nasabah") +
         " x ON x.cif = j.cif WHERE x.cif IS NULL) m JOIN " + Q(main, "nasabah") +
         " c ON c.nasabah_id = m.cif";
}

}  // namespace rovalt::scv
