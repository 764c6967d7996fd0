/*
 * Computes the form for funds placed by other banks, from one of two sources chosen by a setting:
 * a register whose balances are refreshed from the ledger, or the sums of the account
 * transactions. Both queries yield the same column layout, so DeriveRow turns either into an
 * output row. Refreshing the register, reading it and replacing the form happen on one connection
 * in one transaction, so they succeed or roll back together.
 */
#include "modules/lapbul/calc/form13.h"

#include <set>

#include "modules/common/acc_service.h"
#include "modules/lapbul/calc/deposit_forms.h"
#include "modules/lapbul/calc/form06_cache.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul::calc {
namespace {

// The source columns, in select order.
enum Col {
  // Both queries in HitungForm13Task must select in this order. Each fills the columns it lacks
  // with a literal: the register gives 0 for kTab and kDep, the transactions give 0 for kSatuan
  // and '' for kPerk.
  kRek, kTab, kDep, kSatuan, kKantor, kJenisBank, kSandiBank, kLokasi, kJenis, kKait, kMulai, kJt,
  kBunga, kBpr, kCabang, kNasabah, kPerk, kCount
};

// Returns an empty vector for an account that is not to be reported, which the caller skips.
// Otherwise the values follow Form13ColumnNames, without an id.
std::vector<db::Value> DeriveRow(const std::vector<std::string>& v, bool non_module,
                                 bool cif_bpr, bool cif_nasabah, const std::string& eom) {
  // The account number is the fallback customer number; the BPR code goes before the customer id
  // when both settings are on and both values are present.
  std::string cif = v[kRek];
  if (cif_bpr && !v[kBpr].empty()) cif = v[kBpr];
  else if (cif_nasabah && !v[kNasabah].empty()) cif = v[kNasabah];
  std::string sandi = v[kSandiBank];
  if (sandi.empty() && !v[kBpr].empty()) sandi = CutUtf8(v[kBpr], 6);
  // In the transaction source the type decides which sum counts: 20 takes the savings side and 30
  // the deposit side. An account of type 30 with 4,000,000 under savings and nothing under
  // deposits gets 0 and is dropped, as is one of another type.
  const int64_t saldo = non_module        ? RupiahOf(v[kSatuan])
                        : v[kJenis] == "20" ? RupiahOf(v[kTab])
                        : v[kJenis] == "30" ? RupiahOf(v[kDep])
                                            : 0;
  if (saldo <= 0) return {};
  std::string mulai = NormalizeDate(v[kMulai]).value_or("");
  std::string jt = NormalizeDate(v[kJt]).value_or("");
  // The term is moved on only when both dates can be read both ways; otherwise the normalised
  // dates stay as they are. ShiftRenewedTerm gets the two dates together with the month end.
  if (!mulai.empty() && !jt.empty()) {
    const auto s = IsoPrefixDate(v[kMulai]);
    const auto j = IsoPrefixDate(v[kJt]);
    if (s && j) {
      mulai = *s;
      jt = *j;
      ShiftRenewedTerm(mulai, jt, eom);
    }
  }
  // No block and no fee are derived for this form, so the total equals the balance.
  return {std::string("D01"), v[kCabang], CleanTextNum(cif), CleanTextNum(v[kRek]), v[kJenisBank],
          sandi, v[kLokasi], Form13Jenis(v[kJenis]), RelationCode(v[kKait], true), DateValue(mulai),
          DateValue(jt), ParseFloat(v[kBunga]), saldo, int64_t{0}, std::string(), int64_t{0}, saldo};
}

}  // namespace

const std::vector<std::string>& Form13ColumnNames() {
  static const std::vector<std::string> kCols = {
      "flag_detail", "sandi_kantor", "nomor_cif", "no_rekening", "jenis_bank", "sandi_bank",
      "lokasi_bank", "jenis", "hub_dengan_bank", "tgl_mulai", "tgl_jatuh_tempo", "suku_bunga",
      "nominal", "nominal_yg_diblokir", "alasan_diblokir", "biaya_transaksi", "jumlah"};
  return kCols;
}

// Maps by the first digit: "30" gives "02", "20" and an empty type give "01", and something like
// "45" passes unchanged.
std::string Form13Jenis(const std::string& jenis) {
  if (!jenis.empty() && jenis[0] == '3') return "02";
  if (jenis.empty() || jenis[0] == '2') return "01";
  return jenis;
}

void HitungForm13Task(const Job& job) {
  const EndOfMonth eom = ParseEndOfMonth(job.periode);
  const Target& t = *job.target;
  const std::string table = FormTable(t, job.prefix, "lbi_2018_13");
  const std::string& m = t.main_name;
  db::Pool& pool = *t.pool;
  job.Report("13", "processing", 5, "Inisialisasi tabel Form 13...");
  const std::vector<std::string> s =
      Settings(job, {"LBI_SETTING_HITUNG_APP_ABA_NON_MODUL", "ABP_SETTING_BROWSE_NASABAH_ID",
                     "APP_SETTING_CIF_ABP_DARI_SANDI_BPR",
                     "APP_SETTING_ABP_SANDI_BANK_OR_SANDI_BPR", "LBI_SANDI_BANK"});
  // The indexes follow the order of the names in the Settings call above.
  const bool non_module = IsYa(s[0], true);
  const bool browse = IsYa(s[1], true);
  const bool cif_bpr = IsYa(s[2], true);
  const bool either = IsYa(s[3], true);
  const std::string& own = s[4];
  job.Report("13", "processing", 15, "Menyiapkan query Form 13...");

  const std::string kantor = db::QuoteIdent(m, "app_kode_kantor");
  const std::string register_table = db::QuoteIdent(m, "lbi_antarbank");
  std::string sql;
  std::vector<db::Value> args;
  // Needs the setting and the column; the flag then decides both what the query selects and what
  // DeriveRow may use as customer number.
  const bool with_nasabah = browse && CheckColumnExists(job.ctx, pool, m, "abp", "nasabah_id");
  if (non_module) {
    // Read by ledger account and account, the first row of each account standing for it: no
    // column outside a GROUP BY is left to the server's choice.
    sql = "SELECT l.no_rekening, 0, 0, l.saldo_satuan, l.kode_kantor, l.jenis_bank, l.sandi_bank, "
          "l.lokasi_bank, l.jenis, l.keterkaitan, l.tgl_mulai, l.tgl_jt, l.suku_bunga, l.sandi_bpr, "
          "d.sandi_cabang, '', l.kode_perk FROM " + register_table + " l LEFT JOIN " + kantor +
          " d ON l.kode_kantor = d.kode_kantor WHERE l.aba_or_abp = 'ABP' AND l.saldo_satuan > 0 "
          "ORDER BY l.kode_perk, l.no_rekening";
  } else {
    auto sum = [](const char* col, int lo, int hi) {
      return "SUM(CASE WHEN t.my_kode_trans BETWEEN " + std::to_string(lo) + " AND " +
             std::to_string(hi) + " THEN t." + db::QuoteIdent(col) + " ELSE 0 END)";
    };
    // Keeps the bank's own accounts out. With OR a row goes only when both codes are its own; with
    // AND one match is enough. If the own code is 123 and a row has 123 and 456, OR keeps it and
    // AND drops it. An account without an abp row has NULL codes and fails either way. Both forms
    // take two parameters, so args does not depend on the choice.
    const std::string mine = either ? "(b.sandi_bank <> ? OR b.sandi_bpr <> ?)"
                                    : "b.sandi_bank <> ? AND b.sandi_bpr <> ?";
    const bool jenis_bank = CheckColumnExists(job.ctx, pool, m, "abp", "jenis_bank");
    sql = "SELECT x.no_rekening, x.tab, x.dep, 0, b.kode_kantor, " +
          std::string(jenis_bank ? "COALESCE(b.jenis_bank, '')" : "''") +
          ", b.sandi_bank, b.lokasi_bank, b.jenis, b.keterkaitan, b.tgl_mulai, b.tgl_jt, "
          "b.suku_bunga, b.sandi_bpr, d.sandi_cabang, " +
          (with_nasabah ? std::string("b.nasabah_id") : std::string("''")) +
          ", '' FROM (SELECT t.no_rekening, " + sum("tab_pokok", 100, 199) + " - " +
          sum("tab_pokok", 200, 299) + " AS tab, " + sum("dep_pokok", 100, 199) + " - " +
          sum("dep_pokok", 200, 299) + " AS dep FROM " + db::QuoteIdent(m, "abptrans") +
          " t WHERE t.tgl_trans <= ? AND t.my_kode_trans BETWEEN 100 AND 299 GROUP BY "
          "t.no_rekening) x LEFT JOIN " + db::QuoteIdent(m, "abp") +
          " b ON b.no_rekening = x.no_rekening LEFT JOIN " + kantor +
          " d ON b.kode_kantor = d.kode_kantor WHERE (x.tab > 0 OR x.dep > 0) AND " + mine +
          (jenis_bank ? " AND b.jenis_bank <> '998'" : "") + " ORDER BY x.no_rekening";
    // In the order of the placeholders: the date inside the subquery, then the own code twice.
    args = {eom.iso, own, own};
  }

  const std::vector<std::string> cols = NumberedColumns(job, "13", Form13ColumnNames());
  if (non_module && job.acc) {
    // Loaded afresh and checked here: a lookup that cannot load answers 0 without a word, which
    // would zero the register.
    try {
      job.acc->ReloadSaldo(job.ctx, eom.ymd);
    } catch (const std::exception& e) {
      // Checked first so that a stop surfaces as a stop and is not wrapped as a ledger failure.
      job.ctx.Check();
      throw Error(std::string("Gagal memuat saldo buku besar Form 13: ") + e.what());
    }
  }
  job.Report("13", "processing", 30, "Mengekstrak dan memproses data Form 13...");
  InJobTransaction(job, [&](db::Conn& conn) {
    conn.Exec("DELETE FROM " + table);
    if (non_module && job.acc) {
      // The register's balances move with the form: a stop or failure keeps the old ones.
      std::vector<std::string> perk;
      try {
        // Read on the transaction's connection. NULL and empty codes are left out, so their rows
        // keep the balance they had.
        for (const auto& r : conn.Query("SELECT DISTINCT kode_perk FROM " + register_table).rows)
          if (r[0] && !r[0]->empty()) perk.push_back(*r[0]);
      } catch (const std::exception& e) {
        job.ctx.Check();
        if (!IsMissingSource(e)) throw Error(std::string("Gagal membaca lbi_antarbank: ") + e.what());
      }
      for (const std::string& p : perk) {
        const double saldo = job.acc->GetSaldo(job.ctx, p, eom.ymd, "");
        // Has to come before the UPDATE: a lookup cut short by a stop could answer 0, and that
        // would be written as the balance.
        job.ctx.Check();
        // Each register row with this code receives the full ledger balance. Three accounts under
        // a code holding 9,000,000 show 9,000,000 each, which is why the read below takes one row
        // per code; all three would report 27,000,000.
        conn.Exec("UPDATE " + register_table + " SET saldo_satuan = ? WHERE kode_perk = ?", {saldo, p});
      }
    }
    // The rows are collected before writing starts, because the reader and the writer use the same
    // connection. Reading on it also makes the balances just updated visible before they are
    // committed.
    std::vector<std::vector<std::string>> src;
    std::set<std::string> perk_seen;
    try {
      conn.Stream(sql, args, [](const std::vector<db::Column>&) {}, [&](const db::Row& r) {
        std::vector<std::string> v(kCount);
        for (size_t i = 0; i < kCount; ++i) v[i] = Cell(r, i);
        // One row an account, as the server's DISTINCT and UPDATE see its code.
        if (non_module && !perk_seen.insert(ServerFolded(v[kPerk])).second) return true;
        src.push_back(std::move(v));
        return true;
      });
    } catch (const std::exception& e) {
      job.ctx.Check();
      throw Error(std::string("Gagal membaca data Form 13: ") + e.what());
    }
    FormWriter w(conn, table, cols, 1000, "flushBatchForm13 error: ");
    int64_t id = 0;
    for (const auto& v : src) {
      auto row = DeriveRow(v, non_module, cif_bpr, with_nasabah, eom.ymd);
      if (row.empty()) continue;
      // The names are longer than the row only when an id column was added. The counter moves for
      // written rows alone, so dropped accounts leave no gaps.
      if (cols.size() > row.size()) row.insert(row.begin(), ++id);
      w.Add(std::move(row));
    }
    // Writes out what the writer still holds, inside the transaction that deleted the old rows.
    w.Flush();
  });
  job.Report("13", "done", 100, "✅ Form 13 (ABP) selesai dihitung dan disimpan.");
}

}  // namespace rovalt::lapbul::calc
