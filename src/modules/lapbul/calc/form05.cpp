/*
 * Builds the form in stages: it readies the side table of rates, reads every placement into
 * memory, loads the impairment and accrual lookups, then replaces the form's rows in one
 * transaction. A setting picks one of two sources; both SELECTs give the same first 19 columns, so
 * one record type and one writing loop serve both. The lookups are matched to the placements by
 * account number in memory, and a missing entry counts as 0. Table creation and ALTER come before
 * the transaction because they would commit it.
 */
#include "modules/lapbul/calc/form05.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <set>
#include <string_view>
#include <unordered_map>

#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::lapbul::calc {
namespace {

// One placement as text, its members named in the order of the first 19 columns of both SELECTs.
// The reader fills them by position, so a new column has to go into both queries, this type and
// the pointer list together.
struct Lbi05Data {
  std::string no_rekening, kode_kantor, sandi_bank, lokasi_bank, jenis, keterkaitan, tgl_register,
      tgl_mulai, tgl_jt, kualitas, suku_bunga, nominal_blokir, alasan_blokir, sandi_bpr,
      sandi_cabang, saldo_satuan, saldo_giro, saldo_tab, saldo_dep;
};

// "(SUM(class a of col) - SUM(class b of col))" over the transactions `t`.
std::string ClassSum(const std::string& col, int a, int b) {
  // The caller has to alias the transactions as t. The class is the hundreds digit of a
  // three-digit code: 150 falls in class 1 and 230 in class 2, so for those classes amounts of
  // 1000 and 300 leave 700. Codes of other classes add 0 to both sums.
  const std::string c = "t." + db::QuoteIdent(col);
  return "(SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = " + std::to_string(a) + " THEN " + c +
         " ELSE 0 END) - SUM(CASE WHEN FLOOR(t.my_kode_trans/100) = " + std::to_string(b) + " THEN " +
         c + " ELSE 0 END))";
}

// The balance the row reports, in whole rupiah.
int64_t Balance(const Lbi05Data& d, bool non_module) {
  // The register has one balance for every kind; the module has three, and jenis picks the one
  // that counts. A code not listed gives 0, and the writing loop makes no row for 0. Rounding
  // happens here, so a balance of 0.40 passes the query's > 0 and still ends as 0.
  if (non_module) return RupiahOf(d.saldo_satuan);
  if (d.jenis == "10") return RupiahOf(d.saldo_giro);
  if (d.jenis == "20" || d.jenis == "25") return RupiahOf(d.saldo_tab);
  if (d.jenis == "30" || d.jenis == "35" || d.jenis == "40") return RupiahOf(d.saldo_dep);
  return 0;
}

// Adds `aba`.`tgl_register` when it is missing; whether the column can be read afterwards.
bool EnsureRegisterColumn(const Job& job) {
  const Target& t = *job.target;
  if (CheckColumnExists(job.ctx, *t.pool, t.main_name, "aba", "tgl_register")) return true;
  try {
    BoundConn c = job.Acquire();
    c->Exec("ALTER TABLE " + db::QuoteIdent(t.main_name, "aba") + " ADD COLUMN tgl_register DATE NULL");
    return true;
  } catch (const db::DbError& e) {
    job.ctx.Check();
    if (e.code() == 1060) return true;  // added meanwhile (the probe answer is kept per process)
    ROVALT_LOG("⚠️ [LAPBUL Form 05] Kolom aba.tgl_register tidak dapat ditambahkan ({}), "
               "tanggal register dibaca dari tgl_mulai", e.what());
    // A refused ALTER does not end the run: the caller reads tgl_mulai in place of the register
    // date and skips the update that would fill the column.
    return false;
  }
}

// The rate table as the CREATE TABLE below makes it, as RateTableLayout describes it.
constexpr std::string_view kRateTableLayout =
    "MyISAM|no_rekening char(25) NO PRI latin1_swedish_ci,sandi_bank char(4) YES  "
    "latin1_swedish_ci,sandi_bpr char(9) YES  latin1_swedish_ci,bunga_lps double(5,2) YES  ";

// The engine, then each column's name, type, nullability, key and collation in table order, of
// `schema`.`table`; "" when there is no such table or it cannot be read. Defaults are left out:
// every write names all four columns but bunga_lps, and an UPDATE sets that one.
std::string RateTableLayout(db::Conn& c, const std::string& schema, const std::string& table) {
  // A column without key or collation gives empty strings, not NULL, so CONCAT_WS keeps their
  // separators. That is why the expected layout has double spaces, and two trailing ones after
  // bunga_lps; trimming either side would make the comparison fail.
  try {
    // Each part filtered by constants: joined, the server would list every table it holds.
    const db::ResultSet rs = c.Query(
        "SELECT (SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = ?), GROUP_CONCAT(CONCAT_WS(' ', COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, "
        "COLUMN_KEY, COALESCE(COLLATION_NAME, '')) ORDER BY ORDINAL_POSITION SEPARATOR ',') FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
        {schema, table, schema, table});
    // An aggregate without GROUP BY gives one row even when nothing matches, so an absent table
    // shows as NULL cells and not as an empty result.
    if (rs.rows.empty() || !rs.rows[0][0] || !rs.rows[0][1]) return "";
    return *rs.rows[0][0] + "|" + *rs.rows[0][1];
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

// The order is a contract with the row built in HitungForm05Task, which lists its 22 values by
// position; a column moved here has to move there too.
const std::vector<std::string>& Form05ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "sandi_bank", "lokasi_bank", "jenis", "hub_dengan_bank",
      "tanggal_mulai", "tanggal_jatuh_tempo", "kualitas", "suku_bunga", "jumlah",
      "nominal_diblokir", "alasan_diblokir", "ppap_dibentuk", "pbyad",
      "pend_bunga_dlm_penyelesaian", "status_bmpk", "no_rekening_internal", "id_pihak_lawan",
      "jenis_ckpn", "cad_kerugian_penurunan", "klasifikasi_aset_keuangan"};
  return kCols;
}

// Does all its reading before the transaction opens, so a failed read leaves the old form rows in
// place. The rate table is by then already emptied or made anew.
void HitungForm05Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_05");
  const std::string rates = db::QuoteIdent(t.reporting_name, job.prefix + "_aba_lps");
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;

  job.Report("05", "processing", 5, "Menyiapkan tabel Form 05...");
  try {
    BoundConn c = job.Acquire();
    // A rate table left by an earlier run in this very layout is emptied (MyISAM: the rows go
    // at once, as with a new table) instead of being made anew, a DDL round of many times the
    // cost; any other layout, or none, is made as it always was.
    if (RateTableLayout(*c, t.reporting_name, job.prefix + "_aba_lps") == kRateTableLayout) {
      c->Exec("DELETE FROM " + rates);
    } else {
      c->Exec("DROP TABLE IF EXISTS " + rates);
      c->Exec("CREATE TABLE " + rates + " (no_rekening CHAR(25) NOT NULL PRIMARY KEY, sandi_bank "
              "CHAR(4), sandi_bpr CHAR(9), bunga_lps DOUBLE(5,2) DEFAULT 0) ENGINE=MyISAM DEFAULT "
              "CHARSET=latin1");
    }
  } catch (const std::exception& e) {
    job.ctx.Check();
    throw Error(std::string("Gagal menyiapkan tabel bunga LPS Form 05: ") + e.what());
  }

  job.Report("05", "processing", 10, "Membaca sysparam Form 05...");
  const std::vector<std::string> s = Settings(
      job, {"LBI_VARIAN_QXB", "LBI_METODE_PERHITUNGAN", "LBI_SANDI_BANK",
            "LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", "APP_SETTING_PPAP_ABA_MENGACU_LPS",
            "APP_SETTING_PBYAD_GEN2_KE_300_400", "ABA_SETTING_SUKU_BUNGA_LPS_UMUM",
            "ABA_SETTING_SUKU_BUNGA_LPS_BPR", "SYS_KODE_VARIAN_QXB"});
  const std::string& varian = s[0];
  const std::string& metode = s[1];
  const std::string& own = s[2];
  const bool non_module = IsYa(s[3], true);
  const bool lps = IsYa(s[4], true);
  const bool pbyad_34 = IsYa(s[5], true);
  const double lps_umum = ParseFloat(s[6]);
  const double lps_bpr = ParseFloat(s[7]);
  const bool gen2 = utils::IsQXBGen2(t.pool, m, {varian, s[8]}) || EqualFold(varian, kGen2);

  // DDL commits whatever is open, so it runs before the form's transaction.
  const bool has_aba = CheckTableExists(job.ctx, pool, m, "aba");
  const bool has_register = has_aba && EnsureRegisterColumn(job);

  job.Report("05", "processing", 15, "Menyiapkan query data Form 05...");
  // Only gen2 with the setting on takes the accrual from bunga_trans, class 3 less class 4;
  // otherwise it is bunga_pad, class 1 less class 2. Both sources use this same expression.
  const std::string accrual = gen2 && pbyad_34 ? ClassSum("bunga_trans", 3, 4) : ClassSum("bunga_pad", 1, 2);
  const std::string kantor = db::QuoteIdent(m, "app_kode_kantor");
  std::string sql;
  std::vector<db::Value> args;
  if (non_module) {
    // The constants hold the places of what the register lacks: register date, blocked amount and
    // reason, and the three product balances. Without them the later cells would land in the wrong
    // members.
    sql = "SELECT l.no_rekening, l.kode_kantor, l.sandi_bank, l.lokasi_bank, l.jenis, l.keterkaitan, "
          "'', l.tgl_mulai, l.tgl_jt, l.kualitas, l.suku_bunga, 0, '', l.sandi_bpr, d.sandi_cabang, "
          "l.saldo_satuan, 0, 0, 0 FROM " + db::QuoteIdent(m, "lbi_antarbank") + " l LEFT JOIN " +
          kantor + " d ON l.kode_kantor = d.kode_kantor WHERE l.aba_or_abp = 'ABA' AND "
          "l.saldo_satuan > 0 ORDER BY l.kode_perk, l.no_rekening";
  } else {
    const ColumnSet aba = TableColumns(job.ctx, pool, m, "aba");
    auto has = [&](const char* c) { return aba.Has(c); };
    std::string blokir = "0";
    if (has("saldo_blokir")) blokir = "COALESCE(a.saldo_blokir, 0)";
    else if (has("nominal_blokir")) blokir = "COALESCE(a.nominal_blokir, 0)";
    const std::string alasan = has("alasan_blokir") ? "a.alasan_blokir" : "''";
    const std::string reg = has_register ? "a.tgl_register" : "a.tgl_mulai";
    // Transactions are summed per account up to the month end before the master is joined, so a
    // doubled master row cannot multiply the sums. An account without a master row has NULL in
    // both code columns, meets neither code condition and drops out in spite of the LEFT JOIN.
    sql = "SELECT x.no_rekening, a.kode_kantor, a.sandi_bank, a.lokasi_bank, a.jenis, a.keterkaitan, " +
          reg + ", a.tgl_mulai, a.tgl_jt, a.kualitas, a.suku_bunga, " + blokir + ", " + alasan +
          ", a.sandi_bpr, d.sandi_cabang, 0, x.giro, x.tab, x.dep, x.pyad FROM (SELECT t.no_rekening, " +
          ClassSum("giro_pokok", 1, 2) + " AS giro, " + ClassSum("tab_pokok", 1, 2) + " AS tab, " +
          ClassSum("dep_pokok", 1, 2) + " AS dep, " + accrual + " AS pyad FROM " +
          db::QuoteIdent(m, "abatrans") +
          " t WHERE t.tgl_trans <= ? GROUP BY t.no_rekening) x LEFT JOIN " +
          db::QuoteIdent(m, "aba") + " a ON a.no_rekening = x.no_rekening LEFT JOIN " + kantor +
          " d ON a.kode_kantor = d.kode_kantor WHERE (x.giro > 0 OR x.tab > 0 OR x.dep > 0) AND "
          "(a.sandi_bank <> ? OR (a.sandi_bank IS NULL AND a.sandi_bpr IS NOT NULL)) AND "
          "(a.sandi_bpr <> ? OR (a.sandi_bpr IS NULL AND a.sandi_bank IS NOT NULL))" +
          std::string(has("jenis_bank") ? " AND a.jenis_bank <> '998'" : "") +
          " ORDER BY x.no_rekening";
    args = {eom.iso, own, own};
  }

  job.Report("05", "processing", 20, "Membaca data Form 05...");
  std::vector<Lbi05Data> recs;
  std::set<std::string> seen;
  std::unordered_map<std::string, int64_t> pyad;
  ReadRows(job, sql, args, [&](const db::Row& r) {
    Lbi05Data d;
    std::string* f[] = {&d.no_rekening, &d.kode_kantor, &d.sandi_bank, &d.lokasi_bank, &d.jenis,
                        &d.keterkaitan, &d.tgl_register, &d.tgl_mulai, &d.tgl_jt, &d.kualitas,
                        &d.suku_bunga, &d.nominal_blokir, &d.alasan_blokir, &d.sandi_bpr,
                        &d.sandi_cabang, &d.saldo_satuan, &d.saldo_giro, &d.saldo_tab, &d.saldo_dep};
    for (size_t i = 0; i < std::size(f); ++i) *f[i] = Cell(r, i);
    // The module read brings each account's accrual along (one grouping of the transactions).
    if (!non_module && !Cell(r, 19).empty() && ParseFloat(Cell(r, 19)) > 0)
      pyad[Cell(r, 0)] = RupiahOf(Cell(r, 19));
    // An account is one placement, even when its master row is doubled.
    if (!non_module && !seen.insert(d.no_rekening).second) return;
    recs.push_back(std::move(d));
  }, false, "Gagal membaca data Form 05: ");
  const size_t n = recs.size();

  job.Report("05", "processing", 30, "Prefetch cadangan kerugian CKPN...");
  std::unordered_map<std::string, int64_t> ckpn;
  std::string ckpn_sql;
  std::vector<db::Value> ckpn_args;
  // At most one source is read: the month end's history rows for gen2, else the monthly snapshot
  // in the core's schema or in the one with _re added, as the method setting says. With any other
  // method the query stays empty and each row reports 0.
  if (gen2) {
    ckpn_sql = "SELECT no_rekening, nilai_ckpn FROM " + db::QuoteIdent(m, "aba_history") +
               " WHERE tanggal = ?";
    ckpn_args = {eom.iso};
  } else if (EqualFold(metode, "RE Gabung")) {
    ckpn_sql = "SELECT no_rekening, nilai_ckpn FROM " + SnapshotTable(m, "aba", eom.yymmdd);
  } else if (EqualFold(metode, "RE Folder")) {
    ckpn_sql = "SELECT no_rekening, nilai_ckpn FROM " + SnapshotTable(m + "_re", "aba", eom.yymmdd);
  }
  if (!ckpn_sql.empty())
    ReadRows(job, ckpn_sql, ckpn_args, [&](const db::Row& r) {
      // Folded like the lookup in the writing loop, so spellings the server holds equal meet in
      // the map. Of an account listed twice, the last row read stands.
      if (!Cell(r, 0).empty()) ckpn[ServerFolded(Cell(r, 0))] = RupiahOf(Cell(r, 1));
    }, true, "Gagal membaca CKPN Form 05: ");

  job.Report("05", "processing", 35, "Memproses baris data Form 05...");
  if (non_module)
    ReadRows(job, "SELECT t.no_rekening, " + accrual + " FROM " + db::QuoteIdent(m, "abatrans") +
                      " t WHERE t.tgl_trans <= ? GROUP BY t.no_rekening",
             {eom.iso}, [&](const db::Row& r) {
               if (!Cell(r, 0).empty() && ParseFloat(Cell(r, 1)) > 0)
                 pyad[ServerFolded(Cell(r, 0))] = RupiahOf(Cell(r, 1));
             }, true, "Gagal membaca PYAD Form 05: ");

  // The list may come back longer than the form's own; then each row gets a running number in
  // front, counted from 1. Without it the values would sit one column off.
  const std::vector<std::string> cols = NumberedColumns(job, "05", Form05ColumnNames());
  const bool numbered = cols.size() > Form05ColumnNames().size();
  std::vector<service::AuditAdjustmentEntry> audit;
  InJobTransaction(job, [&](db::Conn& conn) {
    audit.clear();
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    // The records were read before this update, yet their rows do not depend on it: the register
    // date is used only where tgl_mulai is empty, and there this has nothing to copy.
    if (has_aba && has_register)
      conn.Exec("UPDATE " + db::QuoteIdent(m, "aba") + " SET tgl_register = tgl_mulai WHERE "
                "tgl_register IS NULL");
    // At most 1000 records go into one statement: 2500 make three, of 1000, 1000 and 500. IGNORE
    // is needed because the register read keeps doubled accounts while no_rekening is the primary
    // key; the first one inserted stands.
    for (size_t at = 0; at < n; at += 1000) {
      std::string ins = "INSERT IGNORE INTO " + rates + " (no_rekening, sandi_bank, sandi_bpr, bunga_lps) VALUES ";
      std::vector<db::Value> vals;
      for (size_t i = at; i < std::min(n, at + 1000); ++i) {
        ins += i == at ? "(?,?,?,0)" : ",(?,?,?,0)";
        vals.insert(vals.end(), {recs[i].no_rekening, recs[i].sandi_bank, recs[i].sandi_bpr});
      }
      conn.Exec(ins, vals);
    }
    if (lps) {
      // For a placement with both codes the order decides: the second update overwrites the first,
      // and the BPR rate stands. With the setting off both are skipped and the inserted 0 stays.
      conn.Exec("UPDATE " + rates + " SET bunga_lps = ? WHERE sandi_bank IS NOT NULL AND sandi_bank <> ''",
                {lps_umum});
      conn.Exec("UPDATE " + rates + " SET bunga_lps = ? WHERE sandi_bpr IS NOT NULL AND sandi_bpr <> ''",
                {lps_bpr});
    }
    FormWriter w(conn, table, cols, 1u << 30, "flushBatchForm05 error: ");
    size_t pending = 0;
    int64_t id = 0;
    for (size_t k = 1; k <= n; ++k) {
      const Lbi05Data& d = recs[k - 1];
      std::string kualitas = d.kualitas;
      if (kualitas.empty()) {
        kualitas = "1";
        audit.push_back({0, "LAPBUL", job.periode, job.prefix, "form0500", "lbi_2018_05",
                         d.no_rekening, "kualitas", "KODE_DEFAULT", "", "1",
                         "Penetapan kualitas default '1' (Lancar) karena data ABA kosong", {}});
      }
      const int64_t jumlah = Balance(d, non_module);
      if (jumlah > 0) {
        // The bank code comes first; without one, the BPR code cut to six names the counterparty.
        // Only then can status_bmpk be "00", and only if the cut code is not three long: 600123001
        // gives 600123 and "00", while 123 gives 123 and an empty status.
        const bool from_bpr = d.sandi_bank.empty();
        const std::string pihak = from_bpr ? CutUtf8(d.sandi_bpr, 6) : d.sandi_bank;
        const std::string bmpk = from_bpr && !d.sandi_bpr.empty() && pihak.size() != 3 ? "00" : "";
        std::string start = d.tgl_mulai.empty() ? d.tgl_register : d.tgl_mulai;
        std::string mulai = eom.ymd, jatuh;
        // The maturity is looked at only when the start is readable, so ShiftRenewedTerm gets two
        // real dates. Otherwise the start is the month end and the maturity stays empty.
        if (auto s = IsoPrefixDate(start)) {
          mulai = *s;
          if (auto j = IsoPrefixDate(d.tgl_jt)) {
            jatuh = *j;
            ShiftRenewedTerm(mulai, jatuh, eom.ymd);
          }
        }
        // Each source's account as the server matches it to the register's.
        const auto ck = ckpn.find(ServerFolded(d.no_rekening));
        const auto pa = pyad.find(ServerFolded(d.no_rekening));
        // pihak stands twice, as sandi_bank and as id_pihak_lawan. An empty rate becomes NULL,
        // while an accrual or impairment not found in its map becomes 0.
        std::vector<db::Value> row = {std::string("D01"), d.sandi_cabang, pihak, d.lokasi_bank, d.jenis,
               RelationCode(d.keterkaitan, false), DateValue(mulai), DateValue(jatuh), kualitas,
               d.suku_bunga.empty() ? db::Value(db::Null{}) : db::Value(d.suku_bunga), jumlah,
               RupiahOf(d.nominal_blokir), d.alasan_blokir, int64_t{0},
               pa == pyad.end() ? int64_t{0} : pa->second, int64_t{0}, bmpk, d.no_rekening, pihak,
               int64_t{2}, ck == ckpn.end() ? int64_t{0} : ck->second, db::Null{}};
        if (numbered) row.insert(row.begin(), ++id);
        w.Add(std::move(row));
        ++pending;
      }
      // Counts rows written, not records read, so zero balances do not shorten a batch; the last
      // record sends out the rest. Progress runs from 35 to 95: record 1000 of 4000 gives 35 + 15
      // = 50.
      if (pending >= 1000 || k == n) {
        w.Flush();
        pending = 0;
        const int pct = 35 + static_cast<int>(std::llround(static_cast<double>(k) * 60.0 /
                                                           static_cast<double>(n)));
        job.Report("05", "processing", pct,
                   "Menyimpan data penempatan bank lain (" + std::to_string(k) + "/" +
                       std::to_string(n) + ")...");
      }
    }
    w.Flush();
    ReplaceAuditEntries(job, conn, "form0500", audit);
  });
  job.Report("05", "done", 100,
             n > 0 ? "✅ Form 05 (Daftar Penempatan pada Bank Lain) selesai dihitung."
                   : "✅ Form 05 selesai (tidak ada data).");
}

}  // namespace rovalt::lapbul::calc
