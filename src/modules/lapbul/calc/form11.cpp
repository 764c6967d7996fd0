/*
 * Computes the savings form for one office and product at a month end and adds the rows to the
 * run's work table. HitungForm11PerKantorProduk first works out which columns and balance source
 * the core offers, then builds one SELECT and streams its result into a batch writer inside the
 * job's transaction. The transaction costs come from LoadBiayaTabungan and are kept in a
 * Form11Cache, whose locks let several pairs share one map. Account numbers pass through
 * ServerFolded both when that map is filled and when it is searched, and the two must stay alike.
 */
#include "modules/lapbul/calc/form11.h"

#include <exception>
#include <mutex>
#include <optional>

#include "modules/common/core_indexes.h"
#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::lapbul::calc {
namespace {

// "SUM(class 1 of col) - SUM(class 2 of col)" over the transactions `t` of the codes 100–299.
std::string CostSum(const char* col) {
  const std::string c = "t." + db::QuoteIdent(col);
  // Codes 100 to 199 add and 200 to 299 take off: 5000 under 105 and 2000 under 210 give 3000.
  // ELSE 0 keeps each sum a number for an account with one class only, as a NULL on either side
  // would make the whole difference NULL.
  return "SUM(CASE WHEN t.my_kode_trans BETWEEN 100 AND 199 THEN " + c +
         " ELSE 0 END) - SUM(CASE WHEN t.my_kode_trans BETWEEN 200 AND 299 THEN " + c + " ELSE 0 END)";
}

}  // namespace

BiayaMap LoadBiayaTabungan(const Job& job, const std::string& iso) {
  const Target& t = *job.target;
  BiayaMap out;
  // Both tables add into the same map, so an account found in both carries the two amounts
  // together. A table the core does not have is skipped and adds nothing.
  for (const auto& [table, col] : {std::pair{"tab_amortisasi_premi", "biaya"},
                                   std::pair{"tab_biaya_trans", "jml_biaya"}}) {
    if (!CheckTableExists(job.ctx, *t.pool, t.main_name, table)) continue;
    ReadRows(job,
             "SELECT t.no_rekening, " + CostSum(col) + " FROM " + db::QuoteIdent(t.main_name, table) +
                 " t WHERE t.tgl_trans <= ? AND t.my_kode_trans BETWEEN 100 AND 299 GROUP BY t.no_rekening",
             {iso}, [&](const db::Row& r) {
               if (!Cell(r, 0).empty()) out[ServerFolded(Cell(r, 0))] += RupiahOf(Cell(r, 1));
             }, true, "Gagal membaca biaya tabungan (" + std::string(table) + "): ");
  }
  return out;
}

// The shared lock serves the usual case. A caller that finds no map takes the exclusive lock and
// tests again, because another may have loaded it in between. Loading under that lock makes the
// others wait rather than repeat the read; if it throws, map_ stays empty and the next caller
// tries again. The map is not keyed by iso: once loaded, it is returned for any date until Reset.
std::shared_ptr<const BiayaMap> Form11Cache::GetBiayaMap(const Job& job, const std::string& iso) {
  {
    std::shared_lock lk(mu_);
    if (map_) return map_;
  }
  std::unique_lock lk(mu_);
  if (!map_) map_ = std::make_shared<const BiayaMap>(LoadBiayaTabungan(job, iso));
  return map_;
}

// Drops just the cache's own reference, so a calculation already holding the map keeps it to its
// end.
void Form11Cache::Reset() {
  std::unique_lock lk(mu_);
  map_.reset();
}

// The row built in HitungForm11PerKantorProduk lists its values in this order; the optional
// status_data comes last on both sides.
const std::vector<std::string>& Form11ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "nomor_cif", "no_rekening", "jenis", "hub_dengan_bank",
      "gol_nasabah", "lokasi_nasabah", "tgl_mulai", "tgl_jatuh_tempo", "suku_bunga", "nominal",
      "nominal_yg_diblokir", "alasan_diblokir", "biaya_transaksi", "jumlah", "no_identitas",
      "resiko_nasabah", "jenis_pep"};
  return kCols;
}

// Adds to job.write_table without emptying it, so the table must be prepared beforehand, and
// nothing here removes the rows of an earlier run of the same pair.
void HitungForm11PerKantorProduk(const Job& job, Form11Cache& cache, const std::string& office,
                                 const std::string& product) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  CheckPrefix(job.prefix);
  if (job.write_table.empty()) throw Error("tabel kerja Form 11 belum disiapkan");
  const std::string& m = t.main_name;
  const std::string varian = Setting(job, "LBI_VARIAN_QXB");
  const std::string metode = Setting(job, "LBI_METODE_PERHITUNGAN");
  const bool cif_slik = IsYa(Setting(job, "LBI_SETTING_FORM_11_11_CIF_SLIK"), true);
  const bool gol_master = IsYa(Setting(job, "LBI_SETTING_GOL_DEBITUR_DARI_NASABAH"), true);
  const bool gen2 = utils::IsQXBGen2(t.pool, m, {varian, Setting(job, "SYS_KODE_VARIAN_QXB")}) ||
                    EqualFold(varian, kGen2);

  auto b = [](const char* c) { return ColumnChoice{"tabung", "b", c}; };
  auto c = [](const char* c) { return ColumnChoice{"nasabah", "c", c}; };
  auto pick = [&](const std::vector<ColumnChoice>& choices, const std::string& otherwise) {
    return PickColumn(job, choices, otherwise);
  };
  const std::string jenis = pick({b("kode_jenis")}, "'10'");
  const std::string risk = pick({c("kode_tingkat_resiko")}, "''");
  // Empty means that the core has no such column: the SELECT then reads NULL and IdentityNumber is
  // given nullopt, which stays distinct from a column that exists but is blank.
  const std::string business = pick({c("no_id_pemegang_usaha")}, "");
  const std::string gol_bank = pick({b("kode_bi_pemilik"), c("kode_bi_pemilik")}, "''");
  const std::string lokasi = pick({c("kota_kab"), c("slik_kode_kota_kab")}, "''");
  const std::string slik = pick({c("no_cif_slik")}, "''");
  const std::string tipe = pick({c("jenis_debitur")}, "'0'");
  const std::string gol_master_col = pick({c("gol_debitur"), c("slik_kode_gol_debitur"), c("kode_gol_debitur")}, "''");
  std::string blokir = pick({b("saldo_blokir"), b("nominal_blokir")}, "0");
  if (blokir != "0") blokir = "COALESCE(" + blokir + ", 0)";
  // The history holds its dates in one table, so the read adds a condition on a.tanggal; the
  // snapshot table is already picked by its date and needs none.
  const std::string source =
      gen2 ? db::QuoteIdent(m, "tabung_history")
           : SnapshotTable(SnapshotDb(t, metode), "tabung", eom.yymmdd);
  // An office of one core office code reads its product's savings through the office/product
  // index, already in account order: left to itself the server joined and sorted the pair's whole
  // result before its first row, eight pairs at once. Only where the month end is then found by
  // account (the history keyed by it); otherwise the server keeps its own plan.
  std::string one_code;
  if (gen2) try {
    BoundConn c = job.Acquire();
    // LIMIT 2 is enough to tell one matching office code from several. Both index counts must also
    // be nonzero, since FORCE INDEX on an index that does not exist fails the statement.
    const db::ResultSet codes = c->Query(
        "SELECT d.kode_kantor, (SELECT COUNT(*) FROM information_schema.STATISTICS WHERE "
        "TABLE_SCHEMA = ? AND TABLE_NAME = 'tabung' AND INDEX_NAME = ?), (SELECT COUNT(*) FROM "
        "information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = 'tabung_history' AND "
        "SEQ_IN_INDEX = 1 AND COLUMN_NAME = 'no_rekening') FROM " +
            db::QuoteIdent(m, "app_kode_kantor") + " d WHERE d.sandi_cabang = ? LIMIT 2",
        {m, std::string(service::kIdxTabungKantorProduk.name), m, office});
    if (codes.rows.size() == 1 && codes.rows[0][0] && Cell(codes.rows[0], 1) != "0" &&
        Cell(codes.rows[0], 2) != "0")
      one_code = *codes.rows[0][0];
  } catch (const std::exception&) {
    job.ctx.Check();  // the read below tells what is wrong with the core
  }
  // The callback reads the cells by position, from 0 for the account to 19 for the blocked amount,
  // so a column added or moved here shifts the indexes after it. STRAIGHT_JOIN makes the server
  // join in the written order, starting from the savings table.
  const std::string sql =
      std::string(one_code.empty() ? "SELECT " : "SELECT STRAIGHT_JOIN ") +
      "b.no_rekening, b.kode_kantor, b.nasabah_id, " + jenis + ", b.kode_keterkaitan, c.no_id, "
      "c.npwp, " + risk + ", " + (business.empty() ? "NULL" : business) + ", " + gol_bank + ", " +
      lokasi + ", b.tgl_register, b.tgl_jt, b.suku_bunga, d.sandi_cabang, " + slik + ", " + tipe +
      ", " + gol_master_col + ", ROUND(a.saldo_akhir), " + blokir + " FROM " +
      db::QuoteIdent(m, "tabung") + " b " +
      (one_code.empty()
           ? std::string()
           : "FORCE INDEX (" + db::QuoteIdent(service::kIdxTabungKantorProduk.name) + ") ") +
      "JOIN " + source + " a ON a.no_rekening = b.no_rekening JOIN " +
      db::QuoteIdent(m, "app_kode_kantor") + " d ON d.kode_kantor = b.kode_kantor LEFT JOIN " +
      db::QuoteIdent(m, "nasabah") + " c ON c.nasabah_id = b.nasabah_id WHERE " +
      (one_code.empty() ? "" : "b.kode_kantor = ? AND ") + "a.saldo_akhir > 0 AND "
      "d.sandi_cabang = ? AND b.kode_produk = ?" + (gen2 ? " AND a.tanggal = ?" : "") +
      " ORDER BY b.no_rekening";
  // The values follow the placeholders: the optional office code, the office, the product, then
  // the date for the history alone.
  std::vector<db::Value> args;
  if (!one_code.empty()) args.emplace_back(one_code);
  args.emplace_back(office);
  args.emplace_back(product);
  if (gen2) args.emplace_back(eom.iso);

  const auto biaya = cache.GetBiayaMap(job, eom.iso);
  const bool status_data = CheckColumnExists(job.ctx, *t.pool, t.reporting_name,
                                             job.prefix + "_lbi_2018_11", "status_data");
  std::vector<std::string> cols = Form11ColumnNames();
  if (status_data) cols.push_back("status_data");
  // Rows go to the writer as they are read: a pair holds one batch, not its office's accounts.
  // Each batch is written while the next one is read, which otherwise waited for it.
  InJobTransaction(job, [&](db::Conn& conn) {
    FormWriter w(conn, job.write_table, cols, 500, "flushBatchForm11 error: ", true);
    // Keeps a failed write apart from a failed read: the callback stores the exception and ends
    // the stream, and it is rethrown unchanged below instead of being worded as a read failure.
    std::exception_ptr write_failure;
    try {
      BoundConn read = job.Acquire();
      read->Stream(sql, args, [](const std::vector<db::Column>&) {}, [&](const db::Row& r) {
        const std::string acc = Cell(r, 0);
        if (acc.empty()) return true;
        std::string cif = CleanTextNum(Cell(r, 2));
        // A blank SLIK number leaves the customer id in place even with the setting on.
        if (cif_slik && !Cell(r, 15).empty()) cif = CleanTextNum(Cell(r, 15));
        std::string kind = Cell(r, 3);
        if (kind.empty()) kind = "10";
        const int64_t nominal = RupiahOf(Cell(r, 18));
        const double blocked = ParseFloat(Cell(r, 19));
        const auto cost = biaya->find(ServerFolded(acc));
        const std::optional<std::string> biz =
            business.empty() ? std::nullopt : std::optional<std::string>(Cell(r, 8));
        // nominal goes in twice, as the balance and as the total. The reason 99 accompanies a
        // blocked amount above zero and is blank otherwise, and an account without a cost entry
        // gets 0.
        std::vector<db::Value> row = {
            std::string("D01"), office, cif, CleanTextNum(acc), kind, RelationCode(Cell(r, 4), true),
            CustomerGroup(Cell(r, 9), Cell(r, 17), gol_master), Cell(r, 10),
            DateValue(NormalizeDate(Cell(r, 11)).value_or("")),
            DateValue(NormalizeDate(Cell(r, 12)).value_or("")),
            Cell(r, 13).empty() ? std::string("0") : Cell(r, 13), nominal, RupiahOf(Cell(r, 19)),
            std::string(blocked > 0 ? "99" : ""), cost == biaya->end() ? int64_t{0} : cost->second,
            nominal, IdentityNumber(Cell(r, 5), Cell(r, 6), Cell(r, 16), biz, 12),
            RiskLevel(Cell(r, 7)), std::string("2")};
        if (status_data) row.emplace_back(std::string("2"));
        try {
          w.Add(std::move(row));
        } catch (...) {
          write_failure = std::current_exception();
          return false;
        }
        return true;
      });
    } catch (const std::exception& e) {
      if (write_failure) std::rethrow_exception(write_failure);
      // Asked before the error is worded, so that a stopped run does not end as a failed read.
      job.ctx.Check();
      throw Error(std::string("Gagal membaca data Form 11: ") + e.what());
    }
    if (write_failure) std::rethrow_exception(write_failure);
    // Writes the last, partly filled batch while the transaction is still open, so a failure here
    // also undoes the batches before it.
    w.Flush();
  });
}

}  // namespace rovalt::lapbul::calc
