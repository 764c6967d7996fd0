/*
 * Computes the time deposit form for one job in two phases. It first reads everything into memory:
 * one list of deposits from the first balance source that applies, and lookup maps for fees,
 * pledges, rollovers and regencies. It then derives one output row per deposit from those maps and
 * replaces the form's table in a single transaction. The source query and the column enum share
 * one fixed order, as do the derived rows and the column names, so each pair has to change
 * together.
 */
#include "modules/lapbul/calc/form12.h"

#include <algorithm>
#include <optional>
#include <set>

#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::lapbul::calc {
namespace {

// Looks in the core database alone; callers that also accept the "_re" database test that one
// themselves.
bool Has(const Job& job, const std::string& table) {
  return CheckTableExists(job.ctx, *job.target->pool, job.target->main_name, table);
}
std::string Core(const Job& job, const std::string& table) {
  return db::QuoteIdent(job.target->main_name, table);
}
// An absent or unreadable date becomes "", which the callers take as "no date". Otherwise the text
// sorts in date order, so plain string comparison works on it.
std::string Date8(const std::string& text) { return NormalizeDate(text).value_or(""); }

// The source columns after the account, in select order.
enum Col {
  // Indexes into a source row. kRek is the leading account column of each query, kNasabah to
  // kBlokir follow the `cols` list in HitungForm12Task, and kSaldo is the balance each query
  // appends last. A column added to the select needs its entry at the same place here, or the
  // later values shift by one.
  kRek, kNasabah, kKait, kNoId, kNpwp, kMulai, kJt, kBunga, kCabang, kRisk, kBiz, kGolDep, kLokasi,
  kSlik, kTipe, kGolMaster, kStatus, kBlokir, kSaldo, kCount
};

}  // namespace

std::unordered_map<std::string, int64_t> LoadBiayaDeposito(const Job& job, const std::string& iso) {
  std::unordered_map<std::string, int64_t> out;
  if (!Has(job, "dep_accru_fee")) return out;
  // Nets one amount column: codes 100 to 199 add and 200 to 299 subtract, so 500 under 101 and 200
  // under 201 give 300. Each half has its own COALESCE because a NULL in either column's sum would
  // turn the whole fee plus cashback into NULL.
  auto sum = [](const char* col) {
    return "COALESCE(SUM(CASE WHEN t.my_kode_trans BETWEEN 100 AND 199 THEN t." + std::string(col) +
           " ELSE 0 END), 0) - COALESCE(SUM(CASE WHEN t.my_kode_trans BETWEEN 200 AND 299 THEN t." +
           col + " ELSE 0 END), 0)";
  };
  ReadRows(job,
           "SELECT t.no_rekening, (" + sum("fee_dep") + ") + (" + sum("cashback") + ") FROM " +
               Core(job, "dep_accru_fee") +
               " t WHERE t.tgl_trans <= ? AND t.my_kode_trans BETWEEN 100 AND 299 GROUP BY t.no_rekening",
           {iso}, [&](const db::Row& r) {
             // The key is folded, so the later lookup has to fold its account too.
             if (!Cell(r, 0).empty()) out[ServerFolded(Cell(r, 0))] = RupiahOf(Cell(r, 1));
           }, true, "Gagal membaca biaya deposito: ");
  return out;
}

// Joins three reads in memory: the pledges, the latest transaction code of their collateral and
// the balance of the loans they secure. The loans may sit in another database or in a table named
// after the date, which is why the loan query is put together separately.
std::unordered_map<std::string, AgunanDepData> LoadAgunanDeposito(
    const Job& job, const std::string& iso, const std::string& yymmdd, const std::string& variant,
    const std::string& metode) {
  std::unordered_map<std::string, AgunanDepData> out;
  if (!Has(job, "kre_agunan")) return out;
  struct Raw {
    std::string dep, agunan, kredit;
    int64_t blokir;
  };
  // The pledges are held back until the other two reads are done, since those ask only for the
  // collateral and loans named here. The ORDER BY fixes which pledge comes last for a deposit that
  // has several.
  std::vector<Raw> raw;
  ReadRows(job,
           "SELECT norek_dep_agunan, agunan_id, no_rekening_agunan, saldo_blokir_dep_agunan FROM " +
               Core(job, "kre_agunan") + " WHERE norek_dep_agunan IS NOT NULL AND norek_dep_agunan "
               "<> '' AND saldo_blokir_dep_agunan > 0 ORDER BY agunan_id, norek_dep_agunan",
           {}, [&](const db::Row& r) {
             raw.push_back({Cell(r, 0), Cell(r, 1), Cell(r, 2), RupiahOf(Cell(r, 3))});
           }, true, "Gagal membaca agunan deposito: ");
  // Without pledges there is nothing to look up, so the remaining queries are skipped.
  if (raw.empty()) return out;
  // Sets, so that collateral or a loan shared by several pledges is asked for once.
  std::set<std::string> ids, loans;
  for (const Raw& r : raw) {
    if (!r.agunan.empty()) ids.insert(r.agunan);
    if (!r.kredit.empty()) loans.insert(r.kredit);
  }
  std::unordered_map<std::string, std::string> codes;
  // Rows come newest first, with id_trans deciding between equal dates, and emplace keeps the
  // first one per collateral. With code "01" on the 5th and "03" on the 20th, "03" is stored and
  // the older row is ignored.
  if (Has(job, "kre_data_agunan_trans"))
    ReadRowsIn(job, "SELECT agunan_id, kode_trans FROM " + Core(job, "kre_data_agunan_trans") +
                        " WHERE agunan_id IN ",
               {ids.begin(), ids.end()}, " AND tgl_trans <= ? ORDER BY tgl_trans DESC, id_trans DESC",
               {iso}, [&](const db::Row& r) { codes.emplace(ServerFolded(Cell(r, 0)), Cell(r, 1)); }, true,
               "Gagal membaca transaksi agunan: ");
  const Target& t = *job.target;
  std::string loan_sql;
  std::vector<db::Value> loan_args;
  // Gen2 keeps loan balances as dated rows in kredit_history; other variants have one snapshot
  // table per date, in the core or the "_re" database. When neither is found loan_sql stays empty,
  // no loan has a balance, and so no pledge is returned.
  if (!IsGen2Variant(variant)) {
    const std::string name = "kredit_" + yymmdd;
    if (Has(job, name) || CheckTableExists(job.ctx, *t.pool, t.main_name + "_re", name))
      loan_sql = "SELECT no_rekening, baki_debet FROM " +
                 SnapshotTable(SnapshotDb(t, metode), "kredit", yymmdd) + " WHERE no_rekening IN ";
  } else if (Has(job, "kredit_history")) {
    loan_sql = "SELECT no_rekening, baki_debet FROM " + Core(job, "kredit_history") +
               " WHERE no_rekening IN ";
  }
  std::unordered_map<std::string, int64_t> baki;
  if (!loan_sql.empty()) {
    const bool dated = IsGen2Variant(variant);
    // Balances are added up, so a loan with rows of 2,000,000 and 500,000 owes 2,500,000. The date
    // condition belongs to the history table alone; a snapshot is already for one date.
    ReadRowsIn(job, loan_sql, {loans.begin(), loans.end()}, dated ? " AND tanggal = ?" : "",
               dated ? std::vector<db::Value>{iso} : std::vector<db::Value>{},
               [&](const db::Row& r) { baki[ServerFolded(Cell(r, 0))] += RupiahOf(Cell(r, 1)); }, true,
               "Gagal membaca baki debet kredit agunan: ");
  }
  for (const Raw& r : raw) {
    const auto b = baki.find(ServerFolded(r.kredit));
    if (b == baki.end() || b->second <= 0) continue;  // missing or paid off
    const auto c = codes.find(ServerFolded(r.agunan));
    // Assignment lets a later pledge replace an earlier one on the same deposit; blocked amounts
    // are not added. With 3,000,000 on the first collateral and 2,000,000 on the second, both for
    // loans still owing, the result is 2,000,000.
    out[ServerFolded(r.dep)] = {r.agunan, r.kredit, r.blokir, c == codes.end() ? "" : c->second, b->second};
  }
  return out;
}

// Two passes fill one map, and their order matters: the renewals go in first and the former terms
// only fill the gaps. Keys are the account text as read, not folded as in the fee and pledge maps.
std::unordered_map<std::string, PerpanjanganDepData> LoadPerpanjanganMap(const Job& job,
                                                                        const std::string& iso) {
  std::unordered_map<std::string, PerpanjanganDepData> out;
  if (!Has(job, "dep_history_perpanjangan")) return out;
  const std::string table = Core(job, "dep_history_perpanjangan");
  // Oldest first with overwriting, so the last renewal registered by `iso` remains. Renewals of 10
  // January and 10 March read at the end of March leave the one of March.
  ReadRows(job,
           "SELECT no_rekening, tgl_registrasi_baru, tgl_jt_baru FROM " + table +
               " WHERE tgl_registrasi_baru <= ? AND no_rekening <> '' ORDER BY tgl_registrasi_baru",
           {iso}, [&](const db::Row& r) {
             out[Cell(r, 0)] = {Date8(Cell(r, 1)), Date8(Cell(r, 2))};
           }, true, "Gagal membaca perpanjangan deposito: ");
  // emplace does not touch an account that already has a renewal. Among former terms the first row
  // read stays, which is the earliest because of the ascending order.
  ReadRows(job,
           "SELECT no_rekening, tgl_registrasi_lama, tgl_jt_lama FROM " + table +
               " WHERE tgl_registrasi_lama <= ? AND no_rekening <> '' ORDER BY tgl_registrasi_lama",
           {iso}, [&](const db::Row& r) {
             out.emplace(Cell(r, 0), PerpanjanganDepData{Date8(Cell(r, 1)), Date8(Cell(r, 2))});
           }, true, "Gagal membaca perpanjangan deposito: ");
  return out;
}

// Asks the server for a single account, which compares the account by its own rules and not by
// exact text as the map does. `out` is written only when the result is true.
bool GetPerpanjanganDeposito(const Job& job, const std::string& account, const std::string& iso,
                             PerpanjanganDepData& out) {
  if (!Has(job, "dep_history_perpanjangan")) return false;
  // The new term is tried before the former one. The column names are built from these two fixed
  // words, while the account and the date are bound as parameters.
  for (const char* kind : {"baru", "lama"}) {
    const std::string reg = std::string("tgl_registrasi_") + kind;
    const std::string jt = std::string("tgl_jt_") + kind;
    std::optional<PerpanjanganDepData> found;
    ReadRows(job,
             "SELECT " + reg + ", " + jt + " FROM " + Core(job, "dep_history_perpanjangan") +
                 " WHERE no_rekening = ? AND " + reg + " <= ? ORDER BY " + reg + " DESC LIMIT 1",
             {account, iso}, [&](const db::Row& r) {
               found = PerpanjanganDepData{Date8(Cell(r, 0)), Date8(Cell(r, 1))};
             }, true, "Gagal membaca perpanjangan deposito: ");
    // A row whose start date cannot be read counts as no row, so the search goes on to the former
    // term.
    if (found && !found->tgl_mulai.empty()) {
      out = *found;
      return true;
    }
  }
  return false;
}

// The calculator uses this map to check that a customer's regency code is known and has a
// description; the description itself is not written to the form.
std::unordered_map<std::string, std::string> LoadLokasiMap(const Job& job) {
  std::unordered_map<std::string, std::string> out;
  if (!Has(job, "lbi_ref_24_kabupatenkota")) return out;
  ReadRows(job, "SELECT sandi, deskripsi FROM " + Core(job, "lbi_ref_24_kabupatenkota") +
                    " WHERE sandi IS NOT NULL AND sandi <> ''",
           {}, [&](const db::Row& r) { out[Cell(r, 0)] = Cell(r, 1); }, true,
           "Gagal membaca referensi kabupaten/kota: ");
  return out;
}

std::string GetLokasiDefault(const Job& job) {
  std::string v;
  ReadRows(job, "SELECT dati_II_bpr FROM " + FormTable(*job.target, job.prefix, "lbi_2018_00") + " LIMIT 1",
           {}, [&](const db::Row& r) { v = Cell(r, 0); }, true, "Gagal membaca Form 00: ");
  // Covers both a Form 00 without rows and one whose regency is empty.
  return v.empty() ? "9999" : v;
}

// The order is that of the values HitungForm12Task puts in a row; the writer receives names and
// values as two separate lists.
const std::vector<std::string>& Form12ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "nomor_cif", "no_rekening", "hub_dengan_bank", "gol_nasabah",
      "lokasi_nasabah", "tgl_mulai", "tgl_jatuh_tempo", "suku_bunga", "nominal",
      "nominal_yg_diblokir", "alasan_diblokir", "biaya_transaksi", "jumlah", "no_identitas",
      "resiko_nasabah", "jenis_pep"};
  return kCols;
}

// Picks the balance source, preloads the lookups, derives the rows and writes them last. A failure
// before the write leaves the table untouched, and one during it rolls back.
void HitungForm12Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_12");
  const std::string& m = t.main_name;
  job.Report("12", "processing", 5, "Inisialisasi tabel Form 12...");
  const std::string varian = Setting(job, "LBI_VARIAN_QXB");
  const std::string metode = Setting(job, "LBI_METODE_PERHITUNGAN");
  const bool cif_slik = IsYa(Setting(job, "LBI_SETTING_FORM_11_12_CIF_SLIK"), true);
  const bool gol_master = IsYa(Setting(job, "LBI_SETTING_GOL_DEBITUR_DARI_NASABAH"), true);
  const bool gen2 = utils::IsQXBGen2(t.pool, m, {varian, Setting(job, "SYS_KODE_VARIAN_QXB")});
  // Once Gen2 is detected its own name replaces the configured variant, so LoadAgunanDeposito,
  // which tests the name again, takes the same branch as this method.
  const std::string variant = gen2 ? std::string(kGen2) : varian;

  // Shorthands for candidate columns of the deposit (b) and customer (c) tables. The aliases have
  // to match those in the joins below.
  auto b = [](const char* c) { return ColumnChoice{"deposito", "b", c}; };
  auto c = [](const char* c) { return ColumnChoice{"nasabah", "c", c}; };
  auto pick = [&](const std::vector<ColumnChoice>& choices, const std::string& otherwise) {
    return PickColumn(job, choices, otherwise);
  };
  // The fallback is an empty string, not an SQL literal, so that a missing column can be told from
  // an empty value: the select then takes NULL and IdentityNumber gets nullopt.
  const std::string business = pick({c("no_id_pemegang_usaha")}, "");
  std::string blokir = pick({b("nominal_blokir"), b("saldo_blokir")}, "0");
  if (blokir != "0") blokir = "COALESCE(" + blokir + ", 0)";
  // Without the column the select yields 0, so the blocked-status rule below does not apply.
  const bool has_status = CheckColumnExists(job.ctx, *t.pool, m, "deposito", "status_aktif");
  const std::string cols =
      "b.nasabah_id, b.kode_keterkaitan, c.no_id, c.npwp, b.tgl_mulai, b.tgl_jt, b.suku_bunga, "
      "d.sandi_cabang, " + pick({c("kode_tingkat_resiko")}, "''") + ", " +
      (business.empty() ? "NULL" : business) + ", " +
      pick({b("kode_bi_pemilik"), c("kode_bi_pemilik")}, "''") + ", " +
      pick({c("kota_kab"), c("slik_kode_kota_kab")}, "''") + ", " +
      pick({c("no_cif_slik")}, "''") + ", " + pick({c("jenis_debitur")}, "'0'") +
      ", " + pick({c("gol_debitur"), c("slik_kode_gol_debitur"), c("kode_gol_debitur")}, "''") +
      ", " + (has_status ? "b.status_aktif" : "0") + ", " + blokir;
  // Inner joins: a deposit without its customer or office row does not reach the form.
  const std::string joins = " JOIN " + Core(job, "nasabah") + " c ON c.nasabah_id = b.nasabah_id JOIN " +
                            Core(job, "app_kode_kantor") + " d ON d.kode_kantor = b.kode_kantor";
  const std::string master = Core(job, "deposito");

  // The first balance source that applies.
  std::string sql;
  std::vector<db::Value> args;
  // Takes the newest history date up to the month end, which need not be the month end itself:
  // with rows for the 29th and 30th and a month end on the 31st, the 30th is read. A table with no
  // date that early leaves sql empty and the next source is tried.
  if (gen2 && Has(job, "deposito_history")) {
    std::string latest;
    ReadRows(job, "SELECT MAX(tanggal) FROM " + Core(job, "deposito_history") + " WHERE tanggal <= ?",
             {eom.iso}, [&](const db::Row& r) { latest = Cell(r, 0).substr(0, 10); }, true,
             "Gagal membaca tanggal deposito_history: ");
    if (!latest.empty()) {
      sql = "SELECT a.no_rekening, " + cols + ", ROUND(a.saldo_akhir) FROM " +
            Core(job, "deposito_history") + " a JOIN " + master + " b ON b.no_rekening = a.no_rekening" +
            joins + " WHERE a.tanggal = ? AND a.saldo_akhir > 0 AND a.no_rekening <> ''";
      args = {latest};
    }
  }
  // A snapshot table for the month end, the core database before "_re". The date is in the table's
  // name, so the query has no parameters and args stays empty.
  if (sql.empty()) {
    const std::string name = "deposito_" + eom.yymmdd;
    for (const std::string& dbn : {m, m + "_re"})
      if (sql.empty() && CheckTableExists(job.ctx, *t.pool, dbn, name))
        sql = "SELECT a.no_rekening, " + cols + ", ROUND(a.saldo_akhir) FROM " +
              db::QuoteIdent(dbn, name) + " a JOIN " + master + " b ON b.no_rekening = a.no_rekening" +
              joins + " WHERE a.saldo_akhir > 0 AND a.no_rekening <> ''";
  }
  // Rebuilds the balance from the transactions: FLOOR(105/100) is 1 and adds, FLOOR(210/100) is 2
  // and subtracts. Principal of 10,000,000 in and 4,000,000 out gives 6,000,000. Deposits flagged
  // abp = 1 are filtered out on this path.
  if (sql.empty() && Has(job, "deptrans")) {
    const bool abp = CheckColumnExists(job.ctx, *t.pool, m, "deposito", "abp");
    sql = "SELECT a.no_rekening, " + cols + ", a.saldo FROM (SELECT x.no_rekening, ROUND(SUM(CASE WHEN "
          "FLOOR(x.my_kode_trans/100) = 1 THEN x.pokok_trans ELSE 0 END) - SUM(CASE WHEN "
          "FLOOR(x.my_kode_trans/100) = 2 THEN x.pokok_trans ELSE 0 END)) AS saldo FROM " +
          Core(job, "deptrans") + " x WHERE x.tgl_trans <= ? GROUP BY x.no_rekening) a JOIN " + master +
          " b ON b.no_rekening = a.no_rekening" + joins + " WHERE a.saldo > 0 AND a.no_rekening <> ''" +
          (abp ? " AND COALESCE(b.abp, 0) <> 1" : "");
    args = {eom.iso};
  }
  // The last resort is the balance on the master row, which carries no date. The status filter is
  // applied here and lets NULL through as active.
  if (sql.empty()) {
    const std::string bal = CheckColumnExists(job.ctx, *t.pool, m, "deposito", "saldo_akhir")
                                ? "ROUND(COALESCE(b.saldo_akhir, 0))"
                                : "ROUND(COALESCE(b.nominal, 0))";
    sql = "SELECT b.no_rekening, " + cols + ", " + bal + " FROM " + master + " b" + joins +
          " WHERE b.no_rekening <> '' AND " + bal + " > 0" +
          (has_status ? " AND (b.status_aktif IS NULL OR b.status_aktif = 1)" : "");
  }
  // Position 1 is the account in all the queries, so the row numbers given below follow account
  // order.
  sql += " ORDER BY 1";

  job.Report("12", "processing", 15, "Preload biaya, agunan, perpanjangan, dan referensi Form 12...");
  const auto fees = LoadBiayaDeposito(job, eom.iso);
  const auto pledges = LoadAgunanDeposito(job, eom.iso, eom.yymmdd, variant, metode);
  const auto rollovers = LoadPerpanjanganMap(job, eom.iso);
  const auto lokasi = LoadLokasiMap(job);
  const std::string lokasi_default = GetLokasiDefault(job);
  const std::string form_name = job.prefix + "_lbi_2018_12";
  // These columns exist in some form tables only; the flags steer both the name list and the
  // values, which must grow in the same order.
  const bool status_data = CheckColumnExists(job.ctx, *t.pool, t.reporting_name, form_name, "status_data");
  const bool cbs = CheckColumnExists(job.ctx, *t.pool, t.reporting_name, form_name, "no_rekening_cbs");

  job.Report("12", "processing", 20, "Membaca data deposito aktif...");
  std::vector<std::vector<std::string>> src;
  ReadRows(job, sql, args, [&](const db::Row& r) {
    std::vector<std::string> v(kCount);
    for (size_t i = 0; i < kCount; ++i) v[i] = Cell(r, i);
    if (!v[kRek].empty()) src.push_back(std::move(v));
  }, false, "Gagal membaca data Form 12: ");

  std::vector<std::string> names = Form12ColumnNames();
  if (status_data) names.push_back("status_data");
  if (cbs) names.push_back("no_rekening_cbs");
  names = NumberedColumns(job, "12", names);
  const bool numbered = names.front() == "id";
  std::vector<std::vector<db::Value>> rows;
  rows.reserve(src.size());
  for (const auto& v : src) {
    const int64_t n = RupiahOf(v[kSaldo]);
    std::string cif = CleanTextNum(v[kNasabah]);
    if (cif_slik && !v[kSlik].empty()) cif = CleanTextNum(v[kSlik]);
    std::string mulai = Date8(v[kMulai]), jt = Date8(v[kJt]);
    // A start after the month end means the master row already holds a later term, so the term in
    // force then is looked up. For month end 20240131 and a start of 20240215, a renewal
    // registered on 20240115 supplies the dates. If none is found the master's dates stand.
    if (!mulai.empty() && mulai > eom.ymd) {
      PerpanjanganDepData p;
      bool found = false;
      if (auto it = rollovers.find(v[kRek]); it != rollovers.end()) {
        p = it->second;
        found = true;
      } else {
        // Accounts the map misses are asked for one by one, which costs a query each but uses the
        // server's comparison.
        found = GetPerpanjanganDeposito(job, v[kRek], eom.iso, p);
      }
      if (found) {
        // Each date is replaced on its own, so a rollover without a due date keeps the master's.
        if (!p.tgl_mulai.empty()) mulai = p.tgl_mulai;
        if (!p.tgl_jt.empty()) jt = p.tgl_jt;
      }
    }
    // The first rule that matches decides: a pledge, then status 3, then a blocked amount on the
    // deposit. The block is capped at the balance, so a pledge of 8,000,000 on a deposit of
    // 5,000,000 blocks 5,000,000.
    int64_t blocked = 0;
    std::string alasan;
    if (auto it = pledges.find(ServerFolded(v[kRek])); it != pledges.end()) {
      blocked = std::min(it->second.saldo_blokir, n);
      alasan = it->second.kode_trans == "01" ? "02" : "99";
    } else if (v[kStatus] == "3") {
      blocked = n;
      alasan = "99";
    } else if (ParseFloat(v[kBlokir]) > 0) {
      blocked = std::min(RupiahOf(v[kBlokir]), n);
      alasan = "99";
    }
    // An amount such as 0.3 passes the test above zero yet is 0 in whole rupiah; the reason must
    // not stand beside an empty block.
    if (blocked <= 0) alasan.clear();
    const auto fee = fees.find(ServerFolded(v[kRek]));
    const int64_t biaya = fee == fees.end() ? 0 : fee->second;
    const auto lok = lokasi.find(v[kLokasi]);
    const std::optional<std::string> biz =
        business.empty() ? std::nullopt : std::optional<std::string>(v[kBiz]);
    // Same order as Form12ColumnNames. A regency that is unknown or has no description gives way
    // to the report's own, and the total is the balance less the fee: 10,000,000 with a fee of
    // 50,000 gives 9,950,000.
    std::vector<db::Value> row = {
        std::string("D01"), v[kCabang], cif, CleanTextNum(v[kRek]), RelationCode(v[kKait], true),
        CustomerGroup(v[kGolDep], v[kGolMaster], gol_master),
        lok != lokasi.end() && !lok->second.empty() ? v[kLokasi] : lokasi_default,
        DateValue(mulai), DateValue(jt), v[kBunga].empty() ? std::string("0") : v[kBunga], n,
        blocked, alasan, biaya, n - biaya, IdentityNumber(v[kNoId], v[kNpwp], v[kTipe], biz, 16),
        RiskLevel(v[kRisk]), std::string("2")};
    if (status_data) row.emplace_back(std::string("2"));
    // The account as read, while no_rekening above holds the cleaned form.
    if (cbs) row.emplace_back(v[kRek]);
    // Inserted last but at the front, where "id" stands in the names; numbering starts at 1.
    if (numbered) row.insert(row.begin(), static_cast<int64_t>(rows.size() + 1));
    rows.push_back(std::move(row));
  }

  InJobTransaction(job, [&](db::Conn& conn) {
    // DELETE, not TRUNCATE: the old rows come back on a rollback.
    conn.Exec("DELETE FROM " + table);
    FormWriter w(conn, table, names, 1000, "flushBatchForm12 error: ");
    for (const auto& r : rows) w.Add(r);
    // Sends the rows still held by the writer, and has to happen before the transaction ends.
    w.Flush();
  });
  job.Report("12", "done", 100, "✅ Form 12 (Deposito) selesai dihitung dan disimpan.");
}

}  // namespace rovalt::lapbul::calc
